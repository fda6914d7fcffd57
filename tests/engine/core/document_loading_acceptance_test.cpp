// Whole-file loading of real files, and of the same files rewritten by qpdf in its different layouts:
// each loads, has pdfinfo's page count, has no object that fails to parse, and decodes every stream to
// the bytes qpdf decodes.
#include <gtest/gtest.h>

#include "tests/support/qpdf_oracle.h"
#include "tests/support/test_support.h"

namespace pvx {
namespace {

struct LoadCase {
  std::string file;
  std::string qpdfOptions;  // empty: the file as it is
};

void PrintTo(const LoadCase& c, std::ostream* out) { *out << c.file << " " << c.qpdfOptions; }

std::vector<LoadCase> Cases() {
  const char* files[] = {"tex-objstm.pdf", "tex-links.pdf",  "tex-manual.pdf", "tex-form.pdf",
                         "xref-stream.pdf", "linearized.pdf", "gs-manpage.pdf", "rl-truetype.pdf",
                         "img-dct.pdf",     "img-flate.pdf",  "img-ccitt.pdf",  "img-alpha.pdf"};
  const char* rewrites[] = {"", "--object-streams=generate", "--object-streams=disable", "--linearize", "--qdf"};
  std::vector<LoadCase> cases;
  for (const char* file : files)
    for (const char* rewrite : rewrites) cases.push_back({file, rewrite});
  return cases;
}

class DocumentLoadingAcceptance : public ::testing::TestWithParam<LoadCase> {};

TEST_P(DocumentLoadingAcceptance, LoadsCountsPagesAndDecodesEveryStreamAsQpdf) {
  const LoadCase& c = GetParam();
  test::TTempDir temp;
  std::string file = test::TestDataPath("pdf/" + c.file);
  if (!c.qpdfOptions.empty()) {
    const std::string rewritten = temp.File("rewritten.pdf");
    const auto qpdf = test::RunCommand("qpdf " + c.qpdfOptions + " " + test::ShellQuote(file) + " " +
                                       test::ShellQuote(rewritten) + " 2>&1");
    ASSERT_TRUE(qpdf.Status == 0 || qpdf.Status == 3) << qpdf.Output;
    file = rewritten;
  }

  const std::string info = test::Probe("info " + test::ShellQuote(file));
  ASSERT_NE(info.find("load: 0\n"), std::string::npos) << info;
  EXPECT_NE(info.find("pages: " + std::to_string(test::PdfinfoPages(file)) + "\n"), std::string::npos) << info;

  EXPECT_GT(test::CompareStreamsWithQpdf(file), 0);
}

INSTANTIATE_TEST_SUITE_P(SharedTestData, DocumentLoadingAcceptance, ::testing::ValuesIn(Cases()));

}  // namespace
}  // namespace pvx
