// A stand-in for a desktop command (xdg-open, xdg-email, xdg-mime), put first on PATH for the life of the
// object, that records the arguments it was started with, prints a chosen answer and exits with a chosen status.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/env_override.h"
#include "tests/support/test_support.h"

namespace pvx::test {

class TFakeCommand {
public:
  TFakeCommand(const std::string& name, int exitStatus, const std::string& answer = "")
      : fLog(fDir.File("arguments")),
        fPath("PATH", fDir.Path() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "")) {
    const std::string part = ShellQuote(fLog + ".part");
    const std::string script = fDir.File(name);
    WriteFileBytes(script, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > " + part + " && mv " + part +
                               " " + ShellQuote(fLog) + "\nprintf '%s' " + ShellQuote(answer) + "\nexit " +
                               std::to_string(exitStatus) + "\n");
    ::chmod(script.c_str(), 0755);
  }
  TFakeCommand(const TFakeCommand&) = delete;
  TFakeCommand& operator=(const TFakeCommand&) = delete;

  // The arguments, one a line; waits up to five seconds for a command that was started without waiting.
  std::string Arguments() const {
    for (int i = 0; i < 500 && !std::filesystem::exists(fLog); ++i) ::usleep(10000);
    return std::filesystem::exists(fLog) ? ReadFileBytes(fLog) : "";
  }

private:
  TTempDir fDir;
  std::string fLog;
  TEnvOverride fPath;
};

}  // namespace pvx::test
