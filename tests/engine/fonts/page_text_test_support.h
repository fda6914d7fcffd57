// Helpers of the tests that read the fonts and text of real PDF files: the pages of a loaded document with
// their content, resources and font references, PDF files made by outside tools, and comparisons of text
// with what pdftotext extracts.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/pdf_document.h"
#include "engine/core/text_strings.h"
#include "tests/support/test_support.h"

namespace pvx::test {

// Files of the shared test data that have text, with the password that opens them.
struct TTextFile {
  std::string Name;
  std::u16string Password;
};
inline const std::vector<TTextFile> kTextFiles = {
    {"tex-objstm.pdf", u""},     {"tex-links.pdf", u""},       {"tex-manual.pdf", u""},
    {"tex-form.pdf", u""},       {"xref-stream.pdf", u""},     {"linearized.pdf", u""},
    {"gs-manpage.pdf", u""},     {"rl-truetype.pdf", u""},     {"enc-rc4-40.pdf", u"user1"},
    {"enc-rc4-128.pdf", u"user1"}, {"enc-aes-128.pdf", u"user1"}, {"enc-aes-256.pdf", u"user1"},
    {"enc-aes-256-nouser.pdf", u""}};

// The decoded content of a page: its stream, or the streams of its array joined.
inline std::string PageContent(TPDFDictionary& page) {
  std::string content;
  TPDFObject* contents = LookupObject(page.GetValue("Contents"), nullptr);
  if (TPDFStream* stream = pdf_cast<TPDFStream>(contents)) content = stream->GetDecodedData();
  if (const TPDFArray* array = pdf_cast<TPDFArray>(contents))
    for (std::int32_t i = 0; i < array->Count(); ++i)
      if (TPDFStream* part = pdf_cast<TPDFStream>(LookupObject(array->GetItem(i), nullptr)))
        content += part->GetDecodedData() + "\n";
  return content;
}

inline TPDFDictionary* PageResources(TPDFDictionary& page) {
  return pdf_cast<TPDFDictionary>(TPDFPageTree::InheritedAttribute(&page, "Resources"));
}

// The font references of a page's resources by resource name.
inline std::map<std::string, TPDFIndRef*> PageFontRefs(TPDFDictionary& page) {
  std::map<std::string, TPDFIndRef*> refs;
  TPDFDictionary* resources = PageResources(page);
  const TPDFDictionary* fonts =
      resources ? pdf_cast<TPDFDictionary>(LookupObject(resources->GetValue("Font"), nullptr)) : nullptr;
  for (std::int32_t i = 0; fonts && i < fonts->Count(); ++i)
    if (TPDFIndRef* ref = pdf_cast<TPDFIndRef>(fonts->GetEntry(i).Value)) refs[fonts->GetEntry(i).Key->GetValue()] = ref;
  return refs;
}

// One line of pdffonts: name, type ("Type 1", "Type 1C", "TrueType", "CID TrueType", "Type 3", ...),
// embedded, has ToUnicode, object number.
struct TPdffontsRow {
  std::string Name;
  std::string Type;
  bool Embedded = false;
  bool ToUnicode = false;
  std::int32_t Object = 0;
};

inline std::vector<TPdffontsRow> Pdffonts(const std::string& path, const std::string& password) {
  const std::string output =
      RunCommand("pdffonts " + (password.empty() ? std::string() : "-upw " + password + " ") + ShellQuote(path))
          .Output;
  std::vector<TPdffontsRow> rows;
  std::size_t lineStart = output.find("---");
  if (lineStart == std::string::npos) return rows;
  lineStart = output.find('\n', lineStart);
  while (lineStart != std::string::npos && lineStart + 1 < output.size()) {
    const std::size_t lineEnd = output.find('\n', lineStart + 1);
    const std::string line = output.substr(lineStart + 1, lineEnd - lineStart - 1);
    lineStart = lineEnd;
    if (line.size() < 90) continue;
    TPdffontsRow row;
    row.Name = line.substr(0, line.find(' '));
    row.Type = line.substr(37, 17);
    row.Type.erase(row.Type.find_last_not_of(' ') + 1);
    row.Embedded = line.substr(72, 3) == "yes";
    row.ToUnicode = line.substr(80, 3) == "yes";
    row.Object = std::stoi(line.substr(84, 6));
    rows.push_back(row);
  }
  return rows;
}

// The pieces of a text between separators (none after a final separator).
inline std::vector<std::u16string> SplitText(const std::u16string& text, std::u16string_view separator) {
  std::vector<std::u16string> pieces;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = std::min(text.find(separator, start), text.size());
    pieces.push_back(text.substr(start, end - start));
    start = end + separator.size();
  }
  return pieces;
}

