// A SANE configuration of the tests' own, put in place through SANE_CONFIG_DIR for the life of the object:
// only the `test` backend, whose devices "test:0" and "test:1" scan what the given settings lines of its
// test.conf ask for.
#pragma once

#include <string>
#include <vector>

#include "tests/support/env_override.h"
#include "tests/support/test_support.h"

namespace pvx::test {

class TSaneTestBackend {
public:
  explicit TSaneTestBackend(const std::vector<std::string>& settings = {}) {
    WriteFileBytes(fDir.File("dll.conf"), "test\n");
    std::string conf = "number_of_devices 2\nresolution 50.0\n";
    for (const std::string& line : settings) conf += line + "\n";
    WriteFileBytes(fDir.File("test.conf"), conf);
  }
  TSaneTestBackend(const TSaneTestBackend&) = delete;
  TSaneTestBackend& operator=(const TSaneTestBackend&) = delete;

private:
  TTempDir fDir;
  TEnvOverride fConfig{"SANE_CONFIG_DIR", fDir.Path()};
};

}  // namespace pvx::test
