// Merging files and splitting a document, each output read back with qpdf, pdfinfo and pdftotext: names,
// page counts, where each page came from, and what a failure leaves behind.
#include <gtest/gtest.h>

#include <QTimer>
#include <filesystem>
#include <memory>

#include "engine/api/parvix.h"
#include "tests/support/link_oracle.h"
#include "tests/support/progress_cancel.h"
#include "tests/workbench/pages/numbered_pages_pdf.h"
#include "tests/workbench/pages/page_test_support.h"
#include "tests/workbench/pages/pdf_output_oracle.h"
#include "workbench/pages/merge_split_pages.h"

namespace pvx {
namespace {

using test::NumberedPagesPdf;
using test::PageNames;
using test::TRecordedMessage;
using test::Wide;

// Runs MergePDF and SplitPDF against real files and judges them by what the user would be told and
// what lands on disk. The fixture's tests write numbered documents into one temporary folder and
// pass a folder picker that answers from a field of the fixture, so no real file dialog opens. The
// call then records its messages in the page context, and the tests compare those, the picker
// titles and the listing of the output folder. Parts and merged files are read back by page text,
// which shows both origin and order. Where a progress dialog matters, a timer queued before the
// call presses Cancel from inside it.
TEST(ReplaceInvalidFileChars, ReplacesEveryForbiddenCharacter) {
  // The first row drops "/" and ":" because its replacement is empty, the second has nine
  // different forbidden characters in one text, and the last grows from 4 characters to 8, since
  // the replacement is put in once per character and not once per run.
  struct TCase {
    const char16_t* text;
    const char16_t* replacement;
    const char16_t* expected;
  } const kCases[] = {
      {u"Part 1/2: Intro", u"", u"Part 12 Intro"},
      {u"a\\b/c:d*e?f\"g<h>i|j", u"_", u"a_b_c_d_e_f_g_h_i_j"},
      {u"??", u"?", u"??"},  // a replacement holding the character is not replaced again
      {u"plain", u"-", u"plain"},
      {u"<<>>", u"ab", u"abababab"},
  };
  for (const TCase& c : kCases) EXPECT_EQ(ReplaceInvalidFileChars(c.text, c.replacement), c.expected) << test::Narrow(c.text);
}

// GoogleTest builds a new fixture for each test, so Titles and the two folders start out fresh.
// Inputs go to fFolder and results to Output, which lets a test take everything found in Output as
// the work of the call, apart from what it put there itself.
class MergeSplit : public ::testing::Test {
protected:
  // Answer is read when the picker is called, not when it is made, so a test may change it between
  // calls; an empty Answer acts as a cancelled picker. The lambda holds this and must not outlive
  // the fixture.
  TFolderChooser Chooser() {
    return [this](QWidget*, const std::string& title) -> std::optional<std::string> {
      Titles.push_back(title);
      return Answer;
    };
  }
  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = fFolder.File(name);
    test::WriteFileBytes(path, bytes);
    return path;
  }
  // A document open as the window holds it: loaded into an engine object of its own.
  std::unique_ptr<TParvix> Open(const std::string& path) {
    auto pdf = std::make_unique<TParvix>();
    // EXPECT and not ASSERT: an ASSERT returns without a value and would not compile in a function
    // that returns one. After a failed load the test therefore goes on with the object it gets.
    EXPECT_EQ(pdf->LoadFromFile(Wide(path), u""), 1);
    return pdf;
  }
  // Sorted because a directory iterator gives no fixed order. Subfolders are listed by name but
  // not entered, so an empty result also proves that no folder was made. A folder that does not
  // exist makes the iterator throw, which fails the test.
  std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  test::TTestPageContext Page;
  test::TTempDir fFolder;
  test::TTempDir Output;
  // Must stay below Output: members are initialized in the order they are declared, and this one
  // reads Output's path.
  std::optional<std::string> Answer = Output.Path();
  // One entry for each time the picker was asked, so an empty list proves that a call ended before
  // asking for a folder.
  std::vector<std::string> Titles;
};

TEST_F(MergeSplit, MergesTheFilesInListOrder) {
  // The names are not in alphabetical order, so a merge that sorted its input would put the pages
  // of A first and fail the page check below.
  const std::vector<std::u16string> files = {Wide(Write("b.pdf", NumberedPagesPdf("B", 2))),
                                             Wide(Write("a.pdf", NumberedPagesPdf("A", 3))),
                                             Wide(Write("c.pdf", NumberedPagesPdf("C", 1)))};
  MergePDF(Page.Context(), Chooser(), files);
  // Comparing the whole list also proves that the picker was asked exactly once.
  EXPECT_EQ(Titles, std::vector<std::string>{"Please select a folder"});
  const std::string merged = Output.File("merged_files.pdf");
  // Three files of six pages: the message counts files, and names them so.
  EXPECT_EQ(Page.Messages, (std::vector<TRecordedMessage>{
                               {u"3 files were merged successfully into " + Wide(merged) + u".", TMessageIcon::Information}}));
  // Stops here on a broken file, since the page texts of one would only add misleading failures.
  ASSERT_TRUE(test::QpdfCheckPasses(merged));
  std::vector<std::string> expected = PageNames("B", 1, 2);
  for (const std::string& page : PageNames("A", 1, 3)) expected.push_back(page);
  expected.push_back("C page 1");
  EXPECT_EQ(test::PdfPageTexts(merged), expected);
  // Nothing of the merge's own is left beside the output.
  EXPECT_EQ(FilesIn(Output.Path()), std::vector<std::string>{"merged_files.pdf"});
}

TEST_F(MergeSplit, EmptyListAndCancelledPickerWriteNothing) {
  MergePDF(Page.Context(), Chooser(), {});
  EXPECT_EQ(Page.Messages,
            (std::vector<TRecordedMessage>{{u"Please add the PDF files you want to merge!", TMessageIcon::Information}}));
  // The empty list is refused before the picker is shown.
  EXPECT_TRUE(Titles.empty());
  // From here on the picker answers as if cancelled.
  Answer.reset();
  MergePDF(Page.Context(), Chooser(), {Wide(Write("a.pdf", NumberedPagesPdf("A", 1)))});
  EXPECT_EQ(Titles.size(), 1u);
  // Still the one message from the empty list: cancelling adds none.
  EXPECT_EQ(Page.Messages.size(), 1u);
  EXPECT_TRUE(FilesIn(Output.Path()).empty());
}

// A merge that fails says so, naming the file it could not take and why, and leaves an earlier result
// exactly as it was.
TEST_F(MergeSplit, AFailedMergeKeepsTheEarlierResult) {
  // Stands under the name a merge writes to, and its bytes are compared after each failure.
  const std::string earlier = NumberedPagesPdf("Earlier", 2);
  test::WriteFileBytes(Output.File("merged_files.pdf"), earlier);
  const std::string good = Write("a.pdf", NumberedPagesPdf("A", 1));
  // Has a PDF header but no objects behind it, so looking at the first bytes is not enough to
  // reject it.
  const std::string damaged = Write("damaged.pdf", "%PDF-1.4\nnot a document\n");
  const std::string encrypted = test::TestDataPath("pdf/enc-aes-128.pdf");
  // In the first row a usable file comes before the damaged one, so the failure has to be noticed
  // past the first entry. In the second the damaged file comes first, yet the message must name
  // the encrypted one: encryption is reported ahead of an unreadable file, whatever their order in
  // the list.
  const struct {
    std::vector<std::string> files;
    std::u16string text;
  } kCases[] = {
      {{good, damaged}, u"The files could not be merged: \"" + Wide(damaged) + u"\" is not a PDF file that can be read."},
      {{damaged, encrypted},
       u"The files could not be merged: \"" + Wide(encrypted) +
           u"\" is encrypted. Remove its password with Tools -> Remove Open Password, then merge the copy it saves."},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(test::Narrow(c.text));
    // Cleared for each case, so that the count of one below covers this merge alone.
    Page.Messages.clear();
    std::vector<std::u16string> files;
    for (const std::string& file : c.files) files.push_back(Wide(file));
    MergePDF(Page.Context(), Chooser(), files);
    // ASSERT, because the next lines read the first element.
    ASSERT_EQ(Page.Messages.size(), 1u);
    EXPECT_EQ(Page.Messages[0].Icon, TMessageIcon::Warning);
    EXPECT_EQ(Page.Messages[0].Text, c.text);
    EXPECT_EQ(test::ReadFileBytes(Output.File("merged_files.pdf")), earlier);
    // The listing would also show a temporary file that the failed merge had left in the folder.
    EXPECT_EQ(FilesIn(Output.Path()), std::vector<std::string>{"merged_files.pdf"});
  }
}

// One split and the complete set of files it must give: the test compares the names with the whole
// folder, so a part left out of the row fails as an unexpected file.
struct TEveryCase {
  int every;
  std::vector<std::pair<std::string, std::pair<int, int>>> files;  // name, first and last page
};

TEST_F(MergeSplit, SplitsEveryNPages) {
  const std::string document = Write("report.pdf", NumberedPagesPdf("R", 23));
  // Splitting at every page gives 23 parts, whose names carry one number, "report-7.pdf" and not
  // "report-7-7.pdf".
  std::vector<std::pair<std::string, std::pair<int, int>>> single;
  for (int page = 1; page <= 23; ++page) single.push_back({"report-" + std::to_string(page) + ".pdf", {page, page}});
  // With 10 pages a part, 23 pages give 1-10, 11-20 and a short last part 21-23. A step of 30 is
  // larger than the document and gives one part that ends at page 23.
  const TEveryCase kCases[] = {
      {10, {{"report-1-10.pdf", {1, 10}}, {"report-11-20.pdf", {11, 20}}, {"report-21-23.pdf", {21, 23}}}},
      {1, single},
      {30, {{"report-1-23.pdf", {1, 23}}}},
  };
  for (const TEveryCase& c : kCases) {
    SCOPED_TRACE(c.every);
    // A folder for each case, since the listing below would otherwise include the parts of the
    // case before. The picker follows through Answer.
    test::TTempDir output;
    Answer = output.Path();
    const std::unique_ptr<TParvix> pdf = Open(document);
    SplitPDF(Page.Context(), Chooser(), pdf.get(), Wide(document), {TSplitMode::EveryN, c.every, u""});
    const std::string folder = output.File("report_Splited_Files/");
    std::vector<std::string> names;
    for (const auto& [name, range] : c.files) {
      names.push_back(name);
      EXPECT_TRUE(test::QpdfCheckPasses(folder + name)) << name;
      EXPECT_EQ(test::PdfPageTexts(folder + name), PageNames("R", range.first, range.second)) << name;
    }
    // Sorted as text, as FilesIn does, which puts "report-10.pdf" before "report-2.pdf".
    std::sort(names.begin(), names.end());
    EXPECT_EQ(FilesIn(folder), names);
    ASSERT_FALSE(Page.Messages.empty());
    // The message has a singular form, reached here by the step of 30 with its single part.
    const std::u16string files = names.size() == 1 ? u"1 file" : Wide(std::to_string(names.size())) + u" files";
    EXPECT_EQ(Page.Messages.back(), (TRecordedMessage{u"The document was split into " + files + u" in " + Wide(folder) + u".",
                                                      TMessageIcon::Information}));
  }
  // Messages is not cleared between the cases, so this total proves one message per split.
  EXPECT_EQ(Page.Messages.size(), std::size(kCases));
}

// A long split runs behind a progress dialog while the window turns; its Cancel stops the split after the
// part being written, and every part written is whole.
TEST_F(MergeSplit, ASplitRunsBehindAProgressDialogAndCancelStopsIt) {
  const std::string document = Write("report.pdf", NumberedPagesPdf("R", 23));
  const std::unique_ptr<TParvix> pdf = Open(document);
  QString shown;
  bool cancelled = false;
  // Queued before SplitPDF blocks this test, the timer fires once events are handled inside the
  // call, while the dialog is up. If that never happened, cancelled would stay false and the
  // ASSERT below would stop the test. The captured locals outlive the call.
  QTimer::singleShot(0, [&] {
    shown = test::ShownProgressText();
    cancelled = test::ClickShownProgressCancel();
  });
  // One page per part gives 23 parts, which leaves work to be stopped when Cancel arrives.
  SplitPDF(Page.Context(), Chooser(), pdf.get(), Wide(document), {TSplitMode::EveryN, 1, u""});
  EXPECT_EQ(shown, "Splitting the document...");
  ASSERT_TRUE(cancelled);
  const std::string folder = Output.File("report_Splited_Files/");
  // How many parts are finished before the cancel depends on timing, so the expected message is
  // built from what is in the folder and not from a fixed number.
  const std::vector<std::string> written = FilesIn(folder);
  for (const std::string& name : written) EXPECT_TRUE(test::QpdfCheckPasses(folder + name)) << name;
  const std::u16string files =
      written.size() == 1 ? u"1 file" : Wide(std::to_string(written.size())) + u" files";
  ASSERT_EQ(Page.Messages.size(), 1u);
  EXPECT_EQ(Page.Messages.back(), (TRecordedMessage{u"The split was cancelled: " + files + u" written to " +
                                                        Wide(folder) + u".",
                                                    TMessageIcon::Information}));
}

// A part that cannot be written (a folder stands where its file would go) is counted and reported.
TEST_F(MergeSplit, ASplitThatCannotWriteEveryPartSaysSo) {
  const std::string document = Write("report.pdf", NumberedPagesPdf("R", 5));
  const std::unique_ptr<TParvix> pdf = Open(document);
  // This also makes the split's own folder in advance, so the split has to accept one that already
  // exists.
  std::filesystem::create_directories(Output.File("report_Splited_Files/report-3-4.pdf"));
  // Five pages in steps of 2 give 1-2, 3-4 and 5-5; the second is the one blocked.
  SplitPDF(Page.Context(), Chooser(), pdf.get(), Wide(document), {TSplitMode::EveryN, 2, u""});
  EXPECT_EQ(Page.Messages, (std::vector<TRecordedMessage>{
                               {u"1 file of 3 could not be written to " + Wide(Output.File("report_Splited_Files/")) +
                                    u".\nreport-3-4.pdf: Is a directory.",
                                TMessageIcon::Warning}}));
  // The part after the failed one is still written. Its name keeps the form of a range although it
  // holds one page, unlike the names of a split at every page.
  EXPECT_EQ(test::PdfPageTexts(Output.File("report_Splited_Files/report-5-5.pdf")), PageNames("R", 5, 5));
}

// A split into a folder that cannot be made says why once, instead of a missing folder for every part.
TEST_F(MergeSplit, ASplitIntoAFolderThatCannotBeMadeSaysWhy) {
  const std::string document = Write("report.pdf", NumberedPagesPdf("R", 5));
  const std::unique_ptr<TParvix> pdf = Open(document);
  // Two ways to fail: a plain file stands where the folder should be, and /sys is a kernel file
  // system in which no folder can be made.
  for (const std::string& chosen : {Write("blocked", "x"), std::string("/sys")}) {
    SCOPED_TRACE(chosen);
    Answer = chosen;
    // The test tries the same creation itself and takes the system's reason from it, so the
    // expected text need not be spelled out for each case. The ASSERT confirms that the path
    // really is refused.
    std::error_code reason;
    std::filesystem::create_directories(chosen + "/report_Splited_Files/", reason);
    ASSERT_TRUE(reason);
    // Both modes are given the same options: the 2 serves EveryN, which would have three parts to
    // write, and the text "1-2" serves PageRange. Either way one message is expected.
    for (const TSplitMode mode : {TSplitMode::EveryN, TSplitMode::PageRange}) {
      Page.Messages.clear();
      SplitPDF(Page.Context(), Chooser(), pdf.get(), Wide(document), {mode, 2, u"1-2"});
      EXPECT_EQ(Page.Messages, (std::vector<TRecordedMessage>{
                                   {Wide("Cannot create folder \"" + chosen + "/report_Splited_Files/\": " +
                                         reason.message() + "."),
                                    TMessageIcon::Error}}));
    }
  }
}

TEST_F(MergeSplit, EveryNBelowOneIsRefusedBeforeAnythingIsAsked) {
  const std::string document = Write("report.pdf", NumberedPagesPdf("R", 3));
  const std::unique_ptr<TParvix> pdf = Open(document);
  // Zero and a negative number get the same refusal, one message for each call, and the picker is
  // not asked.
  for (const int every : {0, -4}) SplitPDF(Page.Context(), Chooser(), pdf.get(), Wide(document), {TSplitMode::EveryN, every, u""});
  const TRecordedMessage refused{u"Please enter a number of pages of at least 1.", TMessageIcon::Information};
  EXPECT_EQ(Page.Messages, (std::vector<TRecordedMessage>{refused, refused}));
  EXPECT_TRUE(Titles.empty());
  EXPECT_TRUE(FilesIn(Output.Path()).empty());
}

// Three top-level bookmarks on pages 3, 5 and 9 of 12 (the first with a child of its own, which does not
// count, and a title with characters no file name may hold).
TEST_F(MergeSplit, SplitsAtTheTopLevelBookmarksOnly) {
  const std::string document = Write("book.pdf", NumberedPagesPdf("K", 12, {{"Part 1/2: Intro", 3, {{"Inner", 4, {}}}},
                                                                          {"Two", 5, {}},
                                                                          {"Three", 9, {}}}));
  const std::unique_ptr<TParvix> pdf = Open(document);
  // Noted before the split and compared at the end, to show that no working copy stays open in the
  // engine.
  const std::int32_t documents = pdf->DocumentCount();
  SplitPDF(Page.Context(), Chooser(), pdf.get(), Wide(document), {TSplitMode::Bookmarks, 10, u""});
  const std::string folder = Output.File("book_Splited_Files/");
  // The pages before the first bookmark form a part named after the document alone. The others add
  // the cleaned title and a number that counts this leading part as 1, so the first bookmark gets
  // 2. Each part ends on the page before the next top-level bookmark: 3-4, 5-8 and 9-12. "Inner"
  // on page 4 starts no part.
  const std::pair<const char*, std::pair<int, int>> kParts[] = {{"book.pdf", {1, 2}},
                                                                {"book-Part 12 Intro-2.pdf", {3, 4}},
                                                                {"book-Two-3.pdf", {5, 8}},
                                                                {"book-Three-4.pdf", {9, 12}}};
  std::vector<std::string> names;
  for (const auto& [name, range] : kParts) {
    names.push_back(name);
    EXPECT_TRUE(test::QpdfCheckPasses(folder + name)) << name;
    EXPECT_EQ(test::PdfPageTexts(folder + name), PageNames("K", range.first, range.second)) << name;
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(FilesIn(folder), names);
  EXPECT_EQ(Page.Messages, (std::vector<TRecordedMessage>{
                               {u"The document was split into 4 files in " + Wide(folder) + u".", TMessageIcon::Information}}));
  // Each part keeps the bookmarks of its pages, the child with its parent.
  const std::vector<test::TPageLink> kOutlines[] = {
      {},
      {{"Part 1/2: Intro", 1, true}, {"Inner", 2, false}},
      {{"Two", 1, true}},
      {{"Three", 1, true}},
  };
  for (std::size_t i = 0; i < std::size(kParts); ++i)
    EXPECT_EQ(test::OutlineLinks(folder + kParts[i].first), kOutlines[i]) << kParts[i].first;
  // The open document is selected again, and the copies are gone with their saves.
  EXPECT_EQ(pdf->PageCount(), 12);
  EXPECT_EQ(pdf->DocumentCount(), documents);
}

// A first bookmark on page 1 leaves no pages before it, and a bookmark on the page of the next one leaves a
// part of no pages: neither is written (the whole document would be saved under its name).
TEST_F(MergeSplit, BookmarkPartsOfNoPagesAreSkipped) {
  const std::string document =
      Write("notes.pdf", NumberedPagesPdf("N", 6, {{"Start", 1, {}}, {"Same", 4, {}}, {"Again", 4, {}}}));
  const std::unique_ptr<TParvix> pdf = Open(document);
  SplitPDF(Page.Context(), Chooser(), pdf.get(), Wide(document), {TSplitMode::Bookmarks, 10, u""});
  const std::string folder = Output.File("notes_Splited_Files/");
  // Skipped parts still use up their number: the empty part before "Start" is 1, "Start" is 2, the
  // empty "Same" is 3 and "Again" is 4.
  EXPECT_EQ(FilesIn(folder), (std::vector<std::string>{"notes-Again-4.pdf", "notes-Start-2.pdf"}));
  EXPECT_EQ(test::PdfPageTexts(folder + "notes-Start-2.pdf"), PageNames("N", 1, 3));
  EXPECT_EQ(test::PdfPageTexts(folder + "notes-Again-4.pdf"), PageNames("N", 4, 6));
}

// Nothing to split at: the user is told before being asked for a folder, and no folder is made.
TEST_F(MergeSplit, ADocumentWithoutBookmarksWritesNothing) {
  // Made without bookmarks, so its catalog has no /Outlines entry at all.
  const std::string document = Write("plain.pdf", NumberedPagesPdf("P", 3));
  const std::unique_ptr<TParvix> pdf = Open(document);
  SplitPDF(Page.Context(), Chooser(), pdf.get(), Wide(document), {TSplitMode::Bookmarks, 10, u""});
  EXPECT_EQ(Page.Messages, (std::vector<TRecordedMessage>{
                               {u"The document has no bookmarks to split at.", TMessageIcon::Information}}));
  EXPECT_TRUE(Titles.empty());
  EXPECT_TRUE(FilesIn(Output.Path()).empty());
}

TEST_F(MergeSplit, SplitsByAPageRangeText) {
  const std::string document = Write("range.pdf", NumberedPagesPdf("G", 20));
  const std::unique_ptr<TParvix> pdf = Open(document);
  // Single pages and ranges may be mixed; the seven pages named here go into one file, in the
  // order of the text.
  SplitPDF(Page.Context(), Chooser(), pdf.get(), Wide(document), {TSplitMode::PageRange, 10, u"1,3,5-7,16-17"});
  const std::string output = Output.File("range_Splited_Files/range-new.pdf");
  EXPECT_TRUE(test::QpdfCheckPasses(output));
  EXPECT_EQ(test::PdfPageTexts(output),
            (std::vector<std::string>{"G page 1", "G page 3", "G page 5", "G page 6", "G page 7", "G page 16", "G page 17"}));
  // The document has 20 pages, so nothing of this range exists. Messages still holds the success
  // of the first call, which is why two entries are expected.
  SplitPDF(Page.Context(), Chooser(), pdf.get(), Wide(document), {TSplitMode::PageRange, 10, u"30-40"});
  EXPECT_EQ(Page.Messages,
            (std::vector<TRecordedMessage>{
                {u"The pages were extracted successfully into " + Wide(output) + u".", TMessageIcon::Information},
                {u"The pages could not be extracted.\nrange-new.pdf: no page of the document is in the range.",
                 TMessageIcon::Information}}));

  // The one file is written whole even when Cancel is pressed, and the message says so.
  std::filesystem::remove(output);
  bool cancelled = false;
  // Fires inside the call below, once it handles events with its dialog shown.
  QTimer::singleShot(0, [&] { cancelled = test::ClickShownProgressCancel(); });
  SplitPDF(Page.Context(), Chooser(), pdf.get(), Wide(document), {TSplitMode::PageRange, 10, u"2-4"});
  ASSERT_TRUE(cancelled);
  // The earlier output was removed before this call, so the check can pass only on a file that
  // this call wrote.
  EXPECT_TRUE(test::QpdfCheckPasses(output));
  EXPECT_EQ(Page.Messages.back(),
            (TRecordedMessage{u"The pages were extracted successfully into " + Wide(output) + u".", TMessageIcon::Information}));
}

TEST_F(MergeSplit, WithoutADocumentOrAFolderNothingIsWritten) {
  // Without a document the call ends before the picker, as the empty Titles shows.
  SplitPDF(Page.Context(), Chooser(), nullptr, u"", {TSplitMode::EveryN, 10, u""});
  EXPECT_TRUE(Titles.empty());
  EXPECT_EQ(Page.Messages, (std::vector<TRecordedMessage>{
                               {u"No PDF is open. Please load one with Load PDF first.", TMessageIcon::Information}}));
  // Cleared so that the last check speaks for the cancelled picker alone, which must add no
  // message.
  Page.Messages.clear();
  const std::string document = Write("x.pdf", NumberedPagesPdf("X", 2));
  const std::unique_ptr<TParvix> pdf = Open(document);
  Answer.reset();
  SplitPDF(Page.Context(), Chooser(), pdf.get(), Wide(document), {TSplitMode::EveryN, 1, u""});
  EXPECT_EQ(Titles.size(), 1u);
  // An empty listing also means that no "x_Splited_Files" folder was made before the picker was
  // answered.
  EXPECT_TRUE(FilesIn(Output.Path()).empty());
  EXPECT_TRUE(Page.Messages.empty());
}

}  // namespace
}  // namespace pvx
