// Page-text extraction of direct-access documents: the modes, the options, encrypted files, and the words of
// real files compared with what pdftotext finds.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "engine/core/direct_access_document.h"
#include "engine/core/direct_access_info.h"
#include "engine/core/direct_access_reader.h"
#include "engine/core/text_strings.h"
#include "engine/fonts/font_collection.h"
#include "engine/render/page_text.h"
#include "tests/engine/images/outside_tools.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/test_support.h"

namespace pvx {
namespace {

struct TOpenedFile {
  explicit TOpenedFile(std::string bytes, const std::u16string& password = u"")
      : stream(std::move(bytes)), reader(stream), info(reader, password), document(reader) {
    document.SetInformation(&info);
    // As the document's own collection is set up.
    fonts.BuildOutliners = true;
    fonts.OnLookup = [this](TPDFIndRef* reference) { return document.LookupObject(reference); };
  }

  std::u16string Text(std::int32_t page, std::int32_t mode, const TPDFTextOptions& options = {}) {
    std::u16string text = u"before";
    ExtractPageText(document, fonts, document.GetPageRef(page), mode, options, text);
    return text;
  }

  TMemoryStream stream;
  TSmartPDFReader reader;
  TSmartPDFInfo info;
  TSmartPDFDocument document;
  TPDFFontCollection fonts;
};

// Two words in two colours on one line, and a second line further down.
std::string TwoWordsPdf(const std::string& resources = "<< /Font << /F1 5 0 R >> >>") {
  return test::BuildPdf(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Resources " + resources + " /Contents 4 0 R >>",
       test::StreamBody("", "BT /F1 12 Tf 1 0 0 rg 20 150 Td (Hello) Tj 0 0 1 rg ( World) Tj "
                            "0 g 0 -60 Td (Second line) Tj ET"),
       "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"});
}

std::vector<std::u16string> Lines(const std::u16string& text) {
  std::vector<std::u16string> lines;
  std::u16string line;
  for (const char16_t c : text) {
    if (c == u'\n') {
      lines.push_back(line);
      line.clear();
    } else if (c != u'\r') {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

TEST(PageText, ModesOfTheFunnel) {
  TOpenedFile file(TwoWordsPdf());
  // Mode 3: one block per colour run, each a line of keys, corners and the quoted text.
  const std::vector<std::u16string> blocks = Lines(file.Text(1, 3));
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_NE(blocks[0].find(u"\"Hello\""), std::u16string::npos);
  EXPECT_NE(blocks[1].find(u"World\""), std::u16string::npos);
  // Mode 4 splits at blanks; mode 5 writes an advances line after every block line.
  EXPECT_EQ(Lines(file.Text(1, 4)).size(), 4u);
  EXPECT_EQ(Lines(file.Text(1, 5)).size(), 6u);
  // Modes 7 and 8 ignore the colours: both words share a line.
  bool together = false;
  for (const std::u16string& line : Lines(file.Text(1, 7)))
    together = together || line.find(u"Hello World") != std::u16string::npos;
  EXPECT_TRUE(together) << WideToUTF8(file.Text(1, 7));
  EXPECT_NE(file.Text(1, 8).find(u"Second line"), std::u16string::npos);
}

TEST(PageText, ModesOfTheExtractorAndOutOfRange) {
  TOpenedFile file(TwoWordsPdf());
  EXPECT_NE(file.Text(1, 0).find(u"Hello"), std::u16string::npos);
  EXPECT_EQ(file.Text(1, 1), file.Text(1, 2));
  EXPECT_NE(file.Text(1, 2).find(u"World"), std::u16string::npos);
  EXPECT_EQ(file.Text(1, 9), u"");
  EXPECT_EQ(file.Text(1, -1), u"");
}

TEST(PageText, PagesWithoutContentOrResources) {
  TOpenedFile noResources(TwoWordsPdf("7"));
  EXPECT_THROW(noResources.Text(1, 0), std::runtime_error);
  // The funnel modes run without resources: the text has no font and shows nothing.
  EXPECT_EQ(noResources.Text(1, 3), u"");
  TOpenedFile empty(test::BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] >>"}));
  EXPECT_EQ(empty.Text(1, 3), u"");
  EXPECT_EQ(empty.Text(1, 0), u"");
}

TEST(PageText, OptionsReachTheFunnel) {
  TOpenedFile file(TwoWordsPdf());
  TPDFTextOptions options;
  options.SkipColorKey = true;
  // Without the colour key the two words join into one block.
  EXPECT_EQ(Lines(file.Text(1, 3, options)).size(), 2u);
}

// The words of a text, lower-case, split at anything that is not a letter.
std::set<std::string> Words(const std::string& text) {
  std::set<std::string> words;
  std::string word;
  for (const char c : text + " ") {
    if (std::isalpha(static_cast<unsigned char>(c))) {
      word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    } else {
      if (word.size() > 2) words.insert(word);
      word.clear();
    }
  }
  return words;
}

TEST(PageText, RealFilesGiveTheWordsPdftotextFinds) {
  if (!test::HaveTool("pdftotext")) GTEST_SKIP() << "pdftotext is not installed";
  const struct {
    const char* File;
    std::int32_t Page;
    const char* Password;
    const char* PlainFile;
  } cases[] = {{"tex-manual.pdf", 2, "", ""},   {"gs-manpage.pdf", 1, "", ""}, {"tex-objstm.pdf", 3, "", ""},
               {"rl-truetype.pdf", 3, "", ""}, {"enc-rc4-128.pdf", 3, "user1", "rl-truetype.pdf"}};
  for (const auto& c : cases) {
    const std::string path = test::TestDataPath(std::string("pdf/") + c.File);
    const std::string plain = *c.PlainFile ? test::TestDataPath(std::string("pdf/") + c.PlainFile) : path;
    TOpenedFile file(test::ReadFileBytes(path), UTF8ToWide(c.Password));
    const std::set<std::string> ours = Words(WideToUTF8(file.Text(c.Page, 7)));
    const std::string page = std::to_string(c.Page);
    const std::set<std::string> theirs =
        Words(test::RunCommand("pdftotext -f " + page + " -l " + page + " " + test::ShellQuote(plain) + " -").Output);
    ASSERT_FALSE(theirs.empty()) << c.File;
    std::size_t found = 0;
    for (const std::string& word : theirs) found += ours.count(word);
    EXPECT_GE(static_cast<double>(found) / static_cast<double>(theirs.size()), 0.9) << c.File << " page " << c.Page;
  }
}

}  // namespace
}  // namespace pvx
