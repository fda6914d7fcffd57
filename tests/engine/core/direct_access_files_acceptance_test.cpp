// Merging and page extraction by direct access, judged by poppler, qpdf and mupdf: page counts, text,
// page boxes, outlines and form fields of the outputs; refused inputs and outputs leave no file behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>

#include "engine/core/direct_access_files.h"
#include "platform/os/file_names.h"
#include "tests/support/json_value.h"
#include "tests/support/link_oracle.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/qpdf_oracle.h"
#include "tests/support/test_support.h"

namespace pvx {
namespace {

using test::ShellQuote;

// " -upw P" for poppler, " --password=P" for qpdf.
std::string PasswordOption(const std::string& option, const std::string& password) {
  if (password.empty()) return "";
  return option.starts_with("--") ? " " + option + "=" + ShellQuote(password) : " " + option + " " + ShellQuote(password);
}

// pdftotext of one page (0: the whole file).
std::string PageText(const std::string& file, int page, const std::string& password = "") {
  const std::string range = page ? " -f " + std::to_string(page) + " -l " + std::to_string(page) : "";
  return test::RunCommand("pdftotext" + range + PasswordOption("-upw", password) + " " + ShellQuote(file) + " -")
      .Output;
}

// pdfinfo -box of one page, without the page number, so that pages of two files compare.
std::string PageBoxes(const std::string& file, int page, const std::string& password = "") {
  const std::string output = test::RunCommand("pdfinfo -box -f " + std::to_string(page) + " -l " +
                                              std::to_string(page) + PasswordOption("-upw", password) + " " +
                                              ShellQuote(file))
                                 .Output;
  std::istringstream lines(output);
  std::string line, boxes;
  while (std::getline(lines, line)) {
    if (!line.starts_with("Page ")) continue;
    // "Page", blanks, the page number, a blank: what follows is the same for equal pages.
    const std::size_t number = line.find_first_not_of(' ', 4);
    const std::size_t rest = line.find(' ', number);
    if (rest != std::string::npos) boxes += line.substr(rest + 1) + "\n";
  }
  return boxes;
}

void ExpectQpdfClean(const std::string& file, const std::string& password = "") {
  const auto check =
      test::RunCommand("qpdf --check" + PasswordOption("--password", password) + " " + ShellQuote(file) + " 2>&1");
  EXPECT_EQ(check.Status, 0) << file << "\n" << check.Output;
  EXPECT_NE(check.Output.find("No syntax or stream encoding errors"), std::string::npos) << check.Output;
}

std::vector<std::string> OutlineTitles(const std::string& file) {
  const std::string output = test::RunCommand("mutool show " + ShellQuote(file) + " outline 2>/dev/null").Output;
  std::vector<std::string> titles;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    const std::size_t open = line.find('"');
    const std::size_t close = line.find('"', open + 1);
    if (open != std::string::npos && close != std::string::npos) titles.push_back(line.substr(open + 1, close - open - 1));
  }
  return titles;
}

std::vector<std::string> FieldNames(const std::string& file) {
  const auto json = test::RunCommand("qpdf --json=2 --json-key=acroform " + ShellQuote(file));
  std::vector<std::string> names;
  if (json.Status != 0) return names;
  const test::TJsonValue document = test::ParseJson(json.Output);
  if (const test::TJsonValue* form = document.Find("acroform"))
    if (const test::TJsonValue* fields = form->Find("fields"))
      for (const test::TJsonValue& field : fields->Array) names.push_back(field.Find("fullname")->String);
  return names;
}

int Merge(const std::string& first, const std::string& second, const std::string& output, int* failedInput = nullptr) {
  return MergeTwoFiles(PathToWide(first), PathToWide(second), PathToWide(output), failedInput);
}

int Extract(const std::string& input, const std::string& output, const std::string& pages,
            const std::string& password = "") {
  return ExtractFilePages(PathToWide(input), PathToWide(output), pages, PathToWide(password));
}

// A one-file page with a text line in Helvetica, as objects from number first on: the page, its content.
std::vector<std::string> TextPage(int parent, int first, int font, const std::string& text, const std::string& extra = "") {
  return {"<< /Type /Page /Parent " + std::to_string(parent) + " 0 R /MediaBox [ 0 0 300 300 ] /Contents " +
              std::to_string(first + 1) + " 0 R /Resources << /Font << /F1 " + std::to_string(font) + " 0 R >> >> " +
              extra + " >>",
          test::StreamBody("", "BT /F1 18 Tf 20 150 Td (" + text + ") Tj ET")};
}

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

const std::string kHelvetica = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";

// One page, one text field with a value (and the appearance settings to show it), one bookmark; the form
// dictionary written directly in the catalogue.
std::string FormFileAlpha() {
  return test::BuildPdf(Join({
      {"<< /Type /Catalog /Pages 2 0 R /Outlines 5 0 R /AcroForm << /Fields [ 6 0 R ] >> >>",
       "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>"},
      TextPage(2, 3, 7, "Alpha page", "/Annots [ 6 0 R ]"),
      {"<< /Type /Outlines /First 8 0 R /Last 8 0 R /Count 1 >>",
       "<< /Type /Annot /Subtype /Widget /FT /Tx /T (alphaField) /V (a) /DA (/F1 12 Tf 0 g) /Rect [ 20 20 120 40 ] /P 3 0 R >>",
       kHelvetica, "<< /Title (Alpha) /Parent 5 0 R /Dest [ 3 0 R /Fit ] >>"},
  }));
}

// Two pages, two text fields, two bookmarks; the form dictionary an object of its own.
std::string FormFileBeta() {
  return test::BuildPdf(Join({
      {"<< /Type /Catalog /Pages 2 0 R /Outlines 7 0 R /AcroForm 8 0 R >>",
       "<< /Type /Pages /Kids [ 3 0 R 5 0 R ] /Count 2 >>"},
      TextPage(2, 3, 11, "Beta page one", "/Annots [ 9 0 R ]"),
      TextPage(2, 5, 11, "Beta page two", "/Annots [ 10 0 R ]"),
      {"<< /Type /Outlines /First 12 0 R /Last 13 0 R /Count 2 >>",
       "<< /Fields [ 9 0 R 10 0 R ] /NeedAppearances true >>",
       "<< /Type /Annot /Subtype /Widget /FT /Tx /T (betaField1) /Rect [ 20 20 120 40 ] /P 3 0 R >>",
       "<< /Type /Annot /Subtype /Widget /FT /Tx /T (betaField2) /Rect [ 20 20 120 40 ] /P 5 0 R >>", kHelvetica,
       "<< /Title (Beta1) /Parent 7 0 R /Next 13 0 R /Dest [ 3 0 R /Fit ] >>",
       "<< /Title (Beta2) /Parent 7 0 R /Prev 12 0 R /Dest [ 5 0 R /Fit ] >>"},
  }));
}

// Rewrites a file with object streams and a cross-reference stream.
std::string WithObjectStreams(const test::TTempDir& temp, const std::string& file, const std::string& name) {
  const std::string output = temp.File(name);
  const auto qpdf = test::RunCommand("qpdf --object-streams=generate " + ShellQuote(file) + " " + ShellQuote(output));
  EXPECT_EQ(qpdf.Status, 0);
  return output;
}

void ExpectMerged(const std::string& first, const std::string& second, const std::string& output) {
  ASSERT_EQ(Merge(first, second, output), kDirectAccessDone);
  ExpectQpdfClean(output);
  EXPECT_EQ(test::PdfinfoPages(output), test::PdfinfoPages(first) + test::PdfinfoPages(second));
  EXPECT_EQ(PageText(output, 0), PageText(first, 0) + PageText(second, 0));
  std::vector<std::string> titles = OutlineTitles(first);
  const std::vector<std::string> secondTitles = OutlineTitles(second);
  titles.insert(titles.end(), secondTitles.begin(), secondTitles.end());
  EXPECT_EQ(OutlineTitles(output), titles);
}

TEST(DirectAccessMergeAcceptance, ClassicTableAndObjectStreamFilesInBothOrders) {
  test::TTempDir temp;
  const std::string classic = test::TestDataPath("pdf/rl-truetype.pdf");
  const std::string streams = test::TestDataPath("pdf/tex-objstm.pdf");
  ExpectMerged(classic, streams, temp.File("classic-first.pdf"));
  ExpectMerged(streams, classic, temp.File("streams-first.pdf"));
}

// Pages written straight into /Kids, at the root, in a node below it and in a node itself written into the
// root's /Kids, between pages of their own.
std::string DirectPagesFile() {
  const auto direct = [](int content) {
    return "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 300 300 ] /Contents " + std::to_string(content) +
           " 0 R /Resources << /Font << /F1 7 0 R >> >> >>";
  };
  const auto text = [](const std::string& line) { return test::StreamBody("", "BT /F1 18 Tf 20 150 Td (" + line + ") Tj ET"); };
  return test::BuildPdf(Join({
      {"<< /Type /Catalog /Pages 2 0 R >>",
       "<< /Type /Pages /Kids [ << /Type /Pages /Parent 2 0 R /Kids [ " + direct(10) + " ] /Count 1 >> " + direct(3) +
           " 4 0 R " + direct(6) + " 8 0 R ] /Count 5 >>",
       text("Direct one")},
      TextPage(2, 4, 7, "Own two"),
      {text("Direct three"), kHelvetica,
       "<< /Type /Pages /Parent 2 0 R /Kids [ " + direct(9) + " ] /Count 1 >>", text("Nested four"),
       text("Direct node zero")},
  }));
}

// Pages written straight into /Kids get numbers of their own that no object of the other file takes,
// whichever side they are on; qpdf's own file with such pages among them. poppler leaves such pages out,
// so the pages expected are those of the inputs as qpdf rewrites them, each page an object of its own.
TEST(DirectAccessMergeAcceptance, PagesWrittenIntoKidsKeepTheirPlace) {
  test::TTempDir temp;
  const std::string built = temp.File("direct.pdf");
  test::WriteFileBytes(built, DirectPagesFile());
  const std::string qpdfDirect = test::TestDataPath("qpdf-suite/direct-pages.pdf");
  const std::string classic = test::TestDataPath("pdf/rl-truetype.pdf");
  const std::string streams = test::TestDataPath("pdf/tex-objstm.pdf");
  std::map<std::string, std::string> rewritten;
  for (const std::string& file : {built, qpdfDirect, classic, streams}) {
    rewritten[file] = temp.File("rewritten-" + std::to_string(rewritten.size()) + ".pdf");
    // Copying the pages walks the tree, which makes such pages objects of their own (with warnings: 3).
    const int status =
        test::RunCommand("qpdf --empty --pages " + ShellQuote(file) + " -- " + ShellQuote(rewritten[file]) + " 2>&1").Status;
    EXPECT_TRUE(status == 0 || status == 3) << file;
  }
  ASSERT_EQ(test::PdfinfoPages(rewritten[built]), 5);
  ASSERT_EQ(test::PdfinfoPages(rewritten[qpdfDirect]), 2);

  const std::pair<std::string, std::string> cases[] = {
      {built, classic}, {classic, built}, {built, streams}, {streams, built},
      {built, built},   {qpdfDirect, classic}, {streams, qpdfDirect}, {qpdfDirect, built},
  };
  for (const auto& [first, second] : cases) {
    SCOPED_TRACE(first + " + " + second);
    const std::string output = temp.File("merged.pdf");
    ASSERT_EQ(Merge(first, second, output), kDirectAccessDone);
    ExpectQpdfClean(output);
    const std::string& firstPages = rewritten[first];
    const std::string& secondPages = rewritten[second];
    EXPECT_EQ(test::PdfinfoPages(output), test::PdfinfoPages(firstPages) + test::PdfinfoPages(secondPages));
    EXPECT_EQ(PageText(output, 0), PageText(firstPages, 0) + PageText(secondPages, 0));
  }
  // Extracting a page takes the page the tree lists at that place.
  for (const int page : {1, 2, 5}) {
    SCOPED_TRACE(page);
    const std::string output = temp.File("page.pdf");
    ASSERT_EQ(Extract(built, output, std::to_string(page)), kDirectAccessDone);
    ExpectQpdfClean(output);
    EXPECT_EQ(PageText(output, 0), PageText(rewritten[built], page));
  }
}

// A file whose objects are numbered far beyond its size in bytes (numbers up to 156,341 in 107,355 bytes)
// is read by direct access as by its cross-reference data: its pages extract and merge as peers read them.
TEST(DirectAccessMergeAcceptance, ObjectsNumberedBeyondTheFileSize) {
  test::TTempDir temp;
  const std::string input = test::TestDataPath("real-faults/issue16091.pdf");
  const std::string page = temp.File("page.pdf");
  ASSERT_EQ(Extract(input, page, "1"), kDirectAccessDone);
  ExpectQpdfClean(page);
  EXPECT_EQ(PageText(page, 0), PageText(input, 1));
  const std::string merged = temp.File("merged.pdf");
  ASSERT_EQ(Merge(input, input, merged), kDirectAccessDone);
  ExpectQpdfClean(merged);
  EXPECT_EQ(test::PdfinfoPages(merged), 2 * test::PdfinfoPages(input));
  EXPECT_EQ(PageText(merged, 0), PageText(input, 0) + PageText(input, 0));
}

TEST(DirectAccessMergeAcceptance, FormFieldsAndOutlinesOfBothFiles) {
  test::TTempDir temp;
  const std::string alpha = temp.File("alpha.pdf");
  test::WriteFileBytes(alpha, FormFileAlpha());
  const std::string betaClassic = temp.File("beta-classic.pdf");
  test::WriteFileBytes(betaClassic, FormFileBeta());
  const std::string beta = WithObjectStreams(temp, betaClassic, "beta.pdf");
  const std::string alphaStreams = WithObjectStreams(temp, alpha, "alpha-streams.pdf");

  const struct {
    std::string first, second;
    std::vector<std::string> fields;
  } cases[] = {
      {alpha, beta, {"alphaField", "betaField1", "betaField2"}},
      {beta, alpha, {"betaField1", "betaField2", "alphaField"}},
      {alphaStreams, betaClassic, {"alphaField", "betaField1", "betaField2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first + " + " + c.second);
    const std::string output = temp.File("merged.pdf");
    ExpectMerged(c.first, c.second, output);
    EXPECT_EQ(FieldNames(output), c.fields);
  }
  // A first file without a form gets one holding the second file's fields.
  const std::string output = temp.File("merged.pdf");
  ASSERT_EQ(Merge(test::TestDataPath("pdf/gs-manpage.pdf"), beta, output), kDirectAccessDone);
  ExpectQpdfClean(output);
  EXPECT_EQ(FieldNames(output), (std::vector<std::string>{"betaField1", "betaField2"}));
  EXPECT_EQ(OutlineTitles(output), (std::vector<std::string>{"Beta1", "Beta2"}));
}

// pdfinfo -dests: the page of every named destination, by name.
std::map<std::string, int> DestinationPages(const std::string& file) {
  std::istringstream lines(test::RunCommand("pdfinfo -dests " + ShellQuote(file)).Output);
  std::map<std::string, int> pages;
  for (std::string line; std::getline(lines, line);) {
    const std::size_t open = line.find('"');
    const std::size_t close = line.rfind('"');
    if (open == std::string::npos || close <= open) continue;
    pages[line.substr(open + 1, close - open - 1)] = std::atoi(line.c_str());
  }
  return pages;
}

TEST(DirectAccessMergeAcceptance, NamedDestinationsOfBothFilesLeadToTheirPages) {
  test::TTempDir temp;
  const std::string links = test::TestDataPath("pdf/tex-links.pdf");
  const std::string objstm = test::TestDataPath("pdf/tex-objstm.pdf");
  // pdfTeX names its destinations alike in every file: merged with itself, every name of the second copy is
  // taken already.
  for (const auto& [first, second] : {std::pair{links, objstm}, std::pair{objstm, objstm}}) {
    SCOPED_TRACE(first + " + " + second);
    const std::string output = temp.File("merged.pdf");
    ASSERT_EQ(Merge(first, second, output), kDirectAccessDone);
    ExpectQpdfClean(output);
    const int shift = test::PdfinfoPages(first);

    // Outline items and links: the first file's lead where they did, the second file's to their pages
    // behind the first file's. The outline items of both files come first, then the links page by page.
    const std::vector<std::string> merged = test::MupdfTargets(output);
    EXPECT_EQ(merged, test::JoinedTargets(test::MupdfTargets(first), test::MupdfTargets(second), shift));
    EXPECT_EQ(std::count(merged.begin(), merged.end(), "link none"), 0);

    // Every named destination of both files is there: the first file's by its name, the second file's by
    // its name or, where the first file has that name, by a name of its own.
    const std::map<std::string, int> firstPages = DestinationPages(first);
    const std::map<std::string, int> secondPages = DestinationPages(second);
    const std::map<std::string, int> mergedPages = DestinationPages(output);
    EXPECT_EQ(mergedPages.size(), firstPages.size() + secondPages.size());
    for (const auto& [name, page] : firstPages) EXPECT_EQ(mergedPages.at(name), page) << name;
    for (const auto& [name, page] : secondPages) {
      const std::string kept = firstPages.contains(name) ? name + "-2" : name;
      ASSERT_TRUE(mergedPages.contains(kept)) << kept;
      EXPECT_EQ(mergedPages.at(kept), page + shift) << kept;
    }
  }
}

// A file that has only an owner password opens without one, in every reader and in Load PDF; a merge takes
// it so too and writes its objects in the clear, without its encryption and restrictions, as qpdf does:
// every kind of encryption, object streams among the encrypted objects, in either place of the merge.
TEST(DirectAccessMergeAcceptance, AFileWithOnlyAnOwnerPasswordJoinsInTheClear) {
  test::TTempDir temp;
  const std::string plain = test::TestDataPath("pdf/gs-manpage.pdf");
  const struct {
    const char* Source;
    const char* Encryption;
  } kKinds[] = {
      {"tex-links.pdf", "40"},
      {"tex-links.pdf", "128 --use-aes=n"},
      {"tex-links.pdf", "128 --use-aes=y"},
      {"tex-objstm.pdf", "256 --print=none --modify=none --extract=n"},
  };
  std::vector<std::string> owned = {test::TestDataPath("pdf/enc-aes-256-nouser.pdf")};
  for (const auto& kind : kKinds) {
    owned.push_back(temp.File("owned-" + std::to_string(owned.size()) + ".pdf"));
    ASSERT_EQ(test::RunCommand("qpdf --allow-weak-crypto --encrypt '' owner " + std::string(kind.Encryption) + " -- " +
                               ShellQuote(test::TestDataPath(std::string("pdf/") + kind.Source)) + " " +
                               ShellQuote(owned.back()))
                  .Status,
              0);
  }
  for (const std::string& file : owned) {
    ASSERT_NE(test::RunCommand("qpdf --show-encryption " + ShellQuote(file)).Output.find("User password = \n"),
              std::string::npos)
        << file;
    for (const auto& [first, second] : {std::pair{plain, file}, std::pair{file, plain}}) {
      SCOPED_TRACE(first + " + " + second);
      const std::string output = temp.File("merged.pdf");
      ExpectMerged(first, second, output);
      EXPECT_EQ(test::RunCommand("qpdf --show-encryption " + ShellQuote(output)).Output, "File is not encrypted\n");
      EXPECT_EQ(test::MupdfTargets(output),
                test::JoinedTargets(test::MupdfTargets(first), test::MupdfTargets(second), test::PdfinfoPages(first)));
    }
  }
}

TEST(DirectAccessMergeAcceptance, RefusedMergesLeaveNoFile) {
  test::TTempDir temp;
  const std::string plain = test::TestDataPath("pdf/gs-manpage.pdf");
  const std::string notPdf = temp.File("not.pdf");
  test::WriteFileBytes(notPdf, "just some text\n");
  const std::string copy = temp.File("copy.pdf");
  std::filesystem::copy_file(plain, copy);
  const std::string link = temp.File("link.pdf");
  std::filesystem::create_hard_link(copy, link);

  const std::string encrypted = test::TestDataPath("pdf/enc-aes-128.pdf");
  // A catalogue whose /Pages is the one page: a second file's pages have no list to join.
  const std::string lonePage = temp.File("lone-page.pdf");
  test::WriteFileBytes(lonePage, test::BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>",
                                                 "<< /Type /Page /MediaBox [ 0 0 99 99 ] >>"}));
  // failedInput: the input the merge names as the one it could not take.
  const struct {
    std::string first, second, output;
    int result, failedInput;
  } cases[] = {
      {plain, encrypted, temp.File("out.pdf"), kEncryptedMergeInput, 1},
      {test::TestDataPath("pdf/enc-aes-256.pdf"), plain, temp.File("out.pdf"), kEncryptedMergeInput, 0},
      {plain, notPdf, temp.File("out.pdf"), kNotReadableByDirectAccess, 1},
      {notPdf, plain, temp.File("out.pdf"), kNotReadableByDirectAccess, 0},
      {lonePage, plain, temp.File("out.pdf"), kNotReadableByDirectAccess, 0},
      // An encrypted input is named before one that cannot be read.
      {notPdf, encrypted, temp.File("out.pdf"), kEncryptedMergeInput, 1},
      {plain, temp.File("missing.pdf"), temp.File("out.pdf"), kInputUnreadable, 1},
      {temp.File("missing.pdf"), notPdf, temp.File("out.pdf"), kInputUnreadable, 0},
      {plain, temp.File("missing.pdf"), temp.File("no-folder/out.pdf"), kInputUnreadable, 1},
      {plain, plain, temp.File("no-folder/out.pdf"), kOutputNotWritable, kNoInputAtFault},
      // Written over one of its inputs, also by another name of the same file.
      {copy, plain, copy, kOutputNotWritable, kNoInputAtFault},
      {plain, copy, link, kOutputNotWritable, kNoInputAtFault},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first + " + " + c.second + " -> " + c.output);
    const bool existed = std::filesystem::exists(c.output);
    int failedInput = 99;
    EXPECT_EQ(Merge(c.first, c.second, c.output, &failedInput), c.result);
    EXPECT_EQ(failedInput, c.failedInput);
    EXPECT_EQ(std::filesystem::exists(c.output), existed);
  }
  EXPECT_EQ(test::ReadFileBytes(copy), test::ReadFileBytes(plain));
  // Nothing is left beside the outputs either.
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(temp.Path())) files += entry.is_regular_file();
  EXPECT_EQ(files, 4u);  // not.pdf, copy.pdf, link.pdf, lone-page.pdf

  // The probe reports the refusal of an encrypted input by its code.
  const auto probe = test::RunCommand(std::string(PVX_PDFPROBE) + " merge " + ShellQuote(temp.File("out.pdf")) + " " +
                                      ShellQuote(plain) + " " + ShellQuote(test::TestDataPath("pdf/enc-rc4-40.pdf")));
  EXPECT_EQ(probe.Status, 1);
  EXPECT_EQ(probe.Output, "error 410\n");
}

