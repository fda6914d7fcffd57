// The page tree and whole-document saving against poppler and qpdf: page boxes as pdfinfo reports them,
// saved files that qpdf accepts with the same text, encryption in four strengths, page deletion, painting.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/support/json_value.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/qpdf_oracle.h"
#include "tests/support/test_support.h"

namespace pvx {
namespace {

using test::Probe;
using test::ShellQuote;

const char* const kFiles[] = {"tex-objstm.pdf",  "tex-links.pdf",  "tex-manual.pdf",  "tex-form.pdf",
                              "xref-stream.pdf", "linearized.pdf", "gs-manpage.pdf",  "rl-truetype.pdf",
                              "img-dct.pdf",     "img-flate.pdf",  "img-ccitt.pdf",   "img-alpha.pdf",
                              "enc-rc4-40.pdf",  "enc-rc4-128.pdf", "enc-aes-128.pdf", "enc-aes-256.pdf",
                              "enc-aes-256-nouser.pdf"};

// The user password of the shared encrypted files (the no-user one opens with an empty one).
std::string PasswordOf(const std::string& name) {
  return name.starts_with("enc-") && name != "enc-aes-256-nouser.pdf" ? "user1" : "";
}

std::string PasswordOption(const std::string& password, const char* option = "--password") {
  return password.empty() ? "" : std::string(" ") + option + " " + ShellQuote(password);
}

std::string Text(const std::string& file, const std::string& password = "", int page = 0) {
  const std::string pages = page ? " -f " + std::to_string(page) + " -l " + std::to_string(page) : "";
  return test::RunCommand("pdftotext" + pages + PasswordOption(password, "-upw") + " " + ShellQuote(file) + " -")
      .Output;
}

// pdfinfo -box as "N MediaBox a b c d CropBox a b c d Rotate r" lines, as pdfprobe pages prints them.
std::string PdfinfoBoxes(const std::string& file, const std::string& password) {
  const auto info = test::RunCommand("pdfinfo -box -f 1 -l 100000" + PasswordOption(password, "-upw") + " " +
                                     ShellQuote(file));
  std::map<int, std::string> media, crop, rotate;
  std::istringstream lines(info.Output);
  for (std::string line; std::getline(lines, line);) {
    int page = 0;
    char kind[16];
    double a, b, c, d;
    if (std::sscanf(line.c_str(), "Page %d %15[A-Za-z]: %lf %lf %lf %lf", &page, kind, &a, &b, &c, &d) == 6) {
      char box[64];
      std::snprintf(box, sizeof box, "%.2f %.2f %.2f %.2f", a, b, c, d);
      if (std::string(kind) == "MediaBox") media[page] = box;
      if (std::string(kind) == "CropBox") crop[page] = box;
    } else if (std::sscanf(line.c_str(), "Page %d rot: %lf", &page, &a) == 2) {
      rotate[page] = std::to_string(static_cast<int>(a));
    }
  }
  std::string result;
  for (const auto& [page, box] : media)
    result += std::to_string(page) + " MediaBox " + box + " CropBox " + crop[page] + " Rotate " + rotate[page] + "\n";
  return result;
}

class SavingAcceptance : public ::testing::TestWithParam<const char*> {};

TEST_P(SavingAcceptance, PagesMatchPdfinfoAndSavedFilesKeepTheirText) {
  const std::string name = GetParam();
  const std::string file = test::TestDataPath("pdf/" + name);
  const std::string password = PasswordOf(name);
  EXPECT_EQ(Probe("pages " + ShellQuote(file) + PasswordOption(password)), PdfinfoBoxes(file, password));

  test::TTempDir temp;
  const std::string saved = temp.File("saved.pdf");
  Probe("save " + ShellQuote(file) + " " + ShellQuote(saved) + PasswordOption(password) + " --decrypt");
  EXPECT_TRUE(test::QpdfCheckPasses(saved)) << name;
  EXPECT_EQ(Text(saved), Text(file, password)) << name;
  EXPECT_EQ(Probe("pages " + ShellQuote(saved)), PdfinfoBoxes(file, password));

  // Saved with the encryption kept, the file opens with the same password and holds the same text.
  if (name.starts_with("enc-")) {
    const std::string encrypted = temp.File("encrypted.pdf");
    Probe("save " + ShellQuote(file) + " " + ShellQuote(encrypted) + PasswordOption(password));
    EXPECT_TRUE(test::QpdfCheckPasses(encrypted, password)) << name;
    EXPECT_EQ(Text(encrypted, password), Text(file, password)) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(SharedTestData, SavingAcceptance, ::testing::ValuesIn(kFiles), [](const auto& info) {
  std::string name = info.param;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
});

TEST(SavingAcceptance, InheritanceThroughTwoLevelsOfPagesNodes) {
  test::TTempDir temp;
  const std::string file = temp.File("nested.pdf");
  test::WriteFileBytes(file, test::BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>",
                                             "<< /Type /Pages /Kids [ 3 0 R ] /Count 2 /MediaBox [ 0 0 500 600 ] "
                                             "/Rotate 270 >>",
                                             "<< /Type /Pages /Parent 2 0 R /Kids [ 4 0 R 5 0 R ] /Count 2 "
                                             "/CropBox [ 20 30 400 500 ] >>",
                                             "<< /Type /Page /Parent 3 0 R >>",
                                             "<< /Type /Page /Parent 3 0 R /Rotate 90 /MediaBox [ 0 0 300 300 ] >>"}));
  EXPECT_EQ(Probe("pages " + ShellQuote(file)), PdfinfoBoxes(file, ""));
}

TEST(SavingAcceptance, MisleadingPageTreesShowEveryPageAsPopplerDoes) {
  // A node that claims more pages than it holds, and a page listed twice: pdfinfo and pdftotext show three
  // pages of each, and so do the page list, the page text, a saved copy and a deletion.
  test::TTempDir temp;
  for (const auto& [name, bytes] : {std::pair{"overstated.pdf", test::OverstatedCountPdf()},
                                    std::pair{"twice.pdf", test::PageListedTwicePdf()}}) {
    SCOPED_TRACE(name);
    const std::string file = temp.File(name);
    test::WriteFileBytes(file, bytes);
    ASSERT_EQ(test::PdfinfoPages(file), 3);
    EXPECT_EQ(Probe("pages " + ShellQuote(file)), PdfinfoBoxes(file, ""));
    std::istringstream pages(Probe("text " + ShellQuote(file)));
    int count = 0;
    for (std::string page; std::getline(pages, page, '\f'); ++count) {
      const std::string words = Text(file, "", count + 1);
      EXPECT_NE(page.find(words.substr(0, words.find('\n'))), std::string::npos) << "page " << count + 1 << ": " << page;
    }
    EXPECT_EQ(count, 3);

    const std::string saved = temp.File(std::string("saved-") + name);
    Probe("save " + ShellQuote(file) + " " + ShellQuote(saved));
    EXPECT_EQ(test::PdfinfoPages(saved), 3);
    EXPECT_EQ(Text(saved), Text(file));
    const std::string deleted = temp.File(std::string("deleted-") + name);
    Probe("delete " + ShellQuote(file) + " " + ShellQuote(deleted) + " --pages 1");
    EXPECT_TRUE(test::QpdfCheckPasses(deleted));
    EXPECT_EQ(Text(deleted), Text(file, "", 2) + Text(file, "", 3));
  }
}

TEST(SavingAcceptance, EncryptsInFourStrengths) {
  const std::string source = test::TestDataPath("pdf/rl-truetype.pdf");
  const struct {
    int strength;
    int v, r, bits;
    const char* method;
  } cases[] = {{0, 1, 2, 40, "RC4"}, {1, 2, 3, 128, "RC4"}, {2, 4, 4, 128, "AESv2"}, {3, 5, 6, 256, "AESv3"}};
  for (const auto& c : cases) {
    test::TTempDir temp;
    const std::string out = temp.File("encrypted.pdf");
    // Print and copy allowed, modify and annotate not; of set B only assembly.
    Probe("save " + ShellQuote(source) + " " + ShellQuote(out) + " --encrypt " + std::to_string(c.strength) +
          " --user us --owner ow --perm-a 3 --perm-b 4");
    const auto json = test::RunCommand("qpdf --json=2 --json-key=encrypt --password=us " + ShellQuote(out));
    ASSERT_EQ(json.Status, 0);
    const test::TJsonValue document = test::ParseJson(json.Output);
    const test::TJsonValue* encrypt = document.Find("encrypt");
    const test::TJsonValue* parameters = encrypt->Find("parameters");
    EXPECT_EQ(parameters->Find("V")->Number, c.v);
    EXPECT_EQ(parameters->Find("R")->Number, c.r);
    EXPECT_EQ(parameters->Find("bits")->Number, c.bits);
    EXPECT_EQ(parameters->Find("method")->String, c.method);
    const test::TJsonValue* capabilities = encrypt->Find("capabilities");
    EXPECT_TRUE(capabilities->Find("printlow")->Boolean);
    EXPECT_TRUE(capabilities->Find("extract")->Boolean);
    EXPECT_FALSE(capabilities->Find("modifyother")->Boolean);
    EXPECT_FALSE(capabilities->Find("modifyannotations")->Boolean);
    if (c.strength != 0) {
      EXPECT_TRUE(capabilities->Find("modifyassembly")->Boolean);
      EXPECT_FALSE(capabilities->Find("modifyforms")->Boolean);
    }
    EXPECT_TRUE(test::QpdfCheckPasses(out, "us"));
    const std::string text = Text(source);
    EXPECT_EQ(Text(out, "us"), text);
    EXPECT_EQ(test::RunCommand("pdftotext -opw ow " + ShellQuote(out) + " -").Output, text);
    EXPECT_NE(Probe("info " + ShellQuote(out) + " --password us").find("password=user"), std::string::npos);
    EXPECT_NE(Probe("info " + ShellQuote(out) + " --password ow").find("password=owner"), std::string::npos);
  }
}

// Whether pdftoppm draws page kept of out exactly as page original of file.
bool SamePicture(const test::TTempDir& temp, const std::string& file, int original, const std::string& out, int kept) {
  const auto draw = [&](const std::string& pdf, int page, const std::string& name) {
    test::RunCommand("pdftoppm -r 20 -f " + std::to_string(page) + " -l " + std::to_string(page) + " -singlefile " +
                     ShellQuote(pdf) + " " + ShellQuote(temp.File(name)));
    return test::ReadFileBytes(temp.File(name) + ".ppm");
  };
  return draw(file, original, "before") == draw(out, kept, "after");
}

TEST(SavingAcceptance, DeletingPagesLeavesSharedFormsIntact) {
  test::TTempDir temp;
  const std::string file = temp.File("shared-form.pdf");
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                      "<< /Type /Pages /Kids [ 4 0 R 5 0 R 6 0 R 7 0 R ] /Count 4 "
                                      "/MediaBox [ 0 0 200 200 ] >>",
                                      test::StreamBody("/Type /XObject /Subtype /Form /BBox [ 0 0 200 200 ]",
                                                       "0 0 1 rg 20 20 160 160 re f 1 0 0 rg 60 60 m 140 140 l 5 w S")};
  for (int page = 0; page < 4; ++page)
    objects.push_back("<< /Type /Page /Parent 2 0 R /Resources << /XObject << /Shared 3 0 R >> >> /Contents " +
                      std::to_string(8 + page) + " 0 R >>");
  for (int page = 0; page < 4; ++page)
    objects.push_back(test::StreamBody("", "q 0." + std::to_string(page + 5) + " 0 0 0." + std::to_string(page + 5) +
                                               " 10 10 cm /Shared Do Q"));
  test::WriteFileBytes(file, test::BuildPdf(objects));

