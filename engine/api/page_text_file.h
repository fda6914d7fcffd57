// A file opened by direct access for the text of its pages, kept open between calls so that reading the
// pages of a file one after the other reads its cross-reference data and walks its page tree once, not once
// per page. It serves the next call only while the file is the same and unchanged on disk.
#pragma once

#include <memory>
#include <string>

#include "engine/core/direct_access_document.h"
#include "engine/core/direct_access_info.h"
#include "engine/core/direct_access_reader.h"
#include "engine/core/wide_file_stream.h"
#include "engine/render/page_text.h"

namespace pvx {

class TPageTextFile {
public:
  enum class TOpenResult : std::uint8_t { Opened, NotReadable, WrongPassword };

  // Opens the file for reading with other writers denied and reads its cross-reference data; throws
  // EFCreateError when the file cannot be opened.
  explicit TPageTextFile(const std::u16string& fileName);
  TPageTextFile(const TPageTextFile&) = delete;
  TPageTextFile& operator=(const TPageTextFile&) = delete;

  // Checks that direct access can read the file and that the password opens it, then makes the document.
  TOpenResult Open(const std::u16string& password);
  // The same file name and password, and the file on disk still the one that was opened.
  bool Serves(const std::u16string& fileName, const std::u16string& password) const;

  TSmartPDFDocument& Document() { return *fDocument; }
  // The fonts that stay loaded for later pages. Past kFontsKeptBetweenPages they start afresh, together
  // with the objects they were loaded from, which cannot go one by one: reading a file joined from many
  // documents, with new fonts every few pages, then holds the fonts of the last few pages and not of all.
  TPDFPageTextFonts& Fonts();

private:
  std::u16string fFileName;
  std::u16string fPassword;
  TWideFileStamp fStamp;
  std::unique_ptr<TParvixWideFileStream> fFile;
  std::unique_ptr<TSmartPDFReader> fReader;
  std::unique_ptr<TSmartPDFInfo> fInformation;
  std::unique_ptr<TSmartPDFDocument> fDocument;
  std::unique_ptr<TPDFPageTextFonts> fFonts = std::make_unique<TPDFPageTextFonts>();
};

}  // namespace pvx
