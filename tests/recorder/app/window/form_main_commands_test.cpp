// The recorder window's naming of recordings, its panels and its file commands.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iostream>

#include "recorder/app/file_item.h"
#include "recorder/app/form_file_name.h"
#include "recorder/app/settings_file.h"
#include "tests/platform/audio/audio_test_signals.h"
#include "tests/recorder/app/window/recorder_window_support.h"
#include "tests/support/refusing_folder.h"

namespace pvx::recorder {
namespace {

using FormMainCommandsTest = test::RecorderWindowTest;

// Records about a second under the name the window chooses; the listed file, or empty when none was made.
std::string RecordASecond(const std::function<void(const char*)>& click, TFormMain& form) {
  const int rows = form.findChild<QTreeWidget*>("ListViewFiles")->topLevelItemCount();
  click("Recordbutton");
  if (!form.Recording()) return {};
  test::PumpFor(1.0);
  click("Stopbutton");
  EXPECT_TRUE(test::PumpUntil([&] { return form.RecordingsWritten(); }));
  const int now = form.findChild<QTreeWidget*>("ListViewFiles")->topLevelItemCount();
  return now > rows ? form.FileItemOf(now - 1).FileName : std::string();
}

// A typed name gets the format's extension even when it has one; an existing file is replaced only when
// the user says yes.
TEST_F(FormMainCommandsTest, TypedNamesAndTheOverwriteQuestion) {
  ASSERT_NO_FATAL_FAILURE(OpenWindowPlayingTone());
  GlobalVars.OP_AutoMakeName = false;
  const auto click = [this](const char* name) { Click(name); };
  const std::string folder = GlobalVars.OP_OutputFolder;

  QString typed;
  QString prompt;
  AnswerModal = [&](QDialog& dialog) {
    auto* name = dynamic_cast<TFormName*>(&dialog);
    EXPECT_NE(name, nullptr);
    if (!name) return int(QDialog::Rejected);
    prompt = name->labName->text();
    if (typed.isEmpty()) return int(QDialog::Rejected);
    name->EditFileName->setText(typed);
    for (QPushButton* button : name->findChildren<QPushButton*>())
      if (button->text() == "&OK") button->click();
    return name->Accepted() ? int(QDialog::Accepted) : int(QDialog::Rejected);
  };

  typed = "";  // cancelled: nothing starts
  EXPECT_EQ(RecordASecond(click, *Form), "");
  EXPECT_EQ(prompt, "Enter the name of the Wav file:");

  typed = "song";
  EXPECT_EQ(RecordASecond(click, *Form), folder + "song.wav");
  typed = "song.wav";
  EXPECT_EQ(RecordASecond(click, *Form), folder + "song.wav.wav");
  EXPECT_TRUE(Questions.empty());

  // The same name again: the question comes, and No keeps the file as it was.
  const auto sizeBefore = std::filesystem::file_size(folder + "song.wav");
  Dialogs.Ask = [this](QWidget*, const QString& text, const QString& caption) {
    Questions.push_back(text + "|" + caption);
    return QMessageBox::No;
  };
  Form.reset();
  ASSERT_NO_FATAL_FAILURE(OpenWindow());
  GlobalVars.OP_OutputFormat = 3;
  GlobalVars.OP_AutoMakeName = false;
  Form->ApplySettings();
  typed = "song";
  EXPECT_EQ(RecordASecond(click, *Form), "");
  ASSERT_EQ(Questions.size(), 1u);
  EXPECT_EQ(Questions[0], "File already exist, do you want to overwrite it?|File already exist");
  EXPECT_EQ(std::filesystem::file_size(folder + "song.wav"), sizeBefore);
}

// "mmdd-hhnnss" of a moment, as the window names its takes.
std::string StampOf(std::time_t moment) {
  std::tm fields{};
  localtime_r(&moment, &fields);
  char text[32];
  std::strftime(text, sizeof text, "%m%d-%H%M%S", &fields);
  return text;
}

// A name the window makes up that is taken already (a take started in the same second as the one before) gets
// a number, as a scheduled take's does: nothing is asked and the earlier file stays as it was.
TEST_F(FormMainCommandsTest, AMadeUpNameTakenAlreadyGetsANumber) {
  ASSERT_NO_FATAL_FAILURE(OpenWindowPlayingTone());
  GlobalVars.OP_AutoMakeName = true;
  const std::string folder = GlobalVars.OP_OutputFolder;
  // Every second the take may start in holds a take already.
  const std::time_t from = std::time(nullptr);
  for (std::time_t second = from; second < from + 120; ++second)
    pvx::test::WriteFileBytes(folder + "rec" + StampOf(second) + ".wav", "earlier take");
  const std::string take = RecordASecond([this](const char* name) { Click(name); }, *Form);
  EXPECT_TRUE(Questions.empty()) << Questions.front().toStdString();
  EXPECT_TRUE(Messages.empty()) << Messages.front().Text.toStdString();
  ASSERT_EQ(take.size(), folder.size() + std::strlen("rec0000-000000-2.wav")) << take;
  const std::string earlier = take.substr(0, take.size() - std::strlen("-2.wav")) + ".wav";
  EXPECT_EQ(take, earlier.substr(0, earlier.size() - 4) + "-2.wav");
  EXPECT_EQ(pvx::test::ReadFileBytes(earlier), "earlier take");
  EXPECT_NEAR(std::stod(pvx::test::ProbeAudio(take)["duration"]), 1.0, 0.5);
}

// A name as long as the folder takes (its temporary name beside it would not be) is recorded; a longer one
// is refused for its length, and neither leaves a file behind.
TEST_F(FormMainCommandsTest, LongNamesAreRecordedOrRefusedForTheirLength) {
  ASSERT_NO_FATAL_FAILURE(OpenWindowPlayingTone());
  GlobalVars.OP_AutoMakeName = false;
  QString typed;
  AnswerModal = [&](QDialog& dialog) {
    auto* name = dynamic_cast<TFormName*>(&dialog);
    if (!name) return int(QDialog::Rejected);
    name->EditFileName->setText(typed);
    name->ButtonOKClick();
    return name->Accepted() ? int(QDialog::Accepted) : int(QDialog::Rejected);
  };
  const auto click = [this](const char* name) { Click(name); };
  const std::string folder = GlobalVars.OP_OutputFolder;
  const auto filesInFolder = [&] {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    return names;
  };

  for (const int length : {245, 251}) {  // 249 and 255 bytes with ".wav"
    SCOPED_TRACE(length);
    typed = QString(length, 'a');
    const std::string path = folder + std::string(length, 'a') + ".wav";
    EXPECT_EQ(RecordASecond(click, *Form), path);
    EXPECT_TRUE(Messages.empty()) << Messages.front().Text.toStdString();
    const auto probed = pvx::test::ProbeAudio(path);
    EXPECT_NEAR(probed.count("duration") ? std::stod(probed.at("duration")) : 0.0, 1.0, 0.5) << "a second of tone";
    std::filesystem::remove(path);
  }

  typed = QString(252, 'b');
  EXPECT_EQ(RecordASecond(click, *Form), "");
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0].Text.toStdString(), "The file \"" + folder + std::string(252, 'b') +
                                                ".wav\" cannot be created: its name is too long. Please choose a "
                                                "shorter name.");
  EXPECT_EQ(filesInFolder(), std::vector<std::string>{}) << "nothing is left behind";
}

