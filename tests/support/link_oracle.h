// The ways into a file's pages as other readers see them: mutool's outline and pdfinfo's named
// destinations, each with the page it leads to; and the book of Debian's c++-annotations-pdf, whose many
// outline items and destinations make it the file to check parts of a document against.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace pvx::test {

// The C++ Annotations (1,151 pages, made by Ghostscript from LaTeX with hyperref): an outline of 627 items
// that lead into the pages by go-to actions, and 1,992 named destinations that its links name.
inline const std::string kAnnotationsBook = "/usr/share/doc/c++-annotations/cplusplus.pdf";

// An outline item or a named destination, and the page it leads to. Top tells an outline item at the top
// level.
struct TPageLink {
  std::string Name;
  int Page = 0;
  bool Top = false;
  bool operator==(const TPageLink&) const = default;
};

// The lines a command prints that quote a name: the name, and the line with the name cut out.
struct TQuotedLine {
  std::string Name;
  std::string Before;
  std::string After;
};

inline std::vector<TQuotedLine> QuotedLines(const std::string& command) {
  std::istringstream lines(RunCommand(command + " 2>/dev/null").Output);
  std::vector<TQuotedLine> quoted;
  for (std::string line; std::getline(lines, line);) {
    const std::size_t open = line.find('"');
    const std::size_t close = line.rfind('"');
    if (open != std::string::npos && close > open)
      quoted.push_back({line.substr(open + 1, close - open - 1), line.substr(0, open), line.substr(close + 1)});
  }
  return quoted;
}

// mutool's outline of the file, item by item in reading order.
inline std::vector<TPageLink> OutlineLinks(const std::string& file) {
  std::vector<TPageLink> items;
  for (const TQuotedLine& line : QuotedLines("mutool show " + ShellQuote(file) + " outline")) {
    const std::size_t page = line.After.find("#page=");
    // A marker and one tab before the title at the top level, a tab more for each level below.
    if (page != std::string::npos) items.push_back({line.Name, std::stoi(line.After.substr(page + 6)), line.Before.size() == 2});
  }
  return items;
}

// pdfinfo's named destinations of the file, in its order.
inline std::vector<TPageLink> DestinationLinks(const std::string& file) {
  std::vector<TPageLink> destinations;
  for (const TQuotedLine& line : QuotedLines("pdfinfo -dests " + ShellQuote(file)))
    destinations.push_back({line.Name, std::stoi(line.Before), false});
  return destinations;
}

// The links of a whole document that lead into pages first to last, with the pages counted from first as 1:
// what a part of those pages should keep. Levels may change in a part, so Top is not kept.
inline std::vector<TPageLink> LinksIntoPart(const std::vector<TPageLink>& links, int first, int last) {
  std::vector<TPageLink> kept;
  for (const TPageLink& link : links)
    if (link.Page >= first && link.Page <= last) kept.push_back({link.Name, link.Page - first + 1, false});
  return kept;
}

// The links of a part with Top cleared, to compare with LinksIntoPart.
inline std::vector<TPageLink> WithoutLevels(std::vector<TPageLink> links) {
  for (TPageLink& link : links) link.Top = false;
  return links;
}

}  // namespace pvx::test
