#include "workbench/pages/conversion_pages.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QSettings>
#include <QString>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <sstream>
#include <vector>

#include "engine/api/parvix.h"
#include "platform/ui/file_dialogs.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/progress_cancel.h"
#include "tests/support/ramp_pictures.h"
#include "tests/workbench/pages/page_test_support.h"

namespace pvx::test {
namespace {

constexpr const char* kChooseTitle = "Please select a folder";

// The words made of ASCII only: the engine and the oracle may spell the others differently.
std::vector<std::string> AsciiWords(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;)
    if (std::all_of(word.begin(), word.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
      words.push_back(word);
  return words;
}

// A copy of a test file under a name with two dots, loaded into an engine object, and a folder to convert into.
class ConversionPagesTest : public ::testing::Test {
protected:
  void Open(const std::string& testFile, const std::u16string& password = u"") {
    Document = Temp.File("a.b.pdf");
    std::filesystem::copy_file(TestDataPath("pdf/" + testFile), Document);
    ASSERT_EQ(PDF.LoadFromFile(Wide(Document), password), 1);
  }

  // A picker that answers folder and records the titles it was shown with.
  TFolderChooser Choose(std::optional<std::string> folder) {
    return [this, folder](QWidget*, const std::string& title) {
      ChooseTitles.push_back(title);
      return folder;
    };
  }

  TTempDir Temp;
  TTestPageContext Page;
  TParvix PDF;
  std::string Document;
  std::vector<std::string> ChooseTitles;
};

TEST(ImageFormatExtTest, EveryFormatCodeHasItsExtension) {
  const std::u16string expected[] = {u".bmp", u".jpg", u".wmf", u".emf", u".eps",  u".png",
                                     u".gif", u".tif", u".emf", u".html", u".tif"};
  for (std::int32_t format = 0; format < 11; ++format) EXPECT_EQ(ImageFormatExt(format), expected[format]) << format;
  EXPECT_EQ(ImageFormatExt(-1), u"");
  EXPECT_EQ(ImageFormatExt(11), u"");
}

TEST(ExtractedFolderTest, NamedAfterTheDocumentLessItsLastExtension) {
  EXPECT_EQ(ExtractedFolder("/out", u"/docs/a.b.pdf", "_Extracted_Images"), "/out/a.b_Extracted_Images/");
  EXPECT_EQ(ExtractedFolder("/out/", u"/docs/report", "_Extracted_TXT"), "/out/report_Extracted_TXT/");
}

TEST_F(ConversionPagesTest, RendersTheRangeInEachFormatUnderThePageNames) {
  struct TCase {
    std::int32_t Format;
    const char* Extension;
    const char* IdentifiedAs;
  };
  const TCase cases[] = {{5, ".png", "PNG"}, {1, ".jpg", "JPEG"}, {0, ".bmp", "BMP"}, {7, ".tif", "TIFF"}};
  Open("gs-manpage.pdf");
  const std::string folder = Temp.Path() + "/out/images";
  const std::string imageFolder = folder + "/a.b_Extracted_Images/";
  for (const TCase& item : cases) {
    SCOPED_TRACE(item.Extension);
    Page.Messages.clear();
    // A reversed range: the engine renders pages 2 to 3.
    ConvertPDFToImage(Page.Context(), Choose(folder), &PDF, Wide(Document), {3, 2, item.Format, 50});
    const std::vector<TRecordedMessage> expected = {
        {Wide(imageFolder), TMessageIcon::Information},
        {u"The pages were rendered successfully.", TMessageIcon::Information}};
    EXPECT_EQ(Page.Messages, expected);
    for (int page = 1; page <= 4; ++page) {
      const std::string file = imageFolder + "page" + std::to_string(page) + "output" + item.Extension;
      ASSERT_EQ(std::filesystem::exists(file), page == 2 || page == 3) << file;
      if (page != 2 && page != 3) continue;
      const TCommandResult identify = RunCommand("identify -format '%m %w %h' " + ShellQuote(file));
      ASSERT_EQ(identify.Status, 0) << file;
      std::istringstream fields(identify.Output);
      std::string kind;
      int width = 0, height = 0;
      fields >> kind >> width >> height;
      EXPECT_EQ(kind.substr(0, std::string(item.IdentifiedAs).size()), item.IdentifiedAs);  // "BMP3" is a BMP
      // A4 at 50 DPI: 413.2 x 584.7 pixels.
      EXPECT_NEAR(width, 413, 1);
      EXPECT_NEAR(height, 585, 1);
    }
  }
  EXPECT_EQ(ChooseTitles, std::vector<std::string>(std::size(cases), kChooseTitle));
}

TEST_F(ConversionPagesTest, WritesTheRangeTextAsUtf8WithAClosingLineBreak) {
  Open("rl-truetype.pdf");
  const std::string textFile = Temp.Path() + "/a.b_Extracted_TXT/pageoutput.txt";
  std::filesystem::create_directories(Temp.Path() + "/a.b_Extracted_TXT");
  WriteFileBytes(textFile, std::string(100000, 'x'));
  ConvertPDFToTXT(Page.Context(), Choose(Temp.Path()), &PDF, Wide(Document), {3, 2, 1, 96});
  const std::vector<TRecordedMessage> expected = {
      {u"The pages were extracted successfully.", TMessageIcon::Information}};
  EXPECT_EQ(Page.Messages, expected);
  EXPECT_EQ(ChooseTitles, std::vector<std::string>{kChooseTitle});
  const std::string written = ReadFileBytes(textFile);
  ASSERT_GE(written.size(), 3u);
  EXPECT_NE(written.substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_EQ(written.substr(written.size() - 2), "\r\n");
  const TCommandResult oracle = RunCommand("pdftotext -f 2 -l 3 " + ShellQuote(Document) + " -");
  ASSERT_EQ(oracle.Status, 0);
  EXPECT_EQ(AsciiWords(oracle.Output).size(), 16u);
  EXPECT_EQ(AsciiWords(written), AsciiWords(oracle.Output));
  EXPECT_TRUE(QString::fromUtf8(written).toUtf8() == QByteArray::fromStdString(written));
}

// Both conversions work off the window's thread behind a progress dialog. Its Cancel leaves an earlier text
// file as it was, and stops the images before the next page: what was written is whole, and no success is
// claimed.
TEST_F(ConversionPagesTest, ConversionsRunBehindAProgressDialogWhoseCancelStopsThem) {
  Open("gs-manpage.pdf");
  const std::string textFile = Temp.Path() + "/a.b_Extracted_TXT/pageoutput.txt";
  std::filesystem::create_directories(Temp.Path() + "/a.b_Extracted_TXT");
  WriteFileBytes(textFile, "earlier");
  QString shown;
  bool cancelled = false;
  const auto cancelSoon = [&] {
    shown.clear();
    cancelled = false;
    QTimer::singleShot(0, [&] {
      shown = ShownProgressText();
      cancelled = ClickShownProgressCancel();
    });
  };
  cancelSoon();
  ConvertPDFToTXT(Page.Context(), Choose(Temp.Path()), &PDF, Wide(Document), {1, 4, 1, 96});
  EXPECT_EQ(shown, "Reading the text of the pages...");
  EXPECT_TRUE(cancelled);
  EXPECT_EQ(ReadFileBytes(textFile), "earlier");
  EXPECT_TRUE(Page.Messages.empty());

  cancelSoon();
  ConvertPDFToImage(Page.Context(), Choose(Temp.Path()), &PDF, Wide(Document), {1, 4, 5, 50});
  EXPECT_EQ(shown, "Rendering the pages...");
  EXPECT_TRUE(cancelled);
  // Where the pages go, then how many were written there before the Cancel.
  ASSERT_EQ(Page.Messages.size(), 2u);
  const std::string folder = Temp.Path() + "/a.b_Extracted_Images/";
  std::size_t pages = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    EXPECT_EQ(RunCommand("pngcheck -q " + ShellQuote(entry.path().string())).Status, 0) << entry.path();
    ++pages;
  }
  const std::string count = std::to_string(pages) + (pages == 1 ? " page" : " pages");
  EXPECT_EQ(Page.Messages.back(),
            (TRecordedMessage{Wide("The conversion was cancelled: " + count + " written to " + folder + "."),
                              TMessageIcon::Information}));
}

// Three pages of 200 x 200 points, each a red square on white; the middle one's own entries are given.
std::string ThreeRedPagesPdf(const std::string& middlePageEntries) {
  return BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>",
                   "<< /Type /Pages /Kids [ 3 0 R 4 0 R 5 0 R ] /Count 3 /MediaBox [ 0 0 200 200 ] >>",
                   "<< /Type /Page /Parent 2 0 R /Contents 6 0 R >>",
                   "<< /Type /Page /Parent 2 0 R /Contents 6 0 R " + middlePageEntries + " >>",
                   "<< /Type /Page /Parent 2 0 R /Contents 6 0 R >>",
                   StreamBody("", "1 0 0 rg 50 50 100 100 re f")});
}

TEST_F(ConversionPagesTest, APageCroppedToNothingIsWrittenWholeAndOneThatCannotBeDrawnIsNamed) {
  // The middle page's CropBox lies wholly outside its MediaBox: it shows its MediaBox, as the other two do.
  // Then a middle page too large for any picture: the message names it and why, not the writing. Either way
  // the folder took the files, so the next picker still opens on it.
  const struct {
    const char* Entries;
    std::vector<TRecordedMessage> Ending;
    std::vector<int> Written;
  } cases[] = {
      {"/CropBox [ 300 300 400 400 ]", {{u"The pages were rendered successfully.", TMessageIcon::Information}}, {1, 2, 3}},
      {"/MediaBox [ 0 0 100000 100000 ]",
       {{u"The pages were not rendered successfully.\nPage 2 could not be drawn: Bitmap size out of range.",
         TMessageIcon::Warning}},
       {1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Entries);
    const TTempDir temp;
    const std::string document = temp.File("boxes.pdf");
    WriteFileBytes(document, ThreeRedPagesPdf(c.Entries));
    TParvix pdf;
    ASSERT_EQ(pdf.LoadFromFile(Wide(document), u""), 1);
    Page.Messages.clear();
    // As a picker that accepted the folder leaves it.
    QSettings(QSettings::UserScope, "QtProject")
        .setValue("FileDialog/startFolders", QStringList{QString::fromStdString(temp.Path())});
    ConvertPDFToImage(Page.Context(), Choose(temp.Path()), &pdf, Wide(document), {1, 3, 5, 36});
    EXPECT_TRUE(IsRememberedFolder(QString::fromStdString(temp.Path())));
    const std::string folder = temp.Path() + "/boxes_Extracted_Images/";
    std::vector<TRecordedMessage> expected = {{Wide(folder), TMessageIcon::Information}};
    expected.insert(expected.end(), c.Ending.begin(), c.Ending.end());
    EXPECT_EQ(Page.Messages, expected);
    std::vector<int> written;
    for (int page = 1; page <= 3; ++page) {
      const std::string file = folder + "page" + std::to_string(page) + "output.png";
      if (!std::filesystem::exists(file)) continue;
      written.push_back(page);
      // 200 points at 36 DPI, the same red square as page 1's.
      EXPECT_EQ(RunCommand("identify -format '%w %h' " + ShellQuote(file)).Output, "100 100");
      EXPECT_EQ(ReadFileBytes(file), ReadFileBytes(folder + "page1output.png")) << page;
    }
    EXPECT_EQ(written, c.Written);
  }
}

// PDF to Image of a page whose grey picture decodes to 269 MB draws the picture as its samples say, and of a
// page whose picture is still too large to decode names the page, the picture and why in a warning, instead of
// a white page and a success claimed.
TEST_F(ConversionPagesTest, PicturesLeftOutAreToldAndLargePicturesDrawn) {
  Document = Temp.File("a.b.pdf");
  WriteFileBytes(Document, RampPicturesPdf({{16400, 16400}, {16400, 16400, TRampCoding::RunLength}}));
  ASSERT_EQ(PDF.LoadFromFile(Wide(Document), u""), 1);
  ConvertPDFToImage(Page.Context(), Choose(Temp.Path()), &PDF, Wide(Document), {1, 2, 5, 36});
  ASSERT_EQ(Page.Messages.size(), 2u);
  EXPECT_EQ(Page.Messages.back(),
            (TRecordedMessage{u"The pages were rendered, but not everything on them could be drawn:\nPage 2: image 8 0 R "
                              u"not drawn: its 16400 x 16400 pixels are more than this program decodes",
                              TMessageIcon::Warning}));
  const std::string folder = Temp.Path() + "/a.b_Extracted_Images/";
  for (const int page : {1, 2}) {
    SCOPED_TRACE(page);
    const QImage written(QString::fromStdString(folder + "page" + std::to_string(page) + "output.png"));
    ASSERT_EQ(written.size(), QSize(50, 50));
    const auto grey = [&](double x, double y) {
      return qGray(written.pixel(static_cast<int>(x * 50), static_cast<int>(y * 50)));
    };
    for (const double x : {0.05, 0.5, 0.95}) {
      EXPECT_NEAR(grey(x, 0.2), page == 1 ? static_cast<int>(RampLevel(x)) : 255, 12) << x;
      EXPECT_NEAR(grey(x, 0.5), page == 1 ? 0 : 255, 12) << x;
    }
    // The red square drawn after the picture is there on both.
    EXPECT_EQ(written.pixel(2, 47) & 0xFFFFFF, 0xFF0000u);
  }
}

TEST_F(ConversionPagesTest, TextRefusedForWantOfThePasswordStillWritesTheLineBreak) {
  Open("enc-aes-128.pdf", u"user1");
  ConvertPDFToTXT(Page.Context(), Choose(Temp.Path()), &PDF, Wide(Document), {1, 3, 1, 96});
  const std::vector<TRecordedMessage> expected = {
      {u"The pages were not extracted successfully.", TMessageIcon::Information}};
  EXPECT_EQ(Page.Messages, expected);
  EXPECT_EQ(ReadFileBytes(Temp.Path() + "/a.b_Extracted_TXT/pageoutput.txt"), "\r\n");
}

TEST_F(ConversionPagesTest, RangeOutsideTheDocumentExtractsNothing) {
  Open("gs-manpage.pdf");
  ConvertPDFToTXT(Page.Context(), Choose(Temp.Path()), &PDF, Wide(Document), {2000000000, 5, 1, 96});
  const std::vector<TRecordedMessage> expected = {
      {u"The pages were not extracted successfully.", TMessageIcon::Information}};
  EXPECT_EQ(Page.Messages, expected);
  EXPECT_EQ(ReadFileBytes(Temp.Path() + "/a.b_Extracted_TXT/pageoutput.txt"), "\r\n");
}

TEST_F(ConversionPagesTest, NothingHappensWithoutADocumentOrAFolder) {
  Open("gs-manpage.pdf");
  ConvertPDFToImage(Page.Context(), Choose(Temp.Path()), nullptr, Wide(Document), {1, 1, 5, 50});
  ConvertPDFToTXT(Page.Context(), Choose(Temp.Path()), nullptr, Wide(Document), {1, 1, 5, 50});
  EXPECT_TRUE(ChooseTitles.empty());
  const TRecordedMessage noDocument = {u"No PDF is open. Please load one with Load PDF first.", TMessageIcon::Information};
  EXPECT_EQ(Page.Messages, std::vector<TRecordedMessage>(2, noDocument));
  Page.Messages.clear();
  ConvertPDFToImage(Page.Context(), Choose(std::nullopt), &PDF, Wide(Document), {1, 1, 5, 50});
  ConvertPDFToTXT(Page.Context(), Choose(std::nullopt), &PDF, Wide(Document), {1, 1, 5, 50});
  EXPECT_EQ(ChooseTitles.size(), 2u);
  EXPECT_TRUE(Page.Messages.empty());
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Temp.Path()), {}), 1);
}

