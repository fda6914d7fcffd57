// The ways into a file's pages as other readers see them: mutool's outline and pdfinfo's named
// destinations, each with the page it leads to; and the book of Debian's c++-annotations-pdf, whose many
// outline items and destinations make it the file to check parts of a document against.
#pragma once

#include <algorithm>
#include <iterator>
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

// Where mupdf takes every outline item and every link of a file: "outline page:N" per item in order, then
// "link page:N" (or "link " and the link's address) per link, page by page; a name that leads nowhere gives
// "none" in place of the page.
inline std::vector<std::string> MupdfTargets(const std::string& file) {
  const TTempDir temp;
  const std::string script = temp.File("targets.js");
  WriteFileBytes(script,
                 "var doc = new PDFDocument(scriptArgs[0]);\n"
                 "function target(uri) {\n"
                 "  if (!uri) return 'none';\n"
                 "  var m = /^#page=(\\d+)/.exec(uri);\n"
                 "  return m ? 'page:' + m[1] : uri;\n"
                 "}\n"
                 "function walk(items) {\n"
                 "  for (var i = 0; items && i < items.length; ++i) {\n"
                 "    print('outline ' + target(items[i].uri));\n"
                 "    walk(items[i].down);\n"
                 "  }\n"
                 "}\n"
                 "walk(doc.loadOutline());\n"
                 "for (var p = 0; p < doc.countPages(); ++p) {\n"
                 "  var links = doc.loadPage(p).getLinks();\n"
                 "  for (var k = 0; k < links.length; ++k) print('link ' + target(links[k].uri));\n"
                 "}\n");
  std::istringstream lines(
      RunCommand("mutool run " + ShellQuote(script) + " " + ShellQuote(file) + " 2>/dev/null").Output);
  std::vector<std::string> targets;
  for (std::string line; std::getline(lines, line);) targets.push_back(line);
  return targets;
}

// The same as poppler's pdftohtml -xml tells it: "outline page:N" per outline item, then "link page:N" per
// link in reading order (a link over several runs of text once for each), "link none" for a link that
// leads nowhere.
inline std::vector<std::string> PopplerTargets(const std::string& file) {
  const std::string xml = RunCommand("pdftohtml -xml -i -q -stdout " + ShellQuote(file) + " 2>/dev/null").Output;
  const auto page = [](const std::string& digits) { return digits.empty() ? "none" : "page:" + digits; };
  const auto digitsAt = [&xml](std::size_t at) {
    std::size_t end = at;
    while (end < xml.size() && xml[end] >= '0' && xml[end] <= '9') ++end;
    return xml.substr(at, end - at);
  };
  std::vector<std::string> links, outline;
  const std::string markers[] = {"<a href=\"", " link to page ", "<item"};
  // Where each marker is next found, looked for again once taken.
  std::size_t found[3];
  for (int k = 0; k < 3; ++k) found[k] = xml.find(markers[k]);
  for (;;) {
    const std::size_t* first = std::min_element(std::begin(found), std::end(found));
    if (*first == std::string::npos) break;
    const int kind = static_cast<int>(first - found);
    const std::size_t at = *first + markers[kind].size();
    found[kind] = xml.find(markers[kind], at);
    if (kind == 0) {
      const std::size_t quote = xml.find('"', at);
      const std::size_t hash = xml.rfind('#', quote);
      links.push_back("link " + page(hash != std::string::npos && hash >= at ? digitsAt(hash + 1) : ""));
    } else if (kind == 1) {
      links.push_back("link " + page(digitsAt(at)));
    } else {
      const std::size_t close = xml.find('>', at);
      const std::size_t number = xml.find("page=\"", at);
      outline.push_back("outline " + page(number < close ? digitsAt(number + 6) : ""));
    }
  }
  outline.insert(outline.end(), links.begin(), links.end());
  return outline;
}

// What a merge of two files should show of them, told as MupdfTargets and PopplerTargets tell it: the
// outline items of both files, then the links of both, the second file's pages counted on by shift.
inline std::vector<std::string> JoinedTargets(const std::vector<std::string>& first, const std::vector<std::string>& second,
                                              int shift) {
  std::vector<std::string> joined;
  for (const char* kind : {"outline", "link"}) {
    for (const std::string& target : first)
      if (target.starts_with(kind)) joined.push_back(target);
    for (const std::string& target : second) {
      if (!target.starts_with(kind)) continue;
      const std::size_t page = target.find(" page:");
      joined.push_back(page == std::string::npos
                           ? target
                           : target.substr(0, page + 6) + std::to_string(std::stoi(target.substr(page + 6)) + shift));
    }
  }
  return joined;
}

}  // namespace pvx::test
