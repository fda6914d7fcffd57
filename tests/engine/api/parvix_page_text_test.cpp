// The text of single pages of files through the engine interface: the words and their order against
// pdftotext, encrypted files with their passwords, and the error codes of files that cannot be read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "engine/api/parvix.h"
#include "tests/engine/api/api_test_support.h"
#include "tests/engine/fonts/page_text_test_support.h"
#include "tests/engine/images/outside_tools.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/qpdf_oracle.h"

namespace pvx {
namespace {

struct TPageTextCase {
  std::string name;
  const char* File;
  std::int32_t Page;
  std::int32_t Mode;
  const char16_t* Password;
  // An encrypted file is compared with pdftotext's text of the plain file it was made from.
  const char* PlainFile;
  // pdftotext's options: -raw keeps the order in which the content shows the text.
  const char* Options;
  double MinAgreement;
};

std::ostream& operator<<(std::ostream& out, const TPageTextCase& c) { return out << c.name; }

class ParvixPageTextFiles : public testing::TestWithParam<TPageTextCase> {};

TEST_P(ParvixPageTextFiles, WordsInTheOrderPdftotextFinds) {
  if (!test::HaveTool("pdftotext")) GTEST_SKIP() << "pdftotext is not installed";
  const TPageTextCase& c = GetParam();
  TParvix parvix;
  const std::u16string ours = parvix.GetFilePageText(test::SharedPdf(c.File), c.Password, c.Page, c.Mode);
  EXPECT_EQ(parvix.LastError(), kParvixNoError);
  const std::string reference = test::TestDataPath(std::string("pdf/") + (*c.PlainFile ? c.PlainFile : c.File));
  const std::vector<std::u16string> pages = test::PdftotextPages(reference, "", c.Options);
  ASSERT_GE(pages.size(), static_cast<std::size_t>(c.Page));
  const std::u16string& theirs = pages[static_cast<std::size_t>(c.Page - 1)];
  ASSERT_GT(test::Words(theirs).size(), 10u);
  const double agreement = test::WordAgreement(theirs, ours);
  std::printf("%s: %.3f of the words agree\n", c.name.c_str(), agreement);
  EXPECT_GE(agreement, c.MinAgreement) << "ours:\n"
                                       << WideToUTF8(test::NormalizedSpace(ours)) << "\ntheirs:\n"
                                       << WideToUTF8(test::NormalizedSpace(theirs));
}

// The floors lie a little below the agreement measured when they were set; a page whose text came out
// shuffled, cut short or empty falls far below them. groff's letter-spaced strings in gs-manpage.pdf come
// apart in places in every mode.
const TPageTextCase kPageTextCases[] = {
    {"manual_layout", "tex-manual.pdf", 5, 7, u"", "", "", 0.95},
    {"manual_blocks", "tex-manual.pdf", 5, 8, u"", "", "-raw", 0.95},
    {"objstm_running", "tex-objstm.pdf", 5, 0, u"", "", "-raw", 0.95},
    {"objstm_layout", "tex-objstm.pdf", 5, 7, u"", "", "", 0.95},
    {"links_running", "tex-links.pdf", 3, 0, u"", "", "-raw", 0.95},
    {"gs_manpage_running", "gs-manpage.pdf", 2, 0, u"", "", "-raw", 0.95},
    {"gs_manpage_layout", "gs-manpage.pdf", 2, 7, u"", "", "", 0.85},
    {"truetype_layout", "rl-truetype.pdf", 1, 7, u"", "", "", 0.95},
    {"truetype_running", "rl-truetype.pdf", 1, 0, u"", "", "-raw", 0.95},
    {"rc4_128_running", "enc-rc4-128.pdf", 1, 0, u"user1", "rl-truetype.pdf", "-raw", 0.95},
    {"aes_256_owner_layout", "enc-aes-256.pdf", 1, 7, u"owner1", "rl-truetype.pdf", "", 0.95},
    {"aes_256_empty_user", "enc-aes-256-nouser.pdf", 5, 0, u"", "tex-objstm.pdf", "-raw", 0.95},
};
INSTANTIATE_TEST_SUITE_P(Files, ParvixPageTextFiles, testing::ValuesIn(kPageTextCases),
                         test::CaseName<TPageTextCase>);

// A book as Ghostscript writes it from PostScript: lines shown plainly, with letter spacing (ashow, which
// becomes Tc) and with word spacing (widthshow, which becomes Tw), in two fonts.
std::string GhostscriptBookProgram() {
  static const char* const kWords[] = {"paper", "river", "stone", "window", "garden", "letter", "morning", "silver",
                                       "harbour", "lantern", "meadow", "thunder", "village", "compass", "orchard"};
  std::string program = "%!PS\n";
  std::size_t word = 0;
  for (int page = 0; page < 6; ++page) {
    for (int line = 0; line < 45; ++line) {
      std::string text;
      for (int k = 0; k < 8; ++k) text += std::string(k ? " " : "") + kWords[(word++ * 7) % std::size(kWords)];
      const char* font = line % 3 == 0 ? "/Helvetica" : "/Times-Roman";
      program += std::string(font) + " findfont 10 scalefont setfont 72 " + std::to_string(740 - 15 * line) + " moveto ";
      if (line % 4 == 1)
        program += "0.4 0 (" + text + ") ashow\n";
      else if (line % 4 == 2)
        program += "2.5 0 32 (" + text + ") widthshow\n";
      else
        program += "(" + text + ") show\n";
    }
    program += "showpage\n";
  }
  return program;
}

// Running text of every page of the shared files with text and of a Ghostscript-made book agrees with
// pdftotext's text in content order, word for word (F1 of at least 0.95 on each page).
TEST(ParvixPageText, RunningTextOfEveryPageAgreesWithPdftotext) {
  if (!test::HaveTool("pdftotext") || !test::HaveTool("ps2pdf")) GTEST_SKIP() << "pdftotext or ps2pdf is missing";
  test::TTempDir folder;
  std::vector<std::pair<std::string, std::u16string>> files;
  for (const test::TTextFile& file : test::kTextFiles)
    files.emplace_back(test::TestDataPath("pdf/" + file.Name), file.Password);
  files.emplace_back(test::GhostscriptPdf(folder, GhostscriptBookProgram()), u"");
  for (const auto& [file, password] : files) {
    const std::vector<std::u16string> pages = test::PdftotextPages(file, WideToUTF8(password), "-raw");
    ASSERT_FALSE(pages.empty()) << file;
    TParvix parvix;
    double lowest = 1;
    for (std::size_t page = 1; page <= pages.size(); ++page) {
      const std::u16string& theirs = pages[page - 1];
      const std::u16string ours = parvix.GetFilePageText(test::Wide(file), password, static_cast<std::int32_t>(page), 0);
      const double f1 = test::WordF1(theirs, ours);
      lowest = std::min(lowest, f1);
      EXPECT_GE(f1, 0.95) << file << " page " << page << "\nours:\n"
                          << WideToUTF8(test::NormalizedSpace(ours)) << "\ntheirs:\n"
                          << WideToUTF8(test::NormalizedSpace(theirs));
    }
    std::printf("%s: lowest F1 of a page %.3f\n", file.c_str(), lowest);
  }
}

TEST(ParvixPageText, FilesThatCannotBeReadGiveTheirCodes) {
  test::TTempDir folder;
  test::WriteFileBytes(folder.File("not.pdf"), "This is plain text, not a PDF file.\n");
  // Without its end the file has no cross-reference data to start from: it is rebuilt from the objects,
  // and the page reads as in the whole file.
  const std::string whole = test::ReadFileBytes(test::TestDataPath("pdf/tex-manual.pdf"));
  test::WriteFileBytes(folder.File("cut.pdf"), whole.substr(0, whole.size() - 100));
  {
    TParvix parvix;
    const std::u16string text = parvix.GetFilePageText(test::Wide(folder.File("cut.pdf")), u"", 1, 0);
    EXPECT_EQ(parvix.LastError(), kParvixNoError);
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text, parvix.GetFilePageText(test::SharedPdf("tex-manual.pdf"), u"", 1, 0));
  }
  const struct {
    std::u16string File;
    std::u16string Password;
    std::int32_t Error;
  } cases[] = {
      {test::Wide(folder.File("not.pdf")), u"", kParvixNotReadableByDirectAccess},
      {test::Wide(folder.File("missing.pdf")), u"", kParvixInputUnreadable},
      {test::Wide(folder.Path()), u"", kParvixInputUnreadable},
      {test::SharedPdf("enc-rc4-40.pdf"), u"wrong", kParvixWrongPassword},
      {test::SharedPdf("enc-aes-128.pdf"), u"", kParvixWrongPassword},
  };
  TParvix parvix;
  for (const auto& c : cases) {
    EXPECT_EQ(parvix.GetFilePageText(c.File, c.Password, 1, 0), u"") << WideToUTF8(c.File);
    EXPECT_EQ(parvix.LastError(), c.Error) << WideToUTF8(c.File);
  }
  // The next call starts with a clean code.
  EXPECT_NE(parvix.GetFilePageText(test::SharedPdf("enc-rc4-40.pdf"), u"user1", 1, 0), u"");
  EXPECT_EQ(parvix.LastError(), kParvixNoError);
}

// A page without /Resources simply has none: its text is read (pdftotext reads it too, without error), and a
// file without a page is no readable file, for the engine interface and for the probe alike.
TEST(ParvixPageText, PagesWithoutResourcesAreReadAndFilesWithoutPagesAreNot) {
  test::TTempDir folder;
  const std::string bare = folder.File("bare.pdf");
  test::WriteFileBytes(bare, test::BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>",
                                             "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>",
                                             "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 200 200 ] /Contents 4 0 R >>",
                                             test::StreamBody("", "0 0 10 10 re f")}));
  const std::string empty = folder.File("empty.pdf");
  test::WriteFileBytes(empty, test::BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>",
                                              "<< /Type /Pages /Kids [ ] /Count 0 >>"}));
  TParvix parvix;
  for (const std::int32_t mode : {0, 2, 3, 7}) {
    parvix.GetFilePageText(test::Wide(bare), u"", 1, mode);
    EXPECT_EQ(parvix.LastError(), kParvixNoError) << mode;
  }
  EXPECT_EQ(parvix.GetFilePageText(test::Wide(empty), u"", 1, 0), u"");
  EXPECT_EQ(parvix.LastError(), kParvixNotReadableByDirectAccess);
  for (const char* command : {"text", "info"}) {
    const test::TCommandResult probe =
        test::RunCommand(std::string(PVX_PDFPROBE) + " " + command + " " + test::ShellQuote(empty) + " 2>&1");
    EXPECT_EQ(probe.Status, 1) << command << ": " << probe.Output;
  }
}