// Pages on intermediate /Pages nodes that carry MediaBox, CropBox, Rotate and Resources, both directly
// and behind references.
std::string InheritingFile() {
  auto page = [](int parent, int content) {
    return "<< /Type /Page /Parent " + std::to_string(parent) + " 0 R /Contents " + std::to_string(content) + " 0 R >>";
  };
  auto text = [](const std::string& line) { return test::StreamBody("", "BT /F1 18 Tf 30 60 Td (" + line + ") Tj ET"); };
  return test::BuildPdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [ 3 0 R 4 0 R ] /Count 4 /MediaBox [ 0 0 612 792 ] >>",
      "<< /Type /Pages /Parent 2 0 R /Kids [ 5 0 R 6 0 R ] /Count 2 /MediaBox [ 0 0 400 500 ] /Rotate 90 "
      "/Resources << /Font << /F1 9 0 R >> >> >>",
      "<< /Type /Pages /Parent 2 0 R /Kids [ 7 0 R 15 0 R ] /Count 2 /CropBox [ 10 20 300 400 ] /Resources 10 0 R >>",
      page(3, 11), page(3, 12), page(4, 13),
      "<< /Type /Page /Parent 15 0 R /Contents 14 0 R /Rotate 180 /MediaBox [ 0 0 350 450 ] >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      "<< /Font << /F1 16 0 R >> >>",
      text("first page"), text("second page"), text("third page"), text("fourth page"),
      "<< /Type /Pages /Parent 4 0 R /Kids [ 8 0 R ] /Count 1 /Rotate 270 >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>",
  });
}