// Why a folder under parent cannot be made, as the system says it.
std::string MakeFolderFailure(const std::string& parent) {
  std::error_code error;
  std::filesystem::create_directories(parent + "/probe-folder/", error);
  return error.message();
}

TEST_F(ConversionPagesTest, AFolderThatCannotBeMadeIsToldWithTheSystemsReasonAndNothingElse) {
  Open("gs-manpage.pdf");
  // A file where the folder would go, and a folder of the system in which nobody makes folders (also not
  // root), whose write of a file would only say "No such file or directory".
  const std::string blocked = Temp.File("blocked");
  WriteFileBytes(blocked, "x");
  ASSERT_EQ(MakeFolderFailure(blocked), "Not a directory");
  ASSERT_NE(MakeFolderFailure("/sys"), "");
  ASSERT_NE(MakeFolderFailure("/sys"), "No such file or directory");
  for (const std::string& chosen : {blocked, std::string("/sys")}) {
    SCOPED_TRACE(chosen);
    const std::string reason = MakeFolderFailure(chosen);
    Page.Messages.clear();
    ConvertPDFToImage(Page.Context(), Choose(chosen), &PDF, Wide(Document), {1, 2, 5, 50});
    ConvertPDFToTXT(Page.Context(), Choose(chosen), &PDF, Wide(Document), {1, 2, 5, 50});
    const std::vector<TRecordedMessage> expected = {
        {Wide("Cannot create folder \"" + chosen + "/a.b_Extracted_Images/\": " + reason + "."), TMessageIcon::Error},
        {Wide("Cannot create folder \"" + chosen + "/a.b_Extracted_TXT/\": " + reason + "."), TMessageIcon::Error}};
    EXPECT_EQ(Page.Messages, expected);
  }
}

}  // namespace
}  // namespace pvx::test
