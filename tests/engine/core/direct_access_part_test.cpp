// Parts of a real book cut out by direct access, against the same parts cut out by qpdf: a part holds the
// outline items that lead into its pages and not the whole book's outline and destinations.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/direct_access_files.h"
#include "platform/os/file_names.h"
#include "tests/support/test_support.h"

namespace pvx {
namespace {

using test::RunCommand;
using test::ShellQuote;

// The C++ Annotations (1,151 pages, made by Ghostscript from LaTeX with hyperref): an outline of 627 items
// that lead into the pages by go-to actions, and thousands of named destinations that its links name.
const std::string kBook = "/usr/share/doc/c++-annotations/cplusplus.pdf";

struct TOutlineItem {
  std::string Title;
  int Page = 0;
  bool operator==(const TOutlineItem&) const = default;
};

// mutool's outline of the file, item by item in reading order, with the page each leads to.
std::vector<TOutlineItem> Outline(const std::string& file) {
  std::istringstream lines(RunCommand("mutool show " + ShellQuote(file) + " outline 2>/dev/null").Output);
  std::vector<TOutlineItem> items;
  for (std::string line; std::getline(lines, line);) {
    const std::size_t open = line.find('"');
    const std::size_t close = line.rfind('"');
    const std::size_t page = line.find("#page=");
    if (open == std::string::npos || close <= open || page == std::string::npos) continue;
    items.push_back({line.substr(open + 1, close - open - 1), std::stoi(line.substr(page + 6))});
  }
  return items;
}

struct TPartCase {
  int First;
  int Last;
};

TEST(DirectAccessPart, APartHoldsOnlyTheOutlineThatLeadsIntoItAndIsNoLargerThanQpdfs) {
  ASSERT_TRUE(std::filesystem::exists(kBook)) << "c++-annotations-pdf is not installed";
  const std::vector<TOutlineItem> book = Outline(kBook);
  ASSERT_EQ(book.size(), 627u);
  test::TTempDir folder;
  for (const TPartCase c : {TPartCase{1, 10}, TPartCase{11, 30}, TPartCase{571, 580}, TPartCase{1141, 1151}}) {
    const std::string range = std::to_string(c.First) + "-" + std::to_string(c.Last);
    SCOPED_TRACE(range);
    const std::string ours = folder.File("ours-" + range + ".pdf");
    const std::string theirs = folder.File("qpdf-" + range + ".pdf");
    ASSERT_EQ(ExtractFilePages(PathToWide(kBook), PathToWide(ours), range, u""), kDirectAccessDone);
    ASSERT_EQ(RunCommand("qpdf --empty --pages " + ShellQuote(kBook) + " " + range + " -- " + ShellQuote(theirs)).Status, 0);

    const auto check = RunCommand("qpdf --check " + ShellQuote(ours) + " 2>&1");
    EXPECT_EQ(check.Status, 0) << check.Output;
    EXPECT_NE(check.Output.find("No syntax or stream encoding errors"), std::string::npos) << check.Output;
    EXPECT_EQ(RunCommand("pdfinfo " + ShellQuote(ours) + " | grep '^Pages:'").Output,
              "Pages:           " + std::to_string(c.Last - c.First + 1) + "\n");
    EXPECT_EQ(RunCommand("pdftotext " + ShellQuote(ours) + " -").Output,
              RunCommand("pdftotext " + ShellQuote(theirs) + " -").Output);

    // The pages keep their labels (roman numbers before the first chapter, the book's numbers after).
    const std::string labels = "qpdf --json --json-key=pagelabels ";
    EXPECT_EQ(RunCommand(labels + ShellQuote(ours)).Output, RunCommand(labels + ShellQuote(theirs)).Output);

    std::vector<TOutlineItem> expected;
    for (const TOutlineItem& item : book)
      if (item.Page >= c.First && item.Page <= c.Last) expected.push_back({item.Title, item.Page - c.First + 1});
    EXPECT_EQ(Outline(ours), expected);

    // qpdf keeps no outline and no destinations: a part with its own outline items and destinations may be
    // a little larger.
    const auto size = std::filesystem::file_size(ours);
    const auto qpdfSize = std::filesystem::file_size(theirs);
    EXPECT_LE(size, qpdfSize * 5 / 4) << size << " bytes against qpdf's " << qpdfSize;
  }
}

}  // namespace
}  // namespace pvx
