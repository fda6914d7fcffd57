#include "platform/crypto/pkcs12_credential.h"

#include <climits>

#include "platform/crypto/crypto_library.h"
#include "platform/os/shared_library.h"

namespace pvx {

namespace {

using TPKCS12Pointer = std::unique_ptr<PKCS12, TCryptoDeleter<&TCryptoLibrary::PKCS12Free>>;
using TKeyPointer = std::unique_ptr<EVP_PKEY, TCryptoDeleter<&TCryptoLibrary::KeyFree>>;
using TCertificatePointer = std::unique_ptr<X509, TCryptoDeleter<&TCryptoLibrary::CertificateFree>>;
using TOctetStringPointer = std::unique_ptr<ASN1_OCTET_STRING, TCryptoDeleter<&TCryptoLibrary::OctetStringFree>>;
using TPKCS7Pointer = std::unique_ptr<PKCS7, TCryptoDeleter<&TCryptoLibrary::PKCS7Free>>;

// PKCS#12 files of older tools protect their bags with RC2 and 3DES, which OpenSSL 3 keeps in its legacy
// provider. Loading a provider by name stops the default one from loading by itself, so both are loaded,
// once for the process, and unloaded at its end (the legacy module's own context is freed only then).
class TProviders {
public:
  explicit TProviders(const TCryptoLibrary& crypto)
      : fCrypto(crypto),
        fDefault(crypto.ProviderLoad(nullptr, "default")),
        // Without the legacy module only the modern files import; that is the best this machine can do.
        fLegacy(crypto.ProviderLoad(nullptr, "legacy")) {
    crypto.ClearErrors();
  }
  ~TProviders() {
    if (fLegacy) fCrypto.ProviderUnload(fLegacy);
    if (fDefault) fCrypto.ProviderUnload(fDefault);
  }
  TProviders(const TProviders&) = delete;
  TProviders& operator=(const TProviders&) = delete;

private:
  const TCryptoLibrary& fCrypto;
  OSSL_PROVIDER* fDefault;
  OSSL_PROVIDER* fLegacy;
};

void LoadProviders(const TCryptoLibrary& crypto) { static const TProviders providers(crypto); }

// What sk_X509_pop_free expands to.
void FreeCertificates(const TCryptoLibrary& crypto, STACK_OF(X509) * certificates) {
  crypto.StackPopFree(reinterpret_cast<OPENSSL_STACK*>(certificates),
                      reinterpret_cast<OPENSSL_sk_freefunc>(crypto.CertificateFree));
}

// The messageDigest attribute; the signer owns the string once it is added.
bool AddMessageDigest(const TCryptoLibrary& crypto, PKCS7_SIGNER_INFO* signer, std::string_view digest) {
  TOctetStringPointer value(crypto.OctetStringNew());
  if (!value ||
      !crypto.OctetStringSet(value.get(), reinterpret_cast<const unsigned char*>(digest.data()), static_cast<int>(digest.size())) ||
      !crypto.PKCS7AddSignedAttribute(signer, NID_pkcs9_messageDigest, V_ASN1_OCTET_STRING, value.get()))
    return false;
  value.release();
  return true;
}

}  // namespace

struct TPKCS12Credential::TKeys {
  TKeyPointer Key;
  TCertificatePointer Certificate;
};

TPKCS12Credential::TPKCS12Credential() = default;
TPKCS12Credential::~TPKCS12Credential() = default;

bool TPKCS12Credential::IsLoaded() const { return fKeys != nullptr; }

void TPKCS12Credential::Clear() { fKeys.reset(); }

TPKCS12Status TPKCS12Credential::Import(std::string_view data, std::string_view password) {
  Clear();
  if (data.size() > static_cast<std::size_t>(LONG_MAX)) return TPKCS12Status::NotPKCS12;
  const TCryptoLibrary* loaded = nullptr;
  try {
    loaded = &CryptoLibrary();
  } catch (const ESharedLibrary&) {
    // Without the library nothing opens, as with a file that fails to: no certificate is held.
    return TPKCS12Status::ImportFailed;
  }
  const TCryptoLibrary& crypto = *loaded;
  LoadProviders(crypto);
  const unsigned char* cursor = reinterpret_cast<const unsigned char*>(data.data());
  TPKCS12Pointer pkcs12(crypto.ReadPKCS12(nullptr, &cursor, static_cast<long>(data.size())));
  if (!pkcs12) {
    crypto.ClearErrors();
    return TPKCS12Status::NotPKCS12;
  }
  const std::string text(password);
  EVP_PKEY* key = nullptr;
  X509* certificate = nullptr;
  STACK_OF(X509)* others = nullptr;
  const int parsed = crypto.PKCS12Parse(pkcs12.get(), text.c_str(), &key, &certificate, &others);
  crypto.ClearErrors();
  if (!parsed) return TPKCS12Status::ImportFailed;
  TKeyPointer heldKey(key);
  TCertificatePointer heldCertificate(certificate);
  FreeCertificates(crypto, others);
  // The certificate is only set when it matches the key.
  if (!heldKey || !heldCertificate) return TPKCS12Status::NoPrivateKey;
  fKeys = std::make_unique<TKeys>(TKeys{std::move(heldKey), std::move(heldCertificate)});
  return TPKCS12Status::Imported;
}

std::string TPKCS12Credential::SignSHA256Digest(std::string_view digest) const {
  constexpr std::size_t kSHA256Size = 32;
  if (!fKeys || digest.size() != kSHA256Size) return {};
  // Keys are held only once the library is loaded.
  const TCryptoLibrary& crypto = CryptoLibrary();
  // The content is signed through its digest in the signed attributes, which the signature covers; the
  // content itself (the signed file's byte ranges) stays outside the message.
  constexpr int kFlags = PKCS7_BINARY | PKCS7_DETACHED | PKCS7_PARTIAL | PKCS7_NOSMIMECAP;
  TPKCS7Pointer message(crypto.PKCS7Sign(nullptr, nullptr, nullptr, nullptr, kFlags));
  PKCS7_SIGNER_INFO* signer =
      message ? crypto.PKCS7AddSigner(message.get(), fKeys->Certificate.get(), fKeys->Key.get(), crypto.SHA256(), kFlags)
              : nullptr;
  std::string result;
  if (signer && AddMessageDigest(crypto, signer, digest) && crypto.PKCS7AddSigningTime(signer, nullptr) &&
      crypto.PKCS7SignerInfoSign(signer) > 0) {
    const int length = crypto.WritePKCS7(message.get(), nullptr);
    if (length > 0) {
      result.resize(static_cast<std::size_t>(length));
      unsigned char* out = reinterpret_cast<unsigned char*>(result.data());
      if (crypto.WritePKCS7(message.get(), &out) != length) result.clear();
    }
  }
  crypto.ClearErrors();
  return result;
}

}  // namespace pvx
