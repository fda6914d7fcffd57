// Real files that other readers open and that we refused: encryption that leaves every string and stream in
// clear (only embedded files are encrypted), an object stream whose /Type is wrong, a catalogue with a stray
// "0 R" among its keys. Each opens in the whole-file loader and by direct access with pdfinfo's page count,
// and page 1 draws as pdftoppm draws it. Files whose pages do need a password we have not got stay refused.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/direct_access_document.h"
#include "engine/core/direct_access_files.h"
#include "engine/core/direct_access_info.h"
#include "engine/core/direct_access_reader.h"
#include "engine/core/pdf_document.h"
#include "platform/os/file_names.h"
#include "tests/engine/render/pdftoppm_share.h"
#include "tests/support/qpdf_oracle.h"
#include "tests/support/test_support.h"

namespace pvx {
namespace {

// The page count of the file read by direct access, -1 when it is refused.
int DirectAccessPages(const std::string& bytes) {
  TByteViewStream stream(bytes);
  TSmartPDFReader reader(stream);
  if (reader.Status() != TSmartPDFReader::kLoaded) return -1;
  TSmartPDFInfo information(reader, u"");
  if (!information.Crypt().ObjectsReadable()) return -1;
  TSmartPDFDocument document(reader);
  document.SetInformation(&information);
  return document.PageCount();
}

TEST(PeerOpenedFiles, OpenWithThePeersPageCountAndDrawAsPdftoppm) {
  if (!test::HaveRenderOracles()) GTEST_SKIP() << "an oracle is not installed";
  const char* const files[] = {
      "pdfjs/auth-event-ef-open.pdf",    // /StmF and /StrF /Identity, the filter of embedded files asks
      "pdfjs/encrypted-attachment.pdf",  // the same, with a cross-reference table that needs rebuilding
      "qpdf-suite/bad35.pdf",            // its object stream says /Type /Potato
      "qpdf-suite/indirect-r-arg.pdf",   // the catalogue's "/X 1 0 R 0 R" before /Pages
  };
  test::TTempDir temp;
  for (const char* file : files) {
    SCOPED_TRACE(file);
    const std::string path = test::TestDataPath(file);
    const int pages = test::PdfinfoPages(path);
    ASSERT_GT(pages, 0);
    const std::string bytes = test::ReadFileBytes(path);
    TPDFDocument document;
    ASSERT_EQ(document.LoadFromString(bytes, u""), TPDFDocument::kLoaded);
    EXPECT_EQ(document.PageCount(), pages);
    EXPECT_EQ(DirectAccessPages(bytes), pages);
    const std::string extracted = temp.File("extracted.pdf");
    EXPECT_EQ(ExtractFilePages(PathToWide(path), PathToWide(extracted), "1", u""), kDirectAccessDone);
    EXPECT_EQ(test::PdfinfoPages(extracted), 1);
    const double share = test::DifferentShare(path, 1, 72);
    EXPECT_GE(share, 0);
    EXPECT_LE(share, 0.02);
  }
}

// pdftoppm shows a blank page for these only because it reads ciphertext as content: it takes the first
// trailer of a file appended to another, a dictionary whose two filters differ or an /Encrypt that is no
// dictionary for no encryption, and makes up a page of 1 by 1 point where the page tree does not decrypt.
// mutool and qpdf refuse them. A blank page would hide that the right password opens the first two.
TEST(PeerOpenedFiles, FilesWhosePagesNeedAPasswordStayRefused) {
  const struct {
    const char* File;
    int Load;
    int Extract;
  } cases[] = {
      // AES-128 streams under a user password that is not empty.
      {"pdfjs/bug1782186.pdf", TPDFDocument::kPasswordNotAccepted, kWrongPassword},
      // An RC4 revision under a user password appended to a plain one.
      {"pdfjs/issue15893_reduced.pdf", TPDFDocument::kPasswordNotAccepted, kWrongPassword},
      // /Encrypt refers to an object that is no dictionary: no password can open the AES-256 streams.
      {"pdfjs/PDFBOX-4352-0.pdf", TPDFDocument::kPasswordNotAccepted, kWrongPassword},
      // The empty password is accepted, but no stream decrypts to anything readable, the page tree's
      // object streams included: there is no page to show.
      {"pdfjs/issue19484_2.pdf", TPDFDocument::kNotAPDF, kEmptyPageSelection},
  };
  test::TTempDir temp;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.File);
    const std::string path = test::TestDataPath(c.File);
    TPDFDocument document;
    EXPECT_EQ(document.LoadFromString(test::ReadFileBytes(path), u""), c.Load);
    const std::string extracted = temp.File("extracted.pdf");
    EXPECT_EQ(ExtractFilePages(PathToWide(path), PathToWide(extracted), "1", u""), c.Extract);
    EXPECT_FALSE(std::filesystem::exists(extracted));
  }
}

}  // namespace
}  // namespace pvx
