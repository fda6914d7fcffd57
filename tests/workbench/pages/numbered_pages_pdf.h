// Documents for the merge and split tests: every page says which document and page it is ("A page 7"),
// so that pdftotext tells where each page of an output came from; bookmarks may nest.
#pragma once

#include <string>
#include <vector>

#include "tests/support/pdf_builder.h"

namespace pvx::test {

// Builds a PDF as a list of object bodies in which the position of a body decides its object
// number. References are worked out before the objects they name are added, so the order is fixed:
// catalog, page tree, font, pages, page contents, outline root, outline items. Bookmarks nest
// through their children and are flattened depth first to match that order.
struct TBookmark {
  // Goes between parentheses as it is, so a caller must escape any unbalanced parenthesis or
  // backslash.
  std::string Title;  // a PDF literal string's contents
  // Has to lie within the document, as it is turned directly into a page's object number.
  int Page = 1;       // 1-based
  std::vector<TBookmark> Children;
};

// With 12 pages the pages are objects 4 to 15, their contents 16 to 27, the outline root 28 and
// the items 29 onwards.
inline std::string NumberedPagesPdf(const std::string& name, int pageCount, const std::vector<TBookmark>& bookmarks = {}) {
  const int firstPage = 4;
  const int firstContent = firstPage + pageCount;
  const int outlineRoot = firstContent + pageCount;
  std::string kids;
  for (int i = 0; i < pageCount; ++i) kids += std::to_string(firstPage + i) + " 0 R ";
  std::vector<std::string> bodies = {
      "<< /Type /Catalog /Pages 2 0 R" + std::string(bookmarks.empty() ? "" : " /Outlines " + std::to_string(outlineRoot) + " 0 R") + " >>",
      "<< /Type /Pages /Kids [ " + kids + "] /Count " + std::to_string(pageCount) + " >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
  for (int i = 0; i < pageCount; ++i)
    bodies.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Resources << /Font << /F1 3 0 R >> >> /Contents " +
                     std::to_string(firstContent + i) + " 0 R >>");
  for (int i = 1; i <= pageCount; ++i)
    bodies.push_back(StreamBody("", "BT /F1 20 Tf 30 100 Td (" + name + " page " + std::to_string(i) + ") Tj ET"));
  if (bookmarks.empty()) return BuildPdf(bodies);

  // Items are numbered depth first after the root, each before its children.
  struct TPlaced {
    const TBookmark* Item;
    int Number;
    int Parent;
  };
  std::vector<TPlaced> placed;
  int next = outlineRoot + 1;
  // Runs parallel to placed: entry i holds the numbers of the direct children of item i.
  std::vector<std::vector<int>> levels;
  // The lambda receives itself as self to recurse, and needs the written return type because it
  // calls itself before its first return.
  const auto place = [&](const auto& self, const std::vector<TBookmark>& items, int parent) -> std::vector<int> {
    std::vector<int> numbers;
    for (const TBookmark& item : items) {
      numbers.push_back(next);
      // An index and not a reference, since the recursion appends to both vectors and may move
      // their elements.
      const std::size_t slot = placed.size();
      placed.push_back({&item, next++, parent});
      levels.emplace_back();
      std::vector<int> children = self(self, item.Children, numbers.back());
      levels[slot] = std::move(children);
    }
    return numbers;
  };
  const std::vector<int> top = place(place, bookmarks, outlineRoot);
  const auto ref = [](int number) { return std::to_string(number) + " 0 R"; };
  // Added before the items, so that it gets the number outlineRoot.
  bodies.push_back("<< /Type /Outlines /First " + ref(top.front()) + " /Last " + ref(top.back()) + " /Count " +
                   std::to_string(top.size()) + " >>");
  // Siblings: the items that share a parent, in order.
  for (std::size_t i = 0; i < placed.size(); ++i) {
    std::vector<int> siblings;
    for (const TPlaced& other : placed)
      if (other.Parent == placed[i].Parent) siblings.push_back(other.Number);
    std::string body = "<< /Title (" + placed[i].Item->Title + ") /Parent " + ref(placed[i].Parent) + " /Dest [ " +
                       ref(firstPage + placed[i].Item->Page - 1) + " /Fit ]";
    // For items 29, 31 and 32 under the root, with 30 a child of 29, item 31 gets /Prev 29 and
    // /Next 32.
    for (std::size_t k = 0; k < siblings.size(); ++k) {
      if (siblings[k] != placed[i].Number) continue;
      if (k > 0) body += " /Prev " + ref(siblings[k - 1]);
      if (k + 1 < siblings.size()) body += " /Next " + ref(siblings[k + 1]);
    }
    const std::vector<int>& children = levels[i];
    if (!children.empty())
      body += " /First " + ref(children.front()) + " /Last " + ref(children.back()) + " /Count " +
              std::to_string(children.size());
    bodies.push_back(body + " >>");
  }
  return BuildPdf(bodies);
}

}  // namespace pvx::test
