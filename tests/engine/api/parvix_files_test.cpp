// Merging and page extraction through the API object: pages checked by their text as pdftotext reads it,
// files by qpdf, failures by their last-error codes.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <vector>

#include "engine/api/parvix.h"
#include "engine/render/page_render.h"
#include "platform/os/stream.h"
#include "tests/engine/api/api_test_support.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/qpdf_oracle.h"

namespace pvx {
namespace {

using test::ShellQuote;
using test::Wide;

// Gives the narrow path, which suits the command line tools and file helpers; calls on the API
// object wrap it in Wide first.
std::string Shared(const std::string& name) { return test::TestDataPath("pdf/" + name); }

// The same number as first and last page limits pdftotext to one page, and the closing "-" sends
// the text to standard output, where RunCommand collects it. Pages count from 1.
std::string PageText(const std::string& file, int page) {
  const std::string p = std::to_string(page);
  return test::RunCommand("pdftotext -q -f " + p + " -l " + p + " " + ShellQuote(file) + " -").Output;
}

// Each page of file shows the text of the page (file, number) listed for it.
void ExpectPages(const std::string& file, const std::vector<std::pair<std::string, int>>& pages) {
  // The count comes first because the loop visits only the listed pages and would not notice extra
  // ones at the end. A failed ASSERT here leaves only this helper; the calling test goes on.
  ASSERT_EQ(test::PdfinfoPages(file), static_cast<int>(pages.size()));
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const std::string text = PageText(file, static_cast<int>(i) + 1);
    // Two reads that both failed would give two empty strings and compare as equal, so an empty
    // text is ruled out before the comparison.
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text, PageText(pages[i].first, pages[i].second)) << "page " << i + 1;
  }
}

// Keeps order and repeats, as both matter to ExpectPages: numbers {3, 1, 3} give three pairs, and
// output page 2 is then compared with source page 1.
std::vector<std::pair<std::string, int>> PagesOf(const std::string& file, std::initializer_list<int> numbers) {
  std::vector<std::pair<std::string, int>> pages;
  for (const int n : numbers) pages.emplace_back(file, n);
  return pages;
}

// Every test gets its own temporary folder for the engine, so that list merges running side by side do not
// share their temporary files.
class ParvixFiles : public ::testing::Test {
protected:
  void SetUp() override {
    fEngineTemp = fTemp.File("engine");
    // The folder is made and TMPDIR points to it before the engine object is created, so the
    // object meets the private folder whether it looks at the variable early or late.
    std::filesystem::create_directory(fEngineTemp);
    const char* old = getenv("TMPDIR");
    fOldTempDir = old ? old : "";
    // An unset variable and one set to an empty text both leave fOldTempDir empty. The flag tells
    // them apart, so that TearDown can unset the first and restore the second.
    fHadTempDir = old != nullptr;
    setenv("TMPDIR", fEngineTemp.c_str(), 1);
    fApi = std::make_unique<TParvix>();
    fText = fTemp.File("text.pdf");
    // A file that exists and can be read but holds no PDF, so that cases can tell bad content from
    // a missing file.
    test::WriteFileBytes(fText, "no PDF here\n");
  }
  // The environment belongs to the whole process, so a changed TMPDIR would carry over into the
  // next test. GoogleTest also calls this after a failed ASSERT in the test body.
  void TearDown() override {
    if (fHadTempDir)
      setenv("TMPDIR", fOldTempDir.c_str(), 1);
    else
      unsetenv("TMPDIR");
  }

  test::TTempDir fTemp;
  std::string fEngineTemp, fOldTempDir, fText;
  bool fHadTempDir = false;
  // Declared after fTemp and therefore destroyed before it: the engine object is gone by the time
  // the folder object that holds its temporary files goes.
  std::unique_ptr<TParvix> fApi;
};

