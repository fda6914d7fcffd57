#include "tests/support/file_spoiling.h"

#include <gtest/gtest.h>

namespace pvx::test {

std::string ReplaceFirst(std::string text, const std::string& what, const std::string& with) {
  const std::size_t at = text.find(what);
  EXPECT_NE(at, std::string::npos) << what;
  if (at != std::string::npos) text.replace(at, what.size(), with);
  return text;
}

std::size_t TableEntryAt(const std::string& file, int n) {
  const std::size_t header = file.find("xref\n") + 5;
  return file.find('\n', header) + 1 + 20 * static_cast<std::size_t>(n);
}

}  // namespace pvx::test