// pdftotext's text of every page (options such as "-raw"), one string per page.
inline std::vector<std::u16string> PdftotextPages(const std::string& path, const std::string& password,
                                                  const std::string& options = "") {
  const std::string command = "pdftotext -q -enc UTF-8 " + options +
                              (password.empty() ? std::string() : " -upw " + password) + " " + ShellQuote(path) + " -";
  return SplitText(UTF8ToWide(RunCommand(command).Output), u"\f");
}

// A PDF file that Ghostscript writes from a PostScript program, in folder.
inline std::string GhostscriptPdf(const TTempDir& folder, const std::string& program) {
  WriteFileBytes(folder.File("program.ps"), program);
  const std::string pdf = folder.File("program.pdf");
  RunCommand("ps2pdf " + ShellQuote(folder.File("program.ps")) + " " + ShellQuote(pdf));
  return pdf;
}

// The words of a text: runs of characters that are not white space, with the Latin ligatures written out as
// pdftotext writes them.
inline std::vector<std::u16string> Words(const std::u16string& text) {
  static const std::u16string kLigatures[] = {u"ff", u"fi", u"fl", u"ffi", u"ffl"};
  std::vector<std::u16string> words;
  std::u16string word;
  for (const char16_t c : text) {
    if (c <= u' ' || c == u'\u00A0') {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
    } else if (c >= u'\uFB00' && c <= u'\uFB04') {
      word += kLigatures[c - u'\uFB00'];
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

// The text with every run of white space made one blank and the ends trimmed.
inline std::u16string NormalizedSpace(const std::u16string& text) {
  std::u16string result;
  for (const std::u16string& word : Words(text)) result += (result.empty() ? u"" : u" ") + word;
  return result;
}

// How many words the two texts have in the same order: the longest common subsequence of their word lists.
inline std::size_t CommonWords(const std::vector<std::u16string>& a, const std::vector<std::u16string>& b) {
  std::vector<std::size_t> previous(b.size() + 1, 0), current(b.size() + 1, 0);
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j)
      current[j] = a[i - 1] == b[j - 1] ? previous[j - 1] + 1 : std::max(previous[j], current[j - 1]);
    std::swap(previous, current);
  }
  return previous[b.size()];
}

// The share of expected's words that actual has in the same order; 1 when expected has no words.
inline double WordAgreement(const std::u16string& expected, const std::u16string& actual) {
  const std::vector<std::u16string> a = Words(expected);
  if (a.empty()) return 1;
  return static_cast<double>(CommonWords(a, Words(actual))) / static_cast<double>(a.size());
}

// The F1 score of actual's words against expected's, in order: words lost and words split or added both
// count; 1 when neither has words.
inline double WordF1(const std::u16string& expected, const std::u16string& actual) {
  const std::vector<std::u16string> a = Words(expected);
  const std::vector<std::u16string> b = Words(actual);
  if (a.empty() && b.empty()) return 1;
  return 2.0 * static_cast<double>(CommonWords(a, b)) / static_cast<double>(a.size() + b.size());
}

}  // namespace pvx::test