TEST_F(ParvixFiles, MergesTwoFilesPageTreesAndOutlines) {
  const std::string a = Shared("gs-manpage.pdf");
  const std::string b = Shared("rl-truetype.pdf");
  const std::string output = fTemp.File("merged.pdf");
  EXPECT_EQ(fApi->MergeTwoFiles(Wide(a), Wide(b), Wide(output)), 1);
  EXPECT_EQ(fApi->LastError(), 0);
  EXPECT_TRUE(test::QpdfCheckPasses(output));
  auto pages = PagesOf(a, {1, 2, 3, 4});
  for (const auto& page : PagesOf(b, {1, 2, 3})) pages.push_back(page);
  ExpectPages(output, pages);
  // Counts the lines with a title key in qpdf's JSON of the outlines. The merged file must show as
  // many as the second input has alone, so the outlines of that input survive and the first input
  // adds no titles.
  const std::string outlines = test::RunCommand("qpdf --json --json-key=outlines " + ShellQuote(output) +
                                                " | grep -c '\"title\"'").Output;
  const std::string own = test::RunCommand("qpdf --json --json-key=outlines " + ShellQuote(b) +
                                           " | grep -c '\"title\"'").Output;
  EXPECT_EQ(outlines, own);

  // A merge that replaces an existing output clears an earlier code.
  ASSERT_EQ(fApi->LoadFromFile(Wide(fText), u""), 0);
  // The failed load is there to leave a code behind; only then does the 0 after the next merge
  // show that a success resets it. Loading the text file gives 401, whereas merging it gives 409
  // in the failure cases.
  ASSERT_EQ(fApi->LastError(), 401);
  EXPECT_EQ(fApi->MergeTwoFiles(Wide(b), Wide(a), Wide(output)), 1);
  EXPECT_EQ(fApi->LastError(), 0);
  // The inputs are swapped this time, and the total is again 4 + 3 pages: the old output was
  // replaced, not added to.
  EXPECT_EQ(test::PdfinfoPages(output), 7);
}

TEST_F(ParvixFiles, MergeFailuresLeaveNoOutput) {
  const std::string good = Shared("gs-manpage.pdf");
  const std::string output = fTemp.File("out.pdf");
  const std::string kept = fTemp.File("kept.pdf");
  test::WriteFileBytes(kept, "existing");
  // Codes by cause: 401 an input is missing, 409 it is no PDF, 410 it is encrypted, 403 the output
  // cannot be written there, 402 the output is a folder. Where kept is both second input and
  // output, its content "existing" is no PDF either, yet 403 is expected: the clash of names
  // outranks the bad content.
  struct {
    const char* name;
    std::string first, second, output;
    std::int32_t lastError;
  } const kCases[] = {
      {"first missing", fTemp.File("missing.pdf"), good, output, 401},
      {"second missing", good, fTemp.File("missing.pdf"), output, 401},
      {"second encrypted", good, Shared("enc-aes-128.pdf"), output, 410},
      {"first encrypted", Shared("enc-rc4-40.pdf"), good, output, 410},
      {"not a PDF", fText, good, output, 409},
      {"output folder missing", good, good, fTemp.File("no/such/out.pdf"), 403},
      {"output is an input", good, kept, kept, 403},
      {"output is a folder", good, good, fEngineTemp, 402},
      {"existing output kept", good, fText, kept, 409},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(fApi->MergeTwoFiles(Wide(c.first), Wide(c.second), Wide(c.output)), 0) << c.name;
    EXPECT_EQ(fApi->LastError(), c.lastError) << c.name;
    EXPECT_FALSE(std::filesystem::exists(output)) << c.name;
  }
  // Two cases name this file as output, one of them as an input too. Neither failure may truncate
  // or replace it.
  EXPECT_EQ(test::ReadFileBytes(kept), "existing");
}

