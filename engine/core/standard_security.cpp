// The standard security handler of a whole-file document: reading /Encrypt, password checks, object keys,
// decryption on demand and the values for encrypting a document when it is saved.
#include "engine/core/md5.h"
#include "engine/core/pdf_dates.h"
#include "engine/core/pdf_document.h"
#include "engine/core/pdf_numbers.h"
#include "engine/core/security_algorithms.h"
#include "platform/crypto/random_bytes.h"

namespace pvx {

void TPDFDocument::ReadEncryptDictionary() {
  fEncryption = TPDFEncryption();
  fEncryption.ValuesRead = true;
  TPDFObject* value = fTrailer->GetValue("Encrypt");
  fEncryption.Encrypted = value != nullptr;
  if (!value) return;
  if (const TPDFIndRef* reference = pdf_cast<TPDFIndRef>(value)) {
    fEncryption.EncryptObjectNumber = reference->ObjectNumber();
    value = OnResolveReference(reference->ObjectNumber());
  }
  const TPDFDictionary* encrypt = pdf_cast<TPDFDictionary>(value);
  if (!encrypt) return;
  ReadEncryptValues(*encrypt, fEncryption);
  SetPermissionValue(fEncryption.P);
}

void TPDFDocument::SetPermissionValue(std::int32_t p) {
  fPermissionWord = p;
  fShortPermissionWord = (static_cast<std::uint32_t>(p) & 0xFFFF0000u) == 0;
  fPermissionsA = 0;
  fPermissionsB = 0;
  const std::uint32_t bits = static_cast<std::uint32_t>(p);
  if (bits & 4) fPermissionsA |= kPermitPrint;
  if (bits & 16) fPermissionsA |= kPermitCopy;
  if (bits & 8) fPermissionsA |= kPermitModify;
  if (bits & 32) fPermissionsA |= kPermitAnnotate;
  if (bits & 256) fPermissionsB |= kPermitFillIn;
  if (bits & 512) fPermissionsB |= kPermitAccessibility;
  if (bits & 1024) fPermissionsB |= kPermitAssemble;
  if (bits & 2048) fPermissionsB |= kPermitHighQualityPrint;
}

int TPDFDocument::Strength() {
  GetEncryptionState();
  if (fEncryption.CipherKind == 2) return 3;
  if (fEncryption.CipherKind == 1) return 2;
  if (fEncryption.KeyLength == 40) return 0;
  if (fEncryption.KeyLength > 40 && fEncryption.KeyLength < 128) return 5;
  return 1;
}

std::string TPDFDocument::FirstID() const {
  const TPDFArray* id = pdf_cast<TPDFArray>(fTrailer->GetValue("ID", true));
  const TPDFString* first = id ? pdf_cast<TPDFString>(id->GetItem(0)) : nullptr;
  return first ? first->GetValue() : std::string();
}

bool TPDFDocument::CheckPassword(const std::u16string& password) {
  fUserAccepted = CheckUserPassword(password);
  fOwnerAccepted = !fUserAccepted && CheckOwnerPassword(password);
  if (fUserAccepted || fOwnerAccepted) {
    fAcceptedPassword = password;
    fFileKey = fWorkingKey;
  } else {
    fAcceptedPassword.clear();
    fFileKey.clear();
  }
  return fUserAccepted || fOwnerAccepted;
}

bool TPDFDocument::CheckUserPassword(const std::u16string& password) {
  const int state = GetEncryptionState();
  if (state == 0) return password.empty();
  if (state != 1) return false;
  const std::optional<std::string> key = UserPasswordFileKey(password, fEncryption, FirstID());
  if (key) fWorkingKey = *key;
  return key.has_value();
}

bool TPDFDocument::CheckOwnerPassword(const std::u16string& password) {
  const int state = GetEncryptionState();
  if (state == 0) return password.empty();
  if (state != 1) return false;
  const std::optional<std::string> key = OwnerPasswordFileKey(password, fEncryption, FirstID());
  if (key) fWorkingKey = *key;
  return key.has_value();
}

std::string TPDFDocument::GetObjectKey(std::int32_t number, std::int32_t generation) {
  GetEncryptionState();
  if (IsStoredInClear(fEncryption, number)) return {};
  if (fEncryption.CipherKind == 2) return fFileKey;
  return ObjectKey(fFileKey, number, generation, fEncryption.CipherKind == 1);
}

void TPDFDocument::DecryptObject(const std::string& key, TPDFObject* object) {
  if (!fUserAccepted && !fOwnerAccepted) return;
  CryptObjectStrings(object, EncryptionObjectCipher(fEncryption, key, false));
}

void TPDFDocument::CryptObject(const std::string& key, TPDFObject* object) {
  CryptObjectStrings(object, EncryptionObjectCipher(fEncryption, key, true));
}

TPDFArray* TPDFDocument::EnsureID() {
  if (TPDFArray* id = pdf_cast<TPDFArray>(fTrailer->GetValue("ID", true))) return id;
  fTrailer->RemoveKey("ID");
  // The time makes the identifier change with every document; random bytes make it unique.
  const std::string digest = DigestToBytes(MD5OfBytes(FloatToText(NowDateTime()) + RandomBytes(16)));
  TPDFString* string = fStructure->NewString(digest, TPDFString::kHexadecimal);
  TPDFObject* items[] = {string, string};
  TPDFArray* id = fStructure->NewArrayOf(items);
  fTrailer->SetValue("ID", id);
  return id;
}

bool TPDFDocument::Encrypt(const std::string& ownerPassword, const std::string& userPassword, int strength,
                           std::uint8_t permissionsA, std::uint8_t permissionsB) {
  WritePendingXMP();
  // Objects in memory are in clear text: read every object now, before its file text would be taken for
  // data under the new key. So is every object the cross-reference data lost and the others refer to: it
  // joins the list behind them, so an index, not an iterator, walks the growing list.
  ReachReferencesOf(fTrailer);
  for (std::size_t i = 0; i < fObjects.size(); ++i) {
    ReachReferencesOf(fObjects[i]->GetObject());
    fObjects[i]->Decrypted = true;
  }
  fOwnerAccepted = true;
  fUserAccepted = false;
  fEmptyUserPassword = userPassword.empty();

  std::uint32_t p = 0xFFFFFFFCu;
  if (!(permissionsA & kPermitPrint)) p &= ~4u;
  if (!(permissionsA & kPermitModify)) p &= ~8u;
  if (!(permissionsA & kPermitCopy)) p &= ~16u;
  if (!(permissionsA & kPermitAnnotate)) p &= ~32u;
  if (strength != 0) {
    if (!(permissionsB & kPermitFillIn)) p &= ~256u;
    if (!(permissionsB & kPermitAccessibility)) p &= ~512u;
    if (!(permissionsB & kPermitAssemble)) p &= ~1024u;
    if (!(permissionsB & kPermitHighQualityPrint)) p &= ~2048u;
  }
  if (fShortPermissionWord) p &= 0xFFFFu;
  const std::int32_t permissionWord = static_cast<std::int32_t>(p);

  TPDFStructure& s = *fStructure;
  TPDFDictionary* encrypt = s.NewDictionary();
  encrypt->SetValue("Filter", s.NewName("Standard"));
  auto cryptFilters = [&](const char* method, int bytes) {
    TPDFDictionary* standard = s.NewDictionary();
    standard->SetValue("AuthEvent", s.NewName("DocOpen"));
    standard->SetValue("Length", s.NewNumeric(bytes));
    standard->SetValue("CFM", s.NewName(method));
    TPDFDictionary* filters = s.NewDictionary();
    filters->SetValue("StdCF", standard);
    encrypt->SetValue("StrF", s.NewName("StdCF"));
    encrypt->SetValue("StmF", s.NewName("StdCF"));
    encrypt->SetValue("CF", filters);
  };
  auto hex = [&](const std::string& bytes) { return s.NewString(bytes, TPDFString::kHexadecimal); };

  if (strength == 3) {
    // AES-256 is written as revision 6: revision 5's single-round hash is deprecated.
    fFileKey = RandomBytes(32);
    const TAES256Values values = ComputeAES256Values(fFileKey, userPassword.substr(0, 127),
                                                     ownerPassword.substr(0, 127), permissionWord, true, 6);
    encrypt->SetValue("V", s.NewNumeric(5));
    encrypt->SetValue("R", s.NewNumeric(6));
    encrypt->SetValue("Length", s.NewNumeric(256));
    cryptFilters("AESV3", 32);
    encrypt->SetValue("O", hex(values.O));
    encrypt->SetValue("U", hex(values.U));
    encrypt->SetValue("OE", hex(values.OE));
    encrypt->SetValue("UE", hex(values.UE));
    encrypt->SetValue("Perms", hex(values.Perms));
  } else {
    TRC4KeyParams params;
    params.KeyBytes = strength == 0 ? 5 : 16;
    params.Revision3 = strength != 0;
    const std::string id0 = pdf_cast<TPDFString>(EnsureID()->GetItem(0))->GetValue();
    const std::string o = ComputeOwnerValue(ownerPassword, userPassword, params);
    fFileKey = ComputeFileKey(userPassword, o, permissionWord, id0, params);
    encrypt->SetValue("V", s.NewNumeric(strength == 0 ? 1 : strength == 1 ? 2 : 4));
    encrypt->SetValue("R", s.NewNumeric(strength == 0 ? 2 : strength == 1 ? 3 : 4));
    if (strength != 0) encrypt->SetValue("Length", s.NewNumeric(128));
    if (strength == 2) cryptFilters("AESV2", 16);
    encrypt->SetValue("O", hex(o));
    encrypt->SetValue("U", hex(ComputeUserValue(fFileKey, id0, params)));
  }
  encrypt->SetValue("P", s.NewNumeric(permissionWord));
  fWorkingKey = fFileKey;

  fTrailer->RemoveKey("Encrypt");
  const TPDFIndObj* added = AddIndirectObject(encrypt);
  fTrailer->SetValue("Encrypt", s.NewIndRef(added->Number, 0));
  fEncryption.ValuesRead = false;
  return true;
}

}  // namespace pvx