  const std::string out = temp.File("deleted.pdf");
  Probe("delete " + ShellQuote(file) + " " + ShellQuote(out) + " --pages 2-3");
  EXPECT_TRUE(test::QpdfCheckPasses(out));
  EXPECT_EQ(test::PdfinfoPages(out), 2);
  for (const auto& [kept, original] : {std::pair{1, 1}, std::pair{2, 4}})
    EXPECT_TRUE(SamePicture(temp, file, original, out, kept)) << "page " << kept;
}

TEST(SavingAcceptance, DeletingPagesReleasesWhatOnlyTheyUsed) {
  // 120 pages, each with an image of its own; page 1's image is also shown by page 50, which goes.
  test::TTempDir temp;
  const std::string file = temp.File("images.pdf");
  constexpr int kPages = 120;
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
  std::string kids;
  std::uint32_t seed = 12345;
  for (int page = 0; page < kPages; ++page) {
    const int number = 3 + 3 * page;
    kids += std::to_string(number) + " 0 R ";
    const std::string shared = page == 49 ? " /Shared 5 0 R" : "";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 200 200 ] /Resources << /XObject << /Im " +
                      std::to_string(number + 2) + " 0 R" + shared + " >> >> /Contents " + std::to_string(number + 1) +
                      " 0 R >>");
    objects.push_back(test::StreamBody("", "q 100 0 0 100 50 50 cm /Im Do Q"));
    std::string pixels(48 * 48 * 3, '\0');
    for (char& byte : pixels) byte = static_cast<char>((seed = seed * 1103515245 + 12345) >> 24);
    objects.push_back(test::StreamBody(
        "/Type /XObject /Subtype /Image /Width 48 /Height 48 /ColorSpace /DeviceRGB /BitsPerComponent 8", pixels));
  }
  objects[1] = "<< /Type /Pages /Kids [ " + kids + "] /Count " + std::to_string(kPages) + " >>";
  test::WriteFileBytes(file, test::BuildPdf(objects));

  const std::string out = temp.File("deleted.pdf");
  Probe("delete " + ShellQuote(file) + " " + ShellQuote(out) + " --pages 11-110");
  EXPECT_TRUE(test::QpdfCheckPasses(out));
  EXPECT_EQ(test::PdfinfoPages(out), 20);
  const std::size_t before = test::ReadFileBytes(file).size();
  const std::size_t after = test::ReadFileBytes(out).size();
  EXPECT_LT(after * 4, before) << after << " of " << before << " bytes";
  // The kept pages look as they did, page 1 with the image it shared with a deleted page.
  for (const auto& [kept, original] : {std::pair{1, 1}, std::pair{10, 10}, std::pair{11, 111}, std::pair{20, 120}})
    EXPECT_TRUE(SamePicture(temp, file, original, out, kept)) << "page " << kept;
}