TEST_F(ParvixFiles, MergesStreams) {
  TMemoryStream a(test::ReadFileBytes(Shared("tex-manual.pdf")));
  TMemoryStream b(test::ReadFileBytes(Shared("xref-stream.pdf")));
  TMemoryStream merged;
  ASSERT_EQ(fApi->MergeStreams(a, b, merged), 1);
  const std::string output = fTemp.File("merged.pdf");
  // Reading starts at the stream's current position, so it is set to the start to get the whole
  // merged file, wherever the merge left it.
  merged.SetPosition(0);
  test::WriteFileBytes(output, merged.ReadString(merged.Size()));
  EXPECT_TRUE(test::QpdfCheckPasses(output));
  EXPECT_EQ(test::PdfinfoPages(output), 76);

  struct {
    std::string first, second;
    std::int32_t lastError;
  } const kCases[] = {{Shared("enc-aes-256.pdf"), Shared("gs-manpage.pdf"), 410},
                      {"%PDF-1.4\nnothing else", Shared("gs-manpage.pdf"), 409}};
  for (const auto& c : kCases) {
    // The first field is either PDF-like content or a path, told apart by its beginning:
    // "%PDF-1.4\nnothing else" goes into the stream as it stands, while the path of
    // enc-aes-256.pdf is read from disk. A new literal must therefore begin with "%PDF".
    TMemoryStream first(c.first.starts_with("%PDF") ? c.first : test::ReadFileBytes(c.first));
    TMemoryStream second(test::ReadFileBytes(c.second));
    TMemoryStream out;
    EXPECT_EQ(fApi->MergeStreams(first, second, out), 0);
    EXPECT_EQ(fApi->LastError(), c.lastError);
    // For streams, an empty target is what a missing output file is for the file merges: nothing
    // partial is handed out.
    EXPECT_EQ(out.Size(), 0);
  }
}

TEST_F(ParvixFiles, MergesNamedFileLists) {
  const std::string a = Shared("gs-manpage.pdf");
  const std::string b = Shared("rl-truetype.pdf");
  const std::string c = Shared("img-dct.pdf");
  EXPECT_EQ(fApi->CheckTempFolder(), 1);
  // Names differing in letter case name the same list.
  EXPECT_EQ(fApi->AddToFileList(u"Docs", Wide(a)), 1);
  EXPECT_EQ(fApi->AddToFileList(u"DOCS", Wide(b)), 1);
  EXPECT_EQ(fApi->AddToFileList(u"docs", Wide(c)), 1);
  EXPECT_EQ(fApi->AddToFileList(u"single", Wide(b)), 1);
  const std::string output = fTemp.File("list.pdf");
  // The result is the number of files merged, not a plain 1 for success. Pages follow the order of
  // adding: 4 of the first file, 3 of the second and 1 of the third.
  EXPECT_EQ(fApi->MergeFileList(u"Docs", Wide(output)), 3);
  EXPECT_TRUE(test::QpdfCheckPasses(output));
  auto pages = PagesOf(a, {1, 2, 3, 4});
  for (const auto& page : PagesOf(b, {1, 2, 3})) pages.push_back(page);
  pages.emplace_back(c, 1);
  ExpectPages(output, pages);
  // The list stays and merges again.
  EXPECT_EQ(fApi->MergeFileList(u"docs", Wide(fTemp.File("again.pdf"))), 3);

  // One file is copied as it is.
  const std::string single = fTemp.File("single.pdf");
  EXPECT_EQ(fApi->MergeFileList(u"Single", Wide(single)), 1);
  EXPECT_EQ(test::ReadFileBytes(single), test::ReadFileBytes(b));
  EXPECT_EQ(fApi->MergeFileList(u"unknown", Wide(fTemp.File("none.pdf"))), 0);
  EXPECT_FALSE(std::filesystem::exists(fTemp.File("none.pdf")));

  // A failing third file ends the merge with its code and no output.
  EXPECT_EQ(fApi->AddToFileList(u"Docs", Wide(Shared("enc-rc4-128.pdf"))), 1);
  const std::string failed = fTemp.File("failed.pdf");
  EXPECT_EQ(fApi->MergeFileList(u"Docs", Wide(failed)), 0);
  EXPECT_EQ(fApi->LastError(), 410);
  EXPECT_FALSE(std::filesystem::exists(failed));
  // Only the engine's temporary files ever went into its folder, and they are gone.
  EXPECT_TRUE(std::filesystem::is_empty(fEngineTemp));
}

