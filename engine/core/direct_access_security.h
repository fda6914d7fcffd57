// The standard security handler of a file read by direct access: password checks, object keys,
// decryption and encryption of the objects the direct-access document reads or copies, and the coded
// security items that the engine interface shows. The key computations are those of the whole-file
// handler (encryption_values.h).
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/encryption_values.h"
#include "engine/core/tobject.h"

namespace pvx {

class TPDFObject;

// The answer codes of the security items (GetSecurityInfo), which the engine interface passes on.
enum TParvixSecurityAnswer : std::int32_t {
  kAnswerNone = 0,
  kAnswerStandard = 1,
  kAnswerNo = 2,
  kAnswerYes = 3,
  kAnswerFullyAllowed = 4,
  kAnswerNotAllowed = 5,
  kAnswerAllowed = 6,
  kAnswerRC4Bits40 = 7,
  kAnswerRC4Bits128 = 8,
  kAnswerUnknown = 9,
  kAnswerLowResolution = 10,
  kAnswerBlank = 11,
  kAnswerAES128 = 12,
  kAnswerAES256 = 13,
  kAnswerRC4OtherBits = 14,
};

// The /Encrypt values of a directly accessed file: the same values as a whole-file document reads.
using TSmartPDFEncryption = TPDFEncryption;

class TSmartPDFCrypt : public TObject {
public:
  // Encryption flag: 0 no /Encrypt, 1 a supported standard handler, 2 any other /Encrypt.
  enum : std::uint8_t { kNotEncrypted = 0, kEncrypted = 1, kUnsupported = 2 };
  // Strength: the cipher and key size in use.
  enum : std::uint8_t { kRC4Bits40 = 0, kRC4Bits128 = 1, kAES128 = 2, kAES256 = 3, kRC4OtherBits = 4 };

  // id0 is the first string of the trailer's /ID (empty without one).
  TSmartPDFCrypt(const TSmartPDFEncryption& encryption, std::uint8_t encryptionFlag, std::string id0);

  // Keeps the password and its file key when it is the user or owner password; else no password is
  // accepted any more and the file key stays as it was.
  void SetPassword(const std::u16string& password);
  bool CheckUserPassword(const std::u16string& password);
  bool CheckOwnerPassword(const std::u16string& password);
  bool PasswordAccepted() const { return fAccepted; }
  // Whether the objects can be read: the file is not encrypted, a password is accepted, or nothing the
  // pages hold needs the file key.
  bool ObjectsReadable() const;

  // The key of one object; empty (nothing is encrypted or decrypted with it) while no password is
  // accepted and for the object that holds the /Encrypt dictionary.
  std::string GetObjectKey(std::int32_t number, std::int32_t generation) const;
  // In place: every string and stream of the object. An empty key changes nothing.
  void EncryptObject(const std::string& key, TPDFObject* object) const;
  void DecryptObject(const std::string& key, TPDFObject* object) const;

  // The coded answer of security item 0..13 (the codes of the engine interface).
  int GetSecurityInfo(int item);

  std::uint8_t EncryptionFlag() const { return fEncryptionFlag; }
  std::uint8_t Strength() const;
  const TSmartPDFEncryption& Encryption() const { return fEncryption; }
  std::int32_t PermissionWord() const { return fEncryption.P; }
  void SetID0(std::string id0) { fID0 = std::move(id0); }

private:
  // The user or owner check; an accepted password leaves its file key as the working key.
  bool CheckPassword(const std::u16string& password, bool owner);

  std::string fFileKey;
  std::string fWorkingKey;
  std::u16string fAcceptedPassword;
  bool fAccepted = false;
  TSmartPDFEncryption fEncryption;
  std::uint8_t fEncryptionFlag;
  std::string fID0;
};

}  // namespace pvx
