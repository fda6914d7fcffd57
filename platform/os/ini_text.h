// The reading rules that every INI text in the system shares: "[Section]" lines, each followed by its
// "Key=Value" lines; names compare with ASCII case folding; ";" begins a comment line; blanks and control
// characters around names and values do not count.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pvx {

std::string_view IniTrim(std::string_view text);
bool SameIniName(std::string_view a, std::string_view b);
// The name of a "[Section]" line.
std::optional<std::string_view> IniSectionOf(std::string_view line);
// The key of a "Key=Value" line; none for a comment or a line without "=".
std::optional<std::string_view> IniKeyOf(std::string_view line);
// The trimmed value of the first such key in a section of that name; none when the key is absent.
std::optional<std::string_view> FindIniValue(const std::vector<std::string>& lines, std::string_view section,
                                             std::string_view key);
// The text as a decimal 32-bit integer with an optional sign; the default when it is no such number.
std::int32_t IniInteger(std::string_view text, std::int32_t defaultValue);

}  // namespace pvx
