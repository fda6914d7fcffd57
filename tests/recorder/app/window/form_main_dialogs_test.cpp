// The window's commands that open the recorder's dialogs, and what their confirmation changes.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QListWidget>
#include <QMessageBox>
#include <QScreen>
#include <QRadioButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabWidget>
#include <filesystem>

#include "recorder/app/form_about.h"
#include "recorder/app/form_advanced_mixer.h"
#include "recorder/app/form_options.h"
#include "recorder/app/form_troubleshooter.h"
#include "recorder/app/hot_key_edit.h"
#include "recorder/app/settings_file.h"
#include "tests/recorder/app/window/recorder_window_support.h"

namespace pvx::recorder {
namespace {

using FormMainDialogsTest = test::RecorderWindowTest;

// Confirming the options must reach three places: the live settings, the window's own label and
// shortcut, and the settings file.
TEST_F(FormMainDialogsTest, OptionsAreSavedAndAppliedAtOnce) {
  ASSERT_NO_FATAL_FAILURE(OpenWindow());
  // No tab has the index -1, so the page checks below fail if no dialog ever came up.
  int page = -1;
  AnswerModal = [&](QDialog& dialog) {
    // A cast to a reference throws on any other dialog, so the test cannot go on with the wrong
    // one.
    auto& options = dynamic_cast<TFormOptions&>(dialog);
    page = options.PageControl->currentIndex();
    options.RadioButtonOgg->click();
    options.HotKeyStart->SetHotKey(0x4078);  // Ctrl+F9
    options.ButtonOKClick();
    return options.result();
  };
  Trigger("ActionOptions");
  EXPECT_EQ(page, TFormOptions::PageGeneral);
  EXPECT_EQ(GlobalVars.OP_OutputFormat, 1);
  EXPECT_EQ(Text("LabelFormat").left(3), "OGG");
  EXPECT_EQ(Child<QAction>("ActionRecord").shortcut().toString(), "Ctrl+F9");
  // A fresh object is filled from the file, so the check is of what was written and not of the
  // values in memory.
  TGlobalVars saved;
  ASSERT_TRUE(LoadSettings(saved));
  EXPECT_EQ(saved.OP_HotKeyStartRecording, "Ctrl+F9");

  // The same handler is still set: it confirms this second dialog too and overwrites `page`.
  Trigger("ActionSchedule");
  EXPECT_EQ(page, TFormOptions::PageSchedule);
}

TEST_F(FormMainDialogsTest, AboutTroubleshooterAndAdvancedOpenTheirDialogs) {
  ASSERT_NO_FATAL_FAILURE(OpenWindow());
  std::vector<std::string> shown;
  // One handler serves all three dialogs: a pointer cast gives null for the other types, so each
  // dialog adds just its own name.
  AnswerModal = [&](QDialog& dialog) {
    if (dynamic_cast<TfrmAbout*>(&dialog)) shown.push_back("about");
    if (auto* troubleshooter = dynamic_cast<TTroubleshooterForm*>(&dialog)) {
      shown.push_back("troubleshooter");
      troubleshooter->CheckBoxshowagain->click();
    }
    if (auto* advanced = dynamic_cast<TAdvFrm*>(&dialog)) {
      shown.push_back("advanced");
      advanced->show();  // the dialog names its line when it shows
      EXPECT_TRUE(advanced->windowTitle().startsWith("Advanced Properties for "));
    }
    // Centred on the window.
    EXPECT_NEAR(dialog.x() + dialog.width() / 2, Form->x() + Form->width() / 2, 1);
    return int(QDialog::Accepted);
  };
  // Set beforehand so that the click on the check box has something to change; the last check
  // would otherwise prove nothing.
  GlobalVars.ShowTroubleshooter = true;
  Trigger("ActionAbout");
  Trigger("ActionTroubleshooter");
  Form->ShowAdvancedDialog();
  // Comparing the whole list also catches a dialog that opened twice or out of turn.
  EXPECT_EQ(shown, (std::vector<std::string>{"about", "troubleshooter", "advanced"}));
  EXPECT_FALSE(GlobalVars.ShowTroubleshooter);
}

TEST_F(FormMainDialogsTest, TheTroubleshooterOpensAtStartUpWhenAsked) {
  {
    TGlobalVars vars = DefaultSettings(std::tm{});
    vars.ShowTroubleshooter = true;
    SaveSettings(vars);
  }
  bool shown = false;
  // The handler has to be in place before OpenWindow, because the dialog comes up while the window
  // opens.
  AnswerModal = [&](QDialog& dialog) {
    shown = dynamic_cast<TTroubleshooterForm*>(&dialog) != nullptr;
    return int(QDialog::Accepted);
  };
  ASSERT_NO_FATAL_FAILURE(OpenWindow());
  EXPECT_TRUE(shown);
}

// On the display's own fonts every topic fits the width of its group: the long Vista/7 link wraps as the
// texts do instead of widening the page past the group's right edge, where it was cut off.
TEST_F(FormMainDialogsTest, EveryTroubleshooterTopicFitsItsGroup) {
  ASSERT_NO_FATAL_FAILURE(OpenWindow());
  // Counted along with `page`, even past a `continue`, so the final check shows that the loop did
  // visit the topics.
  int pages = 0;
  AnswerModal = [&](QDialog& dialog) {
    auto& form = dynamic_cast<TTroubleshooterForm&>(dialog);
    form.show();
    for (int page = 0; page < form.PageControlMain->count(); ++page, ++pages) {
      SCOPED_TRACE(form.ListBoxLeft->item(page)->text().toStdString());
      form.ListBoxLeft->setCurrentRow(page);
      form.ListBoxLeftClick();
      // Lets pending layout and resize events run, so that the sizes measured below are those of
      // the page now chosen.
      QApplication::processEvents();
      const auto* scroll = form.PageControlMain->currentWidget()->findChild<QScrollArea*>();
      if (!scroll) {
        // ASSERT macros return without a value and cannot stand in a lambda that returns int,
        // hence a recorded failure and `continue`.
        ADD_FAILURE() << "no scroll area";
        continue;
      }
      EXPECT_LE(scroll->widget()->width(), scroll->viewport()->width());
      for (const QLabel* label : scroll->widget()->findChildren<QLabel*>()) {
        // Hidden labels take no part in the layout, so their geometry says nothing.
        if (!label->isVisibleTo(scroll->widget())) continue;
        EXPECT_LE(label->geometry().right(), scroll->viewport()->width()) << label->text().toStdString();
        // A label lower than its wrapped text needs at this width would cut off the last lines.
        EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->text().toStdString();
      }
    }
    return int(QDialog::Accepted);
  };
  Trigger("ActionTroubleshooter");
  EXPECT_EQ(pages, 4);
}

// A message naming a long file wraps within the screen, its frame and all, instead of growing past it.
TEST_F(FormMainDialogsTest, AMessageNamingALongFileStaysOnTheScreen) {
  test::TWindowManager manager(Home() + "/openbox.log");
  if (!manager.Ready()) GTEST_SKIP() << "no window manager framed a window (is openbox installed?)";
  ASSERT_NO_FATAL_FAILURE(OpenWindow());
  // 251 letters and the four characters of ".wav" make a file name of 255, with no space at which
  // it could wrap.
  const QString name = QString::fromStdString(Home() + "/" + std::string(251, 'a') + ".wav");
  for (const QString& text :
       {QString("The file \"%1\" cannot be created: its name is too long. Please choose a shorter name.").arg(name),
        name}) {
    // Both start as null rectangles, which `contains` rejects, so the check fails if the box was
    // never measured.
    QRect frame, screen;
    test::ShowRealMessageBox(Form.get(), text, "Corvanta", QMessageBox::Critical, [&](QMessageBox& box) {
      // Until the manager has framed the box, frameGeometry leaves out the title bar and borders.
      test::PumpUntil([&] { return test::Framed(box); }, 5);
      frame = box.frameGeometry();
      screen = box.screen()->availableGeometry();
    });
    EXPECT_TRUE(screen.contains(frame)) << "the box at " << frame.x() << "," << frame.y() << " " << frame.width()
                                        << "x" << frame.height() << " on a screen of " << screen.width() << "x"
                                        << screen.height();
  }
}

}  // namespace
}  // namespace pvx::recorder