// A file of pages 200 points square with links: pageLinks[k] lists what the links of page k + 1 name, each
// the text of a /Dest, or of a go-to action's /D when it starts with "go ". strings and names define the
// destinations of the /Dests name tree and of the catalogue's /Dests, each leading to a page of the file.
std::string LinkFile(const std::vector<std::vector<std::string>>& pageLinks,
                     const std::vector<std::pair<std::string, int>>& strings,
                     const std::vector<std::pair<std::string, int>>& names) {
  // Object 1 is the catalogue and object 2 the page tree, so page n is object n + 2: page 1 gives
  // "[3 0 R /Fit]".
  const auto page = [](int n) { return "[" + std::to_string(n + 2) + " 0 R /Fit]"; };
  std::string tree, dests, kids;
  for (const auto& [name, n] : strings) tree += "(" + name + ") " + page(n) + " ";
  for (const auto& [name, n] : names) dests += "/" + name + " " + page(n) + " ";
  // The second body is an empty placeholder that keeps object number 2 for the page tree. Its text
  // needs the list of kids, which is complete only after the loop over the pages.
  std::vector<std::string> bodies = {"<< /Type /Catalog /Pages 2 0 R /Names << /Dests << /Names [" + tree +
                                         "] >> >> /Dests << " + dests + ">> >>",
                                     ""};
  for (std::size_t k = 0; k < pageLinks.size(); ++k) {
    kids += std::to_string(k + 3) + " 0 R ";
    std::string annots;
    // "go (gone)" loses its first three characters and becomes a go-to action with /D (gone);
    // "/Five" becomes /Dest /Five. A text in parentheses is a string, looked up in the name tree;
    // one with a slash is a name, looked up in the catalogue's /Dests.
    for (const std::string& link : pageLinks[k])
      annots += "<< /Type /Annot /Subtype /Link /Rect [0 0 20 20] " +
                (link.starts_with("go ") ? "/A << /S /GoTo /D " + link.substr(3) + " >>" : "/Dest " + link) + " >> ";
    bodies.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [" + annots + "] >>");
  }
  bodies[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pageLinks.size()) + " >>";
  return test::BuildPdf(bodies);
}

// A merge keeps every file's links where they led: a name that a file uses without defining it leads
// nowhere after the merge too, whichever other file defines it, and a file's own names lead into its own
// pages even where another file uses them. The files are a page cut of a larger file (whose links name
// destinations it no longer holds) and two files that define those names, or use the first file's.
TEST_F(ParvixFiles, ListMergeLeavesLinksThatLedNowhereLeadingNowhere) {
  const std::string a = fTemp.File("a.pdf"), b = fTemp.File("b.pdf"), c = fTemp.File("c.pdf");
  test::WriteFileBytes(a, LinkFile({{"(home)", "(five)", "go (gone)", "/Five"}, {"(lost)", "go /Five"}},
                                   {{"home", 2}, {"lost", 1}}, {}));
  test::WriteFileBytes(b, LinkFile({{"(five)", "(home)", "/Five", "(lost)", "(elsewhere)"}, {"go (five-2)"}},
                                   {{"five", 1}, {"home", 2}}, {{"Five", 2}}));
  // "home" is defined by both a and b, and this file owns "home-2", while b uses "five-2" without
  // any definition. Telling clashing names apart by a number at the end must not capture either of
  // them.
  test::WriteFileBytes(c, LinkFile({{"(gone)", "(elsewhere)", "(five)", "(home)", "/Five", "(home-2)"}},
                                   {{"gone", 1}, {"elsewhere", 1}, {"home-2", 1}}, {}));
  // What each file's links lead to on its own.
  EXPECT_EQ(test::QpdfLinkPages(a), (std::vector<int>{2, 0, 0, 0, 1, 0}));
  EXPECT_EQ(test::QpdfLinkPages(b), (std::vector<int>{1, 2, 2, 0, 0, 0}));
  EXPECT_EQ(test::QpdfLinkPages(c), (std::vector<int>{1, 1, 0, 0, 0, 1}));

  for (const std::string& file : {a, b, c}) EXPECT_EQ(fApi->AddToFileList(u"linked", Wide(file)), 1);
  const std::string output = fTemp.File("merged.pdf");
  // In the expected list each number is the page a link leads to, in link order, and 0 means
  // nowhere. Links of b move up by 2 and those of c by 4, so b's 1, 2, 2 become 3, 4, 4 and c's 1
  // becomes 5, while each 0 stays 0.
  ASSERT_EQ(fApi->MergeFileList(u"linked", Wide(output)), 3);
  EXPECT_TRUE(test::QpdfCheckPasses(output));
  // b's pages follow a's two, c's page b's two.
  EXPECT_EQ(test::QpdfLinkPages(output), (std::vector<int>{2, 0, 0, 0, 1, 0, 3, 4, 4, 0, 0, 0, 5, 5, 0, 0, 0, 5}));
}

