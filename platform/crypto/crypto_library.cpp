#include "platform/crypto/crypto_library.h"

#include <string>

#include "platform/os/shared_library.h"

namespace pvx {

namespace {

TCryptoLibrary Load() {
  try {
    const TSharedLibrary library("libcrypto.so.3");
    TCryptoLibrary crypto;
    library.Bind("EVP_CIPHER_CTX_new", crypto.CipherContextNew);
    library.Bind("EVP_CIPHER_CTX_free", crypto.CipherContextFree);
    library.Bind("EVP_CIPHER_CTX_set_padding", crypto.CipherContextSetPadding);
    library.Bind("EVP_aes_128_cbc", crypto.AES128CBC);
    library.Bind("EVP_aes_192_cbc", crypto.AES192CBC);
    library.Bind("EVP_aes_256_cbc", crypto.AES256CBC);
    library.Bind("EVP_CipherInit_ex", crypto.CipherInit);
    library.Bind("EVP_CipherUpdate", crypto.CipherUpdate);
    library.Bind("EVP_CipherFinal_ex", crypto.CipherFinal);
    library.Bind("EVP_sha256", crypto.SHA256);
    library.Bind("EVP_PKEY_free", crypto.KeyFree);
    library.Bind("OSSL_PROVIDER_load", crypto.ProviderLoad);
    library.Bind("OSSL_PROVIDER_unload", crypto.ProviderUnload);
    library.Bind("ERR_clear_error", crypto.ClearErrors);
    library.Bind("OPENSSL_sk_pop_free", crypto.StackPopFree);
    library.Bind("X509_free", crypto.CertificateFree);
    library.Bind("d2i_PKCS12", crypto.ReadPKCS12);
    library.Bind("PKCS12_parse", crypto.PKCS12Parse);
    library.Bind("PKCS12_free", crypto.PKCS12Free);
    library.Bind("PKCS7_sign", crypto.PKCS7Sign);
    library.Bind("PKCS7_sign_add_signer", crypto.PKCS7AddSigner);
    library.Bind("ASN1_OCTET_STRING_new", crypto.OctetStringNew);
    library.Bind("ASN1_OCTET_STRING_set", crypto.OctetStringSet);
    library.Bind("ASN1_OCTET_STRING_free", crypto.OctetStringFree);
    library.Bind("PKCS7_add_signed_attribute", crypto.PKCS7AddSignedAttribute);
    library.Bind("PKCS7_add0_attrib_signing_time", crypto.PKCS7AddSigningTime);
    library.Bind("PKCS7_SIGNER_INFO_sign", crypto.PKCS7SignerInfoSign);
    library.Bind("i2d_PKCS7", crypto.WritePKCS7);
    library.Bind("PKCS7_free", crypto.PKCS7Free);
    return crypto;
  } catch (const ESharedLibrary& error) {
    throw ESharedLibrary(std::string("Encryption and signatures need the OpenSSL crypto library. ") + error.what());
  }
}

}  // namespace

const TCryptoLibrary& CryptoLibrary() {
  // A failed load throws out of the initialiser, so the next call tries again.
  static const TCryptoLibrary crypto = Load();
  return crypto;
}

}  // namespace pvx
