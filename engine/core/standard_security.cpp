// The standard security handler of a whole-file document: reading /Encrypt, password checks, object keys,
// decryption on demand and the values for encrypting a document when it is saved.
#include <algorithm>
#include <vector>

#include "engine/core/aes_text.h"
#include "engine/core/md5.h"
#include "engine/core/pdf_dates.h"
#include "engine/core/pdf_document.h"
#include "engine/core/pdf_numbers.h"
#include "engine/core/rc4.h"
#include "engine/core/security_algorithms.h"
#include "engine/core/text_strings.h"
#include "platform/crypto/random_bytes.h"
#include "platform/os/ansi_code_page.h"

namespace pvx {

namespace {

// Only direct values count in the encryption dictionary.
std::int32_t DirectInteger(const TPDFDictionary* dictionary, std::string_view key) {
  const TPDFNumeric* number = pdf_cast<TPDFNumeric>(dictionary->GetValue(key));
  return number ? static_cast<std::int32_t>(number->GetInteger()) : 0;
}

std::string DirectBytes(const TPDFDictionary* dictionary, std::string_view key) {
  const TPDFString* string = pdf_cast<TPDFString>(dictionary->GetValue(key));
  return string ? string->GetValue() : std::string();
}

std::string DirectName(const TPDFDictionary* dictionary, std::string_view key) {
  const TPDFName* name = pdf_cast<TPDFName>(dictionary->GetValue(key));
  return name ? name->GetValue() : std::string();
}

// The byte forms a password may take: revisions 5 and 6 use UTF-8 (what other producers write) and fall back
// to the ANSI code page; older revisions use the ANSI code page and then PDFDocEncoding, which other
// producers use for them.
std::vector<std::string> PasswordBytes(const std::u16string& password, std::int32_t revision) {
  std::vector<std::string> forms;
  auto add = [&forms](std::string form) {
    if (std::find(forms.begin(), forms.end(), form) == forms.end()) forms.push_back(std::move(form));
  };
  if (revision >= 5) add(WideToUTF8(password));
  add(WideToAnsi(password));
  const std::string pdfDoc = WideToPDFTextString(password, false);
  if (revision < 5 && !pdfDoc.starts_with("\xFE\xFF")) add(pdfDoc);
  return forms;
}

// A stream that carries its own Identity crypt filter is stored in clear.
bool HasIdentityCryptFilter(const TPDFStream* stream) {
  const TPDFDictionary* dictionary = stream->Dictionary();
  const TPDFObject* filter = dictionary->GetValue("Filter");
  bool crypt = false;
  if (const TPDFName* name = pdf_cast<TPDFName>(filter)) crypt = name->GetValue() == "Crypt";
  if (const TPDFArray* array = pdf_cast<TPDFArray>(filter))
    crypt = array->Count() > 0 && pdf_cast<TPDFName>(array->GetItem(0)) &&
            pdf_cast<TPDFName>(array->GetItem(0))->GetValue() == "Crypt";
  if (!crypt) return false;
  const TPDFObject* parms = dictionary->GetValue("DecodeParms");
  if (const TPDFArray* array = pdf_cast<TPDFArray>(parms)) parms = array->GetItem(0);
  const TPDFDictionary* parameters = pdf_cast<TPDFDictionary>(parms);
  const TPDFName* name = parameters ? pdf_cast<TPDFName>(parameters->GetValue("Name")) : nullptr;
  return !name || name->GetValue() == "Identity";
}

}  // namespace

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

