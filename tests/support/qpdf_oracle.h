// Checks of what the engine reads against what qpdf reads from the same file.
#pragma once

#include <string>
#include <vector>

namespace pvx::test {

// Runs pdfprobe with the arguments; expects it to succeed and returns what it printed.
std::string Probe(const std::string& arguments);

// The page count pdfinfo reports (with a password when given).
int PdfinfoPages(const std::string& file, const std::string& password = "");

// Loads the file with pdfprobe (with the password when given), decodes every stream and compares each
// with qpdf's decoding of the same object, where qpdf decodes all filters but the image codecs. Returns
// how many streams were compared; differences are reported as test failures.
int CompareStreamsWithQpdf(const std::string& file, const std::string& password = "");

// Where every link of the file leads as qpdf reads the file: for each page in order, each link annotation
// whose /Dest or go-to action names a destination (a name of the /Dests name tree, a name of the
// catalogue's /Dests, or a direct destination), the number of the page it leads to; 0 where it leads
// nowhere.
std::vector<int> QpdfLinkPages(const std::string& file);

}  // namespace pvx::test
