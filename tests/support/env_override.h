// An environment variable set to a test's own value for the life of the object.
#pragma once

#include <optional>
#include <string>

namespace pvx::test {

// Sets name to value; on destruction puts back the value it had, or unsets it when it had none.
class TEnvOverride {
public:
  TEnvOverride(const std::string& name, const std::string& value);
  ~TEnvOverride();
  TEnvOverride(const TEnvOverride&) = delete;
  TEnvOverride& operator=(const TEnvOverride&) = delete;

private:
  std::string fName;
  std::optional<std::string> fSaved;
};

}  // namespace pvx::test
