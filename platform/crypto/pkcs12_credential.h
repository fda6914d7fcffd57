// A certificate and its private key imported in memory from a PKCS#12 (PFX) file, and the PKCS#7 signed
// messages made with them. Nothing is written to a key store on disk.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace pvx {

enum class TPKCS12Status {
  Imported,      // a certificate with its private key is held
  ImportFailed,  // PKCS#12 data that does not open with the password, or is damaged inside
  NotPKCS12,     // not PKCS#12 data at all
  NoPrivateKey,  // opened, but no certificate with a private key in it
};

class TPKCS12Credential {
public:
  TPKCS12Credential();
  ~TPKCS12Credential();
  TPKCS12Credential(const TPKCS12Credential&) = delete;
  TPKCS12Credential& operator=(const TPKCS12Credential&) = delete;

  // Replaces what was held by the certificate and key of the DER-encoded PKCS#12 data; password is UTF-8
  // (the file's BMPString password). Files protected with the old ciphers (RC2, 3DES) import as well.
  // When libcrypto cannot be loaded nothing imports: ImportFailed.
  TPKCS12Status Import(std::string_view data, std::string_view password);
  bool IsLoaded() const;
  void Clear();

  // A DER PKCS#7 signed-data message, detached (it holds no content), for content whose SHA-256 digest is
  // given: signed attributes of content type, signing time and that message digest, signed with SHA-256 by
  // the key, with the certificate included. Empty when nothing is held, the digest is not 32 bytes or
  // signing fails.
  std::string SignSHA256Digest(std::string_view digest) const;

private:
  struct TKeys;
  std::unique_ptr<TKeys> fKeys;
};

}  // namespace pvx
