// Decoding the text shown on the first page of real files through the fonts' ToUnicode CMaps, or, for fonts
// without one, through their encodings and the glyph list; the result must be the text pdftotext prints.
// Objects come from qpdf, since no document loader is involved here.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>

#include "engine/core/cmap_parser.h"
#include "engine/core/font_encodings.h"
#include "engine/core/pdf_structure.h"
#include "engine/core/text_strings.h"
#include "tests/support/test_support.h"

namespace pvx {
namespace {

// The objects of a file as qpdf shows them, parsed on demand into one structure.
class TQpdfObjects {
public:
  explicit TQpdfObjects(std::string file) : fFile(std::move(file)) {
    fStructure.OnLookup = [this](TPDFIndRef*, std::int32_t number, std::int32_t) -> TPDFObject* {
      auto [slot, added] = fObjects.emplace(number, nullptr);
      if (added) slot->second = fStructure.ParseObject(Show(number, false));
      return slot->second;
    };
  }
  // The object's text, or with data its decoded stream data.
  std::string Show(std::int32_t number, bool data) const {
    const test::TCommandResult result =
        test::RunCommand("qpdf --show-object=" + std::to_string(number) + (data ? " --filtered-stream-data " : " ") +
                         test::ShellQuote(fFile));
    EXPECT_EQ(result.Status, 0) << number;
    return result.Output;
  }
  TPDFObject* Get(std::int32_t number) { return fStructure.NewIndRef(number, 0)->Resolve(); }
  TPDFStructure& Structure() { return fStructure; }

private:
  std::string fFile;
  TPDFStructure fStructure;
  std::map<std::int32_t, TPDFObject*> fObjects;
};

// How one font turns shown bytes into text.
struct TFontText {
  std::unique_ptr<TParvixCMap> ToUnicode;
  std::int32_t CodeWidth = 1;
  TCodeWideStrings ByCode;