void ExpectExtracted(const std::string& source, const std::string& pages, const std::vector<int>& expected,
                     const std::string& password = "") {
  SCOPED_TRACE(source + " pages " + pages);
  test::TTempDir temp;
  const std::string output = temp.File("extracted.pdf");
  ASSERT_EQ(Extract(source, output, pages, password), kDirectAccessDone);
  ExpectQpdfClean(output, password);
  ASSERT_EQ(test::PdfinfoPages(output, password), static_cast<int>(expected.size()));
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const int page = static_cast<int>(i) + 1;
    EXPECT_EQ(PageBoxes(output, page, password), PageBoxes(source, expected[i], password)) << "page " << page;
    EXPECT_EQ(PageText(output, page, password), PageText(source, expected[i], password)) << "page " << page;
  }
}

TEST(DirectAccessExtractionAcceptance, PagesKeepTheirBoxesAndText) {
  test::TTempDir temp;
  const std::string inheriting = temp.File("inheriting.pdf");
  test::WriteFileBytes(inheriting, InheritingFile());
  const std::string inheritingStreams = WithObjectStreams(temp, inheriting, "inheriting-streams.pdf");
  for (const std::string& source : {test::TestDataPath("pdf/tex-manual.pdf"), test::TestDataPath("pdf/gs-manpage.pdf"),
                                    test::TestDataPath("pdf/linearized.pdf"), inheriting, inheritingStreams}) {
    ExpectExtracted(source, "2-3", {2, 3});
    ExpectExtracted(source, "4,1", {4, 1});
    ExpectExtracted(source, "3,1,3", {3, 1, 3});
  }
  ExpectExtracted(test::TestDataPath("pdf/tex-objstm.pdf"), "5,1", {5, 1});
  ExpectExtracted(inheriting, "4,2-3,9", {4, 2, 3});
}

