// Helpers shared by the test programs: test data, temporary folders, outside tools.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace pvx::test {

// Path of a file under the shared test data ("pdf/tex-manual.pdf").
std::string TestDataPath(const std::string& relative);

// Runs a shell command; returns its exit status and its standard output.
struct TCommandResult {
  int Status = -1;
  std::string Output;
};
TCommandResult RunCommand(const std::string& command);

// For tests of how code copes without a shared library. In the test's own process: runs the test again in a
// child process that cannot load soname (an empty file of that name comes first on its library path), checks
// that the child passed and answers false. In that child: answers true, and the test goes on to its checks.
bool InChildWithoutLibrary(const std::string& soname);

// Quotes a path for the shell.
std::string ShellQuote(const std::string& text);

// Decodes base64 text (as qpdf's JSON gives stream data); characters outside the alphabet are skipped.
std::string Base64Decode(std::string_view text);

// Checks the condition until it holds or the seconds have passed, a generous limit on a busy machine; its
// last answer.
bool WaitUntil(const std::function<bool()>& done, double seconds = 20);

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);

// A fresh temporary folder, removed with everything in it when the object goes.
class TTempDir {
public:
  TTempDir();
  ~TTempDir();
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;

  const std::string& Path() const { return fPath; }
  std::string File(const std::string& name) const { return fPath + "/" + name; }

private:
  std::string fPath;
};

}  // namespace pvx::test