// Object numbers up to 156,341 in a file of 107,355 bytes are read as the cross-reference data lists them.
TEST(ParvixPageText, ObjectsNumberedBeyondTheFileSize) {
  TParvix parvix;
  const std::u16string text =
      parvix.GetFilePageText(test::Wide(test::TestDataPath("real-faults/issue16091.pdf")), u"", 1, 0);
  EXPECT_EQ(parvix.LastError(), kParvixNoError);
  EXPECT_NE(text.find(u"Provenienza"), std::u16string::npos);
}

TEST(ParvixPageText, PagesAndModesOutsideTheirRangesGiveNoText) {
  TParvix parvix;
  const std::u16string file = test::SharedPdf("tex-manual.pdf");
  for (const std::int32_t page : {0, -3, 39, 1000}) {
    EXPECT_EQ(parvix.GetFilePageText(file, u"", page, 0), u"") << page;
    EXPECT_EQ(parvix.LastError(), kParvixNoError);
  }
  for (const std::int32_t mode : {-1, 9}) EXPECT_EQ(parvix.GetFilePageText(file, u"", 2, mode), u"") << mode;
  EXPECT_EQ(parvix.GetFilePageText(file, u"", 2, 1), parvix.GetFilePageText(file, u"", 2, 2));
  EXPECT_NE(parvix.GetFilePageText(file, u"", 38, 3), u"");
}

