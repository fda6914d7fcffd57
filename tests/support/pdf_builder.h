// Small PDF files made inside tests, with a correct cross-reference table unless a test spoils it.
#pragma once

#include <string>
#include <vector>

namespace pvx::test {

// Writes a PDF 1.4 file whose objects (the bodies between "N 0 obj" and "endobj") are numbered from 1 in the given order, followed by a classic
// cross-reference table and a trailer with /Size, /Root 1 0 R and the extra trailer entries.
std::string BuildPdf(const std::vector<std::string>& bodies, const std::string& trailerExtra = "");

// A stream object's body: the dictionary entries (without << >>), /Length added, and the raw data.
std::string StreamBody(const std::string& entries, const std::string& data);

// A one-page file: catalogue 1, page tree 2, page 3 (200 x 200 points) with the resources dictionary text
// given, the extra object bodies numbered from 4 on, and the content stream (with its own dictionary entries,
// such as a /Filter) last.
std::string OnePagePdf(const std::string& resources, const std::string& content,
                       const std::vector<std::string>& extraBodies = {}, const std::string& contentEntries = "");

// A one-page file of width x height points (a till roll) holding lines of text in 10-point Helvetica, spread
// evenly from its top to its bottom: "Line 1" to "Line N".
std::string LongPagePdf(double width, double height, int lines);

// Files whose page trees mislead a reader that believes /Count or takes each page object once. Each page is
// 300 x 300 points and shows one line in Helvetica: "Alpha one", "Bravo two", "Charlie three".
// Three pages: an inner node (object 2) holds the first two but claims /Count 5, the third hangs under the
// root (object 3), whose /Count 3 is right.
std::string OverstatedCountPdf();
// Three pages, "Alpha one", "Bravo two", "Alpha one": the root's /Kids lists the first page's object (3)
// again after the second page (4).
std::string PageListedTwicePdf();

// A file of many pages and many fonts: page k (120 x 60 points) shows "Shared line" in a font every page
// uses and "Own k" in font k mod fonts of its own, so that pages past fonts use again the fonts of earlier
// ones. Every font is Helvetica with advance widths of its own: a line drawn with another font's record is
// placed differently.
std::string ManyFontsPdf(int pages, int fonts);

}  // namespace pvx::test
