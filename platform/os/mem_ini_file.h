// An INI text held in memory: sections in square brackets, then key=value lines, read by the same rules
// as TIniFile. Section and key names ignore ASCII case; the first of two equal keys wins; lines that are
// neither are skipped; values keep their quotes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pvx {

class TMemIniFile {
public:
  // Replaces whatever was held before by these lines.
  void SetStrings(const std::vector<std::string>& lines) { fLines = lines; }

  std::string ReadString(const std::string& section, const std::string& key, const std::string& defaultValue) const;
  // The value as a decimal integer with an optional sign; the default when it is absent or no integer.
  std::int32_t ReadInteger(const std::string& section, const std::string& key, std::int32_t defaultValue) const;

private:
  std::vector<std::string> fLines;
};

}  // namespace pvx
