// Checks of what the engine reads against what qpdf reads from the same file.
#pragma once

#include <string>
#include <vector>

namespace pvx::test {

// qpdf --check of a file (with a password when given): true when qpdf finds neither errors nor warnings.
bool QpdfCheckPasses(const std::string& file, const std::string& password = "");

// Runs pdfprobe with the arguments; expects it to succeed and returns what it printed.
std::string Probe(const std::string& arguments);

// The page count pdfinfo reports (with a password when given).
int PdfinfoPages(const std::string& file, const std::string& password = "");

// Loads the file with pdfprobe (with the password when given), decodes every stream and compares each
// with qpdf's decoding of the same object, where qpdf decodes all filters but the image codecs. Returns
// how many streams were compared; differences are reported as test failures.
int CompareStreamsWithQpdf(const std::string& file, const std::string& password = "");

// Where every link of the file leads as qpdf reads the file: for each link with a destination, page by
// page, the page its first destination leads to (as QpdfFollowLinks finds it); 0 where it leads nowhere.
std::vector<int> QpdfLinkPages(const std::string& file);

// Where every outline item and link of the file leads as qpdf reads it: for each outline item (each before
// its children, the children before the next sibling), then each link of each page in order, the pages its
// destinations lead to - its /Dest, else every go-to action of its action and of the actions chained under
// /Next, each a page number, 0 where a name leads nowhere. A name object is looked up in the catalogue's
// /Dests, a string in the /Dests name tree.
struct TFollowedLinks {
  std::vector<std::vector<int>> Outline;
  std::vector<std::vector<int>> Links;
};
TFollowedLinks QpdfFollowLinks(const std::string& file);

}  // namespace pvx::test
