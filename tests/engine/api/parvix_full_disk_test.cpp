// A list merge whose output cannot be written in full (a file system that fills up, a file size limit)
// fails with the output error and leaves an earlier output of that name byte for byte, with no temporary
// file beside it or in the engine's temporary folder. Each case runs in a child process, which may change
// its own limits and mounts; the child reports what it saw in one line.
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/api/parvix.h"
#include "tests/engine/api/api_test_support.h"
#include "tests/support/child_answer.h"

namespace pvx {
namespace {

using test::Wide;

std::string Names(const std::string& folder) {
  std::string names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names += entry.path().filename().string() + " ";
  return names;
}

// What is written onto the output: its result and the engine that ran it.
using TJob = std::function<std::int32_t(TParvix& api, const std::u16string& output)>;

TJob MergeOf(std::vector<std::string> files) {
  return [files](TParvix& api, const std::u16string& output) {
    for (const std::string& file : files) api.AddToFileList(u"list", test::SharedPdf(file));
    return api.MergeFileList(u"list", output);
  };
}

// In the child: merges two small files into folder/merged.pdf, then lets limit take effect and runs the job
// onto it. Reports "<result> <last error> <intact|changed> <names in folder> | <names in the engine's
// temporary folder>".
std::string RunOntoAnEarlierOutput(const std::string& folder, const TJob& job, const std::function<bool()>& limit) {
  const std::string output = folder + "/merged.pdf";
  TParvix api;
  api.AddToFileList(u"earlier", test::SharedPdf("rl-truetype.pdf"));
  api.AddToFileList(u"earlier", test::SharedPdf("gs-manpage.pdf"));
  if (api.MergeFileList(u"earlier", Wide(output)) != 2) return "no earlier output";
  const std::string earlier = test::ReadFileBytes(output);
  if (!limit()) return "unavailable";
  const std::int32_t result = job(api, Wide(output));
  return std::to_string(result) + " " + std::to_string(api.LastError()) + " " +
         (test::ReadFileBytes(output) == earlier ? "intact " : "changed ") + Names(folder) + "| " +
         Names(std::getenv("TMPDIR"));
}

class ParvixFullDisk : public ::testing::Test {
protected:
  void SetUp() override {
    std::filesystem::create_directory(fTemp.File("engine"));
    std::filesystem::create_directory(fTemp.File("out"));
  }
  // Runs the job in a child whose engine keeps its temporary files in a folder of this test.
  std::string Run(const TJob& job, const std::function<bool()>& limit) {
    return test::AnswerFromChild([&] {
      ::setenv("TMPDIR", fTemp.File("engine").c_str(), 1);
      return RunOntoAnEarlierOutput(fTemp.File("out"), job, limit);
    });
  }
  test::TTempDir fTemp;
};

TEST_F(ParvixFullDisk, AFileSizeLimitKeepsTheEarlierOutput) {
  // Writing the output is cut off after 100,000 bytes (the write fails instead of raising SIGXFSZ).
  const auto limit = [] {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit size = {100000, 100000};
    return ::setrlimit(RLIMIT_FSIZE, &size) == 0;
  };
  const struct {
    const char* name;
    TJob job;
  } kCases[] = {
      {"one-file list", MergeOf({"tex-manual.pdf"})},
      {"two-file list", MergeOf({"tex-manual.pdf", "tex-form.pdf"})},
      {"page extraction",
       [](TParvix& api, const std::u16string& output) {
         return api.ExtractFilePages(test::SharedPdf("tex-objstm.pdf"), u"", output, u"1-30");
       }},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Run(c.job, limit), "0 403 intact merged.pdf | ");
    EXPECT_TRUE(test::QpdfCheckPasses(fTemp.File("out/merged.pdf")));
    EXPECT_EQ(test::PdfinfoField(fTemp.File("out/merged.pdf"), "Pages"), "7");
  }
}

TEST_F(ParvixFullDisk, AFullFileSystemKeepsTheEarlierOutput) {
  // The output folder becomes a 400 KB file system of the child's own, which the earlier output partly
  // fills; the merged list needs more than 500 KB. Without the right to mount the case cannot run.
  const std::string folder = fTemp.File("out");
  const std::string report = Run(MergeOf({"tex-manual.pdf", "img-flate.pdf", "tex-form.pdf"}), [&] {
    const std::string earlier = test::ReadFileBytes(folder + "/merged.pdf");
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    if (::unshare(CLONE_NEWNS) != 0) {
      if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
      test::WriteFileBytes("/proc/self/setgroups", "deny");
      test::WriteFileBytes("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
      test::WriteFileBytes("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=400k") != 0)
      return false;
    test::WriteFileBytes(folder + "/merged.pdf", earlier);
    return true;
  });
  if (report == "unavailable") GTEST_SKIP() << "no mount namespace with a small file system here";
  EXPECT_EQ(report, "0 403 intact merged.pdf | ");
}

}  // namespace
}  // namespace pvx