// A take recorded again under its name, answering Yes to overwrite, keeps one row, which shows the new
// take; adding the file again adds no row; deleting the row with its file deletes the one take there is;
// and a row whose file went away says so when played.
TEST_F(FormMainCommandsTest, AnOverwrittenTakeKeepsOneRow) {
  ASSERT_NO_FATAL_FAILURE(OpenWindowPlayingTone());
  GlobalVars.OP_AutoMakeName = false;
  AnswerModal = [&](QDialog& dialog) {
    auto* name = dynamic_cast<TFormName*>(&dialog);
    if (!name) return int(QDialog::Accepted);  // the delete confirmation, its box ticked as it comes
    name->EditFileName->setText("My take");
    name->ButtonOKClick();
    return name->Accepted() ? int(QDialog::Accepted) : int(QDialog::Rejected);
  };
  const std::string path = GlobalVars.OP_OutputFolder + "My take.wav";
  const auto recordFor = [this](double seconds) {
    Click("Recordbutton");
    ASSERT_TRUE(Form->Recording());
    test::PumpFor(seconds);
    Click("Stopbutton");
    ASSERT_TRUE(test::PumpUntil([this] { return Form->RecordingsWritten(); }));
  };
  ASSERT_NO_FATAL_FAILURE(recordFor(1.0));
  ASSERT_EQ(List().topLevelItemCount(), 1);
  ASSERT_NO_FATAL_FAILURE(recordFor(2.5));
  EXPECT_EQ(Questions.size(), 1u) << "the overwrite question";
  ASSERT_EQ(List().topLevelItemCount(), 1) << "one file, one row";
  EXPECT_EQ(Form->FileItemOf(0).FileName, path);
  // The row shows the new take's length in whole seconds, however long a busy machine made it.
  const int seconds = int(std::stod(pvx::test::ProbeAudio(path)["duration"]));
  EXPECT_GE(seconds, 2);
  EXPECT_EQ(List().topLevelItem(0)->text(2), QString("0:00:%1").arg(seconds, 2, 10, QChar('0')))
      << "the row shows the new take";
  EXPECT_EQ(List().topLevelItem(0)->text(3).toStdString(), FileSizeText(std::filesystem::file_size(path)));

  FilesToOpen = {QString::fromStdString(path), QString::fromStdString(GlobalVars.OP_OutputFolder + "./My take.wav")};
  Trigger("ActionListAddFiles");
  EXPECT_EQ(List().topLevelItemCount(), 1) << "a listed file is not added again";
  EXPECT_EQ(pvx::test::ReadFileBytes(GetListFileName()), path + "\r\n");

  // The row's file goes away behind the program's back: playing it says so.
  const std::string moved = Home() + "/moved.wav";
  std::filesystem::rename(path, moved);
  SelectRow(0);
  Trigger("ActionPlay");
  EXPECT_FALSE(Form->Playing());
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0].Text.toStdString(),
            "The file \"" + path + "\" is missing: it was moved, renamed or deleted after it was listed.");
  std::filesystem::rename(moved, path);
  Messages.clear();

  // Deleting the one row with its file leaves neither.
  SelectRow(0);
  Trigger("ActionListDel");
  EXPECT_EQ(List().topLevelItemCount(), 0);
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_TRUE(Messages.empty()) << Messages.front().Text.toStdString();
}

