/*
 * Checks the workbench's helper functions for text, paths, files, mail, the busy cursor and folder
 * picking. File helpers run against real files in a temporary folder, while desktop programs are
 * replaced by fake commands whose exit status is preset and whose recorded arguments are compared.
 * Environment changes and fakes last only as long as the objects that install them, so their
 * scopes and order matter. The folder dialog blocks its caller, so the test queues the user's
 * action on a timer before opening it.
 */
#include "workbench/util/util_funcs.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFileDialog>
#include <QGuiApplication>
#include <QTimer>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "tests/support/env_override.h"
#include "tests/support/fake_command.h"
#include "tests/support/offscreen_application.h"
#include "tests/support/test_support.h"

namespace pvx {
namespace {

using test::ReadFileBytes;
using test::TTempDir;
using test::WriteFileBytes;

TEST(UtilFuncsTest, TextRoutines) {
  EXPECT_EQ(ComplementText(""), "");
  // Each byte is inverted: "A" is 0x41, and 0xFF - 0x41 = 0xBE.
  EXPECT_EQ(ComplementText("A"), "\xBE");
  // The 0xFF at the end becomes a zero byte after the first pass, so the round trip also shows
  // that the text is handled by its length and not cut at a zero.
  const std::string line = "Title=pdf \x01\xFF";
  EXPECT_EQ(ComplementText(ComplementText(line)), line);

  EXPECT_TRUE(IsTrueText("True"));
  // Only the exact spelling "True" counts, with no trimming and no change of case. The extension
  // check below ignores case but insists on the leading dot.
  for (const char* text : {"true", "TRUE", " True", "True ", "", "1"}) EXPECT_FALSE(IsTrueText(text)) << text;

  EXPECT_TRUE(IsPDFExt(".pdf"));
  EXPECT_TRUE(IsPDFExt(".PdF"));
  for (const char* text : {"pdf", ".pdfx", ".pd", ""}) EXPECT_FALSE(IsPDFExt(text)) << text;
}

TEST(UtilFuncsTest, PathRoutines) {
  struct Case {
    const char* path;
    const char* withoutExtension;
  };
  // The extension starts at the last dot after the last slash, so the dot in "/dir.x/file" is left
  // alone. A name that begins with its only dot is all extension, which reduces "/out/.hidden" to
  // "/out/".
  const Case cases[] = {{"/out/a.b.pdf", "/out/a.b"},
                        {"/dir.x/file", "/dir.x/file"},
                        {"/out/data", "/out/data"},
                        {"name.txt", "name"},
                        {"/out/.hidden", "/out/"}};
  for (const Case& c : cases) EXPECT_EQ(RemoveFileExt(c.path), c.withoutExtension) << c.path;

  EXPECT_EQ(AddTrailingBackslash("/"), "/");
  EXPECT_EQ(AddTrailingBackslash("/out"), "/out/");
  EXPECT_EQ(AddTrailingBackslash("/out/"), "/out/");
  // An empty path stays empty; adding a slash would turn it into the root folder.
  EXPECT_EQ(AddTrailingBackslash(""), "");

  const std::string config = GetConfigFileName();
  // The configuration file is expected beside the running program, whatever the working directory
  // is.
  EXPECT_EQ(config, std::filesystem::read_symlink("/proc/self/exe").parent_path().string() + "/iecore.dll");
}

TEST(UtilFuncsTest, MakeUniqueFileNameNumbersTakenNames) {
  TTempDir dir;
  const std::string pdf = dir.File("Scaned_PDF.pdf");
  EXPECT_EQ(MakeUniqueFileName(pdf), pdf);
  WriteFileBytes(pdf, "x");
  EXPECT_EQ(MakeUniqueFileName(pdf), dir.File("Scaned_PDF(1).pdf"));
  WriteFileBytes(dir.File("Scaned_PDF(1).pdf"), "x");
  EXPECT_EQ(MakeUniqueFileName(pdf), dir.File("Scaned_PDF(2).pdf"));

  WriteFileBytes(dir.File("a.b.pdf"), "x");
  // The number goes before the last extension only, so "a.b.pdf" becomes "a.b(1).pdf".
  EXPECT_EQ(MakeUniqueFileName(dir.File("a.b.pdf")), dir.File("a.b(1).pdf"));
  // A folder or a dangling link occupies the name as much as a file does.
  std::filesystem::create_directory(dir.File("data"));
  EXPECT_EQ(MakeUniqueFileName(dir.File("data")), dir.File("data(1)"));
  // A check that follows links would call this name free, because the target does not exist.
  std::filesystem::create_symlink(dir.File("nowhere"), dir.File("link.txt"));
  EXPECT_EQ(MakeUniqueFileName(dir.File("link.txt")), dir.File("link(1).txt"));
}

TEST(UtilFuncsTest, FileSizeAndDate) {
  TTempDir dir;
  // -1 keeps a missing file apart from an empty one, whose size is 0.
  EXPECT_EQ(FileSizeOf(dir.File("missing")), -1);
  EXPECT_EQ(FileDateOf(dir.File("missing")), 0);
  WriteFileBytes(dir.File("empty"), "");
  EXPECT_EQ(FileSizeOf(dir.File("empty")), 0);
  WriteFileBytes(dir.File("seven"), "1234567");
  EXPECT_EQ(FileSizeOf(dir.File("seven")), 7);

  // A sparse file above 4 GB keeps its full size.
  const std::string big = dir.File("big");
  WriteFileBytes(big, "");
  // truncate extends the file without writing its data, so the test needs hardly any disk space. A
  // size cut to 32 bits would come back as 5.
  constexpr std::int64_t kBigSize = (std::int64_t{1} << 32) + 5;
  ASSERT_EQ(::truncate(big.c_str(), kBigSize), 0);
  EXPECT_EQ(FileSizeOf(big), kBigSize);

  // 2001-02-03 04:05:06 UTC seen from UTC+2.
  {
    // In a POSIX TZ value the sign is reversed: "EET-2" lies two hours ahead of UTC. tzset makes
    // the C library take up the change, and the call after the block restores the former zone once
    // the override is gone.
    const test::TEnvOverride zone("TZ", "EET-2");
    ::tzset();
    const timespec times[2] = {{981173106, 0}, {981173106, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, big.c_str(), times, 0), 0);
    // The date counts days from 30 December 1899, with the time as a fraction: 3 February 2001 is
    // day 36925, and 06:05:06 local time is 21906 / 86400, about 0.25354. The tolerance of 1e-9
    // day is roughly a tenth of a millisecond.
    const double expected = 36925.0 + (6 * 3600 + 5 * 60 + 6) / 86400.0;
    EXPECT_NEAR(FileDateOf(big), expected, 1e-9);
  }
  ::tzset();
}

TEST(UtilFuncsTest, ShellFoldersFollowXdgDirectories) {
  TTempDir dir;
  const std::string config = dir.File("config");
  std::filesystem::create_directory(config);
  WriteFileBytes(config + "/user-dirs.dirs",
                 "# written by xdg-user-dirs-update\nXDG_DOCUMENTS_DIR=\"$HOME/Docs\"\nXDG_MUSIC_DIR=\"/srv/music/\"\n");
  const test::TEnvOverride home("HOME", dir.Path());
  const test::TEnvOverride configHome("XDG_CONFIG_HOME", config);

  EXPECT_EQ(GetShellFolder("AppData"), config);
  // $HOME inside the file's value is expanded, and the trailing slash of the music folder is
  // dropped below. "Favorites", for which the file has no entry, gives "/".
  EXPECT_EQ(GetShellFolder("Personal"), dir.Path() + "/Docs");
  EXPECT_EQ(GetShellFolder("My Music"), "/srv/music");
  EXPECT_EQ(GetShellFolder("Favorites"), "/");
}

TEST(UtilFuncsTest, SendMapiMailHandsTheFieldsToTheComposer) {
  // Answers the question for a mail client with a name, without which the composer would not be
  // started. It stays in force for the whole test, while each composer lives for one call.
  test::TFakeCommand mailClient("xdg-mime", 0, "mail-client.desktop\n");
  {
    test::TFakeCommand composer("xdg-email", 0);
    // Attachments are read by number from 0 until one is absent: attachment1 is missing, so
    // attachment2 is not passed on. In the next block the empty attachment0 ends the list before
    // attachment1 in the same way.
    const TMailFields fields{"to=someone@example.com", "Subject=Scan", "body=See attached",
                             "attachment0=/tmp/a.pdf", "attachment2=/tmp/c.pdf"};
    EXPECT_EQ(SendMapiMail(nullptr, fields), SUCCESS_SUCCESS);
    EXPECT_EQ(composer.Arguments(),
              "--utf8\n--subject\nScan\n--body\nSee attached\n--attach\n/tmp/a.pdf\nmailto:someone@example.com\n");
  }
  {
    // An empty value is no value: no recipient, no attachment.
    test::TFakeCommand composer("xdg-email", 0);
    EXPECT_EQ(SendMapiMail(nullptr, {"to=", "attachment0=", "attachment1=/tmp/b.pdf"}), SUCCESS_SUCCESS);
    EXPECT_EQ(composer.Arguments(), "--utf8\n");
  }
  const std::pair<int, std::int32_t> statuses[] = {{2, MAPI_E_ATTACHMENT_NOT_FOUND}, {3, MAPI_USER_ABORT},
                                                    {4, MAPI_E_FAILURE}};
  // The fake's exit status is fixed when it is made, so each status needs its own composer.
  for (const auto& [status, result] : statuses) {
    test::TFakeCommand composer("xdg-email", status);
    EXPECT_EQ(SendMapiMail(nullptr, {"subject=x"}), result) << status;
  }
}

// Without a mail client the desktop's composer would open the draft in a web browser that shows nothing:
// the composer is not started and the caller hears the user's mail was not sent.
TEST(UtilFuncsTest, SendMapiMailWithoutAMailClientReportsIt) {
  // The query itself succeeds with status 0; it is the empty output that means no client.
  test::TFakeCommand noClient("xdg-mime", 0, "");
  test::TFakeCommand composer("xdg-email", 0);
  EXPECT_EQ(SendMapiMail(nullptr, {"subject=x"}), MAPI_USER_ABORT);
  // Even a call without usable fields passes "--utf8", so an empty record shows that the composer
  // never ran.
  EXPECT_EQ(composer.Arguments(), "");
}

TEST(UtilFuncsTest, ShellOpenStartsTheDesktopOpener) {
  test::TFakeCommand opener("xdg-open", 0);
  ShellOpen("mailto:info@example.com");
  EXPECT_EQ(opener.Arguments(), "mailto:info@example.com\n");
}

TEST(UtilFuncsTest, BusyCursorNests) {
  test::OffscreenApplication();
  // With no override cursor set, Qt returns a null pointer, which is read here as the ordinary
  // arrow.
  const auto shape = [] {
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor ? cursor->shape() : Qt::ArrowCursor;
  };
  EndBusy();  // without a BeginBusy: nothing happens, and the count does not go below 0
  EXPECT_EQ(shape(), Qt::ArrowCursor);
  BeginBusy();
  BeginBusy();
  EXPECT_EQ(shape(), Qt::WaitCursor);
  // Two calls are open, so the first EndBusy must keep the wait cursor and only the second may
  // remove it.
  EndBusy();
  EXPECT_EQ(shape(), Qt::WaitCursor);
  EndBusy();
  EXPECT_EQ(shape(), Qt::ArrowCursor);
  BeginBusy();
  EXPECT_EQ(shape(), Qt::WaitCursor);
  EndBusy();
  EXPECT_EQ(shape(), Qt::ArrowCursor);
}

TEST(UtilFuncsTest, BrowseForFolderOpensOnTheGivenFolder) {
  test::OffscreenApplication();
  TTempDir dir;
  const std::string start = dir.File("start");
  std::filesystem::create_directory(start);
  std::string opened;
  // The zero-delay timer fires inside the dialog's own event loop, once BrowseForFolder is
  // blocking. Queued after that call it would come too late, as nothing would close the dialog.
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    opened = dialog->directory().absolutePath().toStdString();
    // QFileDialog declares accept as protected, so it is invoked by name through the meta-object.
    QMetaObject::invokeMethod(dialog, "accept");
  });
  // The string works both ways: it gives the folder to open on and receives the choice. After a
  // cancel it must keep its old value, which "kept" checks below.
  std::string folder = start;
  EXPECT_TRUE(BrowseForFolder(nullptr, folder, "Please select a folder", ""));
  EXPECT_EQ(opened, start);
  EXPECT_EQ(folder, start);