TEST_F(ParvixFiles, AFailedListMergeNamesTheInputItCouldNotTake) {
  const std::string good = Shared("gs-manpage.pdf");
  const std::string missing = fTemp.File("missing.pdf");
  const std::string encrypted = Shared("enc-aes-128.pdf");
  struct {
    const char* name;
    std::vector<std::string> files;
    std::string output;
    std::int32_t lastError;
    std::string failed;
  } const kCases[] = {
      {"the only file missing", {missing}, fTemp.File("out.pdf"), 401, missing},
      {"first of two not a PDF", {fText, good}, fTemp.File("out.pdf"), 409, fText},
      {"second of two encrypted", {good, encrypted}, fTemp.File("out.pdf"), 410, encrypted},
      // The file named is the one the code is about.
      {"first not a PDF, second encrypted", {fText, encrypted}, fTemp.File("out.pdf"), 410, encrypted},
      {"third missing", {good, good, missing, fText}, fTemp.File("out.pdf"), 401, missing},
      {"fourth not a PDF", {good, good, good, fText}, fTemp.File("out.pdf"), 409, fText},
      {"the output's folder missing", {good, good}, fTemp.File("no/out.pdf"), 403, ""},
      {"all well", {good, good}, fTemp.File("out.pdf"), 0, ""},
  };
  int list = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Lists outlast their merge, so each case needs a name of its own; under a shared name the
    // files of earlier cases would be merged again.
    const std::u16string name = Wide("list" + std::to_string(++list));
    for (const std::string& file : c.files) fApi->AddToFileList(name, Wide(file));
    EXPECT_EQ(fApi->MergeFileList(name, Wide(c.output)), c.lastError == 0 ? static_cast<std::int32_t>(c.files.size()) : 0);
    if (c.lastError != 0) {
      EXPECT_EQ(fApi->LastError(), c.lastError);
    }
    // An empty name is expected when the output is at fault and after a success. The case with the
    // missing folder follows one that named the text file, so it also shows that an earlier name
    // does not linger.
    EXPECT_EQ(fApi->FailedMergeInput(), Wide(c.failed));
  }
}

TEST_F(ParvixFiles, ListMergeNeedsAWritableTemporaryFolder) {
  setenv("TMPDIR", fTemp.File("no-such-folder").c_str(), 1);
  // A new engine object is made under the changed TMPDIR, since fApi was created while the
  // variable led to a usable folder. TearDown puts the variable back.
  TParvix api;
  EXPECT_EQ(api.CheckTempFolder(), 0);
  api.AddToFileList(u"x", Wide(Shared("gs-manpage.pdf")));
  // The second file makes this a real merge; a list of one file is copied as it is.
  api.AddToFileList(u"x", Wide(Shared("rl-truetype.pdf")));
  EXPECT_EQ(api.MergeFileList(u"x", Wide(fTemp.File("out.pdf"))), 0);
  EXPECT_FALSE(std::filesystem::exists(fTemp.File("out.pdf")));
}

