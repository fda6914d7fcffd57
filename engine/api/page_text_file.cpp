/*
 * Keeps one file open for repeated page-text reads. The constructor opens the file and its reader,
 * Open builds the information and then the document on top, and Serves tells whether the next call
 * may reuse them. Document is usable only after Open has answered Opened.
 */
#include "engine/api/page_text_file.h"

namespace pvx {

namespace {

constexpr std::uint32_t kReadDenyWrite = 0x20;

}  // namespace

TPageTextFile::TPageTextFile(const std::u16string& fileName)
    : fFileName(fileName), fFile(OpenWideFileStream(fileName, kReadDenyWrite)) {
  fStamp = FileStamp(*fFile);
  fReader = std::make_unique<TSmartPDFReader>(*fFile);
}

TPageTextFile::TOpenResult TPageTextFile::Open(const std::u16string& password) {
  if (fReader->Status() != TSmartPDFReader::kLoaded) return TOpenResult::NotReadable;
  fInformation = std::make_unique<TSmartPDFInfo>(*fReader, password);
  if (!fInformation->Crypt().ObjectsReadable()) return TOpenResult::WrongPassword;
  // Stored only once accepted, so Serves compares against a password that worked.
  fPassword = password;
  fDocument = std::make_unique<TSmartPDFDocument>(*fReader);
  fDocument->SetInformation(fInformation.get());
  // Pages are looked up by their numbers.
  fDocument->NumberPages();
  // A file without a page holds no text to read: it is no document.
  if (!fDocument->Pages() || fDocument->PageCount() < 1) {
    fDocument.reset();
    return TOpenResult::NotReadable;
  }
  return TOpenResult::Opened;
}

bool TPageTextFile::Serves(const std::u16string& fileName, const std::u16string& password) const {
  TWideFileStamp stamp;
  // The cheap comparisons run first; the disk is asked for a stamp only when they all hold.
  return fDocument && fileName == fFileName && password == fPassword && WideFileStamp(fileName, stamp) &&
         stamp == fStamp;
}

TPDFPageTextFonts& TPageTextFile::Fonts() {
  // A total equal to the limit is kept. Going past it destroys the old set, so references from an
  // earlier call must not outlive this one.
  if (fFonts->Extractor.Fonts.size() + fFonts->Renderer.Fonts.size() > kFontsKeptBetweenPages)
    fFonts = std::make_unique<TPDFPageTextFonts>();
  return *fFonts;
}

}  // namespace pvx
