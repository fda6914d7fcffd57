// Writing outputs through a temporary file: the replaced file keeps its mode, a symbolic link keeps pointing
// at the file it names (which gets the new bytes), and neither a dropped nor a killed write leaves a
// temporary file or a half-written target behind; a temporary file that a killed save did leave goes with the
// next save of its target, while everything else beside it stays; a write that falls short is never committed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>

#include "platform/os/file_stream.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/test_support.h"

namespace pvx {
namespace {

std::set<std::string> Names(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

bool Write(const std::string& path, const std::string& bytes, bool commit = true, bool guardReplace = true) {
  TAtomicFileWriter writer(path);
  if (!writer.IsOpen()) return false;
  writer.GuardReplace = guardReplace;
  writer.Stream().WriteString(bytes);
  return !commit || writer.Commit();
}

mode_t ModeOf(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Both ways of replacing: renaming over the old file, and exchanging the names and unlinking the old one.
TEST(AtomicFileWriter, AReplacedFileKeepsItsMode) {
  test::TTempDir folder;
  const std::string target = folder.File("private.pdf");
  for (const bool guard : {true, false}) {
    for (const mode_t mode : {0600, 0640, 0755}) {
      SCOPED_TRACE(guard);
      test::WriteFileBytes(target, "old");
      ASSERT_EQ(::chmod(target.c_str(), mode), 0);
      ASSERT_TRUE(Write(target, "new", true, guard));
      EXPECT_EQ(ModeOf(target), mode);
      EXPECT_EQ(test::ReadFileBytes(target), "new");
    }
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
  for (const bool guard : {true, false}) {
    for (const char* link : {"absolute.pdf", "relative.pdf", "chained.pdf"}) {
      SCOPED_TRACE(link);
      ASSERT_TRUE(Write(folder.File(link), link + std::string(guard ? "" : " exchanged"), true, guard));
      EXPECT_TRUE(std::filesystem::is_symlink(folder.File(link)));
      EXPECT_EQ(test::ReadFileBytes(folder.File("real/file.pdf")), link + std::string(guard ? "" : " exchanged"));
    }
  }
  // A dangling link makes the file it names, also where the names would be exchanged.
  std::filesystem::create_symlink("real/new.pdf", folder.File("dangling.pdf"));
  ASSERT_TRUE(Write(folder.File("dangling.pdf"), "made", true, false));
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

TEST(AtomicFileWriter, TheNextSaveRemovesOnlyOurOwnLeftovers) {
  test::TTempDir folder;
  const std::string target = folder.File("out.pdf");
  test::WriteFileBytes(target, "old");
  // Left by saves killed between naming their output and renaming it.
  for (const char* name : {"out.pdf.pvxsave-Ab12Cd", "out.pdf.pvxsave-zzzzzz"})
    test::WriteFileBytes(folder.File(name), "half-written");
  // Files that only look like ours: other programs', another target's, a wrong length, a folder and a link.
  const std::set<std::string> foreign = {"out.pdf.backup",           "out.pdf.pvxsave-Ab12C",
                                         "out.pdf.pvxsave-Ab12Cd.keep", "out.pdf.pvxsave-Ab_2Cd",
                                         "other.pdf.pvxsave-Ab12Cd", "xout.pdf.pvxsave-Ab12Cd",
                                         "out.pdf.pvxsave-folder",   "out.pdf.pvxsave-linked"};
  for (const std::string& name : foreign) {
    if (name == "out.pdf.pvxsave-folder") std::filesystem::create_directory(folder.File(name));
    else if (name == "out.pdf.pvxsave-linked") std::filesystem::create_symlink("out.pdf.backup", folder.File(name));
    else test::WriteFileBytes(folder.File(name), "someone else's");
  }
  // One of our pattern that a save running elsewhere still writes, and holds locked.
  const std::string running = folder.File("out.pdf.pvxsave-Run123");
  test::WriteFileBytes(running, "in progress");
  const int held = ::open(running.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);

  // A dropped save removes nothing; a successful one removes the two left-overs.
  ASSERT_TRUE(Write(target, "dropped", false));
  EXPECT_TRUE(std::filesystem::exists(folder.File("out.pdf.pvxsave-Ab12Cd")));
  ASSERT_TRUE(Write(target, "new"));
  std::set<std::string> expected = foreign;
  expected.insert({"out.pdf", "out.pdf.pvxsave-Run123"});
  EXPECT_EQ(Names(folder.Path()), expected);
  EXPECT_EQ(test::ReadFileBytes(target), "new");
  EXPECT_EQ(test::ReadFileBytes(folder.File("out.pdf.backup")), "someone else's");

  // Once its save has ended, the next save takes that one too.
  ::close(held);
  ASSERT_TRUE(Write(target, "newer"));
  expected.erase("out.pdf.pvxsave-Run123");
  EXPECT_EQ(Names(folder.Path()), expected);
}

// A write that falls short (a full disk) refuses the commit with the system's reason, also when the writer
// ignored the short count, and the earlier file keeps its bytes.
TEST(AtomicFileWriter, AShortWriteIsNeverCommitted) {
  test::TTempDir folder;
  const std::string target = folder.File("out.txt");
  test::WriteFileBytes(target, "earlier");
  const std::string bytes(4096, 'x');
  const test::TFileSizeLimit limit(1000);
  ASSERT_TRUE(limit.Held());
  {
    TAtomicFileWriter writer(target);
    ASSERT_TRUE(writer.IsOpen());
    EXPECT_LT(writer.Stream().Write(bytes.data(), static_cast<std::int64_t>(bytes.size())),
              static_cast<std::int64_t>(bytes.size()));
    EXPECT_FALSE(writer.Commit());
    EXPECT_EQ(writer.Error(), EFBIG);
  }
  EXPECT_EQ(ReplaceFileContents(target, bytes), EFBIG);
  EXPECT_EQ(ReplaceFileContents(folder.File("no/such/folder/out.txt"), "x"), ENOENT);
  EXPECT_EQ(test::ReadFileBytes(target), "earlier");
  EXPECT_EQ(Names(folder.Path()), std::set<std::string>{"out.txt"});
  EXPECT_EQ(ReplaceFileContents(target, "new"), 0);
  EXPECT_EQ(test::ReadFileBytes(target), "new");
}

}  // namespace
}  // namespace pvx
