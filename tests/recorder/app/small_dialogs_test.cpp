// The file-name prompt, the delete confirmation, the About box and the Troubleshooter.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <map>

#include "platform/ui/link_label.h"
#include "recorder/app/form_about.h"
#include "recorder/app/form_delete_confirm.h"
#include "recorder/app/form_file_name.h"
#include "recorder/app/form_troubleshooter.h"
#include "tests/recorder/app/scripted_dialogs.h"

namespace pvx::recorder {
namespace {

using test::TScriptedDialogs;

// Drives the prompt without a modal loop by calling its handlers directly; messages and the folder
// choice go through the script.
TEST(FormName, NamesTheFormatAndAcceptsOnlyValidNames) {
  TScriptedDialogs script;
  // The callbacks hold a pointer to script, so script has to outlive dialogs and the forms that
  // use them.
  const TRecorderDialogs dialogs = script.Dialogs();
  TGlobalVars vars;
  vars.OP_OutputFolder = "/music/rec/";
  vars.OP_AutoMakeName = false;
  const char* labels[] = {"Enter the name of the Mp3 file:", "Enter the name of the Ogg file:",
                          "Enter the name of the Wma file:", "Enter the name of the Wav file:",
                          "Enter the name of the  file:"};
  // Formats 0 to 3 are Mp3, Ogg, Wma and Wav. Format 4 has no name, which leaves two spaces in the
  // label instead of causing a failure.
  for (std::uint8_t format = 0; format < 5; ++format) {
    vars.OP_OutputFormat = format;
    TFormName form(nullptr, vars, dialogs);
    form.LoadFromSettings();
    EXPECT_EQ(form.labName->text(), labels[format]);
  }

  TFormName form(nullptr, vars, dialogs);
  EXPECT_EQ(form.windowTitle(), "File Name");
  form.LoadFromSettings();
  EXPECT_EQ(form.labOutputPath->text(), "/music/rec/");
  EXPECT_FALSE(form.CheckBoxAutoMakeName->isChecked());
  // Every character the message names is refused, "+" among them.
  for (const char* bad : {"a:b", "", "what?", "x/y", "pipe|", "my song+1"}) {
    // A refused name adds a message and leaves the form unaccepted, so the same form can be tried
    // again with the next name.
    form.EditFileName->setText(bad);
    form.ButtonOKClick();
    EXPECT_FALSE(form.Accepted()) << bad;
    EXPECT_NE(form.result(), QDialog::Accepted) << bad;
  }
  // Six refused names give six messages in the order of the list, so index 0 belongs to "a:b" and
  // index 1 to the empty name.
  ASSERT_EQ(script.Messages.size(), 6u);
  EXPECT_EQ(script.Messages[0].Caption, "Invalid File Name");
  EXPECT_EQ(script.Messages[0].Icon, QMessageBox::Critical);
  EXPECT_EQ(script.Messages[0].Text,
            "The name you entered is not valid. Please note that file name can not contain any of the following "
            "character:  + \\ / : * ? \" < > |");
  // An empty name is asked for, not blamed on characters it does not hold.
  EXPECT_EQ(script.Messages[1].Caption, "Invalid File Name");
  EXPECT_EQ(script.Messages[1].Text, "Please enter a name for the file.");
  // A dot is allowed, and the text after it is kept as part of the name.
  form.EditFileName->setText("my song.1");
  form.ButtonOKClick();
  EXPECT_TRUE(form.Accepted());
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_EQ(form.FileNameText(), "my song.1");
  form.CheckBoxAutoMakeName->setChecked(true);
  // The check box reaches the settings through this call, whereas the folder change below is
  // stored without it.
  form.SaveToSettings();
  EXPECT_TRUE(vars.OP_AutoMakeName);

  // "Change" stores the chosen folder at once.
  script.PickedFolder = "/elsewhere/";
  form.labChange->Click();
  EXPECT_EQ(vars.OP_OutputFolder, "/elsewhere/");
  EXPECT_EQ(form.labOutputPath->text(), "/elsewhere/");
}

TEST(FormDeleteConfirmation, CarriesTheDeleteFromDiskChoice) {
  pvx::test::OffscreenApplication();
  TScriptedDialogs script;
  const TRecorderDialogs dialogs = script.Dialogs();
  TGlobalVars vars;
  TFormDeleteConfirmation form(nullptr, vars);
  EXPECT_EQ(form.windowTitle(), "Delete Confirmation");
  // Runs while EditSettings shows the form, after the box was filled from vars.DeleteFromDisk,
  // which is true in a new record.
  script.OnModal = [&](QDialog&) {
    EXPECT_TRUE(form.CheckBoxDeleteFromDisk->isChecked());
    form.CheckBoxDeleteFromDisk->setChecked(false);
    return int(QDialog::Rejected);
  };
  // EditSettings returns false for a rejected dialog and drops the cleared box, although the
  // handler had changed it.
  EXPECT_FALSE(EditSettings(dialogs, form, nullptr));
  EXPECT_TRUE(vars.DeleteFromDisk);  // cancelled: nothing changes
  // The same change again, this time accepted, so the two runs differ in the dialog's result
  // alone.
  script.OnModal = [&](QDialog&) {
    form.CheckBoxDeleteFromDisk->setChecked(false);
    return int(QDialog::Accepted);
  };
  EXPECT_TRUE(EditSettings(dialogs, form, nullptr));
  EXPECT_FALSE(vars.DeleteFromDisk);
}

TEST(FrmAbout, ShowsNameVersionYearAndOpensItsLinks) {
  TScriptedDialogs script;
  const TRecorderDialogs dialogs = script.Dialogs();
  TGlobalVars vars;
  TfrmAbout about(nullptr, vars, dialogs, "9.5.2");
  EXPECT_EQ(about.windowTitle(), "About");
  EXPECT_EQ(about.labAppName->text(), "Corvanta");
  EXPECT_EQ(about.labAppVersion->text(), "v9.5.2");
  // The year is taken from the clock, so the expectation does not go out of date.
  EXPECT_TRUE(about.labRights->text().contains(QString::number(QDate::currentDate().year())));
  EXPECT_EQ(about.labWebsite->text().toStdString(), vars.HomePage);
  EXPECT_EQ(about.labSupportEmail->text(), "support@corvanta.example");
  about.labWebsite->Click();
  about.labSupportEmail->Click();
  // The script notes each target before it answers. The mail link opens with a mailto: prefix that
  // its label does not show.
  EXPECT_EQ(script.Opened, (std::vector<std::string>{vars.HomePage, "mailto:support@corvanta.example"}));
  EXPECT_TRUE(script.Messages.empty());
  // Without a program to open it, a link says so instead of doing nothing.
  script.ShellOpens = false;
  about.labSupportEmail->Click();
  ASSERT_EQ(script.Messages.size(), 1u);
  EXPECT_TRUE(script.Messages[0].Text.contains("mailto:support@corvanta.example")) << script.Messages[0].Text.toStdString();
  EXPECT_EQ(script.Messages[0].Icon, QMessageBox::Warning);
  // An empty version leaves just the "v" prefix.
  TfrmAbout bare(nullptr, vars, dialogs, "");
  EXPECT_EQ(bare.labAppVersion->text(), "v");
}

TEST(TroubleshooterForm, OpensOnStreamingAudioAndWritesTheShowSetting) {
  TScriptedDialogs script;
  const TRecorderDialogs dialogs = script.Dialogs();
  TGlobalVars vars;
  vars.ShowTroubleshooter = true;
  TTroubleshooterForm form(nullptr, vars, dialogs);
  EXPECT_EQ(form.windowTitle(), "Troubleshooter");
  EXPECT_EQ(form.size(), QSize(481, 298));
  ASSERT_EQ(form.ListBoxLeft->count(), 4);
  EXPECT_EQ(form.ListBoxLeft->item(0)->text(), "   Windows Vista/7");
  // Moves to the first topic, so that the jump to topic 2 on showing is visible. The click handler
  // is called by hand and brings the page in line with the selected row.
  form.ListBoxLeft->setCurrentRow(0);
  form.ListBoxLeftClick();
  EXPECT_EQ(form.PageControlMain->currentIndex(), 0);
  form.show();
  EXPECT_EQ(form.ListBoxLeft->currentRow(), 2);
  EXPECT_EQ(form.PageControlMain->currentIndex(), 2);
  // The box has the opposite sense of the setting: it is clear while ShowTroubleshooter is true.
  EXPECT_FALSE(form.CheckBoxshowagain->isChecked());
  EXPECT_EQ(form.lab6->text(), "You can also use Brevello to Record and Edit streaming audio.");
  EXPECT_EQ(form.lab9->text(), "See: Recording Tutorials");
  EXPECT_FALSE(form.lab4->isVisibleTo(&form));
  // The longest topic is shown whole, however wide the desktop's font: no text is cut or overlapped.
  QApplication::processEvents();
  // A label must be at least as high as its wrapped text needs at its current width; the events
  // processed before let the layout settle. The cast gives the list one element type, as lab7 is
  // not declared as a plain QLabel.
  for (QLabel* label : {form.lab5, form.lab6, static_cast<QLabel*>(form.lab7)})
    EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->text().toStdString();
  // QRect::bottom() is the last row inside, so a strict comparison means no shared row: a label at
  // 10 with height 20 ends at 29, and the next may start at 30.
  EXPECT_LT(form.lab5->geometry().bottom(), form.lab6->geometry().top());
  EXPECT_LT(form.lab6->geometry().bottom(), form.lab7->geometry().top());

  // click() acts as the user would and emits clicked, which setChecked() does not.
  form.CheckBoxshowagain->click();
  EXPECT_FALSE(vars.ShowTroubleshooter);  // at once, before the dialog closes
  form.CheckBoxshowagain->click();
  EXPECT_TRUE(vars.ShowTroubleshooter);

  form.lab2->Click();
  form.lab4->Click();
  form.lab7->Click();
  form.lab9->Click();
  // Four clicks give three addresses, so one of the links opens nothing.
  EXPECT_EQ(script.Opened, (std::vector<std::string>{vars.VistaHelpPage, vars.HomePage + "Tutorials_Recording.html",
                                                     vars.HomePage + "Tutorials_Recording.html"}));
  form.ListBoxLeft->setCurrentRow(3);
  form.ListBoxLeftClick();
  EXPECT_EQ(form.PageControlMain->currentIndex(), 3);
  // Hiding and showing the form repeats its show step: the page goes from 3 back to 2, and the box
  // is filled anew from the setting changed in between.
  form.hide();
  vars.ShowTroubleshooter = false;
  form.show();
  EXPECT_EQ(form.PageControlMain->currentIndex(), 2);
  EXPECT_TRUE(form.CheckBoxshowagain->isChecked());
}

}  // namespace
}  // namespace pvx::recorder
