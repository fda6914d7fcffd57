// INI text files as the private-profile functions keep them: "[Section]" lines, each followed by its
// "Key=Value" lines. Section and key names compare with ASCII case folding. Lines that the reader does not
// understand (comments, lines without "=") are kept as they stand when the file is written back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pvx {

class TIniFile {
public:
  // Reads the file; a missing, unreadable or oversized file reads as empty.
  explicit TIniFile(std::string fileName);

  const std::string& FileName() const { return fFileName; }

  // The value of the first such key in the first such section, without surrounding blanks and without one
  // pair of enclosing double quotes; the default when the key is absent.
  std::string ReadString(const std::string& section, const std::string& key, const std::string& defaultValue) const;
  // The value as a decimal 32-bit integer; the default when the key is absent or its value is no such number.
  std::int32_t ReadInteger(const std::string& section, const std::string& key, std::int32_t defaultValue) const;
  // True for any integer but 0; the default when the value is no integer.
  bool ReadBool(const std::string& section, const std::string& key, bool defaultValue) const;

  // Sets the key in memory: in place when it exists, else at the end of its section, else in a new section
  // at the end. False, nothing changed, when the names or the value cannot be held by INI text (line
  // breaks, an empty key, "=" in a key, a key that begins like a section or a comment, "]" in a section).
  bool WriteString(const std::string& section, const std::string& key, const std::string& value);
  bool WriteInteger(const std::string& section, const std::string& key, std::int32_t value);
  // Written as "1" or "0".
  bool WriteBool(const std::string& section, const std::string& key, bool value);

  // Forgets every section, key and line read, so that the file gets only what is written after.
  void Clear() { fLines.clear(); }

  // Writes the text to the file, through a temporary file beside it so that a failed write leaves the old
  // file whole. False when the file could not be written.
  bool UpdateFile() const;

private:
  std::string fFileName;
  std::vector<std::string> fLines;
};

}  // namespace pvx
