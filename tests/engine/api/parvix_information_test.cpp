// Information, custom keys, page layout and mode, viewer preferences, outlines, destinations and the open
// action through the API object; real files' outlines against qpdf's reading of them.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "engine/api/parvix.h"
#include "engine/core/pdf_document.h"
#include "tests/engine/api/api_test_support.h"
#include "tests/support/json_value.h"
#include "tests/support/pdf_builder.h"

namespace pvx {
namespace {

using test::ShellQuote;
using test::Wide;

// Five pages (objects 3 to 7) with four bookmarks: page 5 by number, a named destination of the name tree,
// a name of the catalogue's /Dests, and a link that leads to no page.
std::string Bookmarked() {
  // The strings become objects 1, 2, 3 and so on in their order here, and the references inside
  // them rely on that: the catalogue is 1, the page tree 2, the outline root 8, its items 9 to 12,
  // the name tree 13, the named destination 14 and Info 15. A string put in anywhere but at the
  // end shifts the numbers after it.
  return test::BuildPdf(
      {"<< /Type /Catalog /Pages 2 0 R /Outlines 8 0 R /Dests << /chap [ 4 0 R /FitH 700 ] >> /Names << /Dests 13 0 R >>"
       " /OpenAction << /S /GoTo /D [ 3 0 R /XYZ 10 20 1.5 ] >> /PageLayout /TwoColumnLeft /MyKey (x)"
       " /ViewerPreferences << /Direction /R2L /Duplex /Bogus /NumCopies 2.6 /FitWindow 1 >> >>",
       "<< /Type /Pages /Kids [ 3 0 R 4 0 R 5 0 R 6 0 R 7 0 R ] /Count 5 /MediaBox [ 0 0 300 300 ] >>",
       "<< /Type /Page /Parent 2 0 R >>", "<< /Type /Page /Parent 2 0 R >>", "<< /Type /Page /Parent 2 0 R >>",
       "<< /Type /Page /Parent 2 0 R >>", "<< /Type /Page /Parent 2 0 R >>",
       "<< /Type /Outlines /First 9 0 R /Last 12 0 R /Count 4 >>",
       "<< /Title (One) /Parent 8 0 R /Next 10 0 R /Dest [ 4 /Fit ] >>",
       "<< /Title (Two) /Parent 8 0 R /Prev 9 0 R /Next 11 0 R /A << /S /GoTo /D (named) >> >>",
       "<< /Title (Three) /Parent 8 0 R /Prev 10 0 R /Next 12 0 R /A << /S /GoTo /D /chap >> >>",
       "<< /Title <FEFF00DC0062> /Parent 8 0 R /Prev 11 0 R /A << /S /URI /URI (http://example.com) >> >>",
       "<< /Names [ (named) 14 0 R ] >>", "<< /D [ 6 0 R /FitR 1 2 3 4 ] >>",
       "<< /Title (T) /Author (A) /author (lower) /Custom (C) /CreationDate (D:2020) >>"},
      "/Info 15 0 R");
}

// Every test starts with two documents in the API object: the blank one it begins with, and the
// bookmarked one, which loading has selected.
class ParvixInformation : public ::testing::Test {
protected:
  // A fatal failure in SetUp keeps the test body from running, so no test goes on against the
  // blank document by mistake.
  void SetUp() override { ASSERT_EQ(fApi.LoadFromString(Bookmarked(), u""), 1); }

  // Saves the selected document into the temporary folder.
  std::string Saved() {
    // Each call writes the same name, so a second call replaces the earlier file. The checks are
    // EXPECT because ASSERT needs a function that returns void; the path comes back even when one
    // of them fails.
    const std::string file = fTemp.File("saved.pdf");
    EXPECT_EQ(fApi.SaveToFile(Wide(file)), 1);
    EXPECT_TRUE(test::QpdfCheckPasses(file));
    return file;
  }

