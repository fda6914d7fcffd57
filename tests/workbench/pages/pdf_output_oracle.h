// What the outside tools say about an output file: the text of each page (pdftotext) and whether
// qpdf --check finds it sound; its page count is PdfinfoPages of qpdf_oracle.h.
#pragma once

#include <string>
#include <vector>

#include "tests/support/qpdf_oracle.h"
#include "tests/support/test_support.h"

namespace pvx::test {

// Each page's text, blanks and line breaks at the ends trimmed.
inline std::vector<std::string> PdfPageTexts(const std::string& path) {
  std::vector<std::string> texts;
  const int pages = PdfinfoPages(path);
  for (int page = 1; page <= pages; ++page) {
    std::string text = RunCommand("pdftotext -f " + std::to_string(page) + " -l " + std::to_string(page) + " " +
                                  ShellQuote(path) + " - 2>/dev/null").Output;
    const std::size_t first = text.find_first_not_of(" \n\f\r");
    const std::size_t last = text.find_last_not_of(" \n\f\r");
    texts.push_back(first == std::string::npos ? "" : text.substr(first, last - first + 1));
  }
  return texts;
}

// "A page 1", "A page 2", ... for pages first to last of document A.
inline std::vector<std::string> PageNames(const std::string& name, int first, int last) {
  std::vector<std::string> names;
  for (int page = first; page <= last; ++page) names.push_back(name + " page " + std::to_string(page));
  return names;
}

}  // namespace pvx::test
