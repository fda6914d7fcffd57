// The window's commands that write files, on a full disk (a file size limit makes every write past it fail):
// each says what could not be written and why, and the files that earlier runs wrote keep their bytes.
#include <gtest/gtest.h>

#include <QComboBox>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/file_size_limit.h"
#include "tests/workbench/app/workbench_test_support.h"
#include "workbench/app/form_main.h"
#include "workbench/pages/ocr_page.h"

namespace pvx {
namespace {

using test::kAllTabsOn;
using test::Press;

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  // Directory entries come in no fixed order, so they are sorted to be compared with a written
  // list.
  std::sort(names.begin(), names.end());
  return names;
}

// A shown window over a copy of a four-page document, whose folder picker answers the copy's folder.
class FormMainFullDisk : public ::testing::Test {
protected:
  FormMainFullDisk() : Window(kAllTabsOn) {
    // The window is already open at this point, and the picker is replaced before any test presses
    // a button.
    Window.Form->ChooseConversionFolder = [this](QWidget*, const std::string&) {
      return std::optional<std::string>(Output.Path());
    };
    std::filesystem::copy_file(test::TestDataPath("pdf/gs-manpage.pdf"), Output.File("manual.pdf"));
  }
  test::TOpenWindow Window;
  test::TTempDir Output;
};

TEST_F(FormMainFullDisk, PDFToImageSaysWhichPageFailedAndKeepsTheEarlierPages) {
  Window.Open(Output.File("manual.pdf"));
  const std::string images = Output.Path() + "/manual_Extracted_Images/";
  std::filesystem::create_directory(images);
  const struct {
    // The position in the format box, counted from 0; the extension beside it is the one the pages
    // get.
    int Format;
    const char* Extension;
  } kCases[] = {{1, ".jpg"}, {7, ".tif"}, {5, ".png"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Extension);
    std::vector<std::string> earlier;
    for (int page = 1; page <= 4; ++page) {
      earlier.push_back("page" + std::to_string(page) + "output" + c.Extension);
      // The bytes differ from page to page, so an earlier file that was overwritten, emptied or
      // swapped with another is noticed.
      test::WriteFileBytes(images + earlier.back(), "earlier " + std::to_string(page));
    }
    Window.Form->FormatCombo().setCurrentIndex(c.Format);
    // The window is shared by all the cases, so old messages must go for the count below to hold.
    Window.Recorder.Messages.clear();
    {
      // Every page of the document at 96 DPI is larger than this.
      const test::TFileSizeLimit limit(512);
      // If the limit could not be set, the conversion would succeed and the failure would mislead,
      // so the test stops here. The block confines the limit to the conversion.
      ASSERT_TRUE(limit.Held());
      Press(*Window.Form, "PDF to Image", "Convert PDF to Image");
    }
    // The first message is not examined here; the second carries the outcome. It names page 1
    // alone, although every page is too large for the limit.
    ASSERT_EQ(Window.Recorder.Messages.size(), 2u);
    EXPECT_EQ(Window.Recorder.Messages[1].Text,
              "The pages were not rendered successfully.\nPage 1 could not be written: File too large.");
    EXPECT_EQ(Window.Recorder.Messages[1].Icon, QMessageBox::Warning);
    for (int page = 1; page <= 4; ++page)
      EXPECT_EQ(test::ReadFileBytes(images + earlier[page - 1]), "earlier " + std::to_string(page));
    // An emptied folder lets the next format start with only its own four earlier pages.
    std::filesystem::remove_all(images);
    std::filesystem::create_directory(images);
  }
}

TEST_F(FormMainFullDisk, PDFToTXTKeepsTheEarlierText) {
  Window.Open(Output.File("manual.pdf"));
  const std::string folder = Output.Path() + "/manual_Extracted_TXT/";
  std::filesystem::create_directory(folder);
  test::WriteFileBytes(folder + "pageoutput.txt", "the earlier text");
  {
    const test::TFileSizeLimit limit(512);
    ASSERT_TRUE(limit.Held());
    Press(*Window.Form, "PDF to TXT", "Convert PDF to TXT");
  }
  ASSERT_EQ(Window.Recorder.Messages.size(), 1u);
  // The message names the final file. Unlike the image pages, which end in a warning, this failure
  // is shown as critical.
  EXPECT_EQ(Window.Recorder.Messages[0].Text,
            QString::fromStdString("Cannot create file \"" + folder + "pageoutput.txt\": File too large."));
  EXPECT_EQ(Window.Recorder.Messages[0].Icon, QMessageBox::Critical);
  EXPECT_EQ(test::ReadFileBytes(folder + "pageoutput.txt"), "the earlier text");
  // Nothing else may be left in the folder, such as a partly written file under another name.
  EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"pageoutput.txt"});
}

TEST_F(FormMainFullDisk, SaveTextKeepsTheEarlierFile) {
  const std::string saved = Output.File("notes.txt");
  test::WriteFileBytes(saved, "the earlier notes\r\n");
  // The chosen file exists already, so saving asks first; Yes leads on to the write that is meant
  // to fail.
  Window.Form->ConfirmOverwrite = [](const std::u16string&) { return QMessageBox::Yes; };
  // 2000 characters take at least 2000 bytes, well above the limit of 512.
  Window.Form->OCRPage().SetText(std::u16string(2000, u'x'));
  Window.Recorder.FileAnswers.push_back(QString::fromStdString(saved).toStdU16String());
  {
    const test::TFileSizeLimit limit(512);
    ASSERT_TRUE(limit.Held());
    Window.Form->OCRPage().dxBarLargeButtonSaveTextClick();
  }
  ASSERT_EQ(Window.Recorder.Messages.size(), 1u);
  EXPECT_EQ(Window.Recorder.Messages[0].Text,
            QString::fromStdString("Cannot create file \"" + saved + "\": File too large."));
  EXPECT_EQ(test::ReadFileBytes(saved), "the earlier notes\r\n");
  // The fixture's copy of the document is in this folder too, so exactly these two names are
  // expected.
  EXPECT_EQ(FilesIn(Output.Path()), (std::vector<std::string>{"manual.pdf", "notes.txt"}));
}

}  // namespace
}  // namespace pvx