TEST(ParvixPageText, HonoursTheDefaultOptions) {
  // Two words in two colours: with the colour key on (the default) the block mode keeps them apart, the
  // layout mode joins them.
  test::TTempDir folder;
  test::WriteFileBytes(
      folder.File("colours.pdf"),
      test::BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Resources << /Font << /F1 5 0 R >> >> "
                      "/Contents 4 0 R >>",
                      test::StreamBody("", "BT /F1 12 Tf 1 0 0 rg 20 150 Td (Hello) Tj 0 0 1 rg ( World) Tj ET"),
                      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"}));
  TParvix parvix;
  const std::u16string file = test::Wide(folder.File("colours.pdf"));
  const std::u16string blocks = parvix.GetFilePageText(file, u"", 1, 3);
  EXPECT_EQ(std::count(blocks.begin(), blocks.end(), u'\n'), 2) << WideToUTF8(blocks);
  EXPECT_NE(parvix.GetFilePageText(file, u"", 1, 7).find(u"Hello World"), std::u16string::npos);
}

TEST(ParvixPageText, PagesInAnyOrderReadAsFromAFreshObject) {
  // One object keeps the file open between calls; every page must read as a new object reads it.
  const std::u16string file = test::SharedPdf("tex-manual.pdf");
  TParvix kept;
  for (const std::int32_t page : {3, 4, 5, 2, 38, 1, 2}) {
    for (const std::int32_t mode : {0, 7}) {
      TParvix fresh;
      EXPECT_EQ(kept.GetFilePageText(file, u"", page, mode), fresh.GetFilePageText(file, u"", page, mode))
          << "page " << page << " mode " << mode;
    }
  }
  // Fonts kept from earlier pages of an encrypted file read as the fonts of a new object do.
  for (const std::int32_t page : {1, 2, 3, 1})
    for (const std::int32_t mode : {0, 7}) {
      TParvix fresh;
      const std::u16string file = test::SharedPdf("enc-aes-256.pdf");
      EXPECT_EQ(kept.GetFilePageText(file, u"owner1", page, mode), fresh.GetFilePageText(file, u"owner1", page, mode))
          << "encrypted page " << page << " mode " << mode;
    }
  // A file with more fonts than are kept between pages: the kept ones start afresh on the way, pages
  // past the 80th use the fonts of earlier ones again, and every page still reads as from a new object.
  test::TTempDir folder;
  test::WriteFileBytes(folder.File("fonts.pdf"), test::ManyFontsPdf(110, 80));
  const std::u16string manyFonts = UTF8ToWide(folder.File("fonts.pdf"));
  for (std::int32_t page = 1; page <= 110; ++page)
    for (const std::int32_t mode : {0, 7}) {
      TParvix fresh;
      const std::u16string text = kept.GetFilePageText(manyFonts, u"", page, mode);
      EXPECT_NE(text.find(u"Own " + UTF8ToWide(std::to_string(page))), std::u16string::npos) << WideToUTF8(text);
      EXPECT_EQ(text, fresh.GetFilePageText(manyFonts, u"", page, mode)) << "many fonts, page " << page;
    }
  // Another password for the same file is checked again.
  const std::u16string encrypted = test::SharedPdf("enc-rc4-40.pdf");
  EXPECT_NE(kept.GetFilePageText(encrypted, u"user1", 1, 0), u"");
  EXPECT_EQ(kept.GetFilePageText(encrypted, u"wrong", 1, 0), u"");
  EXPECT_EQ(kept.LastError(), kParvixWrongPassword);
}

TEST(ParvixPageText, TheProbeReadsEveryPageOfATreeInAnEncryptedObjectStream) {
  // Without the password the page tree in the encrypted object stream cannot be read: the pages to the end
  // are counted with it, and a wrong one is an error, not an empty success.
  test::TTempDir folder;
  const std::string file = folder.File("encrypted-streams.pdf");
  ASSERT_EQ(test::RunCommand("qpdf --encrypt user owner 256 -- --object-streams=generate " +
                             test::ShellQuote(test::TestDataPath("pdf/tex-manual.pdf")) + " " + test::ShellQuote(file))
                .Status,
            0);
  const int pages = test::PdfinfoPages(file, "user");
  ASSERT_EQ(pages, 38);
  for (const char* password : {"user", "owner"}) {
    const std::string text = test::Probe("text " + test::ShellQuote(file) + " --password " + password);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\f'), pages) << password;
    TParvix parvix;
    const std::string last = WideToUTF8(parvix.GetFilePageText(test::Wide(file), test::Wide(password), pages, 0));
    ASSERT_FALSE(last.empty());
    EXPECT_TRUE(text.ends_with(last + "\f")) << password;
  }
  const test::TCommandResult wrong =
      test::RunCommand(std::string(PVX_PDFPROBE) + " text " + test::ShellQuote(file) + " --password wrong 2>&1");
  EXPECT_EQ(wrong.Status, 1) << wrong.Output;
  EXPECT_NE(wrong.Output.find("error 404"), std::string::npos) << wrong.Output;
}

TEST(ParvixPageText, AFileChangedBetweenCallsIsReadAgain) {
  test::TTempDir folder;
  const auto write = [&](const std::string& words) {
    test::WriteFileBytes(
        folder.File("changing.pdf"),
        test::BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Resources << /Font << /F1 5 0 R >> >> "
                        "/Contents 4 0 R >>",
                        test::StreamBody("", "BT /F1 12 Tf 20 150 Td (" + words + ") Tj ET"),
                        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"}));
  };
  TParvix parvix;
  const std::u16string file = test::Wide(folder.File("changing.pdf"));
  write("First words");
  EXPECT_NE(parvix.GetFilePageText(file, u"", 1, 0).find(u"First words"), std::u16string::npos);
  write("Second text, longer");
  EXPECT_NE(parvix.GetFilePageText(file, u"", 1, 0).find(u"Second text, longer"), std::u16string::npos);
  // Gone: the kept file does not answer for it.
  std::remove(folder.File("changing.pdf").c_str());
  EXPECT_EQ(parvix.GetFilePageText(file, u"", 1, 0), u"");
  EXPECT_EQ(parvix.LastError(), kParvixInputUnreadable);
}

}  // namespace
}  // namespace pvx
