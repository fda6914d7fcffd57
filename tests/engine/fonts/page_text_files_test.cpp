// The text of every page of the shared test files compared with pdftotext's, after white space is normalised
// and by words in order (the share of pdftotext's words found in the same order):
// - the content-stream extractor's running text (mode 0) against pdftotext -raw, which keeps content order
//   too. It guesses blanks only from text positioning and TJ spacing, so words that a producer spreads with
//   character spacing inside one string (groff through Ghostscript) may come apart or run together: at least
//   85% per page and 98% over all pages;
// - its string lines (mode 2), whose texts joined must give pdftotext -raw's words wherever a producer shows
//   whole words per string: at least 70% per page and 90% over all pages;
// - the text funnel, fed with the word boxes pdftotext -bbox reports for the page, against pdftotext -raw (its
//   block lines) and pdftotext -layout (its layout grid): at least 85% per page and 97% over all pages.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "engine/fonts/content_text_extractor.h"
#include "engine/fonts/text_funnel.h"
#include "tests/engine/fonts/page_text_test_support.h"

namespace pvx {
namespace {

// Word agreement of every page and their mean.
class TAgreement {
public:
  void Add(double share, const std::string& label, double pageMinimum) {
    EXPECT_GE(share, pageMinimum) << label;
    fSum += share;
    ++fPages;
  }
  double Mean() const { return fPages == 0 ? 0 : fSum / fPages; }
  int Pages() const { return fPages; }

private:
  double fSum = 0;
  int fPages = 0;
};

// Visits every page of every text file with pdftotext -raw's text of the page.
void ForEveryPage(const std::function<void(const std::string& label, TPDFDictionary& page, TPDFFontCollection& collection,
                                           const std::u16string& expected)>& visit) {
  for (const test::TTextFile& file : test::kTextFiles) {
    const std::string path = test::TestDataPath("pdf/" + file.Name);
    TPDFDocument document;
    ASSERT_EQ(document.LoadFromString(test::ReadFileBytes(path), file.Password), TPDFDocument::kLoaded) << file.Name;
    const std::vector<std::u16string> expected = test::PdftotextPages(path, WideToUTF8(file.Password), "-raw");
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(document.PageCount())) << file.Name;
    // One collection per document, as the direct-access document keeps one for all its pages.
    TPDFFontCollection collection;
    collection.BuildOutliners = true;
    for (int page = 1; page <= document.PageCount(); ++page)
      visit(file.Name + " page " + std::to_string(page), *document.PageTree().GetPage(page), collection,
            expected[static_cast<std::size_t>(page - 1)]);
  }
}

std::u16string Extract(TPDFDictionary& page, TPDFFontCollection& collection, std::int32_t mode) {
  TPDFExtractor extractor(*test::PageResources(page), collection);
  std::u16string text;
  extractor.ExtractText(test::PageContent(page), mode, text);
  return text;
}

TEST(PageTextFiles, RunningTextAgainstPdftotextRaw) {
  TAgreement agreement;
  ForEveryPage([&](const std::string& label, TPDFDictionary& page, TPDFFontCollection& collection,
                   const std::u16string& expected) {
    const std::u16string text = Extract(page, collection, 0);
    agreement.Add(test::WordAgreement(expected, text), label, 0.85);
    // Lines end with CR LF only, and nothing is left of U+0000.
    EXPECT_EQ(text.find(u'\0'), std::u16string::npos);
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == u'\n') {
        EXPECT_TRUE(i > 0 && text[i - 1] == u'\r');
      }
    }
  });
  EXPECT_EQ(agreement.Pages(), 218);
  EXPECT_GE(agreement.Mean(), 0.98);
}

