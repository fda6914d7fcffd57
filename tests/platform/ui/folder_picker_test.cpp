/*
 * Drives the modal folder picker from inside its own event loop and checks what the caller gets
 * back. Each picker test queues an action first and then calls PickFolder, which blocks until that
 * action accepts or rejects the dialog. The callback's messages are recorded along the way and
 * compared after the picker has closed. A last test covers the application-wide wait cursor.
 */
#include "platform/ui/folder_picker.h"

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <functional>

#include "platform/ui/screen_cursor.h"
#include "tests/support/offscreen_application.h"
#include "tests/support/test_support.h"

namespace pvx {
namespace {

// Runs the action on the picker once it is shown and running modally.
void WhenPickerShows(std::function<void(QFileDialog&)> action) {
  // The zero timer fires only when an event loop runs, which is the picker's own, so this must be
  // called before PickFolder. A failed assertion leaves only the lambda, and the action is then
  // skipped.
  QTimer::singleShot(0, [action = std::move(action)] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    action(*dialog);
  });
}

// Finds the button by its role, so the wording on it does not matter; null if the box has no such
// button.
QPushButton* AcceptButton(QFileDialog& dialog) {
  auto* buttons = dialog.findChild<QDialogButtonBox*>();
  for (QAbstractButton* button : buttons->buttons())
    if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole) return qobject_cast<QPushButton*>(button);
  return nullptr;
}

class FolderPickerTest : public ::testing::Test {
protected:
  void SetUp() override {
    test::OffscreenApplication();
    std::filesystem::create_directory(fDir.File("inner"));
    test::WriteFileBytes(fDir.File("file.txt"), "x");
  }
  test::TTempDir fDir;
};

TEST_F(FolderPickerTest, CallbackSteersThePickerAndTheChosenFolderComesBack) {
  std::vector<std::pair<TFolderPickerMessage, std::string>> messages;
  const TFolderPickerCallback callback = [&](TFolderPicker& picker, TFolderPickerMessage message,
                                             const std::string& path) {
    messages.emplace_back(message, path);
    if (message == TFolderPickerMessage::Initialized) picker.SetSelection(fDir.Path());
    picker.SetStatusText("status " + path);
    // The callback only ever disables the button, so the later check that it is enabled for a
    // folder rests on the picker itself.
    if (message == TFolderPickerMessage::SelectionChanged && path.empty()) picker.EnableOK(false);
  };
  bool acceptEnabledOnFile = true;
  std::string status;
  WhenPickerShows([&](QFileDialog& dialog) {
    EXPECT_EQ(dialog.windowTitle(), "Pick one");
    EXPECT_EQ(dialog.directory().absolutePath().toStdString(), fDir.Path());
    // Emitting the signal stands in for a click in the list. A file is no folder, so the callback
    // is expected to get an empty path.
    emit dialog.currentChanged(QString::fromStdString(fDir.File("file.txt")));
    acceptEnabledOnFile = AcceptButton(dialog)->isEnabled();
    emit dialog.currentChanged(QString::fromStdString(fDir.File("inner")));
    for (QLabel* label : dialog.findChildren<QLabel*>())
      if (label->text().startsWith("status")) status = label->text().toStdString();
    EXPECT_TRUE(AcceptButton(dialog)->isEnabled());
    dialog.setDirectory(QString::fromStdString(fDir.File("inner")));
    // QFileDialog makes accept protected, so it is invoked by name through the meta-object.
    QMetaObject::invokeMethod(&dialog, "accept");
  });
  std::string folder = "before";
  ASSERT_TRUE(PickFolder(nullptr, "Pick one", "", callback, folder));
  EXPECT_EQ(folder, fDir.File("inner"));
  EXPECT_FALSE(acceptEnabledOnFile);
  EXPECT_EQ(status, "status " + fDir.File("inner"));
  // Changing directory and accepting may add messages, so only the first three are fixed; the
  // assertion guards the indexing below.
  ASSERT_GE(messages.size(), 3u);
  EXPECT_EQ(messages[0], std::make_pair(TFolderPickerMessage::Initialized, std::string()));
  EXPECT_EQ(messages[1], std::make_pair(TFolderPickerMessage::SelectionChanged, std::string()));
  EXPECT_EQ(messages[2], std::make_pair(TFolderPickerMessage::SelectionChanged, fDir.File("inner")));
}

TEST_F(FolderPickerTest, CancelLeavesTheFolderAlone) {
  WhenPickerShows([&](QFileDialog& dialog) {
    EXPECT_EQ(dialog.directory().absolutePath().toStdString(), fDir.File("inner"));
    dialog.reject();
  });
  std::string folder = "before";
  // A null callback is allowed, and the output folder must keep its old value on cancel.
  EXPECT_FALSE(PickFolder(nullptr, "Pick one", fDir.File("inner"), nullptr, folder));
  EXPECT_EQ(folder, "before");
}

TEST(ScreenCursorTest, HourglassUntilTheDefaultReturns) {
  test::OffscreenApplication();
  SetScreenCursor(TCursor::crHourGlass);
  // Qt stacks override cursors: if the second call pushed another, one return to the default would
  // leave an hourglass behind.
  SetScreenCursor(TCursor::crHourGlass);
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
  SetScreenCursor(TCursor::crDefault);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

}  // namespace
}  // namespace pvx
