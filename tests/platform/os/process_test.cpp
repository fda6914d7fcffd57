/*
 * Checks how programs are started and how the desktop helpers use them. RunProcess waits and
 * answers the exit status, while StartDetachedProcess only says whether the program started. The
 * desktop tests put fake commands or an empty folder in the way of the real tools, so no mail
 * program is opened.
 */
#include "platform/os/process.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/os/desktop_shell.h"
#include "tests/support/fake_command.h"
#include "tests/support/test_support.h"

namespace pvx {
namespace {

TEST(ProcessTest, RunProcessAnswersTheExitStatus) {
  EXPECT_EQ(RunProcess({"sh", "-c", "exit 0"}), 0);
  EXPECT_EQ(RunProcess({"sh", "-c", "exit 7"}), 7);
  // A process ended by a signal has no exit status and gives -1, the same answer as a program that
  // cannot be started.
  EXPECT_EQ(RunProcess({"sh", "-c", "kill -9 $$"}), -1);
  EXPECT_EQ(RunProcess({"pvx-no-such-program"}), -1);
  EXPECT_EQ(RunProcess({}), -1);
}

TEST(ProcessTest, DetachedProcessRunsWithoutBeingWaitedFor) {
  test::TTempDir dir;
  const std::string mark = dir.File("mark");
  // sh takes the first argument after the script as $0, here the path of the mark. The text is
  // moved into place when complete, so the mark is not seen while still empty.
  const char* script = "while [ ! -e \"$0.go\" ]; do sleep 0.05; done; echo done > \"$0.part\" && mv \"$0.part\" \"$0\"";
  ASSERT_TRUE(StartDetachedProcess({"sh", "-c", script, mark}));
  EXPECT_FALSE(StartDetachedProcess({"pvx-no-such-program"}));
  EXPECT_FALSE(StartDetachedProcess({}));
  // The program waits for this file, so StartDetachedProcess could not have come back had it waited.
  test::WriteFileBytes(mark + ".go", "");
  ASSERT_TRUE(test::WaitUntil([&] { return std::filesystem::exists(mark); }));
  EXPECT_EQ(test::ReadFileBytes(mark), "done\n");
}

TEST(DesktopShellTest, MailAddressCannotAddFieldsOfItsOwn) {
  test::TFakeCommand mailClient("xdg-mime", 0, "mail-client.desktop\n");
  test::TFakeCommand composer("xdg-email", 0);
  TMailDraft draft;
  // Left as it is, the question mark would begin the mailto fields and add a cc. Escaped, it stays
  // part of the address.
  draft.Recipient = "a b@example.com?cc=other@example.com&x=%";
  draft.Attachments = {"/tmp/one file.pdf"};
  EXPECT_EQ(ComposeMail(draft), TMailResult::Sent);
  EXPECT_EQ(composer.Arguments(),
            "--utf8\n--attach\n/tmp/one file.pdf\nmailto:a%20b@example.com%3Fcc%3Dother@example.com%26x%3D%25\n");
}

TEST(DesktopShellTest, MissingDesktopToolsAreReported) {
  // Copied into a string, because the pointer from getenv may not outlive the setenv below.
  const std::string savedPath = std::getenv("PATH");
  test::TTempDir empty;
  ::setenv("PATH", empty.Path().c_str(), 1);
  EXPECT_FALSE(OpenWithDesktop("/tmp"));
  EXPECT_EQ(ComposeMail({}), TMailResult::ComposerMissing);
  ::setenv("PATH", savedPath.c_str(), 1);
}

}  // namespace
}  // namespace pvx
