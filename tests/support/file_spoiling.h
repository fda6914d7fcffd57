// Spoiling a sound file into a damaged one for the tests of repair.
#pragma once

#include <cstddef>
#include <string>

namespace pvx::test {

// The text with the first occurrence of what replaced by with; a test failure when there is none.
std::string ReplaceFirst(std::string text, const std::string& what, const std::string& with);
// Where the offset field of entry n of the file's first cross-reference table starts.
std::size_t TableEntryAt(const std::string& file, int n);

}  // namespace pvx::test
