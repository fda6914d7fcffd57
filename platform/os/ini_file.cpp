#include "platform/os/ini_file.h"

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string_view>

#include "platform/os/file_stream.h"
#include "platform/os/ini_text.h"

namespace pvx {

namespace {

// Settings files are small; anything larger is no settings file and is not read into memory.
constexpr std::int64_t kMaxFileSize = 16 * 1024 * 1024;

constexpr std::size_t kNone = std::string::npos;

bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

// Blanks at either end and enclosing quotes would be lost on reading, so such values are quoted.
std::string QuotedIfNeeded(const std::string& value) {
  const bool enclosed = value.size() >= 2 && value.front() == '"' && value.back() == '"';
  if (enclosed || IniTrim(value).size() != value.size()) return '"' + value + '"';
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
  std::optional<std::string_view> value = FindIniValue(fLines, section, key);
  if (!value) return defaultValue;
  if (value->size() >= 2 && value->front() == '"' && value->back() == '"') value = value->substr(1, value->size() - 2);
  return std::string(*value);
}

std::int32_t TIniFile::ReadInteger(const std::string& section, const std::string& key,
                                   std::int32_t defaultValue) const {
  return IniInteger(ReadString(section, key, ""), defaultValue);
}

bool TIniFile::ReadBool(const std::string& section, const std::string& key, bool defaultValue) const {
  return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

bool TIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
  const std::string_view trimmedKey = IniTrim(key);
  if (trimmedKey.empty() || trimmedKey.size() != key.size() || key.front() == '[' || key.front() == ';' ||
      key.find('=') != std::string::npos || HasLineBreak(key) || HasLineBreak(value) ||
      section.find(']') != std::string::npos || HasLineBreak(section) || IniTrim(section).size() != section.size())
    return false;
  const std::string entry = key + "=" + QuotedIfNeeded(value);

  std::size_t insertAt = kNone;  // after the last non-blank line of the first matching section
  bool inSection = false;
  for (std::size_t i = 0; i < fLines.size(); ++i) {
    if (const auto name = IniSectionOf(fLines[i])) {
      if (inSection) break;
      inSection = SameIniName(*name, section);
      if (inSection) insertAt = i + 1;
      continue;
    }
    if (!inSection) continue;
    const auto name = IniKeyOf(fLines[i]);
    if (name && SameIniName(*name, key)) {
      fLines[i] = entry;
      return true;
    }
    if (!IniTrim(fLines[i]).empty()) insertAt = i + 1;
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
  return ReplaceFileContents(fFileName, text) == 0;
}

}  // namespace pvx