// The bottom area shows the list or the mixer, and folds away to the compact height.
TEST_F(FormMainCommandsTest, BottomPanelsAndHeights) {
  ASSERT_NO_FATAL_FAILURE(OpenWindow());
  EXPECT_EQ(Text("LabelPanel1"), "Files List");
  Click("ShowMixerbutton");
  EXPECT_EQ(Text("LabelPanel1"), "Mixer");
  EXPECT_EQ(Text("LabelPanel2"), "Mixer");
  EXPECT_TRUE(GlobalVars.OP_ShowMixerWindows);
  EXPECT_TRUE(Child<QAbstractButton>("ShowMixerbutton").isChecked());
  EXPECT_FALSE(Child<QAbstractButton>("ShowFileListbutton").isChecked());
  Click("ShowHidebutton");
  EXPECT_EQ(Form->height(), GlobalVars.CompactHeight);
  EXPECT_FALSE(GlobalVars.OP_ShowBottomPanel);
  Click("ShowHidebutton");
  EXPECT_EQ(Form->height(), GlobalVars.FullHeight);
  Click("devclosebutton");
  EXPECT_EQ(Form->height(), GlobalVars.CompactHeight);
  Click("ShowFileListbutton");
  EXPECT_EQ(Form->height(), GlobalVars.FullHeight);
  EXPECT_EQ(Text("LabelPanel1"), "Files List");
  // The choice is kept for the next start.
  Click("ShowMixerbutton");
  Click("ShowHidebutton");
  CloseWindow();
  ASSERT_NO_FATAL_FAILURE(OpenWindow());
  EXPECT_EQ(Form->height(), GlobalVars.CompactHeight);
  EXPECT_EQ(Text("LabelPanel1"), "Mixer");
}