TEST(SavingAcceptance, DeletingAScatteredPageListKeepsWhatQpdfKeeps) {
  // Pages linked to each other (the contents pages lead to later ones), deleted in one list out of order;
  // the kept pages read as qpdf's selection of the same pages, and what only the deleted ones used goes.
  test::TTempDir temp;
  const std::string file = test::TestDataPath("pdf/tex-links.pdf");
  const std::string out = temp.File("deleted.pdf");
  Probe("delete " + ShellQuote(file) + " " + ShellQuote(out) + " --pages 9,2,5-7,99,17");
  EXPECT_TRUE(test::QpdfCheckPasses(out));
  ASSERT_EQ(test::PdfinfoPages(out), 11);
  const std::string kept = temp.File("kept.pdf");
  ASSERT_EQ(test::RunCommand("qpdf " + ShellQuote(file) + " --pages " + ShellQuote(file) + " 1,3-4,8,10-16 -- " +
                             ShellQuote(kept))
                .Status,
            0);
  EXPECT_EQ(Text(out), Text(kept));
  const std::string saved = temp.File("saved.pdf");
  Probe("save " + ShellQuote(file) + " " + ShellQuote(saved));
  EXPECT_LT(test::ReadFileBytes(out).size() + 10000, test::ReadFileBytes(saved).size());
}

