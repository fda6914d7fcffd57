#include "platform/os/process.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

extern char** environ;

namespace pvx {

namespace {

// A child that exits at once hands the program over to init, so that nothing is left to reap; the shell
// also tells whether the program exists before letting go of it.
constexpr const char* kDetachScript =
    "command -v \"$1\" >/dev/null 2>&1 || exit 127; \"$@\" </dev/null >/dev/null 2>&1 & exit 0";

int SpawnAndWait(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return -1;
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t child = 0;
  if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

int RunProcess(const std::vector<std::string>& arguments) { return SpawnAndWait(arguments); }

bool StartDetachedProcess(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return false;
  std::vector<std::string> shell{"/bin/sh", "-c", kDetachScript, "sh"};
  shell.insert(shell.end(), arguments.begin(), arguments.end());
  return SpawnAndWait(shell) == 0;
}

}  // namespace pvx
