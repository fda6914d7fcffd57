#include "engine/core/direct_access_security.h"

#include <optional>

namespace pvx {

namespace {

int Allowed(std::uint32_t p, std::uint32_t bit) { return (p & bit) ? kAnswerAllowed : kAnswerNotAllowed; }

bool OtherKeyLength(std::int32_t bits) { return bits > 40 && bits < 128; }

}  // namespace

TSmartPDFCrypt::TSmartPDFCrypt(const TSmartPDFEncryption& encryption, std::uint8_t encryptionFlag, std::string id0)
    : fEncryption(encryption), fEncryptionFlag(encryptionFlag), fID0(std::move(id0)) {}

std::uint8_t TSmartPDFCrypt::Strength() const {
  if (fEncryption.CipherKind == 2) return kAES256;
  if (fEncryption.CipherKind == 1) return kAES128;
  if (fEncryption.KeyLength == 40) return kRC4Bits40;
  if (OtherKeyLength(fEncryption.KeyLength)) return kRC4OtherBits;
  return kRC4Bits128;
}

bool TSmartPDFCrypt::CheckPassword(const std::u16string& password, bool owner) {
  if (fEncryptionFlag == kNotEncrypted) return password.empty();
  if (fEncryptionFlag != kEncrypted) return false;
  const std::optional<std::string> key =
      owner ? OwnerPasswordFileKey(password, fEncryption, fID0) : UserPasswordFileKey(password, fEncryption, fID0);
  if (key) fWorkingKey = *key;
  return key.has_value();
}

bool TSmartPDFCrypt::CheckUserPassword(const std::u16string& password) { return CheckPassword(password, false); }

bool TSmartPDFCrypt::CheckOwnerPassword(const std::u16string& password) { return CheckPassword(password, true); }

void TSmartPDFCrypt::SetPassword(const std::u16string& password) {
  fAccepted = CheckUserPassword(password) || CheckOwnerPassword(password);
  if (fAccepted) {
    fAcceptedPassword = password;
    fFileKey = fWorkingKey;
  } else {
    fAcceptedPassword.clear();
  }
}

bool TSmartPDFCrypt::ObjectsReadable() const {
  return fEncryptionFlag == kNotEncrypted ||
         (fEncryptionFlag == kEncrypted && (fAccepted || NeedsNoFileKey(fEncryption)));
}

std::string TSmartPDFCrypt::GetObjectKey(std::int32_t number, std::int32_t generation) const {
  if (!fAccepted || fEncryptionFlag != kEncrypted || IsStoredInClear(fEncryption, number)) return {};
  if (fEncryption.CipherKind == 2) return fFileKey;
  return ObjectKey(fFileKey, number, generation, fEncryption.CipherKind == 1);
}

void TSmartPDFCrypt::EncryptObject(const std::string& key, TPDFObject* object) const {
  if (!key.empty()) CryptObjectStrings(object, EncryptionObjectCipher(fEncryption, key, true));
}

void TSmartPDFCrypt::DecryptObject(const std::string& key, TPDFObject* object) const {
  if (!key.empty()) CryptObjectStrings(object, EncryptionObjectCipher(fEncryption, key, false));
}

int TSmartPDFCrypt::GetSecurityInfo(int item) {
  if (fEncryptionFlag == kNotEncrypted) {
    if (item == 0) return kAnswerNone;
    if (item == 1 || item == 2) return kAnswerNo;
    if (item == 3) return kAnswerFullyAllowed;
    if (item >= 4 && item <= 9) return kAnswerAllowed;
    return kAnswerBlank;
  }
  if (fEncryptionFlag != kEncrypted) return kAnswerUnknown;

  const std::uint32_t p = static_cast<std::uint32_t>(fEncryption.P);
  // Revision 2 has no bits of their own for forms, accessibility and assembly, nor for low-resolution
  // printing: annotating, copying and modifying cover them.
  const bool revision2 = fEncryption.R < 3;
  const std::u16string accepted = fAcceptedPassword.substr(0, 32);
  switch (item) {
    case 0: return kAnswerStandard;
    case 1: return CheckUserPassword(u"") ? kAnswerNo : kAnswerYes;
    case 2:
      return CheckOwnerPassword(u"") || (fAccepted && CheckOwnerPassword(accepted)) ? kAnswerNo : kAnswerYes;
    case 3:
      if (!(p & 4)) return kAnswerNotAllowed;
      return revision2 || (p & 2048) ? kAnswerFullyAllowed : kAnswerLowResolution;
    case 4: return Allowed(p, 8);
    case 5: return Allowed(p, 16);
    case 6: return Allowed(p, 32);
    case 7: return Allowed(p, revision2 ? 32 : 256);
    case 8: return Allowed(p, revision2 ? 16 : 512);
    case 9: return Allowed(p, revision2 ? 8 : 1024);
    case 10:
      switch (Strength()) {
        case kRC4Bits40: return kAnswerRC4Bits40;
        case kRC4Bits128: return kAnswerRC4Bits128;
        case kAES128: return kAnswerAES128;
        case kAES256: return kAnswerAES256;
        default: return kAnswerRC4OtherBits;
      }
    case 11: return CheckUserPassword(accepted) ? kAnswerYes : kAnswerNo;
    case 12: return CheckOwnerPassword(accepted) ? kAnswerYes : kAnswerNo;
    case 13: return OtherKeyLength(fEncryption.KeyLength) ? fEncryption.KeyLength : kAnswerNone;
    default: return kAnswerBlank;
  }
}

}  // namespace pvx
