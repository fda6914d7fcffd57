// The text of one page of a file, read by direct access so that only the objects of that page are parsed.
// The file stays open for the next call, which reads another page of the same unchanged file without reading
// its cross-reference data again, and with the fonts that earlier pages loaded.
#include "engine/api/page_text_file.h"
#include "engine/api/parvix.h"

namespace pvx {

std::u16string TParvix::GetFilePageText(const std::u16string& fileName, const std::u16string& password,
                                        std::int32_t page, std::int32_t mode) {
  std::u16string text;
  fLastError = kParvixNoError;
  try {
    if (!fPageTextFile || !fPageTextFile->Serves(fileName, password)) {
      fPageTextFile.reset();
      auto file = std::make_unique<TPageTextFile>(fileName);
      switch (file->Open(password)) {
        case TPageTextFile::TOpenResult::NotReadable: fLastError = kParvixNotReadableByDirectAccess; return text;
        case TPageTextFile::TOpenResult::WrongPassword: fLastError = kParvixWrongPassword; return text;
        case TPageTextFile::TOpenResult::Opened: break;
      }
      fPageTextFile = std::move(file);
    }
    TSmartPDFDocument& document = fPageTextFile->Document();
    // A page that does not exist has no text.
    TPDFIndRef* pageRef = document.GetPageRef(page);
    if (!pageRef) return text;
    ExtractPageText(document, fPageTextFile->Fonts(), pageRef, mode, fTextOptions, text);
  } catch (...) {
    fLastError = kParvixInputUnreadable;
    text.clear();
    // A file that failed once is read afresh next time.
    fPageTextFile.reset();
  }
  return text;
}

}  // namespace pvx
