/*
 * Searches the held lines anew on each call, with no parsed copy, so text given to SetStrings
 * takes effect at once.
 */
#include "platform/os/mem_ini_file.h"

#include "platform/os/ini_text.h"

namespace pvx {

std::string TMemIniFile::ReadString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue) const {
  const auto value = FindIniValue(fLines, section, key);
  // A found value is copied out, so the result survives a later SetStrings.
  return value ? std::string(*value) : defaultValue;
}

std::int32_t TMemIniFile::ReadInteger(const std::string& section, const std::string& key,
                                      std::int32_t defaultValue) const {
  return IniInteger(ReadString(section, key, ""), defaultValue);
}

}  // namespace pvx
