// An INI text held in memory: sections in square brackets, then key=value lines. Section and key names
// ignore ASCII case; the first of two equal keys wins; lines that are neither are skipped.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pvx {

class TMemIniFile {
public:
  // Replaces whatever was parsed before by these lines.
  void SetStrings(const std::vector<std::string>& lines);

  std::string ReadString(const std::string& section, const std::string& key, const std::string& defaultValue) const;
  // The value as a decimal integer with an optional sign; the default when it is absent or no integer.
  std::int32_t ReadInteger(const std::string& section, const std::string& key, std::int32_t defaultValue) const;

private:
  struct TEntry {
    std::string Section;
    std::string Key;
    std::string Value;
  };
  std::vector<TEntry> fEntries;
};

}  // namespace pvx