TEST(PageTextFiles, StringLinesAgainstPdftotextRaw) {
  TAgreement agreement;
  ForEveryPage([&](const std::string& label, TPDFDictionary& page, TPDFFontCollection& collection,
                   const std::u16string& expected) {
    std::set<std::u16string> baseFonts = {u""};
    for (const auto& [name, ref] : test::PageFontRefs(page))
      if (const TPDFDictionary* font = pdf_cast<TPDFDictionary>(LookupObject(ref, nullptr)))
        if (const TPDFName* baseFont = pdf_cast<TPDFName>(font->GetValue("BaseFont")))
          baseFonts.insert(UTF8ToWide(baseFont->GetValue()));
    std::u16string joined;
    for (const std::u16string& line : test::SplitText(Extract(page, collection, 2), u"\r\n")) {
      // x, y, colour and size, then the font and the text in double quotes.
      std::vector<std::u16string> fields;
      std::size_t start = 0;
      for (int i = 0; i < 4; ++i) {
        const std::size_t comma = line.find(u',', start);
        ASSERT_NE(comma, std::u16string::npos) << WideToUTF8(line);
        fields.push_back(line.substr(start, comma - start));
        start = comma + 1;
      }
      const std::size_t fontEnd = line.find(u"\",\"", start);
      ASSERT_NE(fontEnd, std::u16string::npos) << WideToUTF8(line);
      EXPECT_EQ(fields[2].size(), 7u);
      EXPECT_EQ(fields[2][0], u'#');
      EXPECT_TRUE(baseFonts.contains(line.substr(start + 1, fontEnd - start - 1))) << WideToUTF8(line);
      ASSERT_TRUE(line.ends_with(u"\""));
      joined += line.substr(fontEnd + 3, line.size() - fontEnd - 4) + u" ";
    }
    agreement.Add(test::WordAgreement(expected, joined), label, 0.7);
  });
  EXPECT_GE(agreement.Mean(), 0.9);
}

// The words pdftotext -bbox reports for every page of a file, with the page heights.
struct TWordBox {
  std::u16string Text;
  double XMin = 0, YMin = 0, XMax = 0, YMax = 0;
};
struct TWordBoxPage {
  double Height = 0;
  std::vector<TWordBox> Words;
};

std::vector<TWordBoxPage> WordBoxes(const std::string& path, const std::string& password) {
  const std::string html = test::RunCommand("pdftotext -q -bbox -enc UTF-8 " +
                                            (password.empty() ? std::string() : "-upw " + password + " ") +
                                            test::ShellQuote(path) + " -")
                               .Output;
  const auto attribute = [&html](std::size_t from, const std::string& name) {
    const std::size_t start = html.find(name + "=\"", from) + name.size() + 2;
    return std::stod(html.substr(start, html.find('"', start) - start));
  };
  std::vector<TWordBoxPage> pages;
  for (std::size_t at = html.find('<'); at != std::string::npos; at = html.find('<', at + 1)) {
    if (html.compare(at, 6, "<page ") == 0) pages.push_back({attribute(at, "height"), {}});
    if (html.compare(at, 6, "<word ") != 0 || pages.empty()) continue;
    const std::size_t textStart = html.find('>', at) + 1;
    std::string text = html.substr(textStart, html.find("</word>", textStart) - textStart);
    for (const auto& [entity, character] :
         {std::pair<std::string, std::string>{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}})
      for (std::size_t found; (found = text.find(entity)) != std::string::npos;) text.replace(found, entity.size(), character);
    pages.back().Words.push_back(
        {UTF8ToWide(text), attribute(at, "xMin"), attribute(at, "yMin"), attribute(at, "xMax"), attribute(at, "yMax")});
  }
  return pages;
}