TEST_F(ParvixFiles, CopiesWholeFilesButNeverOntoThemselves) {
  const std::string source = fTemp.File("source.pdf");
  std::filesystem::copy_file(Shared("tex-manual.pdf"), source);
  const std::string bytes = test::ReadFileBytes(source);
  const std::string target = fTemp.File("target.pdf");
  test::WriteFileBytes(target, "an older and longer file than nothing");
  EXPECT_TRUE(fApi->CopyWholeFile(Wide(source), Wide(target)));
  EXPECT_EQ(test::ReadFileBytes(target), bytes);
  EXPECT_FALSE(fApi->CopyWholeFile(Wide(fTemp.File("missing.pdf")), Wide(target)));
  EXPECT_FALSE(fApi->CopyWholeFile(Wide(source), Wide(fTemp.File("no/such/target.pdf"))));
  EXPECT_FALSE(fApi->CopyWholeFile(Wide(source), Wide(source)));
  // The same file under another spelling: comparing the two path texts would not see that source
  // and target are one.
  EXPECT_FALSE(fApi->CopyWholeFile(Wide(source), Wide(fTemp.Path() + "/./source.pdf")));
  EXPECT_EQ(test::ReadFileBytes(source), bytes);
}

TEST_F(ParvixFiles, ExtractsPageRunsIntoANewSelectedDocument) {
  const std::string source = Shared("gs-manpage.pdf");
  ASSERT_EQ(fApi->LoadFromFile(Wide(source), u""), 1);
  // A successful extraction selects the document it makes, so the source's ID is kept to select it
  // again before each case.
  const std::int32_t sourceID = fApi->GetDocumentID(2);
  // The source has 4 pages. A count beyond the end is cut, so start 2 with count 100 gives pages 2
  // to 4, and a start beyond the end falls back to the last page, so start 9 gives page 4. A start
  // of 0 or a count below 1 is refused with 412.
  struct {
    std::int32_t start, count, result;
    std::initializer_list<int> pages;
  } const kCases[] = {{2, 100, 1, {2, 3, 4}}, {9, 1, 1, {4}}, {1, 2, 1, {1, 2}},
                      {2, 0, 0, {}},          {3, -2, 0, {}}, {0, 1, 0, {}}};
  for (const auto& c : kCases) {
    ASSERT_EQ(fApi->SelectDocument(sourceID), 1);
    const std::int32_t before = fApi->DocumentCount();
    EXPECT_EQ(fApi->ExtractPages(c.start, c.count), c.result) << c.start << " " << c.count;
    if (c.result == 0) {
      EXPECT_EQ(fApi->LastError(), 412);
      EXPECT_EQ(fApi->DocumentCount(), before);
      EXPECT_EQ(fApi->GetDocumentID(2), sourceID);
      EXPECT_EQ(fApi->PageCount(), 4);  // the source stays selected
      continue;
    }
    EXPECT_EQ(fApi->LastError(), 0);
    // Each extracted document stays open, so the number grows from case to case and is compared
    // with the one taken just before the call.
    EXPECT_EQ(fApi->DocumentCount(), before + 1);
    EXPECT_EQ(fApi->PageCount(), static_cast<std::int32_t>(c.pages.size()));
    const std::string output = fTemp.File("extract.pdf");
    ASSERT_EQ(fApi->SaveToFile(Wide(output)), 1);
    EXPECT_TRUE(test::QpdfCheckPasses(output));
    ExpectPages(output, PagesOf(source, c.pages));
  }
}

TEST_F(ParvixFiles, ExtractsListedPagesOfAFile) {
  const std::string source = Shared("gs-manpage.pdf");
  // Order and repeats are kept, a falling range counts down, the stray letter in "2-x4" is
  // skipped, and numbers outside the file's 4 pages drop out: "0,9,2" leaves page 2 alone.
  struct {
    const char* ranges;
    std::initializer_list<int> pages;
  } const kCases[] = {{"3,1,3", {3, 1, 3}}, {"2-x4", {2, 3, 4}}, {"4-2", {4, 3, 2}}, {"0,9,2", {2}}};
  for (const auto& c : kCases) {
    const std::string output = fTemp.File("pages.pdf");
    EXPECT_EQ(fApi->ExtractFilePages(Wide(source), u"", Wide(output), Wide(c.ranges)), 1) << c.ranges;
    EXPECT_EQ(fApi->LastError(), 0);
    EXPECT_TRUE(test::QpdfCheckPasses(output)) << c.ranges;
    ExpectPages(output, PagesOf(source, c.pages));
  }
}