  test::TTempDir fTemp;
  TParvix fApi;
};

TEST_F(ParvixInformation, ReadsAndSetsTheVersionAndInfoEntries) {
  // Index 0 is the PDF version, the others Info entries. A missing entry (3) and an index outside
  // the list (9, -1) both read as empty text, so an empty answer does not tell the two apart.
  const std::pair<std::int32_t, std::u16string> kRead[] = {
      {0, u"1.4"}, {1, u"A"}, {2, u"T"}, {3, u""}, {7, u"D:2020"}, {9, u""}, {-1, u""}};
  for (const auto& [index, text] : kRead) EXPECT_EQ(fApi.GetInformation(index), text) << index;

  // Refusals come in two kinds: a version that is not accepted gives 0 and leaves the error at 0,
  // while 7, 9 and -1 give 0 with error 202. In both cases the old value stays.
  struct {
    std::int32_t index;
    const char* value;
    std::int32_t result, lastError;
    const char* after;  // GetInformation(index) afterwards
  } const kSet[] = {
      {0, "1.8", 0, 0, "1.4"},      {0, "1.50", 0, 0, "1.4"},  {0, "1.5", 1, 0, "1.5"},
      {2, "Titel \xC3\x9C \xE2\x82\xAC", 1, 0, "Titel \xC3\x9C \xE2\x82\xAC"},
      {4, "alpha, beta", 1, 0, "alpha, beta"}, {6, "", 1, 0, ""},
      {7, "D:2021", 0, 202, "D:2020"}, {9, "x", 0, 202, ""}, {-1, "x", 0, 202, ""},
  };
  for (const auto& c : kSet) {
    EXPECT_EQ(fApi.SetInformation(c.index, Wide(c.value)), c.result) << c.index << " " << c.value;
    // The error has to be read before GetInformation, which sets it back to 0 even for an index it
    // has no entry for; the last line of the loop checks that.
    EXPECT_EQ(fApi.LastError(), c.lastError) << c.index;
    EXPECT_EQ(fApi.GetInformation(c.index), Wide(c.after)) << c.index;
    EXPECT_EQ(fApi.LastError(), 0);
  }
  const std::string file = Saved();
  // The version set through index 0 becomes the file's header; the eight bytes are "%PDF-" and
  // three characters of version.
  EXPECT_EQ(test::ReadFileBytes(file).substr(0, 8), "%PDF-1.5");
  EXPECT_EQ(test::PdfinfoField(file, "Title"), "Titel \xC3\x9C \xE2\x82\xAC");
  EXPECT_EQ(test::PdfinfoField(file, "Keywords"), "alpha, beta");
  EXPECT_EQ(test::PdfinfoField(file, "Author"), "A");
}

TEST_F(ParvixInformation, CustomKeysStayClearOfTheStandardOnes) {
  EXPECT_EQ(fApi.GetCustomInfo(u"Auth"), u"");
  EXPECT_EQ(fApi.GetCustomInfo(u"Title"), u"");
  EXPECT_EQ(fApi.GetCustomInfo(u""), u"");
  EXPECT_EQ(fApi.GetCustomInfo(u"author"), u"lower");
  EXPECT_EQ(fApi.GetCustomInfo(u"Custom"), u"C");
  EXPECT_EQ(fApi.GetCustomInfo(u"Missing"), u"");
  // A standard name is refused, and so is the beginning of one: "Produc" fails as the start of
  // Producer, while "ducer", its end, is accepted. Case counts as well, which is why "author" is a
  // custom key beside Author.
  EXPECT_EQ(fApi.SetCustomInfo(u"Title", u"no"), 0);
  EXPECT_EQ(fApi.SetCustomInfo(u"Produc", u"no"), 0);
  EXPECT_EQ(fApi.SetCustomInfo(u"ducer", u"yes"), 1);
  EXPECT_EQ(fApi.GetInformation(2), u"T");
  EXPECT_EQ(fApi.SetCustomInfo(u"Project", u"P \u00E9"), 1);
  // The creation date is refused by SetInformation under index 7 but accepted here by name; the
  // reloaded file below reads it back through index 7.
  EXPECT_EQ(fApi.SetCustomInfo(u"CreationDate", u"D:1999"), 1);

  // Code 1 lists the custom keys of Info, each in quotes. They are looked up one by one, so the
  // test does not depend on their order.
  const std::u16string keys = fApi.GetCustomKeys(1);
  for (const char16_t* key : {u"\"author\"", u"\"Custom\"", u"\"Project\""})
    EXPECT_NE(keys.find(key), std::u16string::npos) << keys.size();
  EXPECT_EQ(keys.find(u"Title"), std::u16string::npos);
  EXPECT_FALSE(keys.ends_with(u","));
  // Code 2 lists the catalogue's own extra keys. This list ends in a comma and the one for code 1
  // does not, so a caller that splits them must cope with both.
  EXPECT_EQ(fApi.GetCustomKeys(2), u"\"MyKey\",");
  EXPECT_EQ(fApi.GetCustomKeys(0), u"");

  // Deleting takes any key, standard or not.
  EXPECT_EQ(fApi.DeleteCustomInfo(u"Custom"), 1);
  EXPECT_EQ(fApi.DeleteCustomInfo(u"Title"), 1);
  // Deleting a key that is not there also answers 1, so the result does not say whether anything
  // was removed.
  EXPECT_EQ(fApi.DeleteCustomInfo(u"Never"), 1);
  EXPECT_EQ(fApi.GetCustomInfo(u"Custom"), u"");
  EXPECT_EQ(fApi.GetInformation(2), u"");

  // A second object reads the saved file, so these values come from the written bytes and not from
  // what the first object holds in memory.
  TParvix reader;
  ASSERT_EQ(reader.LoadFromFile(Wide(Saved()), u""), 1);
  EXPECT_EQ(reader.GetCustomInfo(u"Project"), u"P \u00E9");
  EXPECT_EQ(reader.GetInformation(7), u"D:1999");
  EXPECT_EQ(reader.GetCustomInfo(u"Custom"), u"");
}

TEST_F(ParvixInformation, PageLayoutAndModeFallBackToTheFirstCode) {
  // /TwoColumnLeft in the catalogue is code 2; the catalogue has no /PageMode, and that reads as
  // 0.
  EXPECT_EQ(fApi.PageLayout(), 2);
  EXPECT_EQ(fApi.PageMode(), 0);
  struct {
    bool layout;
    std::int32_t code, after;
  } const kCases[] = {{true, 3, 3}, {true, 9, 0}, {true, 1, 1}, {true, -1, 0},
                      {false, 5, 5}, {false, 6, 0}, {false, 3, 3}, {false, -2, 0}};
  // The setters answer 1 even for a code outside their range and store 0 instead. Each bad code
  // follows one that left a value other than 0, so falling back to 0 can be told from leaving the
  // old value: 3 stays 3, then 9 gives 0.
  for (const auto& c : kCases) {
    EXPECT_EQ(c.layout ? fApi.SetPageLayout(c.code) : fApi.SetPageMode(c.code), 1);
    EXPECT_EQ(c.layout ? fApi.PageLayout() : fApi.PageMode(), c.after) << c.layout << " " << c.code;
  }
}

TEST_F(ParvixInformation, ViewerPreferencesByOption) {
  // As the file has them: a name, a name outside the list, a number that is not whole, a flag given as 1.
  const std::pair<std::int32_t, std::int32_t> kRead[] = {{8, 1}, {14, 0}, {16, 3}, {4, 0}, {1, 0}, {0, 0}, {17, 0}};
  // The 2.6 copies read as 3, so the number is rounded and not cut. /Bogus and the flag given as 1
  // read as 0, just like an option that is missing or an option number (0, 17) outside the list.
  for (const auto& [option, value] : kRead) EXPECT_EQ(fApi.GetViewerPreference(option), value) << option;

  // The rows run in order on one document, so "after" depends on the rows before: option 16 keeps
  // the file's 3 when 0 is refused, then takes 3 and 40. Option 7 is set to 3 and still holds it
  // when 4 is refused.
  struct {
    std::int32_t option, value, result, after;
  } const kSet[] = {{16, 0, 0, 3},  {16, 3, 1, 3}, {16, 40, 1, 40}, {14, 3, 0, 0}, {14, 2, 1, 2},
                    {7, 3, 1, 3},   {7, 4, 0, 3},  {1, 2, 0, 0},    {1, 1, 1, 1},  {15, 1, 1, 1},
                    {15, 0, 1, 0},  {9, 4, 1, 4},  {12, 1, 1, 1},   {13, -1, 0, 0}, {13, 1, 1, 1},
                    {8, 0, 1, 0},   {17, 1, 0, 0}, {0, 1, 0, 0}};
  for (const auto& c : kSet) {
    EXPECT_EQ(fApi.SetViewerPreference(c.option, c.value), c.result) << c.option << " " << c.value;
    EXPECT_EQ(fApi.GetViewerPreference(c.option), c.after) << c.option << " " << c.value;
  }
  // Blanks and line ends are stripped so that the entries match however qpdf lays out its JSON.
  // Option 15, set to 1 and then 0, must be written as an explicit false.
  const std::string json =
      test::RunCommand("qpdf --json --json-key=qpdf " + ShellQuote(Saved()) + " | tr -d ' \\n'").Output;
  for (const char* entry : {"\"/NumCopies\":40", "\"/Duplex\":\"/DuplexFlipLongEdge\"",
                            "\"/NonFullScreenPageMode\":\"/UseOC\"", "\"/HideToolbar\":true",
                            "\"/PickTrayByPDFSize\":false", "\"/ViewArea\":\"/ArtBox\"", "\"/Direction\":\"/L2R\""})
    EXPECT_NE(json.find(entry), std::string::npos) << entry;
}

TEST_F(ParvixInformation, BookmarksLeadToTheirPages) {
  ASSERT_EQ(fApi.OutlineCount(), 4);
  // One gives the page as index 4 counted from 0, hence page 5. Two goes through the name tree to
  // object 6, page 4; Three through the catalogue's /Dests to object 4, page 2. The last is a web
  // link and has page 0; its title is UTF-16 with a byte order mark.
  const std::pair<std::u16string, std::int32_t> kItems[] = {{u"One", 5}, {u"Two", 4}, {u"Three", 2}, {u"\u00DCb", 0}};
  for (std::int32_t i = 1; i <= 4; ++i) {
    const std::int32_t id = fApi.GetOutlineID(i);
    EXPECT_NE(id, 0);
    EXPECT_EQ(fApi.OutlineTitle(id), kItems[i - 1].first);
    EXPECT_EQ(fApi.OutlinePage(id), kItems[i - 1].second) << i;
    EXPECT_EQ(fApi.GetOutlineID(i), id);
  }
  for (const std::int32_t outside : {0, 5, -1}) EXPECT_EQ(fApi.GetOutlineID(outside), 0);
  // A document's ID is a valid number of the wrong kind: the outline methods must answer empty or
  // 0 for it, not take it for a bookmark.
  const std::int32_t document = fApi.GetDocumentID(2);
  EXPECT_EQ(fApi.OutlineTitle(document), u"");
  EXPECT_EQ(fApi.OutlinePage(document), 0);
  EXPECT_EQ(fApi.OutlineDestination(document), 0);
  // The first bookmark has no destination ID although OutlinePage finds page 5 for it, so 0 here
  // does not mean that a bookmark leads nowhere.
  EXPECT_EQ(fApi.OutlineDestination(fApi.GetOutlineID(1)), 0);

  // The bookmark that named its page by number now holds a reference to it.
  const std::string json = test::RunCommand("qpdf --json --json-key=outlines " + ShellQuote(Saved())).Output;
  // The node is copied because Find points into the parsed value, a temporary that is gone at the
  // end of this statement.
  const test::TJsonValue outlines = *test::ParseJson(json).Find("outlines");
  ASSERT_EQ(outlines.Array.size(), 4u);
  EXPECT_EQ(outlines.Array[0].Find("destpageposfrom1")->Number, 5);
  EXPECT_EQ(outlines.Array[0].Find("dest")->Array.at(0).String, "7 0 R");

  // Bookmarks of another document do not resolve while this one is not selected.
  const std::int32_t first = fApi.GetOutlineID(1);
  // The ID was fetched while its own document was still selected; only the selection changes
  // between the answers above and the empty ones below.
  ASSERT_EQ(fApi.SelectDocument(fApi.GetDocumentID(1)), 1);
  EXPECT_EQ(fApi.OutlineTitle(first), u"");
  EXPECT_EQ(fApi.OutlinePage(first), 0);
}

TEST_F(ParvixInformation, OpenActionDestinationsOfEveryKind) {
  const std::int32_t initial = fApi.OpenActionDestination();
  ASSERT_NE(initial, 0);
  EXPECT_EQ(fApi.DestinationType(initial), 1);
  EXPECT_EQ(fApi.DestinationPage(initial), 1);
  // The values are left, top, two that this kind does not use, and the zoom in percent: 1.5 in the
  // file reads as 150.
  const double kInitial[] = {10, 20, 0, 0, 150};
  for (std::int32_t item = 1; item <= 5; ++item) EXPECT_EQ(fApi.DestinationValue(initial, item), kInitial[item - 1]);
  for (const std::int32_t item : {0, 6}) EXPECT_EQ(fApi.DestinationValue(initial, item), 0);
  for (const std::int32_t bad : {0, fApi.GetDocumentID(1)}) {
    EXPECT_EQ(fApi.DestinationType(bad), 0);
    EXPECT_EQ(fApi.DestinationPage(bad), 0);
    EXPECT_EQ(fApi.DestinationValue(bad, 1), 0);
    EXPECT_EQ(fApi.ResolveDestination(bad), nullptr);
  }

  // Set with left 11, top 22, right 33, bottom 44 and zoom 200: the values each kind keeps.
  const double kValues[8][5] = {{11, 22, 0, 0, 200}, {0, 0, 0, 0, 0},    {0, 22, 0, 0, 0}, {11, 0, 0, 0, 0},
                                {11, 22, 44, 33, 0}, {0, 0, 0, 0, 0},    {0, 22, 0, 0, 0}, {11, 0, 0, 0, 0}};
  // Only kind 1 keeps the zoom, and kinds 6 to 8 keep the same values as 2 to 4. Kind 5 reads the
  // last two sides in the other order than SetOpenAction takes them: 33, 44 go in, and items 3 and
  // 4 give 44 and 33.
  for (std::int32_t kind = 1; kind <= 8; ++kind) {
    ASSERT_EQ(fApi.SetOpenAction(3, 200, kind, 11, 22, 33, 44), 1);
    const std::int32_t id = fApi.OpenActionDestination();
    EXPECT_EQ(fApi.DestinationType(id), kind);
    EXPECT_EQ(fApi.DestinationPage(id), 3);
    for (std::int32_t item = 1; item <= 5; ++item)
      EXPECT_EQ(fApi.DestinationValue(id, item), kValues[kind - 1][item - 1]) << kind << " " << item;
  }
  // Refused arguments change nothing.
  ASSERT_EQ(fApi.SetOpenAction(2, 6400, 1, 5, 6, 0, 0), 1);
  // Each row breaks one limit: zoom runs from 0 to 6400, kind from 1 to 8, page from 1 to the five
  // pages of the document.
  struct {
    std::int32_t page, zoom, kind;
  } const kRefused[] = {{3, 6401, 1}, {3, -1, 1}, {3, 100, 0}, {3, 100, 9}, {6, 100, 1}, {0, 100, 1}};
  for (const auto& c : kRefused) EXPECT_EQ(fApi.SetOpenAction(c.page, c.zoom, c.kind, 1, 1, 1, 1), 0);
  const std::int32_t kept = fApi.OpenActionDestination();
  // Page 2, zoom 6400 and left 5 belong to the last accepted call; the refused ones passed other
  // pages and a left of 1.
  EXPECT_EQ(fApi.DestinationPage(kept), 2);
  EXPECT_EQ(fApi.DestinationValue(kept, 5), 6400);
  EXPECT_EQ(fApi.DestinationValue(kept, 1), 5);
  Saved();
}

TEST(ParvixInformationDocuments, ADocumentWithoutAnOpenActionOrBookmarks) {
  TParvix api;
  EXPECT_EQ(api.OpenActionDestination(), 0);
  EXPECT_EQ(api.OutlineCount(), 0);
  EXPECT_EQ(api.GetOutlineID(1), 0);
  EXPECT_EQ(api.PageLayout(), 0);
  EXPECT_EQ(api.PageMode(), 0);
  for (std::int32_t option = 1; option <= 16; ++option) EXPECT_EQ(api.GetViewerPreference(option), 0);
}

// The blank document writes its XMP packet only when it is read or saved: the saved file must still carry the
// packet with every Info value in it, the ones set at start and one set later.
TEST(ParvixInformationDocuments, ABlankDocumentSavesItsInfoInTheXMPPacket) {
  test::TTempDir temp;
  TParvix api;
  EXPECT_EQ(WideToUTF8(api.GetInformation(6)), "Parvix Library 8.14 (https://www.parvix.net)");
  ASSERT_EQ(api.SetInformation(2, Wide("Late title")), 1);
  const std::string file = temp.File("blank.pdf");
  ASSERT_EQ(api.SaveToFile(Wide(file)), 1);
  EXPECT_EQ(test::RunCommand("qpdf --check " + ShellQuote(file)).Status, 0);
  EXPECT_NE(test::RunCommand("pdfinfo " + ShellQuote(file)).Output.find("Metadata Stream: yes"), std::string::npos);
  const std::string meta = test::RunCommand("pdfinfo -meta " + ShellQuote(file)).Output;
  // The dates are looked for by their tags alone, as their values change with the clock. The title
  // is matched between brackets only, since XMP nests it in a list item with a language attribute.
  for (const char* value : {"<pdf:Producer>Parvix Library 8.14 (https://www.parvix.net)</pdf:Producer>",
                            "<xmp:CreatorTool>Parvix Library 8.14 (https://www.parvix.net)</xmp:CreatorTool>",
                            "<xmp:CreateDate>", "<xmp:ModifyDate>", ">Late title<"}) {
    EXPECT_NE(meta.find(value), std::string::npos) << value << "\n" << meta;
  }
}

// The first level of qpdf's outline tree, with the page each item leads to where qpdf names the page
// object; the count of the whole tree beside it.
std::size_t TopLevelOutlines(const test::TJsonValue& items, const std::map<std::string, int>& pages,
                             std::vector<std::pair<std::string, int>>& top) {
  // Only this level goes into top; deeper levels are collected in a list that is thrown away and
  // add to the count alone. Two items, the first with three children, give two entries in top and
  // a return value of 5.
  std::size_t all = 0;
  for (const test::TJsonValue& item : items.Array) {
    const test::TJsonValue* dest = item.Find("dest");
    // A named destination may be a dictionary that holds its array under /D, so that array is
    // taken when there is one.
    if (dest && dest->Find("/D")) dest = dest->Find("/D");
    int page = -1;  // not known to qpdf
    if (dest && dest->Kind == test::TJsonValue::TKind::Array && !dest->Array.empty()) {
      const auto found = pages.find(dest->Array[0].String);
      if (found != pages.end()) page = found->second;
    }
    top.emplace_back(item.Find("title")->String, page);
    std::vector<std::pair<std::string, int>> nested;
    all += 1 + TopLevelOutlines(*item.Find("kids"), pages, nested);
  }
  return all;
}

class ParvixOutlinesOfFiles : public ::testing::TestWithParam<const char*> {};

TEST_P(ParvixOutlinesOfFiles, AgreeWithQpdf) {
  const std::string file = test::TestDataPath(std::string("pdf/") + GetParam());
  const test::TJsonValue json = test::ParseJson(
      test::RunCommand("qpdf --json --json-key=pages --json-key=outlines " + ShellQuote(file)).Output);
  std::map<std::string, int> pages;
  // Maps an object reference such as "7 0 R", the form in which a destination names its page, to
  // the page number counted from 1.
  for (std::size_t i = 0; i < json.Find("pages")->Array.size(); ++i)
    pages[json.Find("pages")->Array[i].Find("object")->String] = static_cast<int>(i) + 1;
  std::vector<std::pair<std::string, int>> expected;
  const std::size_t all = TopLevelOutlines(*json.Find("outlines"), pages, expected);

  TParvix api;
  ASSERT_EQ(api.LoadFromFile(Wide(file), u""), 1);
  // Only the first level counts, also where items have children.
  ASSERT_EQ(api.OutlineCount(), static_cast<std::int32_t>(expected.size()));
  // With an empty list the loop below would pass without checking anything.
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(api.GetOutlineID(static_cast<std::int32_t>(expected.size()) + 1), 0);
  // The core document counts the bookmarks of every level, the API object only the first. Its
  // LoadFromString answers 0 for success, where the API's answers 1.
  TPDFDocument whole;
  ASSERT_EQ(whole.LoadFromString(test::ReadFileBytes(file), u""), 0);
  EXPECT_EQ(whole.OutlineCount(), static_cast<std::int32_t>(all));
  int compared = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const std::int32_t id = api.GetOutlineID(static_cast<std::int32_t>(i) + 1);
    EXPECT_EQ(api.OutlineTitle(id), Wide(expected[i].first)) << i;
    if (expected[i].second < 0) continue;
    EXPECT_EQ(api.OutlinePage(id), expected[i].second) << expected[i].first;
    ++compared;
  }
  // Items whose page qpdf does not name are skipped above; at least one must have been compared
  // for the file to prove anything.
  EXPECT_GT(compared, 0);
}

INSTANTIATE_TEST_SUITE_P(Files, ParvixOutlinesOfFiles,
                         ::testing::Values("tex-links.pdf", "rl-truetype.pdf", "tex-objstm.pdf"),
                         [](const auto& info) {
                           // Test names may not hold dashes or dots, so "tex-links.pdf" becomes
                           // "tex_links". Only the first dash is replaced, and a file name without
                           // one makes replace throw.
                           std::string name = info.param;
                           return name.substr(0, name.find('.')).replace(name.find('-'), 1, "_");
                         });

}  // namespace
}  // namespace pvx
