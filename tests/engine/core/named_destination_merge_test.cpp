// Merges of files whose outline items and links name their destinations in different ways - strings of the
// name tree or names of the catalogue's /Dests; directly, behind references, or through go-to actions
// chained under /Next - followed to their pages in qpdf's reading of the objects, in poppler and in mupdf:
// every item and link of the merge leads where it led in its own file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "engine/core/direct_access_files.h"
#include "platform/os/file_names.h"
#include "tests/support/link_oracle.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/qpdf_oracle.h"
#include "tests/support/test_support.h"

namespace pvx {
namespace {

using test::ShellQuote;
using TTargets = std::vector<std::vector<int>>;

// A file of pages 300 points square whose outline items and links name their destinations as a test says.
// Each link lies over a word of text of its own, which poppler needs to tell where it leads.
struct TLinkedFile {
  int Pages = 1;
  std::vector<std::pair<std::string, int>> Tree = {};   // strings of the /Dests name tree, each with its page
  std::vector<std::pair<std::string, int>> Dests = {};  // names of the catalogue's /Dests, each with its page
  std::vector<std::string> Outline = {};                // what each item holds for its destination: "/Dest (a)"
  std::vector<std::vector<std::string>> Links = {};     // the same for the links of each page
  std::vector<std::string> Objects = {};                // numbered from 5 on, for the entries that refer to them
};

std::string Build(const TLinkedFile& f) {
  const int firstPage = 5 + static_cast<int>(f.Objects.size());
  const int firstItem = firstPage + 2 * f.Pages;
  const auto reference = [](int number) { return std::to_string(number) + " 0 R"; };
  const auto destination = [&](int page) { return "[" + reference(firstPage + 2 * (page - 1)) + " /Fit]"; };
  std::string catalogue = "<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R";
  if (!f.Tree.empty()) {
    std::vector<std::pair<std::string, int>> sorted = f.Tree;
    std::sort(sorted.begin(), sorted.end());
    catalogue += " /Names << /Dests << /Names [";
    for (const auto& [name, page] : sorted) catalogue += " (" + name + ") " + destination(page);
    catalogue += " ] >> >>";
  }
  if (!f.Dests.empty()) {
    catalogue += " /Dests <<";
    for (const auto& [name, page] : f.Dests) catalogue += " /" + name + " " + destination(page);
    catalogue += " >>";
  }
  std::string kids;
  for (int page = 0; page < f.Pages; ++page) kids += reference(firstPage + 2 * page) + " ";
  const int items = static_cast<int>(f.Outline.size());
  std::vector<std::string> bodies = {
      catalogue + " >>", "<< /Type /Pages /Kids [ " + kids + "] /Count " + std::to_string(f.Pages) + " >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      items ? "<< /Type /Outlines /First " + reference(firstItem) + " /Last " + reference(firstItem + items - 1) +
                  " /Count " + std::to_string(items) + " >>"
            : "<< /Type /Outlines >>"};
  bodies.insert(bodies.end(), f.Objects.begin(), f.Objects.end());
  for (int page = 0; page < f.Pages; ++page) {
    const std::vector<std::string> links = page < static_cast<int>(f.Links.size()) ? f.Links[page] : std::vector<std::string>{};
    std::string annots, text;
    for (std::size_t k = 0; k < links.size(); ++k) {
      const std::string x = std::to_string(10 + 45 * k);
      annots += "<< /Type /Annot /Subtype /Link /Border [ 0 0 0 ] /Rect [ " + x + " 140 " + std::to_string(50 + 45 * k) +
                " 160 ] " + links[k] + " >> ";
      text += "BT /F1 10 Tf " + std::to_string(12 + 45 * k) + " 146 Td (L" + std::to_string(k) + ") Tj ET\n";
    }
    bodies.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 300 300 ] /Resources << /Font << /F1 3 0 R >> >> "
                     "/Contents " + reference(firstPage + 2 * page + 1) + " /Annots [ " + annots + "] >>");
    bodies.push_back(test::StreamBody("", text));
  }
  for (int i = 0; i < items; ++i)
    bodies.push_back("<< /Title (Item " + std::to_string(i + 1) + ") /Parent 4 0 R" +
                     (i > 0 ? " /Prev " + reference(firstItem + i - 1) : "") +
                     (i + 1 < items ? " /Next " + reference(firstItem + i + 1) : "") + " " + f.Outline[i] + " >>");
  return test::BuildPdf(bodies);
}

