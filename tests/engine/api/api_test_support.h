// Helpers of the engine interface tests: wide names of test files and the outside readers that judge what
// the interface writes.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "engine/core/text_strings.h"
#include "tests/support/qpdf_oracle.h"
#include "tests/support/test_support.h"

namespace pvx::test {

inline std::u16string Wide(std::string_view utf8) { return UTF8ToWide(utf8); }

// The wide name of a shared test file ("tex-manual.pdf").
inline std::u16string SharedPdf(const std::string& name) { return Wide(TestDataPath("pdf/" + name)); }

// The value of one pdfinfo line ("Producer"), with a user password when given; empty when absent.
inline std::string PdfinfoField(const std::string& file, const std::string& field, const std::string& password = "") {
  const std::string option = password.empty() ? "" : " -upw " + ShellQuote(password);
  const std::string output = "\n" + RunCommand("pdfinfo" + option + " " + ShellQuote(file) + " 2>/dev/null").Output;
  const std::size_t at = output.find("\n" + field + ":");
  if (at == std::string::npos) return {};
  std::size_t value = at + field.size() + 2;
  while (value < output.size() && output[value] == ' ') ++value;
  return output.substr(value, output.find('\n', value) - value);
}

// A parameterised test's name from its case's name, which may hold hyphens.
template <class TCase>
std::string CaseName(const ::testing::TestParamInfo<TCase>& info) {
  std::string name = info.param.name;
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
}

}  // namespace pvx::test