  QTimer::singleShot(0, [] {
    if (QWidget* dialog = QApplication::activeModalWidget()) qobject_cast<QDialog*>(dialog)->reject();
  });
  folder = "kept";
  EXPECT_FALSE(BrowseForFolder(nullptr, folder, "Please select a folder", dir.Path()));
  EXPECT_EQ(folder, "kept");
}

// The callback's part, against a picker that records what it is told.
class RecordingPicker : public TFolderPicker {
public:
  // Each call adds one entry ending in a semicolon, so comparing the log checks the order of the
  // calls and that no others were made.
  void SetSelection(const std::string& path) override { Log += "select " + path + ";"; }
  void SetStatusText(const std::string& text) override { Log += "status " + text + ";"; }
  void EnableOK(bool enable) override { Log += enable ? "enable;" : "disable;"; }
  std::string Log;
};

TEST(UtilFuncsTest, BrowseFolderCallbackSteersThePicker) {
  struct Case {
    TFolderPickerMessage message;
    const char* parameter;
    const char* log;
  };
  // An empty path stands for a selection that is no usable folder: the status is cleared and OK
  // disabled. With "/home" only the status changes, and "/start", passed as the start folder, is
  // selected on initialisation.
  const Case cases[] = {{TFolderPickerMessage::Initialized, "", "select /start;"},
                        {TFolderPickerMessage::SelectionChanged, "/home", "status /home;"},
                        {TFolderPickerMessage::SelectionChanged, "", "status ;disable;"}};
  for (const Case& c : cases) {
    RecordingPicker picker;
    EXPECT_EQ(BrowseFolderCallback(picker, c.message, c.parameter, "/start"), 0);
    EXPECT_EQ(picker.Log, c.log);
  }
}

}  // namespace
}  // namespace pvx
