// A SANE configuration of the tests' own, put in place through SANE_CONFIG_DIR for the life of the object:
// only the `test` backend, whose devices "test:0" and "test:1" scan what the given settings lines of its
// test.conf ask for.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace pvx::test {

class TSaneTestBackend {
public:
  explicit TSaneTestBackend(const std::vector<std::string>& settings = {}) {
    const char* saved = std::getenv("SANE_CONFIG_DIR");
    fHadSaved = saved != nullptr;
    if (saved) fSaved = saved;
    WriteFileBytes(fDir.File("dll.conf"), "test\n");
    std::string conf = "number_of_devices 2\nresolution 50.0\n";
    for (const std::string& line : settings) conf += line + "\n";
    WriteFileBytes(fDir.File("test.conf"), conf);
    ::setenv("SANE_CONFIG_DIR", fDir.Path().c_str(), 1);
  }
  ~TSaneTestBackend() {
    if (fHadSaved)
      ::setenv("SANE_CONFIG_DIR", fSaved.c_str(), 1);
    else
      ::unsetenv("SANE_CONFIG_DIR");
  }
  TSaneTestBackend(const TSaneTestBackend&) = delete;
  TSaneTestBackend& operator=(const TSaneTestBackend&) = delete;

private:
  TTempDir fDir;
  bool fHadSaved = false;
  std::string fSaved;
};

}  // namespace pvx::test