TEST(DirectAccessExtractionAcceptance, MisleadingPageTreesLoseNoPageInExtractionOrMerge) {
  // A node that claims more pages than it holds, and a page listed twice (poppler and qpdf show three pages
  // of each; qpdf warns of the second listing and copies the page).
  test::TTempDir temp;
  const std::string overstated = temp.File("overstated.pdf");
  const std::string twice = temp.File("twice.pdf");
  test::WriteFileBytes(overstated, test::OverstatedCountPdf());
  test::WriteFileBytes(twice, test::PageListedTwicePdf());
  for (const std::string& source : {overstated, twice}) {
    ExpectExtracted(source, "1-3", {1, 2, 3});
    ExpectExtracted(source, "3,1", {3, 1});
  }
  ExpectMerged(overstated, overstated, temp.File("merged.pdf"));
  const std::string merged = temp.File("merged-twice.pdf");
  ASSERT_EQ(Merge(overstated, twice, merged), kDirectAccessDone);
  EXPECT_EQ(test::PdfinfoPages(merged), 6);
  EXPECT_EQ(PageText(merged, 0), PageText(overstated, 0) + PageText(twice, 0));
}

TEST(DirectAccessExtractionAcceptance, EncryptedFilesStayEncrypted) {
  ExpectExtracted(test::TestDataPath("pdf/enc-aes-256-nouser.pdf"), "3,1,3", {3, 1, 3});
  for (const char* file : {"enc-rc4-40.pdf", "enc-rc4-128.pdf", "enc-aes-128.pdf", "enc-aes-256.pdf"})
    ExpectExtracted(test::TestDataPath(std::string("pdf/") + file), "3,1", {3, 1}, "user1");
  // The owner password opens the file as well; the output keeps both passwords.
  test::TTempDir temp;
  const std::string output = temp.File("out.pdf");
  ASSERT_EQ(Extract(test::TestDataPath("pdf/enc-rc4-128.pdf"), output, "2", "owner1"), kDirectAccessDone);
  EXPECT_EQ(test::PdfinfoPages(output, "user1"), 1);
}

