// A program that a test starts beside itself: ended with the test program even when that one dies, and
// ended and reaped when the object goes.
#pragma once

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace pvx::test {

class TChildProcess {
public:
  // Runs argv; standard output and error go to the given files, or stay the test program's when a path is
  // empty. Environment additions as "NAME=value".
  explicit TChildProcess(const std::vector<std::string>& argv, const std::string& outPath = "",
                         const std::string& errorPath = "", const std::vector<std::string>& environment = {}) {
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    const pid_t parent = getpid();
    fPid = fork();
    if (fPid != 0) return;
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(127);
    for (const std::string& entry : environment) putenv(const_cast<char*>(entry.c_str()));
    if (!outPath.empty() && !freopen(outPath.c_str(), "wb", stdout)) _exit(127);
    if (!errorPath.empty() && !freopen(errorPath.c_str(), "wb", stderr)) _exit(127);
    execvp(args[0], args.data());
    _exit(127);
  }
  ~TChildProcess() { End(); }
  TChildProcess(const TChildProcess&) = delete;
  TChildProcess& operator=(const TChildProcess&) = delete;

  bool Started() const { return fPid > 0; }
  int Pid() const { return fPid; }
  bool Exited() {
    if (fPid <= 0) return true;
    if (waitpid(fPid, nullptr, WNOHANG) != fPid) return false;
    fPid = -1;
    return true;
  }
  // Politely, then firmly after two seconds.
  void End() {
    if (fPid <= 0) return;
    kill(fPid, SIGTERM);
    for (int i = 0; i < 40; ++i) {
      if (waitpid(fPid, nullptr, WNOHANG) == fPid) {
        fPid = -1;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(fPid, SIGKILL);
    waitpid(fPid, nullptr, 0);
    fPid = -1;
  }

private:
  pid_t fPid = -1;
};

}  // namespace pvx::test
