/*
 * Runs shell commands, moves whole files in and out of strings, and keeps scratch folders for the
 * tests. The longest path reruns the current test without a library: an empty file goes into a
 * scratch folder, the shell starts the same program with that folder first on the library path,
 * and the child is judged by its exit status and output. The file helpers and the folder's
 * constructor throw on failure, while a command whose pipe cannot be opened returns the default
 * result.
 */
#include "tests/support/test_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <sys/wait.h>

#include <gtest/gtest.h>

namespace pvx::test {

std::string TestDataPath(const std::string& relative) { return std::string(PVX_TESTDATA_DIR) + "/" + relative; }

TCommandResult RunCommand(const std::string& command) {
  TCommandResult result;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return result;
  char buffer[65536];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.Output.append(buffer, n);
  const int status = pclose(pipe);
  // A shell ended by a signal has no exit status and gives -1, the same as a pipe that never
  // opened.
  result.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

namespace {

constexpr const char* kWithoutLibrary = "PVX_TEST_WITHOUT_LIBRARY";

}  // namespace

bool InChildWithoutLibrary(const std::string& soname) {
  // Only the variable's presence counts. Without this early return the child would start a child
  // of its own, and so on.
  if (std::getenv(kWithoutLibrary) != nullptr) return true;
  const TTempDir folder;
  WriteFileBytes(folder.File(soname), "");
  const ::testing::TestInfo& test = *::testing::UnitTest::GetInstance()->current_test_info();
  const std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
  const TCommandResult child =
      RunCommand(std::string(kWithoutLibrary) + "=" + ShellQuote(soname) + " LD_LIBRARY_PATH=" +
                 ShellQuote(folder.Path()) + "${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH} " + ShellQuote(program) +
                 " --gtest_filter=" + ShellQuote(std::string(test.test_suite_name()) + "." + test.name()) + " 2>&1");
  EXPECT_EQ(child.Status, 0) << child.Output;
  // The exit status alone would not do, since a filter that matches no test can also end with 0.
  EXPECT_NE(child.Output.find("[  PASSED  ] 1 test"), std::string::npos) << child.Output;
  return false;
}

std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  // A single quote cannot stand inside single quotes, so it closes them, adds an escaped quote and
  // opens them again: it's becomes 'it'\''s'.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string Base64Decode(std::string_view text) {
  std::string out;
  unsigned buffer = 0;
  int bits = 0;
  for (char c : text) {
    int value;
    if (c >= 'A' && c <= 'Z') value = c - 'A';
    else if (c >= 'a' && c <= 'z') value = c - 'a' + 26;
    else if (c >= '0' && c <= '9') value = c - '0' + 52;
    else if (c == '+') value = 62;
    else if (c == '/') value = 63;
    else continue;
    // Six bits enter per character and a byte leaves once eight are waiting. For "TWE=", 19 and 22
    // make 1238, and 1238 >> 4 is 77, 'M'; the 4 bits left and the next value, 4, give 'a'. The 2
    // bits that remain are dropped.
    buffer = (buffer << 6) | static_cast<unsigned>(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((buffer >> bits) & 0xFF);
    }
  }
  return out;
}

bool WaitUntil(const std::function<bool()>& done, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot read " + path);
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!file) throw std::runtime_error("cannot write " + path);
}

TTempDir::TTempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "pvx-test-XXXXXX").string();
  // mkdtemp writes the chosen name over the six X in place, so it needs the string's own writable
  // buffer.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  fPath = pattern;
}

TTempDir::~TTempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(fPath, ignored);
}

}  // namespace pvx::test