TEST(SavingAcceptance, StampedTextIsExtractedFromItsPage) {
  test::TTempDir temp;
  const std::string out = temp.File("stamped.pdf");
  const std::string source = test::TestDataPath("pdf/tex-manual.pdf");
  Probe("stamp " + ShellQuote(source) + " " + ShellQuote(out) + " --page 3 --text " + ShellQuote("Stamped (here)"));
  EXPECT_TRUE(test::QpdfCheckPasses(out));
  EXPECT_NE(Text(out, "", 3).find("Stamped (here)"), std::string::npos);
  EXPECT_EQ(Text(out, "", 2), Text(source, "", 2));
}

TEST(SavingAcceptance, SavingThroughTheInterfaceKeepsTheTextAndStampsTheDate) {
  // The workbench's way: the engine interface loads the file and saves it with a new ModDate.
  for (const char* name : {"tex-objstm.pdf", "xref-stream.pdf", "enc-aes-128.pdf"}) {
    SCOPED_TRACE(name);
    const std::string file = test::TestDataPath(std::string("pdf/") + name);
    const std::string password = PasswordOf(name);
    test::TTempDir temp;
    const std::string saved = temp.File("saved.pdf");
    Probe("save " + ShellQuote(file) + " " + ShellQuote(saved) + " --interface" + PasswordOption(password));
    EXPECT_TRUE(test::QpdfCheckPasses(saved, password));
    EXPECT_EQ(Text(saved, password), Text(file, password));
    const auto modDate = [&](const std::string& pdf) {
      const std::string info =
          test::RunCommand("pdfinfo -isodates" + PasswordOption(password, "-upw") + " " + ShellQuote(pdf)).Output;
      const std::size_t at = info.find("ModDate:");
      return at == std::string::npos ? std::string() : info.substr(at, info.find('\n', at) - at);
    };
    EXPECT_FALSE(modDate(saved).empty());
    EXPECT_NE(modDate(saved), modDate(file));
  }
}