// Page boxes whose numbers are references ([6 0 R 7 0 R 8 0 R 9 0 R], 250 x 50 points) were taken for no
// box: the page was measured, rendered, extracted and merged at the default 612 x 792.
TEST_F(ParvixFiles, PageBoxesGivenByReference) {
  const std::string source = test::TestDataPath("pdfjs/issue7872.pdf");
  const std::string kSize = "250 x 50 pts";
  ASSERT_EQ(test::PdfinfoField(source, "Page size"), kSize);
  ASSERT_EQ(fApi->LoadFromFile(Wide(source), u""), 1);
  EXPECT_EQ(fApi->PageWidth(), 250);
  EXPECT_EQ(fApi->PageHeight(), 50);
  // At 72 DPI one point is one pixel, so the picture must measure 250 x 50. The %p in the name
  // stands for the page number, which makes the file page1.png.
  ASSERT_EQ(fApi->RenderPagesToFiles(72, 1, 1, kFormatPNG, Wide(fTemp.File("page%p.png"))), 1);
  EXPECT_EQ(test::RunCommand("identify -format '%w x %h' " + ShellQuote(fTemp.File("page1.png"))).Output, "250 x 50");

  // From here on the extracted document is the selected one, so the save writes it and not the
  // source. The size and rendering checks of the source have to come before this call.
  ASSERT_EQ(fApi->ExtractPages(1, 1), 1);
  const std::string extracted = fTemp.File("extracted.pdf");
  ASSERT_EQ(fApi->SaveToFile(Wide(extracted)), 1);
  EXPECT_EQ(test::PdfinfoField(extracted, "Page size"), kSize);
  const std::string listed = fTemp.File("listed.pdf");
  ASSERT_EQ(fApi->ExtractFilePages(Wide(source), u"", Wide(listed), u"1"), 1);
  EXPECT_EQ(test::PdfinfoField(listed, "Page size"), kSize);
  const std::string merged = fTemp.File("merged.pdf");
  ASSERT_EQ(fApi->MergeTwoFiles(Wide(source), Wide(source), Wide(merged)), 1);
  // pdfinfo prints a size line for each page of the range, and grep counts those with the right
  // size: both copies of the page must match.
  EXPECT_EQ(test::RunCommand("pdfinfo -f 1 -l 2 " + ShellQuote(merged) + " | grep -c '" + kSize + "'").Output, "2\n");
  for (const std::string& file : {extracted, listed, merged}) {
    EXPECT_TRUE(test::QpdfCheckPasses(file)) << file;
    EXPECT_EQ(PageText(file, 1), PageText(source, 1)) << file;
  }
}

TEST_F(ParvixFiles, PageExtractionFailuresLeaveNoOutput) {
  const std::string source = Shared("gs-manpage.pdf");
  const std::string output = fTemp.File("pages.pdf");
  // A list that is empty or names only absent pages, such as "9" in a 4-page file, gives 412. An
  // encrypted input gives 404 here, unlike the 410 of a merge, because this call takes a password
  // and the one passed does not open the file.
  struct {
    const char* name;
    std::string input, output, ranges;
    std::int32_t lastError;
  } const kCases[] = {
      {"no page listed", source, output, "9", 412},
      {"nothing listed", source, output, "", 412},
      {"input missing", fTemp.File("missing.pdf"), output, "1", 401},
      {"input not a PDF", fText, output, "1", 409},
      {"input encrypted", Shared("enc-aes-128.pdf"), output, "1", 404},
      {"output folder missing", source, fTemp.File("no/such/out.pdf"), "1", 403},
      {"output is a folder", source, fEngineTemp, "1", 402},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(fApi->ExtractFilePages(Wide(c.input), u"ignored", Wide(c.output), Wide(c.ranges)), 0) << c.name;
    EXPECT_EQ(fApi->LastError(), c.lastError) << c.name;
    // Checked after every case, including those that write elsewhere, as the cases share this name
    // and a leftover would blur the later ones.
    EXPECT_FALSE(std::filesystem::exists(output)) << c.name;
  }
}

}  // namespace
}  // namespace pvx
