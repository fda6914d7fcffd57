// The main window's page range and its PDF to Image and PDF to TXT pages, driven through the window.
#include <gtest/gtest.h>

#include <QComboBox>
#include <filesystem>
#include <memory>

#include "tests/workbench/app/workbench_test_support.h"
#include "workbench/app/form_main.h"
#include "workbench/app/ribbon.h"

namespace pvx {
namespace {

using test::kAllTabsOn;

// A shown window over a four-page document whose folder picker answers a temporary folder.
class FormMainConversion : public ::testing::Test {
protected:
  FormMainConversion() : Folder(kAllTabsOn) {
    // This has to come before the window is made, since Qt widgets need an application object.
    test::WindowTestApplication();
    SetApplicationTitle("Test Bench");
    Form = std::make_unique<TFormMain>(Folder.Path(), Recorder.Dialogs());
    Form->show();
    Form->ChooseConversionFolder = [this](QWidget*, const std::string&) {
      // The count lets a test tell how often the folder was asked for, including not at all.
      ++Choices;
      return std::optional<std::string>(Output.Path());
    };
  }

  void Open() {
    // The copy lies in the folder that the picker answers, and its stem "manual" becomes the start
    // of the output folders' names.
    Document = Output.File("manual.pdf");
    std::filesystem::copy_file(test::TestDataPath("pdf/gs-manpage.pdf"), Document);
    Recorder.FileToOpen = QString::fromStdString(Document);
    Form->dxBarLargeButtonLoadClick();
  }

  // The order is From and To of the first settings group, then From and To of the second, so a
  // range shared by both groups reads as the same pair twice.
  std::vector<QString> RangeTexts() {
    return {Form->FromCombo(0).currentText(), Form->ToCombo(0).currentText(), Form->FromCombo(1).currentText(),
            Form->ToCombo(1).currentText()};
  }

  test::TProgramFolder Folder;
  test::TRecordingDialogs Recorder;
  // Declared after the folder and the recorder, the window is destroyed before them and never
  // outlives the dialogs it was given.
  std::unique_ptr<TFormMain> Form;
  test::TTempDir Output;
  std::string Document;
  int Choices = 0;
};

TEST_F(FormMainConversion, TabsShowTheirGroupsAndSettings) {
  TRibbon& ribbon = Form->Ribbon();
  ribbon.SetActiveTab(RibbonTabPDFtoImage);
  EXPECT_EQ(ribbon.ShownGroups(),
            (std::vector<QString>{"PDF Preview", "Page", "Set Page", "Settings", "PDF to Image"}));
  ribbon.SetActiveTab(RibbonTabPDFtoTXT);
  EXPECT_EQ(ribbon.ShownGroups(), (std::vector<QString>{"PDF Preview", "Page", "Set Page", "Settings", "PDF to TXT"}));
  EXPECT_EQ(Form->FormatCombo().count(), 11);
  EXPECT_EQ(Form->FormatCombo().currentText(), "JPEG");
  EXPECT_EQ(Form->FormatCombo().itemText(10), "G4 TIFF");
  EXPECT_EQ(Form->DPICombo().count(), 8);
  EXPECT_EQ(Form->DPICombo().currentText(), "96");
  // Without a document all four boxes show "0".
  EXPECT_EQ(RangeTexts(), std::vector<QString>(4, "0"));
}

TEST_F(FormMainConversion, BothSettingsGroupsFollowTheOneRange) {
  Open();
  EXPECT_EQ(RangeTexts(), (std::vector<QString>{"1", "4", "1", "4"}));
  EXPECT_EQ(Form->FromCombo(1).count(), 4);
  Form->FromCombo(1).setCurrentIndex(3);  // From above To is allowed
  // Index 1 is page 2. Each end is changed through a different group, so the check below proves
  // that the groups follow each other in both directions.
  Form->ToCombo(0).setCurrentIndex(1);
  EXPECT_EQ(Form->FromPage(), 4);
  EXPECT_EQ(Form->ToPage(), 2);
  EXPECT_EQ(RangeTexts(), (std::vector<QString>{"4", "2", "4", "2"}));
  // The document opens on page 1: one step forward makes page 2 the start, and another makes page
  // 3 the end.
  Form->dxBarLargeButtonNextClick();
  Form->dxBarLargeButtonSetAsFromClick();
  Form->dxBarLargeButtonNextClick();
  Form->dxBarLargeButtonSetAsEndClick();
  EXPECT_EQ(RangeTexts(), (std::vector<QString>{"2", "3", "2", "3"}));
  Form->dxBarLargeButtonAllPagesClick();
  EXPECT_EQ(RangeTexts(), (std::vector<QString>{"1", "4", "1", "4"}));
  Form->dxBarLargeButtonCloseClick();
  EXPECT_EQ(RangeTexts(), std::vector<QString>(4, "0"));
}

TEST_F(FormMainConversion, ConvertsTheRangeOfTheOpenDocument) {
  Open();
  // Indexes count from 0, so this is From 4 and To 3. The reversed range still converts pages 3
  // and 4, and page 2 must stay out.
  Form->FromCombo(0).setCurrentIndex(3);
  Form->ToCombo(0).setCurrentIndex(2);
  Form->FormatCombo().setCurrentIndex(5);  // PNG
  Form->DPICombo().setCurrentIndex(0);     // 50
  Form->dxBarLargeButtonPDFtoImageClick();
  const std::string images = Output.Path() + "/manual_Extracted_Images/";
  for (const char* name : {"page3output.png", "page4output.png"}) {
    // identify reports the format it finds in the data, so a file that merely has the .png
    // extension does not pass. A missing file prints no format and fails as well.
    const test::TCommandResult identify = test::RunCommand("identify -format '%m' " + test::ShellQuote(images + name));
    EXPECT_EQ(identify.Output, "PNG") << name;
  }
  EXPECT_FALSE(std::filesystem::exists(images + "page2output.png"));
  Form->dxBarLargeButtonPDFtoTXTClick();
  // The whole range goes into one text file. file_size throws if that file is missing, which also
  // fails the test.
  EXPECT_GT(std::filesystem::file_size(Output.Path() + "/manual_Extracted_TXT/pageoutput.txt"), 100u);
  EXPECT_EQ(Choices, 2);
  // The image conversion shows two messages, the output folder and then the result, while the text
  // conversion shows only its result.
  const std::vector<QString> texts = {QString::fromStdString(images), "The pages were rendered successfully.",
                                      "The pages were extracted successfully."};
  ASSERT_EQ(Recorder.Messages.size(), texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(Recorder.Messages[i].Text, texts[i]);
    EXPECT_EQ(Recorder.Messages[i].Caption, "Test Bench");
    EXPECT_EQ(Recorder.Messages[i].Icon, QMessageBox::Information);
  }
}

TEST_F(FormMainConversion, WithoutADocumentNothingIsAsked) {
  Form->dxBarLargeButtonPDFtoImageClick();
  Form->dxBarLargeButtonPDFtoTXTClick();
  // The missing document is noticed before the folder picker opens, so the user is not asked for a
  // folder in vain.
  EXPECT_EQ(Choices, 0);
  ASSERT_EQ(Recorder.Messages.size(), 2u);
  for (const test::TShownMessage& message : Recorder.Messages)
    EXPECT_EQ(message.Text, "No PDF is open. Please load one with Load PDF first.");
}

}  // namespace
}  // namespace pvx
