// The text of one page of a file, read by direct access so that only the objects of that page are parsed.
#include "engine/api/parvix.h"
#include "engine/core/direct_access_document.h"
#include "engine/core/direct_access_info.h"
#include "engine/core/direct_access_reader.h"
#include "engine/core/wide_file_stream.h"
#include "engine/fonts/font_collection.h"

namespace pvx {

namespace {

constexpr std::uint32_t kReadDenyWrite = 0x20;

}  // namespace

std::u16string TParvix::GetFilePageText(const std::u16string& fileName, const std::u16string& password,
                                        std::int32_t page, std::int32_t mode) {
  std::u16string text;
  fLastError = kParvixNoError;
  try {
    const std::unique_ptr<TParvixWideFileStream> file = OpenWideFileStream(fileName, kReadDenyWrite);
    TSmartPDFReader reader(*file);
    if (reader.Status() != TSmartPDFReader::kLoaded) {
      fLastError = kParvixNotReadableByDirectAccess;
      return text;
    }
    TSmartPDFInfo information(reader, password);
    if (information.EncryptedFlag() == TSmartPDFCrypt::kUnsupported ||
        (information.EncryptedFlag() == TSmartPDFCrypt::kEncrypted && !information.Crypt().PasswordAccepted())) {
      fLastError = kParvixWrongPassword;
      return text;
    }
    TSmartPDFDocument document(reader);
    document.SetInformation(&information);
    // A page that does not exist has no text.
    TPDFIndRef* pageRef = document.FindPageRef(page);
    if (!pageRef) return text;
    TPDFFontCollection fonts;
    ExtractPageText(document, fonts, pageRef, mode, fTextOptions, text);
  } catch (...) {
    fLastError = kParvixInputUnreadable;
    text.clear();
  }
  return text;
}

}  // namespace pvx
