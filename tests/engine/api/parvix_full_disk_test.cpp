// A list merge whose output cannot be written in full (a file system that fills up, a file size limit)
// fails with the output error and leaves an earlier output of that name byte for byte, with no temporary
// file beside it or in the engine's temporary folder; pages rendered into files fail the same way, naming
// the page. Each case runs in a child process, which may change its own limits and mounts; the child reports
// what it saw in one line.
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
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
  std::vector<std::string> sorted;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) sorted.push_back(entry.path().filename().string());
  std::sort(sorted.begin(), sorted.end());
  std::string names;
  for (const std::string& name : sorted) names += name + " ";
  return names;
}

// Makes folder a file system of the calling child's own of that size (in a mount namespace of its own,
// made in a user namespace where mounting needs it); false where that is not allowed.
bool MountSmallFileSystem(const std::string& folder, const std::string& size) {
  const uid_t uid = ::getuid();
  const gid_t gid = ::getgid();
  if (::unshare(CLONE_NEWNS) != 0) {
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
    test::WriteFileBytes("/proc/self/setgroups", "deny");
    test::WriteFileBytes("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
    test::WriteFileBytes("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
  }
  return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         ::mount("tmpfs", folder.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
}

// Writes past 100,000 bytes fail (the write fails instead of raising SIGXFSZ).
bool LimitFileSize() {
  ::signal(SIGXFSZ, SIG_IGN);
  const rlimit size = {100000, 100000};
  return ::setrlimit(RLIMIT_FSIZE, &size) == 0;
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
    EXPECT_EQ(Run(c.job, LimitFileSize), "0 403 intact merged.pdf | ");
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
    if (!MountSmallFileSystem(folder, "400k")) return false;
    test::WriteFileBytes(folder + "/merged.pdf", earlier);
    return true;
  });
  if (report == "unavailable") GTEST_SKIP() << "no mount namespace with a small file system here";
  EXPECT_EQ(report, "0 403 intact merged.pdf | ");
}

// Pages rendered into files: a page that cannot be written whole fails the call with its number and the
// system's reason, whatever its picture writer made of the short write, and is not renamed into place.
class ParvixFullDiskPages : public ::testing::Test {
protected:
  // Files that earlier renders left: "earlier <n>" in page<n><extension>, pages 1 to count.
  void WriteEarlierPages(const std::string& extension, std::int32_t count) const {
    for (std::int32_t page = 1; page <= count; ++page)
      test::WriteFileBytes(Page(page, extension), "earlier " + std::to_string(page));
  }
  std::string Page(std::int32_t page, const std::string& extension) const {
    return fTemp.File("page" + std::to_string(page) + extension);
  }
  test::TTempDir fTemp;
};

TEST_F(ParvixFullDiskPages, AFileSizeLimitFailsThePageAndKeepsTheEarlierFiles) {
  const struct {
    std::int32_t Format;
    const char* Extension;
  } kCases[] = {{0, ".bmp"},  {1, ".jpg"}, {2, ".wmf"}, {3, ".emf"}, {4, ".eps"},  {5, ".png"},
                {6, ".gif"},  {7, ".tif"}, {8, ".emf"}, {9, ".html"}, {10, ".tif"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Format);
    WriteEarlierPages(c.Extension, 3);
    // Every page of the manual at 96 DPI is larger than 512 bytes in every format.
    const std::string report = test::AnswerFromChild([&] {
      TParvix api;
      if (api.LoadFromFile(test::SharedPdf("gs-manpage.pdf"), u"") != 1) return std::string("not loaded");
      ::signal(SIGXFSZ, SIG_IGN);
      const rlimit size = {512, 512};
      if (::setrlimit(RLIMIT_FSIZE, &size) != 0) return std::string("unavailable");
      const std::int32_t result = api.RenderPagesToFiles(96, 1, 3, c.Format, Wide(fTemp.File("page%p") + c.Extension));
      return std::to_string(result) + " " + api.RenderError();
    });
    EXPECT_EQ(report, "0 Page 1 could not be written: File too large.");
    for (std::int32_t page = 1; page <= 3; ++page)
      EXPECT_EQ(test::ReadFileBytes(Page(page, c.Extension)), "earlier " + std::to_string(page));
    EXPECT_EQ(Names(fTemp.Path()), std::string("page1") + c.Extension + " page2" + c.Extension + " page3" + c.Extension + " ");
    for (std::int32_t page = 1; page <= 3; ++page) std::filesystem::remove(Page(page, c.Extension));
  }
}

TEST_F(ParvixFullDiskPages, AFullFileSystemKeepsEveryPageWholeOrAsItWas) {
  if (test::RunCommand("command -v djpeg >/dev/null").Status != 0) GTEST_SKIP() << "djpeg is not installed";
  // Ten JPEG pages of the manual at 96 DPI need more than the 300 KB of the file system: the pages before
  // the one that fills it are written whole, the rest keep their earlier files.
  const std::string folder = fTemp.Path();
  const std::string report = test::AnswerFromChild([&]() -> std::string {
    TParvix api;
    if (api.LoadFromFile(test::SharedPdf("tex-manual.pdf"), u"") != 1) return "not loaded";
    if (!MountSmallFileSystem(folder, "300k")) return "unavailable";
    WriteEarlierPages(".jpg", 10);
    const std::int32_t result = api.RenderPagesToFiles(96, 1, 10, 1, Wide(folder + "/page%p.jpg"));
    std::string pages;
    for (std::int32_t page = 1; page <= 10; ++page) {
      const std::string path = Page(page, ".jpg");
      if (test::ReadFileBytes(path) == "earlier " + std::to_string(page)) {
        pages += "e";
        continue;
      }
      const test::TCommandResult decoded = test::RunCommand("djpeg " + test::ShellQuote(path) + " 2>&1 >/dev/null");
      pages += decoded.Status == 0 && decoded.Output.empty() ? "w" : "broken:" + decoded.Output;
    }
    return std::to_string(result) + " " + api.RenderError() + " " + pages + " " + Names(folder);
  });
  if (report == "unavailable") GTEST_SKIP() << "no mount namespace with a small file system here";
  // Which page fills the file system depends on the sizes of the pages before it.
  EXPECT_TRUE(report.starts_with("0 Page ")) << report;
  EXPECT_NE(report.find(" could not be written: No space left on device. w"), std::string::npos) << report;
  EXPECT_NE(report.find("e page1.jpg page10.jpg page2.jpg page3.jpg"), std::string::npos) << report;
  EXPECT_EQ(report.find("broken"), std::string::npos) << report;
}

}  // namespace
}  // namespace pvx
