// A fresh home and settings folder for each test, so that the recorder's folders, settings file and
// registry file land in a temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/test_support.h"

namespace pvx::recorder::test {

class SettingsEnvironmentTest : public ::testing::Test {
protected:
  void SetUp() override {
    Set("HOME", fHome.Path());
    Set("XDG_CONFIG_HOME", Config());
  }
  void TearDown() override {
    for (const auto& [name, value] : fSaved) {
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
  }

  const std::string& Home() const { return fHome.Path(); }
  std::string Config() const { return fHome.File("config"); }

private:
  void Set(const char* name, const std::string& value) {
    const char* old = std::getenv(name);
    fSaved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    ::setenv(name, value.c_str(), 1);
  }

  pvx::test::TTempDir fHome;
  std::vector<std::pair<std::string, std::optional<std::string>>> fSaved;
};

}  // namespace pvx::recorder::test
