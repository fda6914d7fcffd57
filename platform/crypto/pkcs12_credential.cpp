#include "platform/crypto/pkcs12_credential.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/pkcs7.h>
#include <openssl/provider.h>
#include <openssl/x509.h>

#include <climits>

namespace pvx {

namespace {

template <class T, void (*Free)(T*)>
struct TDeleter {
  void operator()(T* object) const { Free(object); }
};
using TPKCS12Pointer = std::unique_ptr<PKCS12, TDeleter<PKCS12, PKCS12_free>>;
using TKeyPointer = std::unique_ptr<EVP_PKEY, TDeleter<EVP_PKEY, EVP_PKEY_free>>;
using TCertificatePointer = std::unique_ptr<X509, TDeleter<X509, X509_free>>;
using TBIOPointer = std::unique_ptr<BIO, TDeleter<BIO, BIO_free_all>>;
using TPKCS7Pointer = std::unique_ptr<PKCS7, TDeleter<PKCS7, PKCS7_free>>;

// PKCS#12 files of older tools protect their bags with RC2 and 3DES, which OpenSSL 3 keeps in its legacy
// provider. Loading a provider by name stops the default one from loading by itself, so both are loaded,
// once for the process, and unloaded at its end (the legacy module's own context is freed only then).
class TProviders {
public:
  TProviders()
      : fDefault(OSSL_PROVIDER_load(nullptr, "default")),
        // Without the legacy module only the modern files import; that is the best this machine can do.
        fLegacy(OSSL_PROVIDER_load(nullptr, "legacy")) {
    ERR_clear_error();
  }
  ~TProviders() {
    if (fLegacy) OSSL_PROVIDER_unload(fLegacy);
    if (fDefault) OSSL_PROVIDER_unload(fDefault);
  }
  TProviders(const TProviders&) = delete;
  TProviders& operator=(const TProviders&) = delete;

private:
  OSSL_PROVIDER* fDefault;
  OSSL_PROVIDER* fLegacy;
};

void LoadProviders() { static const TProviders providers; }

void FreeCertificates(STACK_OF(X509) * certificates) { sk_X509_pop_free(certificates, X509_free); }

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
  LoadProviders();
  if (data.size() > static_cast<std::size_t>(LONG_MAX)) return TPKCS12Status::NotPKCS12;
  const unsigned char* cursor = reinterpret_cast<const unsigned char*>(data.data());
  TPKCS12Pointer pkcs12(d2i_PKCS12(nullptr, &cursor, static_cast<long>(data.size())));
  if (!pkcs12) {
    ERR_clear_error();
    return TPKCS12Status::NotPKCS12;
  }
  const std::string text(password);
  EVP_PKEY* key = nullptr;
  X509* certificate = nullptr;
  STACK_OF(X509)* others = nullptr;
  const int parsed = PKCS12_parse(pkcs12.get(), text.c_str(), &key, &certificate, &others);
  ERR_clear_error();
  if (!parsed) return TPKCS12Status::ImportFailed;
  TKeyPointer heldKey(key);
  TCertificatePointer heldCertificate(certificate);
  FreeCertificates(others);
  // The certificate is only set when it matches the key.
  if (!heldKey || !heldCertificate) return TPKCS12Status::NoPrivateKey;
  fKeys = std::make_unique<TKeys>(TKeys{std::move(heldKey), std::move(heldCertificate)});
  return TPKCS12Status::Imported;
}

std::string TPKCS12Credential::SignPKCS7(std::string_view content) const {
  if (!fKeys || content.size() > static_cast<std::size_t>(INT_MAX)) return {};
  // No signed attributes: the signature is over the content's digest alone.
  constexpr int kFlags = PKCS7_BINARY | PKCS7_NOATTR | PKCS7_PARTIAL;
  TBIOPointer input(BIO_new_mem_buf(content.data(), static_cast<int>(content.size())));
  TPKCS7Pointer message(PKCS7_sign(nullptr, nullptr, nullptr, nullptr, kFlags));
  std::string result;
  if (input && message &&
      PKCS7_sign_add_signer(message.get(), fKeys->Certificate.get(), fKeys->Key.get(), EVP_sha1(), kFlags) &&
      PKCS7_final(message.get(), input.get(), kFlags)) {
    const int length = i2d_PKCS7(message.get(), nullptr);
    if (length > 0) {
      result.resize(static_cast<std::size_t>(length));
      unsigned char* out = reinterpret_cast<unsigned char*>(result.data());
      if (i2d_PKCS7(message.get(), &out) != length) result.clear();
    }
  }
  ERR_clear_error();
  return result;
}

}  // namespace pvx