// Three pages filled red, green and blue: objects 3 to 5, drawn by 6 to 8.
std::string ThreeColouredPagesPdf() {
  std::vector<std::string> bodies = {"<< /Type /Catalog /Pages 2 0 R >>",
                                     "<< /Type /Pages /Kids [ 3 0 R 4 0 R 5 0 R ] /Count 3 /MediaBox [ 0 0 200 200 ] >>"};
  for (int page = 0; page < 3; ++page)
    bodies.push_back("<< /Type /Page /Parent 2 0 R /Contents " + std::to_string(6 + page) + " 0 R >>");
  for (const char* colour : {"1 0 0", "0 1 0", "0 0 1"})
    bodies.push_back(test::StreamBody("", std::string(colour) + " rg 20 20 160 160 re f"));
  return test::BuildPdf(bodies);
}

// Where the cross-reference row of object number starts in a file of ThreeColouredPagesPdf.
std::size_t RowOf(const std::string& file, int number) { return file.find("xref\n0 9\n") + 9 + 20 * number; }

TEST(SavingAcceptance, EverySavePathWritesWhatTheDocumentReachesThoughItsTableLostIt) {
  // A comment line before the third page's row (as pdf.js's filled-background.pdf holds one), which a reader
  // that takes it for a row misnumbers every row after; and a garbled row in place of that page's, which
  // leaves the page to be found by its header. Loading finds the page when something asks for it; every save
  // path must write it whether or not anything asked.
  std::string commented = ThreeColouredPagesPdf();
  commented.insert(RowOf(commented, 5), "% " + std::string(3000, '7') + "\n");
  std::string garbled = ThreeColouredPagesPdf();
  garbled.replace(RowOf(garbled, 5), 20, "no entry is here   \n");
  const std::pair<const char*, std::string> sources[] = {{"comment line", commented}, {"garbled row", garbled}};
  const struct {
    const char* Command;
    std::string Arguments;  // after IN OUT
    std::string Password;   // of the saved file
    int FirstPageKept = 1;  // the stamp changes page 1
  } paths[] = {
      {"save", "", ""},
      {"save", " --interface", ""},
      {"setinfo", " Title " + ShellQuote("Three colours"), ""},
      {"save", " --encrypt 2 --user us --owner ow", "us"},
      {"stamp", " --page 1 --text Stamped", "", 2},
      {"viewer", " --mode 1 --flag HideToolbar", ""},
  };
  test::TTempDir temp;
  const auto picture = [&](const std::string& pdf, int page, const std::string& password) {
    const std::string out = temp.File("page.bmp");
    Probe("render " + ShellQuote(pdf) + " " + std::to_string(page) + " " + ShellQuote(out) + " --dpi 36" +
          PasswordOption(password));
    return test::ReadFileBytes(out);
  };
  for (const auto& [name, bytes] : sources) {
    SCOPED_TRACE(name);
    const std::string file = temp.File("source.pdf");
    test::WriteFileBytes(file, bytes);
    std::vector<std::string> pictures;
    for (int page = 1; page <= 3; ++page) pictures.push_back(picture(file, page, ""));
    ASSERT_NE(pictures[2], pictures[1]);
    for (const auto& path : paths) {
      SCOPED_TRACE(path.Command + path.Arguments);
      const std::string saved = temp.File("saved.pdf");
      Probe(std::string(path.Command) + " " + ShellQuote(file) + " " + ShellQuote(saved) + path.Arguments);
      EXPECT_NE(Probe("info " + ShellQuote(saved) + PasswordOption(path.Password)).find("pages: 3\n"),
                std::string::npos);
      for (int page = path.FirstPageKept; page <= 3; ++page)
        EXPECT_EQ(picture(saved, page, path.Password), pictures[page - 1]) << "page " << page;
      EXPECT_TRUE(test::QpdfCheckPasses(saved, path.Password));
    }
  }
}

