#include "platform/os/ini_file.h"

#include <sys/stat.h>

#include <charconv>
#include <fstream>
#include <iterator>
#include <optional>
#include <string_view>

#include "platform/os/file_stream.h"

namespace pvx {

namespace {

// Settings files are small; anything larger is no settings file and is not read into memory.
constexpr std::int64_t kMaxFileSize = 16 * 1024 * 1024;

constexpr std::size_t kNone = std::string::npos;

std::string_view Trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  for (std::size_t i = 0; i < a.size(); ++i)
    if (fold(a[i]) != fold(b[i])) return false;
  return true;
}

// The name of a "[Section]" line.
std::optional<std::string_view> SectionOf(std::string_view line) {
  line = Trim(line);
  if (line.empty() || line.front() != '[') return std::nullopt;
  const std::size_t close = line.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  return Trim(line.substr(1, close - 1));
}

// The key of a "Key=Value" line; none for a comment (";" first) or a line without "=".
std::optional<std::string_view> KeyOf(std::string_view line) {
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos || Trim(line).front() == ';') return std::nullopt;
  return Trim(line.substr(0, equals));
}

bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

// Blanks at either end and enclosing quotes would be lost on reading, so such values are quoted.
std::string QuotedIfNeeded(const std::string& value) {
  const bool enclosed = value.size() >= 2 && value.front() == '"' && value.back() == '"';
  if (enclosed || Trim(value).size() != value.size()) return '"' + value + '"';
  return value;
}

}  // namespace

TIniFile::TIniFile(std::string fileName) : fFileName(std::move(fileName)) {
  struct stat info;
  if (::stat(fFileName.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kMaxFileSize) return;
  std::ifstream in(fFileName, std::ios::binary);
  std::string line;
  // A byte-order mark that an editor put before the first line is no part of it.
  if (in.peek() == 0xEF) {
    std::string mark(3, '\0');
    in.read(mark.data(), 3);
    if (mark != "\xEF\xBB\xBF") in.seekg(0);
  }
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    fLines.push_back(std::move(line));
  }
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& defaultValue) const {
  bool inSection = false;
  for (const std::string& line : fLines) {
    if (const auto name = SectionOf(line)) {
      inSection = SameName(*name, section);
      continue;
    }
    const auto name = KeyOf(line);
    if (!inSection || !name || !SameName(*name, key)) continue;
    std::string_view value = Trim(std::string_view(line).substr(line.find('=') + 1));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    return std::string(value);
  }
  return defaultValue;
}

std::int32_t TIniFile::ReadInteger(const std::string& section, const std::string& key,
                                   std::int32_t defaultValue) const {
  const std::string text = ReadString(section, key, "");
  std::string_view digits = text;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) return defaultValue;
  return value;
}

bool TIniFile::ReadBool(const std::string& section, const std::string& key, bool defaultValue) const {
  return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

bool TIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
  const std::string_view trimmedKey = Trim(key);
  if (trimmedKey.empty() || trimmedKey.size() != key.size() || key.front() == '[' || key.front() == ';' ||
      key.find('=') != std::string::npos || HasLineBreak(key) || HasLineBreak(value) ||
      section.find(']') != std::string::npos || HasLineBreak(section) || Trim(section).size() != section.size())
    return false;
  const std::string entry = key + "=" + QuotedIfNeeded(value);

  std::size_t insertAt = kNone;  // after the last non-blank line of the first matching section
  bool inSection = false;
  for (std::size_t i = 0; i < fLines.size(); ++i) {
    if (const auto name = SectionOf(fLines[i])) {
      if (inSection) break;
      inSection = SameName(*name, section);
      if (inSection) insertAt = i + 1;
      continue;
    }
    if (!inSection) continue;
    const auto name = KeyOf(fLines[i]);
    if (name && SameName(*name, key)) {
      fLines[i] = entry;
      return true;
    }
    if (!Trim(fLines[i]).empty()) insertAt = i + 1;
  }
  if (insertAt != kNone) {
    fLines.insert(fLines.begin() + static_cast<std::ptrdiff_t>(insertAt), entry);
  } else {
    fLines.push_back("[" + section + "]");
    fLines.push_back(entry);
  }
  return true;
}

bool TIniFile::WriteInteger(const std::string& section, const std::string& key, std::int32_t value) {
  return WriteString(section, key, std::to_string(value));
}

bool TIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
  return WriteString(section, key, value ? "1" : "0");
}

bool TIniFile::UpdateFile() const {
  std::string text;
  for (const std::string& line : fLines) text.append(line).push_back('\n');
  TAtomicFileWriter writer(fFileName);
  if (!writer.IsOpen()) return false;
  const auto size = static_cast<std::int64_t>(text.size());
  if (writer.Stream().Write(text.data(), size) != size) return false;
  return writer.Commit();
}

}  // namespace pvx
