// Writing outputs through a temporary file: the replaced file keeps its mode, a symbolic link keeps pointing
// at the file it names (which gets the new bytes), and neither a dropped nor a killed write leaves a
// temporary file or a half-written target behind.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "platform/os/file_stream.h"
#include "tests/support/test_support.h"

namespace pvx {
namespace {

std::set<std::string> Names(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

bool Write(const std::string& path, const std::string& bytes, bool commit = true) {
  TAtomicFileWriter writer(path);
  if (!writer.IsOpen()) return false;
  writer.Stream().WriteString(bytes);
  return !commit || writer.Commit();
}

mode_t ModeOf(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

TEST(AtomicFileWriter, AReplacedFileKeepsItsMode) {
  test::TTempDir folder;
  const std::string target = folder.File("private.pdf");
  for (const mode_t mode : {0600, 0640, 0755}) {
    test::WriteFileBytes(target, "old");
    ASSERT_EQ(::chmod(target.c_str(), mode), 0);
    ASSERT_TRUE(Write(target, "new"));
    EXPECT_EQ(ModeOf(target), mode);
    EXPECT_EQ(test::ReadFileBytes(target), "new");
  }
  // A new file gets the usual permissions under the umask, not a temporary file's private ones.
  const mode_t mask = ::umask(022);
  ASSERT_TRUE(Write(folder.File("fresh.pdf"), "x"));
  ::umask(mask);
  EXPECT_EQ(ModeOf(folder.File("fresh.pdf")), 0644u);
  EXPECT_EQ(Names(folder.Path()), (std::set<std::string>{"fresh.pdf", "private.pdf"}));
}

TEST(AtomicFileWriter, ALinkKeepsPointingAtItsUpdatedTarget) {
  test::TTempDir folder;
  std::filesystem::create_directory(folder.File("real"));
  test::WriteFileBytes(folder.File("real/file.pdf"), "old");
  // An absolute link, a relative one, and a link to that link.
  std::filesystem::create_symlink(folder.File("real/file.pdf"), folder.File("absolute.pdf"));
  std::filesystem::create_symlink("real/file.pdf", folder.File("relative.pdf"));
  std::filesystem::create_symlink("relative.pdf", folder.File("chained.pdf"));
  for (const char* link : {"absolute.pdf", "relative.pdf", "chained.pdf"}) {
    SCOPED_TRACE(link);
    ASSERT_TRUE(Write(folder.File(link), link));
    EXPECT_TRUE(std::filesystem::is_symlink(folder.File(link)));
    EXPECT_EQ(test::ReadFileBytes(folder.File("real/file.pdf")), link);
  }
  // A dangling link makes the file it names.
  std::filesystem::create_symlink("real/new.pdf", folder.File("dangling.pdf"));
  ASSERT_TRUE(Write(folder.File("dangling.pdf"), "made"));
  EXPECT_TRUE(std::filesystem::is_symlink(folder.File("dangling.pdf")));
  EXPECT_EQ(test::ReadFileBytes(folder.File("real/new.pdf")), "made");
  EXPECT_EQ(Names(folder.File("real")), (std::set<std::string>{"file.pdf", "new.pdf"}));
}

TEST(AtomicFileWriter, NoTemporaryFileOutlivesADroppedOrKilledWrite) {
  test::TTempDir folder;
  const std::string target = folder.File("out.pdf");
  test::WriteFileBytes(target, "kept");
  ASSERT_TRUE(Write(target, "dropped", false));
  EXPECT_EQ(test::ReadFileBytes(target), "kept");
  EXPECT_EQ(Names(folder.Path()), std::set<std::string>{"out.pdf"});

  // A process killed in the middle of a large write.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    TAtomicFileWriter writer(target);
    const std::string block(1 << 20, 'x');
    for (int i = 0; i < 8; ++i) writer.Stream().WriteString(block);
    ::kill(::getpid(), SIGKILL);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(test::ReadFileBytes(target), "kept");
  EXPECT_EQ(Names(folder.Path()), std::set<std::string>{"out.pdf"});

  // A folder that does not exist gives no writer at all.
  TAtomicFileWriter missing(folder.File("no/such/out.pdf"));
  EXPECT_FALSE(missing.IsOpen());
  EXPECT_FALSE(missing.Commit());
}

}  // namespace
}  // namespace pvx