TEST(PageTextFiles, FunnelFedWithPdftotextWordBoxes) {
  TAgreement lines, grid;
  for (const test::TTextFile& file : test::kTextFiles) {
    const std::string path = test::TestDataPath("pdf/" + file.Name);
    const std::string password = WideToUTF8(file.Password);
    const std::vector<TWordBoxPage> pages = WordBoxes(path, password);
    const std::vector<std::u16string> raw = test::PdftotextPages(path, password, "-raw");
    const std::vector<std::u16string> layout = test::PdftotextPages(path, password, "-layout");
    ASSERT_EQ(raw.size(), pages.size());
    ASSERT_EQ(layout.size(), pages.size());
    for (std::size_t page = 1; page <= pages.size(); ++page) {
      const TWordBoxPage& boxes = pages[page - 1];
      TPDFTextFunnel funnel;
      funnel.PageHeight = boxes.Height;
      // Each word a run of its own, its box height standing for the font size, its characters evenly spread.
      for (const TWordBox& word : boxes.Words) {
        const double width = word.XMax - word.XMin;
        std::vector<double> advances;
        for (std::size_t i = 0; i < word.Text.size(); ++i)
          advances.push_back(width * static_cast<double>(i) / static_cast<double>(word.Text.size()));
        funnel.AddText({1, 0, 0, 1, 0, 0}, word.Text, "#000000", "F", word.YMax - word.YMin, word.XMin,
                       boxes.Height - word.YMax, width, word.YMax - word.YMin, advances);
      }
      const std::string label = file.Name + " page " + std::to_string(page);
      std::u16string text;
      funnel.WriteBlockLines(text);
      lines.Add(test::WordAgreement(raw[page - 1], text), label, 0.85);
      funnel.BuildLineChains();
      funnel.WriteLayoutText(text);
      grid.Add(test::WordAgreement(layout[page - 1], text), label, 0.85);
    }
  }
  EXPECT_EQ(lines.Pages(), 218);
  EXPECT_GE(lines.Mean(), 0.97);
  EXPECT_GE(grid.Mean(), 0.97);
}

// Real files whose words ran together or came out as control characters: words parted only by gaps in TJ
// arrays, a symbolic TrueType font whose ToUnicode map leaves codes to its /Differences names, and a ToUnicode
// map without a codespace range, whose entries were dropped.
TEST(PageTextFiles, RunningTextOfRealFilesAgainstPdftotextRaw) {
  for (const char* name : {"issue5734.pdf", "issue8229.pdf", "issue5084.pdf"}) {
    const std::string path = test::TestDataPath(std::string("real-faults/") + name);
    TPDFDocument document;
    ASSERT_EQ(document.LoadFromString(test::ReadFileBytes(path), u""), TPDFDocument::kLoaded) << name;
    const std::u16string expected = test::PdftotextPages(path, "", "-raw").at(0);
    TPDFFontCollection collection;
    collection.BuildOutliners = true;
    const std::u16string text = Extract(*document.PageTree().GetPage(1), collection, 0);
    EXPECT_GE(test::WordF1(expected, text), 0.9)
        << name << "\n  ours:   " << WideToUTF8(test::NormalizedSpace(text))
        << "\n  theirs: " << WideToUTF8(test::NormalizedSpace(expected));
  }
}

// Fonts that the shared files do not have, in files that outside tools write: a CID TrueType font with
// Identity-H codes and a Type 1C font (cairo), and a Type 3 font (Ghostscript).
TEST(PageTextFiles, RunningTextOfFontsWrittenByOtherTools) {
  const test::TTempDir folder;
  const std::string cairo = folder.File("cairo.pdf");
  test::RunCommand("pdftocairo -pdf " + test::ShellQuote(test::TestDataPath("pdf/rl-truetype.pdf")) + " " +
                   test::ShellQuote(cairo));
  const std::string type3 = test::GhostscriptPdf(
      folder,
      "%!PS\n/T3 8 dict dup begin /FontType 3 def /FontMatrix [0.001 0 0 0.001 0 0] def\n"
      "/FontBBox [0 0 1000 1000] def /Encoding StandardEncoding def /CharProcs 1 dict def\n"
      "/BuildChar { pop pop 600 0 0 0 600 700 setcachedevice 0 0 600 700 rectfill } bind def\n"
      "end definefont pop /T3 findfont 20 scalefont setfont\n"
      "72 700 moveto (Type three) show 72 670 moveto (second line) show showpage\n");
  for (const std::string& path : {cairo, type3}) {
    TPDFDocument document;
    ASSERT_EQ(document.LoadFromString(test::ReadFileBytes(path), u""), TPDFDocument::kLoaded) << path;
    const std::vector<std::u16string> expected = test::PdftotextPages(path, "", "-raw");
    TPDFFontCollection collection;
    collection.BuildOutliners = true;
    for (int page = 1; page <= document.PageCount(); ++page) {
      const std::u16string text = Extract(*document.PageTree().GetPage(page), collection, 0);
      EXPECT_EQ(test::NormalizedSpace(text), test::NormalizedSpace(expected[static_cast<std::size_t>(page - 1)]))
          << path << " page " << page;
    }
  }
}

}  // namespace
}  // namespace pvx
