#include "engine/core/direct_access_info.h"

namespace pvx {

TSmartPDFInfo::TSmartPDFInfo(TSmartPDFReader& reader, const std::u16string& password) : fReader(reader) {
  fReader.OnIDCreated = [this](TSmartPDFReader&) { fCrypt->SetID0(ReadID()); };
  // Values of the encryption dictionary may lie in object streams, which load before the handler exists.
  fReader.OnObjectStreamLoaded = [this](std::int32_t number, TPDFStream* stream) {
    // Read in the clear, the stream came decrypted.
    if (fCrypt && fCrypt->EncryptionFlag() == TSmartPDFCrypt::kEncrypted && !fReadInClear)
      fCrypt->DecryptObject(fCrypt->GetObjectKey(number, 0), stream);
  };
  ReadEncryptDictionary();
  fCrypt = std::make_unique<TSmartPDFCrypt>(fEncryption, fEncryptedFlag, ReadID());
  fCrypt->SetPassword(password);
}

TSmartPDFInfo::~TSmartPDFInfo() {
  // The reader may be used on after this object is gone.
  fReader.OnIDCreated = nullptr;
  fReader.OnObjectStreamLoaded = nullptr;
  fReader.OnObjectParsed = nullptr;
}

void TSmartPDFInfo::ReadInClear() {
  if (!PasswordOpens()) return;
  fReadInClear = true;
  fReader.OnObjectParsed = [this](std::int32_t number, TPDFObject* object) {
    fCrypt->DecryptObject(fCrypt->GetObjectKey(number, fReader.GetGeneration(number)), object);
  };
}

void TSmartPDFInfo::ReadEncryptDictionary() {
  fEncryption = TSmartPDFEncryption();
  fEncryptedFlag = TSmartPDFCrypt::kNotEncrypted;
  fEncryptionDictionary = fReader.GetTrailerDictionary("Encrypt");
  if (!fEncryptionDictionary) {
    // An /Encrypt that cannot be read still means the file's objects cannot be read as they are.
    if (fReader.Encrypted()) fEncryptedFlag = TSmartPDFCrypt::kUnsupported;
    return;
  }
  fEncryption.Encrypted = true;
  if (const TPDFIndRef* reference = fReader.GetTrailerRef("Encrypt"))
    fEncryption.EncryptObjectNumber = reference->ObjectNumber();
  ReadEncryptValues(*fEncryptionDictionary, fEncryption);
  fEncryption.ValuesRead = true;
  fEncryptedFlag = fEncryption.V != 0 ? TSmartPDFCrypt::kEncrypted : TSmartPDFCrypt::kUnsupported;
}

bool TSmartPDFInfo::CheckPassword(const std::u16string& password) {
  return fCrypt->CheckUserPassword(password) || fCrypt->CheckOwnerPassword(password);
}

void TSmartPDFInfo::SetPassword(const std::u16string& password) { fCrypt->SetPassword(password); }

std::string TSmartPDFInfo::GetSecurityValue(int item) { return std::to_string(fCrypt->GetSecurityInfo(item)); }

std::string TSmartPDFInfo::ReadID() const {
  const TPDFDictionary* trailer = fReader.Trailer();
  const TPDFArray* id = trailer ? pdf_cast<TPDFArray>(trailer->GetValue("ID", true)) : nullptr;
  const TPDFString* first = id ? pdf_cast<TPDFString>(id->GetItem(0)) : nullptr;
  return first ? first->GetValue() : std::string();
}

}  // namespace pvx