// Edit hands the file to the audio editor when it is installed and says so when it is not; copy and
// open-folder work on the selected rows.
TEST_F(FormMainCommandsTest, FileCommandsOnTheSelectedRows) {
  ASSERT_NO_FATAL_FAILURE(OpenWindow());
  const std::string file = Home() + "/take one.wav";
  ASSERT_EQ(pvx::test::RunCommand("sox -n -r 44100 -c 2 -b 16 " + pvx::test::ShellQuote(file) +
                                  " synth 0.5 sine 440 2>&1")
                .Status,
            0);
  FilesToOpen = {QString::fromStdString(file)};
  Trigger("ActionListAddFiles");
  EXPECT_EQ(GlobalVars.LastOpenDir, Home() + "/");
  SelectRow(0);

  Trigger("ActionEditAudioFiles");
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_TRUE(Messages[0].Text.startsWith("The audio editor Brevello is not installed."));
  EXPECT_TRUE(Started.empty());
  const std::string editor = Home() + "/Brevello";
  pvx::test::WriteFileBytes(editor, "#!/bin/sh\n");
  std::filesystem::permissions(editor, std::filesystem::perms::owner_all);
  Trigger("ActionEditAudioFiles");
  ASSERT_EQ(Started.size(), 1u);
  EXPECT_EQ(Started[0].toStdString(), editor + " " + file);

  Trigger("ActionOpenFolder");
  ASSERT_EQ(Opened.size(), 1u);
  EXPECT_EQ(Opened[0].toStdString(), Home() + "/");

  const std::string target = Home() + "/copies";
  std::filesystem::create_directories(target);
  pvx::test::WriteFileBytes(target + "/other.wav", "x");
  Dialogs.BrowseFolder = [&](QWidget*, std::string& folder, const std::string& title) {
    EXPECT_EQ(title, "Please select a folder");
    folder = target;
    return true;
  };
  Form.reset();
  ASSERT_NO_FATAL_FAILURE(OpenWindow());
  SelectRow(0);
  Trigger("ActionListCopy");
  EXPECT_EQ(pvx::test::ReadFileBytes(target + "/take one.wav"), pvx::test::ReadFileBytes(file));
  EXPECT_TRUE(Questions.empty());
  EXPECT_EQ(Messages.size(), 1u) << "only the editor's note";
}

// Names in a folder, sorted.
std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// A copy onto a stick that fills up, into a folder that may not be written, and onto a file of the same name:
// each failure names the file and the system's reason, no part of a copy is left behind, and a file of the
// same name is replaced only when the user says yes, and then only by the whole copy.
TEST_F(FormMainCommandsTest, ACopyIsWholeOrSaidAndReplacesOnlyWhenTheUserSaysSo) {
  using TKind = pvx::test::TRefusingFolder::TKind;
  std::string picked;
  QMessageBox::StandardButton answer = QMessageBox::Yes;
  Dialogs.BrowseFolder = [&](QWidget*, std::string& folder, const std::string&) {
    folder = picked;
    return true;
  };
  Dialogs.Ask = [&](QWidget*, const QString& text, const QString& caption) {
    Questions.push_back(text + "|" + caption);
    return answer;
  };
  ASSERT_NO_FATAL_FAILURE(OpenWindow());
  // Ten seconds of CD sound, 1.7 MiB: more than the stick takes.
  const std::string take = test::MakeToneFile(Home() + "/take.wav", 10, 440);
  FilesToOpen = {QString::fromStdString(take)};
  Trigger("ActionListAddFiles");
  ASSERT_EQ(List().topLevelItemCount(), 1);
  const std::string takeBytes = pvx::test::ReadFileBytes(take);

  const struct {
    const char* Name;
    TKind Kind;
    const char* Earlier;  // a file named as the take in the folder beforehand, or none
    QMessageBox::StandardButton Answer;
    bool Refused;         // the folder refuses the copy
    bool Replaced;        // the take stands in the folder afterwards, in place of the earlier file
  } cases[] = {
      {"a full stick", TKind::Full, nullptr, QMessageBox::Yes, true, false},
      {"a read-only folder", TKind::ReadOnly, nullptr, QMessageBox::Yes, true, false},
      {"a file of the same name, kept", TKind::Full, "earlier take", QMessageBox::No, false, false},
      {"a file of the same name, replaced", TKind::ReadOnly, "earlier take", QMessageBox::Yes, false, true},
      {"a file of the same name on a full stick", TKind::Full, "earlier take", QMessageBox::Yes, true, false},
  };
  int folders = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // A stick that refuses holds 1 MiB; one that takes the copy, enough.
    pvx::test::TRefusingFolder stick(Home() + "/stick" + std::to_string(++folders), c.Kind,
                                     c.Refused ? 1 << 20 : 16 << 20);
    if (c.Earlier) pvx::test::WriteFileBytes(stick.Path() + "/take.wav", c.Earlier);
    const int reason = c.Refused ? stick.Refuse() : 0;
    if (c.Refused && reason == 0) {
      std::cout << "skipped here: a folder that refuses writes cannot be made\n";
      continue;
    }
    picked = stick.Path();
    answer = c.Answer;
    Messages.clear();
    Questions.clear();
    SelectRow(0);
    Trigger("ActionListCopy");

    if (c.Earlier) {
      ASSERT_EQ(Questions.size(), 1u);
      EXPECT_EQ(Questions[0].toStdString(), "The folder \"" + stick.Path() +
                                                "\" already holds a file named \"take.wav\". Do you want to replace "
                                                "it?|File already exist");
    } else {
      EXPECT_TRUE(Questions.empty());
    }
    if (c.Refused) {
      ASSERT_EQ(Messages.size(), 1u);
      EXPECT_EQ(Messages[0].Text.toStdString(), "The file \"" + take + "\" could not be copied to \"" + stick.Path() +
                                                    "\": " + std::strerror(reason) + ".");
      EXPECT_EQ(Messages[0].Icon, QMessageBox::Critical);
    } else {
      EXPECT_TRUE(Messages.empty()) << Messages.front().Text.toStdString();
    }
    // Nothing but the earlier file or the whole copy: no part of a copy, no temporary file.
    EXPECT_EQ(NamesIn(stick.Path()), c.Earlier ? std::vector<std::string>{"take.wav"} : std::vector<std::string>{});
    if (c.Earlier) {
      EXPECT_TRUE(pvx::test::ReadFileBytes(stick.Path() + "/take.wav") == (c.Replaced ? takeBytes : c.Earlier))
          << (c.Replaced ? "the file was not replaced by the whole take" : "the earlier file was changed");
    }
  }
  EXPECT_TRUE(pvx::test::ReadFileBytes(take) == takeBytes) << "the take itself changed";
}

