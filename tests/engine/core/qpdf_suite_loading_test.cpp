// The files of qpdf's own test suite that qpdf checks without an error or a warning: each loads, as a whole
// file and by direct access, with the page count pdfinfo reports; those without a page do not load.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "engine/core/direct_access_document.h"
#include "engine/core/direct_access_info.h"
#include "engine/core/direct_access_reader.h"
#include "engine/core/pdf_document.h"
#include "tests/support/test_support.h"

namespace pvx {
namespace {

struct TAcceptedFile {
  std::string Name;
  int Pages = -1;  // -1: no outside tool tells
};

// qpdf --check exits 0 only without errors and warnings. pdfinfo gives the page count; where it cannot
// (a file with no pages, a file it asks a password for although the empty one opens it, a file it loops
// on), qpdf's count stands in.
std::vector<TAcceptedFile> AcceptedFiles(const std::string& folder) {
  const std::string script =
      "cd " + test::ShellQuote(folder) +
      " && ls *.pdf | xargs -P 4 -I{} sh -c '"
      "timeout 20 qpdf --check \"{}\" >/dev/null 2>&1 || exit 0; "
      "p=$(timeout 10 pdfinfo \"{}\" 2>/dev/null | sed -n \"s/^Pages: *//p\"); "
      "[ -n \"$p\" ] || p=$(timeout 10 qpdf --show-npages \"{}\" 2>/dev/null); "
      "echo \"{} ${p:--1}\"'";
  const test::TCommandResult result = test::RunCommand(script);
  std::vector<TAcceptedFile> files;
  std::istringstream lines(result.Output);
  for (TAcceptedFile file; lines >> file.Name >> file.Pages;) files.push_back(file);
  return files;
}

// Where our count differs from the outside tools' on purpose. The page count is the number of pages the
// tree reaches, never what a /Count claims.
const std::map<std::string, int> kOwnCounts = {
    // The root says /Count 0 over one reachable page; pdfinfo, qpdf and mutool believe the 0.
    {"many-nulls.pdf", 1},
};

TEST(QpdfSuiteLoadingTest, EveryFileQpdfAcceptsLoadsWithItsPageCount) {
  const std::string folder = test::TestDataPath("qpdf-suite");
  std::vector<TAcceptedFile> files = AcceptedFiles(folder);
  for (TAcceptedFile& file : files)
    if (const auto own = kOwnCounts.find(file.Name); own != kOwnCounts.end()) file.Pages = own->second;
  // 537 of the 703 files pass qpdf's check.
  ASSERT_GT(files.size(), 500u);
  for (const TAcceptedFile& file : files) {
    const std::string bytes = test::ReadFileBytes(folder + "/" + file.Name);

    TPDFDocument document;
    // A file without a page is no document to show, however sound its syntax.
    if (file.Pages == 0) {
      EXPECT_EQ(document.LoadFromString(bytes, u""), TPDFDocument::kNotAPDF) << file.Name;
      continue;
    }
    ASSERT_EQ(document.LoadFromString(bytes, u""), TPDFDocument::kLoaded) << file.Name;
    if (file.Pages >= 0) {
      EXPECT_EQ(document.PageCount(), file.Pages) << file.Name;
    }

    TByteViewStream stream(bytes);
    TSmartPDFReader reader(stream);
    ASSERT_EQ(reader.Status(), TSmartPDFReader::kLoaded) << file.Name;
    TSmartPDFInfo information(reader, u"");
    TSmartPDFDocument direct(reader);
    direct.SetInformation(&information);
    // Direct access counts a file without pages as one page.
    if (file.Pages > 0) {
      EXPECT_EQ(direct.PageCount(), file.Pages) << file.Name;
    }
  }
}

}  // namespace
}  // namespace pvx
