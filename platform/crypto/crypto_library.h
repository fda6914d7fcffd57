// OpenSSL's libcrypto, bound when a cipher or a certificate is first needed rather than when a program
// starts: it is one of the largest libraries we use, and only encrypted documents and signing need it.
#pragma once

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/pkcs7.h>
#include <openssl/provider.h>
#include <openssl/stack.h>
#include <openssl/x509.h>

namespace pvx {

// The entry points of libcrypto that our ciphers and certificates use, with their declared types. Names
// that the headers spell as macros are bound by the functions they expand to (sk_X509_pop_free is
// OPENSSL_sk_pop_free).
struct TCryptoLibrary {
  decltype(&::EVP_CIPHER_CTX_new) CipherContextNew = nullptr;
  decltype(&::EVP_CIPHER_CTX_free) CipherContextFree = nullptr;
  decltype(&::EVP_CIPHER_CTX_set_padding) CipherContextSetPadding = nullptr;
  decltype(&::EVP_aes_128_cbc) AES128CBC = nullptr;
  decltype(&::EVP_aes_192_cbc) AES192CBC = nullptr;
  decltype(&::EVP_aes_256_cbc) AES256CBC = nullptr;
  decltype(&::EVP_CipherInit_ex) CipherInit = nullptr;
  decltype(&::EVP_CipherUpdate) CipherUpdate = nullptr;
  decltype(&::EVP_CipherFinal_ex) CipherFinal = nullptr;
  decltype(&::EVP_sha256) SHA256 = nullptr;
  decltype(&::EVP_PKEY_free) KeyFree = nullptr;
  decltype(&::OSSL_PROVIDER_load) ProviderLoad = nullptr;
  decltype(&::OSSL_PROVIDER_unload) ProviderUnload = nullptr;
  decltype(&::ERR_clear_error) ClearErrors = nullptr;
  decltype(&::OPENSSL_sk_pop_free) StackPopFree = nullptr;
  decltype(&::X509_free) CertificateFree = nullptr;
  decltype(&::d2i_PKCS12) ReadPKCS12 = nullptr;
  decltype(&::PKCS12_parse) PKCS12Parse = nullptr;
  decltype(&::PKCS12_free) PKCS12Free = nullptr;
  decltype(&::PKCS7_sign) PKCS7Sign = nullptr;
  decltype(&::PKCS7_sign_add_signer) PKCS7AddSigner = nullptr;
  decltype(&::ASN1_OCTET_STRING_new) OctetStringNew = nullptr;
  decltype(&::ASN1_OCTET_STRING_set) OctetStringSet = nullptr;
  decltype(&::ASN1_OCTET_STRING_free) OctetStringFree = nullptr;
  decltype(&::PKCS7_add_signed_attribute) PKCS7AddSignedAttribute = nullptr;
  decltype(&::PKCS7_add0_attrib_signing_time) PKCS7AddSigningTime = nullptr;
  decltype(&::PKCS7_SIGNER_INFO_sign) PKCS7SignerInfoSign = nullptr;
  decltype(&::i2d_PKCS7) WritePKCS7 = nullptr;
  decltype(&::PKCS7_free) PKCS7Free = nullptr;
};

// The library, loaded on the first call and kept for the life of the process. Throws ESharedLibrary when
// libcrypto.so.3 cannot be loaded or lacks one of the entry points.
const TCryptoLibrary& CryptoLibrary();

// A unique_ptr deleter that frees an OpenSSL object with the library's Free entry point; objects exist only
// once the library is loaded.
template <auto TCryptoLibrary::*Free>
struct TCryptoDeleter {
  template <class T>
  void operator()(T* object) const {
    (CryptoLibrary().*Free)(object);
  }
};

}  // namespace pvx