// A one-page file that also holds an object numbered number, which the page's /Annots refers to when referred.
std::string FileWithObjectNumbered(std::int64_t number, bool referred) {
  std::string file = test::BuildPdf(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 100 100 ] /Annots [ " +
           (referred ? std::to_string(number) + " 0 R" : std::string()) + " ] >>"});
  const std::string header = std::to_string(number) + " 0 obj\n";
  file.insert(file.find("xref"), header + "<< /Type /Annot /Subtype /Square /Rect [ 10 10 50 50 ] >>\nendobj\n");
  char entry[40];
  std::snprintf(entry, sizeof entry, "%lld 1\n%010zu 00000 n \n", static_cast<long long>(number), file.find(header));
  file.insert(file.find("trailer"), entry);
  const std::size_t start = file.rfind("startxref\n") + 10;
  return file.replace(start, file.find('\n', start) - start, std::to_string(file.find("xref\n")));
}

TEST(SavingAcceptance, ObjectsNumberedBeyondWhatReadersTakeAreLeftOutOrTheSaveIsRefusedWithTheReason) {
  // Numbers past 8,388,607 (mutool clean writes 2147483647) are ignored by the peers and cannot stand in a
  // table of every number up to the highest. Nothing refers to the object: the file is saved without it.
  // The page refers to it: leaving it out would lose it, so the save is refused, says why and leaves the
  // target as it was.
  test::TTempDir temp;
  for (const std::int64_t number : {std::int64_t{9000000}, std::int64_t{2147483647}}) {
    SCOPED_TRACE(number);
    const std::string in = temp.File("huge-number.pdf");
    test::WriteFileBytes(in, FileWithObjectNumbered(number, false));
    const std::string saved = temp.File("saved.pdf");
    Probe("save " + ShellQuote(in) + " " + ShellQuote(saved));
    EXPECT_TRUE(test::QpdfCheckPasses(saved));
    EXPECT_EQ(test::ReadFileBytes(saved).find(std::to_string(number)), std::string::npos);
    EXPECT_NE(Probe("info " + ShellQuote(saved)).find("pages: 1\n"), std::string::npos);

    test::WriteFileBytes(in, FileWithObjectNumbered(number, true));
    const std::string target = temp.File("target.pdf");
    test::WriteFileBytes(target, "precious");
    for (const char* interface : {"", " --interface"}) {
      const auto result = test::RunCommand(std::string(PVX_PDFPROBE) + " save " + ShellQuote(in) + " " +
                                           ShellQuote(target) + interface + " 2>&1");
      EXPECT_NE(result.Status, 0);
      EXPECT_NE(result.Output.find("the document refers to object " + std::to_string(number) +
                                   ", numbered beyond 8388607, the highest object number PDF readers take"),
                std::string::npos)
          << result.Output;
      EXPECT_EQ(test::ReadFileBytes(target), "precious");
      EXPECT_EQ(test::RunCommand("ls " + ShellQuote(temp.Path()) + " | wc -l").Output, "3\n");
    }
  }
}

}  // namespace
}  // namespace pvx
