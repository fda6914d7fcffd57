// The file dialogs of both programs: shown on a folder, they read no file's contents (a read that blocks -
// /proc/kmsg, a hung network mount - would freeze the window for good), and the folder they open on is one
// that the user accepted, in this run or an earlier one, and that no command failed to use.
#include "platform/ui/file_dialogs.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <QApplication>
#include <QFileSystemModel>
#include <QSettings>
#include <QTimer>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "tests/support/offscreen_application.h"
#include "tests/support/test_support.h"

namespace pvx {
namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

// The names of the files in a folder that were opened (not the folder itself) while it was watched.
class TOpenWatch {
public:
  explicit TOpenWatch(const std::string& folder) : fHandle(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fHandle >= 0) inotify_add_watch(fHandle, folder.c_str(), IN_OPEN | IN_ACCESS);
  }
  ~TOpenWatch() {
    if (fHandle >= 0) ::close(fHandle);
  }
  bool Watching() const { return fHandle >= 0; }
  std::set<std::string> OpenedFiles() {
    alignas(inotify_event) char buffer[16384];
    for (;;) {
      const ssize_t length = ::read(fHandle, buffer, sizeof buffer);
      if (length <= 0) break;
      for (ssize_t at = 0; at < length;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if (!(event->mask & IN_ISDIR) && event->len > 0) fOpened.insert(event->name);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    return fOpened;
  }

private:
  int fHandle;
  std::set<std::string> fOpened;
};

// Shows the dialog on the folder until its list has every file's type, as the user sees it in the detail
// view; the type names by file name.
std::map<std::string, std::string> ListedTypes(QFileDialog& dialog, const std::string& folder, std::size_t files) {
  dialog.setViewMode(QFileDialog::Detail);
  dialog.show();
  auto* model = dialog.findChild<QFileSystemModel*>();
  EXPECT_NE(model, nullptr);
  std::map<std::string, std::string> types;
  if (!model) return types;
  const auto listed = [&] {
    types.clear();
    const QModelIndex root = model->index(Q(folder));
    for (int row = 0; row < model->rowCount(root); ++row) {
      const QString type = model->data(model->index(row, 2, root)).toString();
      if (!type.isEmpty()) types[model->index(row, 0, root).data().toString().toStdString()] = type.toStdString();
    }
    return types.size() == files;
  };
  EXPECT_TRUE(test::WaitUntil([&] {
    QCoreApplication::processEvents();
    return listed();
  }));
  dialog.hide();
  return types;
}

class FileDialogsTest : public ::testing::Test {
protected:
  void SetUp() override {
    test::OffscreenApplication();
    // A PDF whose name says so, one whose name does not, and a text file.
    test::WriteFileBytes(fDir.File("report.pdf"), "%PDF-1.4\n%%EOF\n");
    test::WriteFileBytes(fDir.File("scan"), "%PDF-1.4\n%%EOF\n");
    test::WriteFileBytes(fDir.File("notes.txt"), "notes\n");
  }
  test::TTempDir fDir;
};

TEST_F(FileDialogsTest, ListsAFolderWithoutOpeningAnyOfItsFiles) {
  // Qt's dialog as it comes reads the file without a telling name to find its type: the fault guarded here.
  {
    TOpenWatch watch(fDir.Path());
    ASSERT_TRUE(watch.Watching());
    QFileDialog plain(nullptr, "Open", Q(fDir.Path()));
    plain.setOption(QFileDialog::DontUseNativeDialog);
    ListedTypes(plain, fDir.Path(), 3);
    EXPECT_EQ(watch.OpenedFiles().count("scan"), 1u);
  }
  TOpenWatch watch(fDir.Path());
  QFileDialog dialog(nullptr, "Open");
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  PrepareFileDialog(dialog, Q(fDir.Path()));
  EXPECT_EQ(dialog.directory().absolutePath().toStdString(), fDir.Path());
  const std::map<std::string, std::string> types = ListedTypes(dialog, fDir.Path(), 3);
  EXPECT_EQ(watch.OpenedFiles(), std::set<std::string>());
  // Types still come from the names.
  EXPECT_NE(types.at("report.pdf").find("PDF"), std::string::npos) << types.at("report.pdf");
  EXPECT_EQ(types.at("scan").find("PDF"), std::string::npos) << types.at("scan");
}

// Accepts the next modal file dialog on folder (noting the folder it opened on), or cancels it when folder
// is empty.
void AnswerNextDialog(const std::string& folder, std::string* openedOn = nullptr) {
  QTimer::singleShot(0, [folder, openedOn] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    if (openedOn) *openedOn = dialog->directory().absolutePath().toStdString();
    if (folder.empty()) return dialog->reject();
    dialog->setDirectory(Q(folder));
    dialog->selectFile(Q(folder + "/report.pdf"));
    QMetaObject::invokeMethod(dialog, "accept");
  });
}

TEST_F(FileDialogsTest, OpensOnTheFolderAcceptedLastThatNoCommandFailedIn) {
  const std::string first = fDir.File("first"), second = fDir.File("second");
  for (const std::string& folder : {first, second}) {
    std::filesystem::create_directory(folder);
    test::WriteFileBytes(folder + "/report.pdf", "%PDF-1.4\n%%EOF\n");
  }
  AnswerNextDialog(first);
  EXPECT_EQ(OpenFileName(nullptr, "Open PDF", QString(), "PDF (*.pdf)").toStdString(), first + "/report.pdf");
  AnswerNextDialog(second);
  EXPECT_EQ(OpenFileNames(nullptr, "Open", QString(), "PDF (*.pdf)"), QStringList{Q(second + "/report.pdf")});
  EXPECT_EQ(StartFolder().toStdString(), second);
  EXPECT_TRUE(IsRememberedFolder(Q(second)));

  // A cancelled dialog changes nothing; the next one opens where the last one was accepted.
  std::string openedOn;
  AnswerNextDialog("", &openedOn);
  EXPECT_TRUE(OpenFileName(nullptr, "Open PDF", QString(), "PDF (*.pdf)").isEmpty());
  EXPECT_EQ(openedOn, second);

  // A command could not make its folder inside the second: the first is the start folder again, also for a
  // dialog that Qt would open on the folder it saw last (and kept for the next run).
  ForgetFolder(Q(second + "/report_Extracted_Images/"));
  EXPECT_FALSE(IsRememberedFolder(Q(second)));
  EXPECT_TRUE(IsRememberedFolder(Q(first)));
  AnswerNextDialog("", &openedOn);
  OpenFileName(nullptr, "Open PDF", QString(), "PDF (*.pdf)");
  EXPECT_EQ(openedOn, first);
  // A named folder wins; accepting the forgotten folder again makes it the start folder again.
  AnswerNextDialog(second, &openedOn);
  OpenFileName(nullptr, "Open PDF", Q(fDir.Path()), "PDF (*.pdf)");
  EXPECT_EQ(openedOn, fDir.Path());
  EXPECT_TRUE(IsRememberedFolder(Q(second)));
  EXPECT_EQ(StartFolder().toStdString(), second);
  // What the next start of the program reads, and a folder that has gone since is passed over.
  QSettings kept(QSettings::UserScope, QStringLiteral("QtProject"));
  EXPECT_EQ(kept.value(QStringLiteral("FileDialog/startFolders")).toStringList(), (QStringList{Q(second), Q(first)}));
  std::filesystem::remove_all(second);
  EXPECT_EQ(StartFolder().toStdString(), first);
}

}  // namespace
}  // namespace pvx