// Deleting rows with their files: a file that cannot be deleted (its folder may not be written) is named with
// the reason and keeps its row; the others go with theirs.
TEST_F(FormMainCommandsTest, AFileThatCannotBeDeletedIsSaidAndKeepsItsRow) {
  ASSERT_NO_FATAL_FAILURE(OpenWindow());
  pvx::test::TRefusingFolder stick(Home() + "/stick", pvx::test::TRefusingFolder::TKind::ReadOnly, 1 << 20);
  const std::string first = test::MakeToneFile(Home() + "/first.wav", 0.5, 440);
  const std::string kept = test::MakeToneFile(stick.Path() + "/kept.wav", 0.5, 440);
  const std::string last = test::MakeToneFile(Home() + "/last.wav", 0.5, 440);
  const int reason = stick.Refuse();
  if (reason == 0) GTEST_SKIP() << "a folder that refuses writes cannot be made here";
  FilesToOpen = {QString::fromStdString(first), QString::fromStdString(kept), QString::fromStdString(last)};
  Trigger("ActionListAddFiles");
  ASSERT_EQ(List().topLevelItemCount(), 3);
  GlobalVars.DeleteFromDisk = true;
  AnswerModal = [](QDialog&) { return int(QDialog::Accepted); };  // the confirmation, its box ticked

  Trigger("ActionSelectAllFiles");
  Trigger("ActionListDel");
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0].Text.toStdString(),
            "The file \"" + kept + "\" could not be deleted: " + std::strerror(reason) + ".\nIt stays in the list.");
  EXPECT_EQ(Messages[0].Icon, QMessageBox::Warning);
  ASSERT_EQ(List().topLevelItemCount(), 1);
  EXPECT_EQ(Form->FileItemOf(0).FileName, kept);
  EXPECT_TRUE(std::filesystem::exists(kept));
  EXPECT_FALSE(std::filesystem::exists(first));
  EXPECT_FALSE(std::filesystem::exists(last));
  EXPECT_EQ(pvx::test::ReadFileBytes(GetListFileName()), kept + "\r\n");
}

}  // namespace
}  // namespace pvx::recorder
