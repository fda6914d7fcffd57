/*
 * Parses INI lines into a flat list of entries, each carrying the name of its section, and answers
 * lookups by scanning that list from the front. Integer lookups go through the string lookup, so
 * an absent key and an empty value both end in the default. Before SetStrings has run, every
 * lookup gives its default.
 */
#include "workbench/app/mem_ini_file.h"

#include <algorithm>
#include <charconv>
#include <string_view>

namespace pvx {

namespace {

// Blanks and control characters at both ends go, as the INI reader has always trimmed.
std::string_view Trim(std::string_view text) {
  // The cast keeps bytes from 0x80 up, negative where char is signed, from counting as blanks.
  const auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  // The result points into the caller's text and must not outlive it.
  return text;
}

bool SameText(std::string_view a, std::string_view b) {
  const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  // Sizes are compared first, so std::equal cannot run past the end of b.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) {
           return fold(x) == fold(y);
         });
}

}  // namespace

void TMemIniFile::SetStrings(const std::vector<std::string>& lines) {
  fEntries.clear();
  bool inSection = false;
  std::string section;
  for (const std::string& raw : lines) {
    const std::string_view line = Trim(raw);
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[' && line.back() == ']' && line.size() >= 2) {
      section = std::string(Trim(line.substr(1, line.size() - 2)));
      inSection = true;
      continue;
    }
    const std::size_t equals = line.find('=');
    // Only the first '=' divides, so "Link=a=b" has the value "a=b". Pairs before the first
    // section header are dropped.
    if (!inSection || equals == std::string_view::npos) continue;
    fEntries.push_back(
        {section, std::string(Trim(line.substr(0, equals))), std::string(Trim(line.substr(equals + 1)))});
  }
}

std::string TMemIniFile::ReadString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue) const {
  for (const TEntry& entry : fEntries)
    if (SameText(entry.Section, section) && SameText(entry.Key, key)) return entry.Value;
  return defaultValue;
}

std::int32_t TMemIniFile::ReadInteger(const std::string& section, const std::string& key,
                                      std::int32_t defaultValue) const {
  const std::string text = ReadString(section, key, "");
  std::string_view digits = text;
  // std::from_chars accepts a minus sign but no plus.
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // The whole text must be used up: "12x" stops at the x and gives the default, as does
  // 3000000000, which overflows 32 bits.
  return error == std::errc() && end == digits.data() + digits.size() && !digits.empty() ? value : defaultValue;
}

}  // namespace pvx
