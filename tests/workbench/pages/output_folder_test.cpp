// The output-folder picker of the desktop, driven as a user would: each one opens on the folder it answered
// last.
#include "workbench/pages/output_folder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QTimer>
#include <filesystem>

#include "tests/workbench/pages/page_test_support.h"

namespace pvx::test {
namespace {

// Runs the picker once: notes the folder it opened on, then goes to folder and accepts, or cancels when
// folder is empty.
std::optional<std::string> PickOnce(const TFolderChooser& choose, const std::string& folder, std::string& openedOn) {
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    openedOn = dialog->directory().absolutePath().toStdString();
    if (folder.empty()) return dialog->reject();
    dialog->setDirectory(QString::fromStdString(folder));
    QMetaObject::invokeMethod(dialog, "accept");
  });
  return choose(nullptr, kSelectFolderTitle);
}

TEST(DesktopFolderChooser, OpensOnTheFolderChosenLast) {
  OffscreenApplication();
  TTempDir root;
  const std::string first = root.File("first");
  const std::string second = root.File("second");
  std::filesystem::create_directory(first);
  std::filesystem::create_directory(second);
  const std::string elsewhere = root.File("elsewhere");
  std::filesystem::create_directory(elsewhere);
  const TFolderChooser choose = DesktopFolderChooser();
  std::string openedOn;
  EXPECT_EQ(PickOnce(choose, first, openedOn), first);
  // Another file dialog (opening a document) meanwhile visits a folder of its own.
  std::string ignored;
  EXPECT_EQ(PickOnce(DesktopFolderChooser(), elsewhere, ignored), elsewhere);
  EXPECT_EQ(PickOnce(choose, second, openedOn), second);
  EXPECT_EQ(openedOn, first);
  // A cancelled picker leaves the folder to open on as it was.
  EXPECT_EQ(PickOnce(choose, "", openedOn), std::nullopt);
  EXPECT_EQ(openedOn, second);
  EXPECT_EQ(PickOnce(choose, "", openedOn), std::nullopt);
  EXPECT_EQ(openedOn, second);
}

TEST(DesktopFolderChooser, AFolderNoOutputCouldBeMadeInIsNotOpenedAgain) {
  OffscreenApplication();
  TTempDir root;
  const std::string good = root.File("good");
  std::filesystem::create_directory(good);
  const TFolderChooser choose = DesktopFolderChooser();
  std::string openedOn;
  ASSERT_EQ(PickOnce(choose, good, openedOn), good);
  const TMessageFunction ignore = [](const std::u16string&, TMessageIcon) {};
  ASSERT_TRUE(ForceFolder(ignore, good + "/doc_Extracted_TXT/"));

  // /proc, shown until its whole list is in (its kmsg blocks whoever reads it), then chosen: no folder can be
  // made in it.
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    dialog->setDirectory("/proc");
    auto* model = dialog->findChild<QFileSystemModel*>();
    ASSERT_NE(model, nullptr);
    const QModelIndex proc = model->index("/proc");
    EXPECT_TRUE(WaitUntil([&] {
      QCoreApplication::processEvents();
      return model->rowCount(proc) > 0 && !model->data(model->index(0, 2, proc)).toString().isEmpty();
    }));
    QMetaObject::invokeMethod(dialog, "accept");
  });
  ASSERT_EQ(choose(nullptr, kSelectFolderTitle), std::optional<std::string>("/proc"));
  std::u16string told;
  EXPECT_FALSE(ForceFolder([&](const std::u16string& text, TMessageIcon) { told = text; }, "/proc/doc_Extracted_TXT/"));
  EXPECT_NE(told.find(u"Cannot create folder"), std::u16string::npos);
  // The next picker opens where the last output went, not on /proc.
  EXPECT_EQ(PickOnce(choose, "", openedOn), std::nullopt);
  EXPECT_EQ(openedOn, good);
}

}  // namespace
}  // namespace pvx::test
