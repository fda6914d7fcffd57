#include "platform/os/ini_text.h"

#include <charconv>

namespace pvx {

std::string_view IniTrim(std::string_view text) {
  const auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

bool SameIniName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  for (std::size_t i = 0; i < a.size(); ++i)
    if (fold(a[i]) != fold(b[i])) return false;
  return true;
}

std::optional<std::string_view> IniSectionOf(std::string_view line) {
  line = IniTrim(line);
  if (line.empty() || line.front() != '[') return std::nullopt;
  const std::size_t close = line.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  return IniTrim(line.substr(1, close - 1));
}

std::optional<std::string_view> IniKeyOf(std::string_view line) {
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos || IniTrim(line).front() == ';') return std::nullopt;
  return IniTrim(line.substr(0, equals));
}

std::optional<std::string_view> FindIniValue(const std::vector<std::string>& lines, std::string_view section,
                                             std::string_view key) {
  bool inSection = false;
  for (const std::string& line : lines) {
    if (const auto name = IniSectionOf(line)) {
      inSection = SameIniName(*name, section);
      continue;
    }
    const auto name = IniKeyOf(line);
    if (inSection && name && SameIniName(*name, key)) return IniTrim(std::string_view(line).substr(line.find('=') + 1));
  }
  return std::nullopt;
}

std::int32_t IniInteger(std::string_view text, std::int32_t defaultValue) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return defaultValue;
  return value;
}

}  // namespace pvx