  const std::int32_t v = DirectInteger(encrypt, "V");
  const std::int32_t r = DirectInteger(encrypt, "R");
  const TPDFBoolean* metadata = pdf_cast<TPDFBoolean>(encrypt->GetValue("EncryptMetadata"));
  auto keep = [&] {
    fEncryption.R = r;
    fEncryption.V = v;
    fEncryption.O = DirectBytes(encrypt, "O");
    fEncryption.U = DirectBytes(encrypt, "U");
    fEncryption.P = DirectInteger(encrypt, "P");
    // Metadata kept in clear only where the revision can say so.
    fEncryption.EncryptMetadata = r < 4 || !metadata || metadata->GetValue();
  };
  if (DirectName(encrypt, "Filter") == "Standard") {
    if ((v == 1 || v == 2) && (r == 2 || r == 3)) {
      keep();
      fEncryption.KeyLength = v == 2 ? DirectInteger(encrypt, "Length") : 40;
    } else if ((v == 4 && r == 4) || (v == 5 && (r == 5 || r == 6))) {
      // Strings and streams name a crypt filter of /CF, or Identity for data stored in clear.
      const std::string stringFilter = DirectName(encrypt, "StrF");
      const std::string streamFilter = DirectName(encrypt, "StmF");
      const TPDFDictionary* filters = pdf_cast<TPDFDictionary>(encrypt->GetValue("CF"));
      const std::string used = streamFilter != "Identity" ? streamFilter : stringFilter;
      const TPDFDictionary* filter = filters && !used.empty() ? pdf_cast<TPDFDictionary>(filters->GetValue(used)) : nullptr;
      const std::string method = filter ? DirectName(filter, "CFM") : std::string();
      const bool aes = (v == 4 && method == "AESV2") || (v == 5 && method == "AESV3");
      if ((filter || used == "Identity") && (aes || (v == 4 && method == "V2") || used == "Identity")) {
        keep();
        fEncryption.StringsInClear = stringFilter.empty() || stringFilter == "Identity";
        fEncryption.StreamsInClear = streamFilter.empty() || streamFilter == "Identity";
        fEncryption.KeyLength = CryptFilterKeyBits(filter ? filter->GetValue("Length") : nullptr,
                                                   v == 5 ? "AESV3" : method);
        if (v == 5) {
          fEncryption.OE = DirectBytes(encrypt, "OE");
          fEncryption.UE = DirectBytes(encrypt, "UE");
          fEncryption.Perms = DirectBytes(encrypt, "Perms");
          fEncryption.CipherKind = 2;
        } else if (method == "AESV2") {
          fEncryption.CipherKind = 1;
        }
      }
    }
  }
  SetPermissionValue(DirectInteger(encrypt, "P"));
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

TRC4KeyParams TPDFDocument::KeyParams() {
  TRC4KeyParams params;
  const int strength = Strength();
  params.KeyBytes = strength == 0 ? 5 : strength == 5 ? fEncryption.KeyLength / 8 : 16;
  // The revision, not the key length, decides the algorithm: a revision 3 file may use a 40-bit key.
  params.Revision3 = fEncryption.R >= 3;
  params.EncryptMetadata = fEncryption.EncryptMetadata;
  return params;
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
  for (const std::string& bytes : PasswordBytes(password, fEncryption.R)) {
    if (fEncryption.CipherKind == 2) {
      const auto key = AES256UserKey(bytes, fEncryption.U, fEncryption.UE, fEncryption.R);
      if (!key) continue;
      fWorkingKey = *key;
      if (const auto p = AES256PermissionsFromPerms(fWorkingKey, fEncryption.Perms)) fEncryption.P = *p;
      return true;
    }
    const TRC4KeyParams params = KeyParams();
    const std::string key = ComputeFileKey(bytes, fEncryption.O, fEncryption.P, FirstID(), params);
    if (SameUserValue(ComputeUserValue(key, FirstID(), params), fEncryption.U, params)) {
      fWorkingKey = key;
      return true;
    }
  }
  return false;
}

bool TPDFDocument::CheckOwnerPassword(const std::u16string& password) {
  const int state = GetEncryptionState();
  if (state == 0) return password.empty();
  if (state != 1) return false;
  for (const std::string& bytes : PasswordBytes(password, fEncryption.R)) {
    if (fEncryption.CipherKind == 2) {
      const auto key = AES256OwnerKey(bytes, fEncryption.O, fEncryption.U, fEncryption.OE, fEncryption.R);
      if (!key) continue;
      fWorkingKey = *key;
      if (const auto p = AES256PermissionsFromPerms(fWorkingKey, fEncryption.Perms)) fEncryption.P = *p;
      return true;
    }
    const TRC4KeyParams params = KeyParams();
    const std::string user = UserPasswordFromOwnerValue(OwnerPasswordKey(bytes, params), fEncryption.O, params);
    const std::string key = ComputeFileKey(user, fEncryption.O, fEncryption.P, FirstID(), params);
    if (SameUserValue(ComputeUserValue(key, FirstID(), params), fEncryption.U, params)) {
      fWorkingKey = key;
      return true;
    }
  }
  return false;
}

std::string TPDFDocument::GetObjectKey(std::int32_t number, std::int32_t generation) {
  GetEncryptionState();
  if (number == fEncryption.EncryptObjectNumber) return {};
  if (fEncryption.CipherKind == 2) return fFileKey;
  return ObjectKey(fFileKey, number, generation, fEncryption.CipherKind == 1);
}

TObjectCipher TPDFDocument::ObjectCipher(const std::string& key, bool encrypt) {
  TObjectCipher cipher;
  std::function<std::string(std::string_view)> transform;
  if (fEncryption.CipherKind == 0)
    transform = [key](std::string_view data) { return RC4Crypt(key, data); };
  else if (encrypt)
    transform = [key](std::string_view data) { return AESEncryptText(key, data); };
  else
    transform = [key](std::string_view data) { return AESDecryptText(key, data); };
  if (!fEncryption.StringsInClear) cipher.Strings = transform;
  if (!fEncryption.StreamsInClear) cipher.Streams = transform;
  const bool metadataInClear = !fEncryption.EncryptMetadata;
  // Cross-reference streams are never encrypted.
  cipher.SkipStream = [metadataInClear](const TPDFObject* object) {
    const TPDFStream* stream = pdf_cast<TPDFStream>(object);
    const std::string type = stream->Dictionary()->GetTypeName();
    return type == "XRef" || HasIdentityCryptFilter(stream) || (metadataInClear && type == "Metadata");
  };
  return cipher;
}

void TPDFDocument::DecryptObject(const std::string& key, TPDFObject* object) {
  if (!fUserAccepted && !fOwnerAccepted) return;
  CryptObjectStrings(object, ObjectCipher(key, false));
}

void TPDFDocument::CryptObject(const std::string& key, TPDFObject* object) {
  CryptObjectStrings(object, ObjectCipher(key, true));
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
  // Objects in memory are in clear text: read every object now, before its file text would be taken for
  // data under the new key.
  for (const auto& object : fObjects) {
    object->GetObject();
    object->Decrypted = true;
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
