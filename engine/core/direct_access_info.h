// What a file read by direct access needs for its encryption: the /Encrypt values, the first file
// identifier and the file's security handler, which it keeps in step with the reader's trailer and lets
// decrypt object streams as the reader loads them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/direct_access_reader.h"
#include "engine/core/direct_access_security.h"
#include "engine/core/tobject.h"

namespace pvx {

class TSmartPDFInfo : public TObject {
public:
  // Reads the encryption values of the reader's file and hands the password (possibly empty) to the
  // security handler. The reader must outlive this object; its events call into it until it is freed.
  TSmartPDFInfo(TSmartPDFReader& reader, const std::u16string& password);
  ~TSmartPDFInfo() override;
  TSmartPDFInfo(const TSmartPDFInfo&) = delete;
  TSmartPDFInfo& operator=(const TSmartPDFInfo&) = delete;

  // True when the password is the user or else the owner password.
  bool CheckPassword(const std::u16string& password);
  void SetPassword(const std::u16string& password);
  // Security item 0..13 as decimal text; item 0 is "0" for a file without /Encrypt.
  std::string GetSecurityValue(int item);
  // The first string of the newest trailer's /ID as raw bytes; empty without one.
  std::string ReadID() const;
  // The file is encrypted by a supported handler and the password given (an empty one for a file that has
  // only an owner password) was accepted.
  bool PasswordOpens() const { return fEncryptedFlag == TSmartPDFCrypt::kEncrypted && fCrypt->PasswordAccepted(); }
  // From now on the reader hands out every object decrypted, as a file without encryption holds it. Needs
  // PasswordOpens; objects read before stay as they were read.
  void ReadInClear();

  // 0 no /Encrypt, 1 a supported standard handler, 2 any other /Encrypt.
  std::uint8_t EncryptedFlag() const { return fEncryptedFlag; }
  TPDFDictionary* EncryptionDictionary() const { return fEncryptionDictionary; }
  const TSmartPDFEncryption& Encryption() const { return fEncryption; }
  TSmartPDFCrypt& Crypt() const { return *fCrypt; }

private:
  void ReadEncryptDictionary();

  TSmartPDFReader& fReader;
  std::uint8_t fEncryptedFlag = 0;
  TPDFDictionary* fEncryptionDictionary = nullptr;
  TSmartPDFEncryption fEncryption;
  std::unique_ptr<TSmartPDFCrypt> fCrypt;
  bool fReadInClear = false;
};

}  // namespace pvx
