// The signer's certificate and private key, loaded from a PKCS#12 (PFX) file, and the PKCS#7 signatures
// made with them.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/tobject.h"
#include "platform/crypto/pkcs12_credential.h"

namespace pvx {

class TParvixPFXFile : public TObject {
public:
  // Results of Load.
  enum : int { kLoaded = 0, kImportFailed = 3, kNotPFX = 4, kNoPrivateKey = 5 };

  // Replaces what was loaded. kImportFailed: a wrong password or damaged PKCS#12 data; kNotPFX: not PKCS#12
  // data, or a file that cannot be read; kNoPrivateKey: no certificate with its private key in it.
  int Load(const std::u16string& fileName, const std::u16string& password);
  // The detached PKCS#7 signed message (DER) for content whose SHA-256 digest is given, signed with SHA-256
  // and the private key, with the certificate included. Empty when the digest is not 32 bytes, nothing is
  // loaded or signing fails.
  std::string SignDigest(std::string_view digest) const;
  void Close() { fCertificate.Clear(); }

private:
  TPKCS12Credential fCertificate;
};

}  // namespace pvx