TEST(DirectAccessExtractionAcceptance, RefusedExtractionsLeaveNoFile) {
  test::TTempDir temp;
  const std::string source = test::TestDataPath("pdf/gs-manpage.pdf");
  const std::string existing = temp.File("existing.pdf");
  test::WriteFileBytes(existing, "old content");
  const struct {
    std::string input, output, pages, password;
    int result;
  } cases[] = {
      {source, temp.File("out.pdf"), "7-9", "", kEmptyPageSelection},
      {source, temp.File("out.pdf"), "", "", kEmptyPageSelection},
      {source, existing, "x", "", kEmptyPageSelection},
      {test::TestDataPath("pdf/enc-aes-128.pdf"), temp.File("out.pdf"), "1", "", kWrongPassword},
      {test::TestDataPath("pdf/enc-aes-128.pdf"), temp.File("out.pdf"), "1", "wrong", kWrongPassword},
      {existing, temp.File("out.pdf"), "1", "", kNotReadableByDirectAccess},
      {temp.File("missing.pdf"), temp.File("out.pdf"), "1", "", kInputUnreadable},
      {source, source, "1", "", kOutputNotWritable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input + " -> " + c.output + " pages " + c.pages);
    EXPECT_EQ(Extract(c.input, c.output, c.pages, c.password), c.result);
    EXPECT_FALSE(std::filesystem::exists(temp.File("out.pdf")));
  }
  EXPECT_EQ(test::ReadFileBytes(existing), "old content");

  // The probe: a successful extraction, then an empty selection reported by its code.
  const std::string output = temp.File("probe.pdf");
  EXPECT_EQ(test::Probe("extract " + ShellQuote(source) + " " + ShellQuote(output) + " --pages 2"), "done\n");
  EXPECT_EQ(test::PdfinfoPages(output), 1);
  const auto empty = test::RunCommand(std::string(PVX_PDFPROBE) + " extract " + ShellQuote(source) + " " +
                                      ShellQuote(temp.File("none.pdf")) + " --pages 99");
  EXPECT_EQ(empty.Output, "error 412\n");
}

}  // namespace
}  // namespace pvx
