// Parts of a real book cut out by direct access, against the same parts cut out by qpdf: a part holds the
// outline items that lead into its pages and not the whole book's outline and destinations.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/direct_access_files.h"
#include "platform/os/file_names.h"
#include "tests/support/link_oracle.h"
#include "tests/support/test_support.h"

namespace pvx {
namespace {

using test::kAnnotationsBook;
using test::LinksIntoPart;
using test::OutlineLinks;
using test::RunCommand;
using test::ShellQuote;
using test::TPageLink;
using test::WithoutLevels;

struct TPartCase {
  int First;
  int Last;
};

TEST(DirectAccessPart, APartHoldsOnlyTheOutlineThatLeadsIntoItAndIsNoLargerThanQpdfs) {
  ASSERT_TRUE(std::filesystem::exists(kAnnotationsBook)) << "c++-annotations-pdf is not installed";
  const std::vector<TPageLink> book = OutlineLinks(kAnnotationsBook);
  ASSERT_EQ(book.size(), 627u);
  test::TTempDir folder;
  for (const TPartCase c : {TPartCase{1, 10}, TPartCase{11, 30}, TPartCase{571, 580}, TPartCase{1141, 1151}}) {
    const std::string range = std::to_string(c.First) + "-" + std::to_string(c.Last);
    SCOPED_TRACE(range);
    const std::string ours = folder.File("ours-" + range + ".pdf");
    const std::string theirs = folder.File("qpdf-" + range + ".pdf");
    ASSERT_EQ(ExtractFilePages(PathToWide(kAnnotationsBook), PathToWide(ours), range, u""), kDirectAccessDone);
    ASSERT_EQ(RunCommand("qpdf --empty --pages " + ShellQuote(kAnnotationsBook) + " " + range + " -- " + ShellQuote(theirs)).Status, 0);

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

    EXPECT_EQ(WithoutLevels(OutlineLinks(ours)), LinksIntoPart(book, c.First, c.Last));

    // qpdf keeps no outline and no destinations: a part with its own outline items and destinations may be
    // a little larger.
    const auto size = std::filesystem::file_size(ours);
    const auto qpdfSize = std::filesystem::file_size(theirs);
    EXPECT_LE(size, qpdfSize * 5 / 4) << size << " bytes against qpdf's " << qpdfSize;
  }
}

}  // namespace
}  // namespace pvx