TTargets Shifted(TTargets targets, int by) {
  for (std::vector<int>& pages : targets)
    for (int& page : pages)
      if (page != 0) page += by;
  return targets;
}

TTargets Joined(TTargets first, const TTargets& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// The merge of first and second is sound, and every outline item and link of it leads where it led in its
// own file, in qpdf's reading of the objects, in poppler and in mupdf.
void ExpectLinksKept(const std::string& first, const std::string& second, const std::string& output) {
  SCOPED_TRACE(std::filesystem::path(first).filename().string() + " + " + std::filesystem::path(second).filename().string());
  ASSERT_EQ(MergeTwoFiles(PathToWide(first), PathToWide(second), PathToWide(output)), kDirectAccessDone);
  EXPECT_TRUE(test::QpdfCheckPasses(output));
  const int shift = test::PdfinfoPages(first);
  const test::TFollowedLinks a = test::QpdfFollowLinks(first);
  const test::TFollowedLinks b = test::QpdfFollowLinks(second);
  const test::TFollowedLinks merged = test::QpdfFollowLinks(output);
  EXPECT_EQ(merged.Outline, Joined(a.Outline, Shifted(b.Outline, shift)));
  EXPECT_EQ(merged.Links, Joined(a.Links, Shifted(b.Links, shift)));
  EXPECT_EQ(test::PopplerTargets(output),
            test::JoinedTargets(test::PopplerTargets(first), test::PopplerTargets(second), shift));
  EXPECT_EQ(test::MupdfTargets(output), test::JoinedTargets(test::MupdfTargets(first), test::MupdfTargets(second), shift));
}

const std::string kUri = "/S /URI /URI (https://example.org/)";

// Names of the same text in both forms and both files: a, shared and only-d lead to pages of their own in
// each file; gone, b and only-d name nothing in some files, whose links must go on leading nowhere.
const TLinkedFile kTreeFile = {
    .Pages = 2,
    .Tree = {{"a", 2}, {"b", 1}, {"shared", 2}},
    .Outline = {"/Dest (a)", "/A << /S /GoTo /D (shared) >>"},
    .Links = {{"/Dest (a)", "/Dest (b)", "/Dest (gone)"}, {"/A << /S /GoTo /D (shared) >>", "/Dest (only-d)"}},
};
const TLinkedFile kDictionaryFile = {
    .Pages = 3,
    .Dests = {{"a", 3}, {"shared", 1}, {"only-d", 2}},
    .Outline = {"/Dest /shared", "/A << /S /GoTo /D /a >>"},
    .Links = {{"/Dest /a", "/Dest /gone"}, {"/Dest /only-d", "/Dest /b"}, {"/A << /S /GoTo /D /shared >>"}},
};

// Go-to actions after a URI action, two deep, in an array under /Next, behind references that loop, and
// under an outline item's action; theirs names nothing in the first file, which the second file defines.
const TLinkedFile kFirstChains = {
    .Pages = 2,
    .Tree = {{"home", 1}, {"mine", 2}},
    .Outline = {"/A << " + kUri + " /Next << /S /GoTo /D (theirs) >> >>"},
    .Links = {{"/A << " + kUri + " /Next << /S /GoTo /D (theirs) >> >>",
               "/A << " + kUri + " /Next << " + kUri + " /Next << /S /GoTo /D (home) >> >> >>",
               "/A << " + kUri + " /Next [ << " + kUri + " >> << /S /GoTo /D (mine) >> ] >>", "/A 5 0 R"},
              {"/A << /S /GoTo /D (mine) /Next << /S /GoTo /D (theirs) >> >>"}},
    .Objects = {"<< /S /GoTo /D (theirs) /Next 6 0 R >>", "<< /S /GoTo /D (home) /Next 5 0 R >>"},
};
// The same names in the second file, a remote go-to that names a destination of another file, and a chain
// that comes back to its first action through an array.
const TLinkedFile kSecondChains = {
    .Pages = 2,
    .Tree = {{"theirs", 1}, {"home", 2}, {"mine", 1}},
    .Outline = {"/A << " + kUri + " /Next << /S /GoTo /D (mine) >> >>"},
    .Links = {{"/A << " + kUri + " /Next << /S /GoTo /D (home) >> >>",
               "/A << " + kUri + " /Next [ << /S /GoTo /D (mine) >> << /S /GoTo /D (theirs) >> ] >>",
               "/A << /S /GoToR /F (other.pdf) /D (home) >>"},
              {"/A 5 0 R"}},
    .Objects = {"<< /S /GoTo /D (home) /Next [ 6 0 R << " + kUri + " >> ] >>", "<< /S /GoTo /D (mine) /Next 5 0 R >>"},
};
const TLinkedFile kDictionaryChains = {
    .Dests = {{"home", 1}},
    .Links = {{"/A << " + kUri + " /Next << /S /GoTo /D /home >> >>", "/A << " + kUri + " /Next << /S /GoTo /D /mine >> >>"}},
};

// Destinations named by indirect strings (and an indirect name), one of them used by an outline item and a
// link alike, and a go-to action whose /D is indirect.
const TLinkedFile kFirstIndirect = {
    .Tree = {{"x", 1}},
    .Outline = {"/Dest 6 0 R"},
    .Links = {{"/Dest 5 0 R", "/Dest 6 0 R"}},
    .Objects = {"(gone)", "(x)"},
};
const TLinkedFile kSecondIndirect = {
    .Pages = 2,
    .Tree = {{"gone", 1}, {"x", 2}},
    .Outline = {"/Dest 5 0 R"},
    .Links = {{"/Dest 5 0 R", "/A << /S /GoTo /D 6 0 R >>"}, {"/Dest (gone)"}},
    .Objects = {"(x)", "(gone)"},
};
const TLinkedFile kIndirectName = {
    .Dests = {{"x", 1}},
    .Links = {{"/Dest 5 0 R", "/Dest /x"}},
    .Objects = {"/x"},
};

TEST(NamedDestinationMerge, EveryItemAndLinkLeadsWhereItLedInItsOwnFile) {
  test::TTempDir temp;
  const struct {
    const char* Name;
    const TLinkedFile& File;
    TTargets Outline, Links;  // where qpdf's reading of the file alone takes them
  } kFiles[] = {
      {"tree.pdf", kTreeFile, {{2}, {2}}, {{2}, {1}, {0}, {2}, {0}}},
      {"dictionary.pdf", kDictionaryFile, {{1}, {3}}, {{3}, {0}, {2}, {0}, {1}}},
      {"first-chains.pdf", kFirstChains, {{0}}, {{0}, {1}, {2}, {0, 1}, {2, 0}}},
      {"second-chains.pdf", kSecondChains, {{1}}, {{2}, {1, 1}, {}, {2, 1}}},
      {"dictionary-chains.pdf", kDictionaryChains, {}, {{1}, {0}}},
      {"first-indirect.pdf", kFirstIndirect, {{1}}, {{0}, {1}}},
      {"second-indirect.pdf", kSecondIndirect, {{2}}, {{2}, {1}, {1}}},
      {"indirect-name.pdf", kIndirectName, {}, {{1}, {1}}},
  };
  for (const auto& file : kFiles) {
    SCOPED_TRACE(file.Name);
    test::WriteFileBytes(temp.File(file.Name), Build(file.File));
    const test::TFollowedLinks alone = test::QpdfFollowLinks(temp.File(file.Name));
    EXPECT_EQ(alone.Outline, file.Outline);
    EXPECT_EQ(alone.Links, file.Links);
  }
  // Tree and dictionary in both orders and dictionaries on both sides; chains into a file of the same form
  // and of the other; indirect strings against strings and against an indirect name.
  const std::pair<const char*, const char*> kMerges[] = {
      {"tree.pdf", "dictionary.pdf"},           {"dictionary.pdf", "tree.pdf"},
      {"dictionary.pdf", "dictionary.pdf"},     {"first-chains.pdf", "second-chains.pdf"},
      {"second-chains.pdf", "first-chains.pdf"}, {"first-chains.pdf", "dictionary-chains.pdf"},
      {"dictionary-chains.pdf", "first-chains.pdf"}, {"first-indirect.pdf", "second-indirect.pdf"},
      {"second-indirect.pdf", "first-indirect.pdf"}, {"first-indirect.pdf", "indirect-name.pdf"},
  };
  for (const auto& [first, second] : kMerges) ExpectLinksKept(temp.File(first), temp.File(second), temp.File("merged.pdf"));
}

// The book's destinations are strings of a name tree; a small file of three pages names its own in a
// /Dests dictionary, some by the book's names. Merged in either order, every outline item and link of both
// leads where it led, and the small file's links that led nowhere still do.
TEST(NamedDestinationMerge, TheBookAndADictionaryFileKeepTheirLinksInEitherOrder) {
  ASSERT_TRUE(std::filesystem::exists(test::kAnnotationsBook)) << "c++-annotations-pdf is not installed";
  test::TTempDir temp;
  const std::string small = temp.File("small.pdf");
  test::WriteFileBytes(small, Build({
                                  .Pages = 3,
                                  .Dests = {{"chapter.1", 2}, {"Doc-Start", 3}, {"mine", 1}},
                                  .Outline = {"/Dest /chapter.1", "/A << /S /GoTo /D /Doc-Start >>"},
                                  .Links = {{"/Dest /mine", "/Dest /chapter.1"}, {"/Dest /section.1.1"}, {"/Dest /page.1"}},
                              }));
  // What each file shows alone, in poppler and in mupdf.
  const std::map<std::string, std::vector<std::string>> poppler = {
      {test::kAnnotationsBook, test::PopplerTargets(test::kAnnotationsBook)}, {small, test::PopplerTargets(small)}};
  const std::map<std::string, std::vector<std::string>> mupdf = {
      {test::kAnnotationsBook, test::MupdfTargets(test::kAnnotationsBook)}, {small, test::MupdfTargets(small)}};
  const auto count = [](const std::vector<std::string>& targets, const std::string& kind) {
    return std::count_if(targets.begin(), targets.end(), [&kind](const std::string& target) { return target.starts_with(kind); });
  };
  EXPECT_EQ(count(poppler.at(test::kAnnotationsBook), "outline page:"), 627);
  EXPECT_EQ(count(mupdf.at(test::kAnnotationsBook), "link page:"), 4864);
  // The small file's links to the book's section.1.1 and page.1 lead nowhere in it.
  EXPECT_EQ(poppler.at(small), (std::vector<std::string>{"outline page:2", "outline page:3", "link page:1", "link page:2",
                                                          "link none", "link none"}));
  for (const bool bookFirst : {true, false}) {
    SCOPED_TRACE(bookFirst ? "book first" : "book second");
    const std::string first = bookFirst ? test::kAnnotationsBook : small;
    const std::string second = bookFirst ? small : test::kAnnotationsBook;
    const std::string output = temp.File("merged.pdf");
    ASSERT_EQ(MergeTwoFiles(PathToWide(first), PathToWide(second), PathToWide(output)), kDirectAccessDone);
    EXPECT_TRUE(test::QpdfCheckPasses(output));
    const int shift = test::PdfinfoPages(first);
    EXPECT_EQ(test::PopplerTargets(output), test::JoinedTargets(poppler.at(first), poppler.at(second), shift));
    EXPECT_EQ(test::MupdfTargets(output), test::JoinedTargets(mupdf.at(first), mupdf.at(second), shift));
  }
}

}  // namespace
}  // namespace pvx