  std::u16string Decode(const std::string& bytes) const {
    std::u16string text;
    for (std::size_t at = 0; at < bytes.size(); at += static_cast<std::size_t>(CodeWidth)) {
      std::uint32_t code = 0;
      for (std::int32_t i = 0; i < CodeWidth && at + i < bytes.size(); ++i)
        code = code << 8 | static_cast<std::uint8_t>(bytes[at + i]);
      text += ToUnicode ? ToUnicode->LookupText(CodeWidth, code) : ByCode[code & 0xFF];
    }
    return text;
  }
};

TFontText LoadFontText(TQpdfObjects& objects, TPDFDictionary& font) {
  TFontText result;
  if (const TPDFIndRef* toUnicode = pdf_cast<TPDFIndRef>(font.GetValue("ToUnicode"))) {
    TPVXBuffer buffer;
    buffer.SetString(objects.Show(toUnicode->ObjectNumber(), true));
    result.ToUnicode = TParvixCMapParser().Parse(buffer);
    if (!result.ToUnicode->CodeSpaceRanges().empty()) result.CodeWidth = result.ToUnicode->CodeSpaceRanges()[0].Bytes;
    return result;
  }
  static const std::map<std::string, std::int32_t> kEncodings = {{"StandardEncoding", kEncodingStandard},
                                                                 {"MacRomanEncoding", kEncodingMacRoman},
                                                                 {"WinAnsiEncoding", kEncodingWinAnsi},
                                                                 {"MacExpertEncoding", kEncodingMacExpert}};
  TPDFObject* encoding = font.GetValue("Encoding", true);
  TPDFDictionary* dictionary = pdf_cast<TPDFDictionary>(encoding);
  const TPDFName* base = pdf_cast<TPDFName>(dictionary ? dictionary->GetValue("BaseEncoding", true) : encoding);
  TCodeStrings names;
  GetEncodingGlyphNames(base ? kEncodings.at(base->GetValue()) : kEncodingStandard, names);
  if (dictionary) ApplyDifferences(names, pdf_cast<TPDFArray>(dictionary->GetValue("Differences", true)));
  GlyphNamesToUnicode(names, result.ByCode);
  return result;
}

// The text of every string shown on a page, in content order, through the fonts of its resources.
std::u16string ShownText(TQpdfObjects& objects, TPDFDictionary& page, const std::string& content) {
  TPDFDictionary* resources = pdf_cast<TPDFDictionary>(page.GetValue("Resources", true));
  TPDFDictionary* fontResources = resources ? pdf_cast<TPDFDictionary>(resources->GetValue("Font", true)) : nullptr;
  std::map<std::string, TFontText> fonts;
  const TFontText* current = nullptr;
  struct TOperand {
    bool IsString;
    std::string Text;  // the bytes of a string; the token of anything else (names keep their "/")
  };
  std::vector<TOperand> operands;
  std::u16string text;
  std::size_t at = 0;
  auto delimiter = [](char c) {
    return std::string_view(" \t\r\n\f\0()<>[]{}/%", 16).find(c) != std::string_view::npos;
  };
  while (at < content.size()) {
    const char c = content[at];
    if (std::isspace(static_cast<unsigned char>(c)) || c == '[' || c == ']') {
      ++at;
    } else if (c == '%') {
      at = content.find_first_of("\r\n", at);
    } else if (c == '(') {
      std::size_t end = at + 1;
      for (int depth = 1; end < content.size() && depth > 0; ++end) {
        if (content[end] == '\\')
          ++end;
        else if (content[end] == '(')
          ++depth;
        else if (content[end] == ')')
          --depth;
      }
      operands.push_back({true, TPDFStructure::DecodeLiteralString(std::string_view(content).substr(at, end - at))});
      at = end;
    } else if (c == '<' && content.compare(at, 2, "<<") != 0) {
      const std::size_t end = std::min(content.find('>', at), content.size() - 1) + 1;
      operands.push_back({true, TPDFStructure::DecodeHexString(std::string_view(content).substr(at, end - at))});
      at = end;
    } else {
      std::size_t end = at + 1;
      while (end < content.size() && !delimiter(content[end])) ++end;
      const std::string token = content.substr(at, end - at);
      at = end;
      const bool operand = token[0] == '/' || token[0] == '<' || token[0] == '>' || token[0] == '-' ||
                           token[0] == '+' || token[0] == '.' || std::isdigit(static_cast<unsigned char>(token[0]));
      if (operand) {
        operands.push_back({false, token});
        continue;
      }
      if (token == "Tf" && operands.size() >= 2) {
        const std::string name = operands[operands.size() - 2].Text.substr(1);
        if (!fonts.count(name)) {
          TPDFDictionary* font =
              fontResources ? pdf_cast<TPDFDictionary>(fontResources->GetValue(name, true)) : nullptr;
          EXPECT_NE(font, nullptr) << name;
          if (font) fonts[name] = LoadFontText(objects, *font);
        }
        current = &fonts[name];
      }
      if ((token == "Tj" || token == "TJ" || token == "'" || token == "\"") && current)
        for (const TOperand& shown : operands)
          if (shown.IsString) text += current->Decode(shown.Text);
      operands.clear();
    }
  }
  return text;
}

std::string WithoutWhiteSpace(const std::string& utf8) {
  return std::regex_replace(utf8, std::regex(R"([ \t\r\n\f\v]|\xC2\xA0)"), "");
}

// pdftotext writes the Latin ligatures U+FB00..U+FB04 as their letters.
std::u16string WithoutLigatures(const std::u16string& text) {
  static const std::u16string kLetters[] = {u"ff", u"fi", u"fl", u"ffi", u"ffl"};
  std::u16string result;
  for (char16_t c : text) result += c >= 0xFB00 && c <= 0xFB04 ? kLetters[c - 0xFB00] : std::u16string(1, c);
  return result;
}

class FontTextAcceptance : public ::testing::TestWithParam<const char*> {};

TEST_P(FontTextAcceptance, ShownStringsDecodeToPdftotextsText) {
  const std::string file = test::TestDataPath(std::string("pdf/") + GetParam());
  const test::TCommandResult pages = test::RunCommand("qpdf --show-pages " + test::ShellQuote(file));
  std::smatch match;
  ASSERT_TRUE(
      std::regex_search(pages.Output, match, std::regex(R"(page 1: (\d+) 0 R\n  content:\n((?:    \d+ 0 R\n)+))")))
      << pages.Output;
  TQpdfObjects objects(file);
  TPDFDictionary* page = pdf_cast<TPDFDictionary>(objects.Get(std::stoi(match[1].str())));
  ASSERT_NE(page, nullptr);
  std::string content;
  const std::string streams = match[2].str();
  const std::regex reference(R"((\d+) 0 R)");
  for (std::sregex_iterator it(streams.begin(), streams.end(), reference), end; it != end; ++it)
    content += objects.Show(std::stoi((*it)[1].str()), true) + "\n";

  const std::string decoded = WideToUTF8(WithoutLigatures(ShownText(objects, *page, content)));
  const test::TCommandResult expected = test::RunCommand("pdftotext -raw -f 1 -l 1 " + test::ShellQuote(file) + " -");
  ASSERT_EQ(expected.Status, 0);
  EXPECT_GT(decoded.size(), 40u);
  EXPECT_EQ(WithoutWhiteSpace(decoded), WithoutWhiteSpace(expected.Output));
}

INSTANTIATE_TEST_SUITE_P(RealFiles, FontTextAcceptance, ::testing::Values("rl-truetype.pdf", "gs-manpage.pdf"));

}  // namespace
}  // namespace pvx
