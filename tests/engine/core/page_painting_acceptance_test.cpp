// Painting onto existing pages as poppler places it: what is added lands where it was asked to, whatever state
// the page's own content leaves behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/pdf_document.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/qpdf_oracle.h"
#include "tests/support/test_support.h"

namespace pvx {
namespace {

using test::ShellQuote;

// xMin and yMin of the word as pdftotext -bbox places it; -1 when it does not show the word.
struct TWordBox {
  double X = -1, Y = -1;
};
TWordBox WordBox(const std::string& file, const std::string& word) {
  const std::string boxes = test::RunCommand("pdftotext -bbox " + ShellQuote(file) + " -").Output;
  const std::size_t end = boxes.find(">" + word + "</word>");
  const std::size_t start = end == std::string::npos ? end : boxes.rfind("<word ", end);
  if (start == std::string::npos) return {};
  auto attribute = [&](const std::string& name) {
    const std::size_t at = boxes.find(name + "=\"", start);
    return at < end ? std::stod(boxes.substr(at + name.size() + 2)) : -1;
  };
  return {attribute("xMin"), attribute("yMin")};
}

std::int32_t ContentStreamCount(const std::string& file) {
  TPDFDocument document;
  if (document.LoadFromString(test::ReadFileBytes(file), u"") != 0) return -1;
  const TPDFArray* contents = pdf_cast<TPDFArray>(document.PageTree().GetPage(1)->GetValue("Contents", true));
  return contents ? contents->Count() : 1;
}

// A 200 x 200 page whose content streams are the given texts; its own text "Body" sits at (20, 150).
std::string PageWithContents(const std::vector<std::string>& streams) {
  std::vector<std::string> bodies = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>"};
  std::string contents;
  for (std::size_t i = 0; i < streams.size(); ++i) contents += std::to_string(5 + i) + " 0 R ";
  bodies.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 200 200 ] /Resources << /Font << /F1 4 0 R >> >> "
                   "/Contents [ " + contents + "] >>");
  bodies.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  for (const std::string& stream : streams) bodies.push_back(test::StreamBody("", stream));
  return test::BuildPdf(bodies);
}

TEST(PagePaintingAcceptance, AStampLandsWhereAskedWhateverStateThePageLeaves) {
  test::TTempDir temp;
  const std::string body = "BT /F1 12 Tf 20 150 Td (Body) Tj ET\n";
  struct {
    const char* name;
    std::vector<std::string> streams;
  } const kCases[] = {
      {"balanced", {body + "q 1 0 0 1 50 50 cm Q"}},
      // What pdfTeX leaves at the end of a page: a translation never undone.
      {"leftover cm", {body + "1 0 0 1 450 0 cm"}},
      {"open q", {body + "q q 0.5 0 0 0.5 60 60 cm"}},
      {"stray Q", {body + "Q Q 2 0 0 2 30 0 cm"}},
      {"split", {body + "q", "3 0 0 3 10 10 cm", "% Q"}},
  };
  TWordBox reference;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string page = temp.File("page.pdf");
    test::WriteFileBytes(page, PageWithContents(c.streams));
    const std::string once = temp.File("once.pdf");
    const std::string twice = temp.File("twice.pdf");
    test::Probe("stamp " + ShellQuote(page) + " " + ShellQuote(once) + " --page 1 --text Stamp");
    test::Probe("stamp " + ShellQuote(once) + " " + ShellQuote(twice) + " --page 1 --text Again");
    EXPECT_EQ(test::RunCommand("qpdf --check " + ShellQuote(twice)).Status, 0);

    const TWordBox stamp = WordBox(twice, "Stamp");
    const TWordBox again = WordBox(twice, "Again");
    if (reference.X < 0) reference = stamp;
    EXPECT_DOUBLE_EQ(stamp.X, 72);
    EXPECT_DOUBLE_EQ(stamp.Y, reference.Y);
    EXPECT_DOUBLE_EQ(again.X, 72);
    EXPECT_DOUBLE_EQ(again.Y, reference.Y);
    // The page's own content is drawn as before.
    EXPECT_DOUBLE_EQ(WordBox(twice, "Body").X, 20);
    // The page is enclosed once: the second stamp goes into the stream of the first.
    EXPECT_EQ(ContentStreamCount(once), static_cast<std::int32_t>(c.streams.size()) + 3);
    EXPECT_EQ(ContentStreamCount(twice), ContentStreamCount(once));
  }
}

}  // namespace
}  // namespace pvx
