#include "tests/support/env_override.h"

#include <cstdlib>

namespace pvx::test {

TEnvOverride::TEnvOverride(const std::string& name, const std::string& value) : fName(name) {
  if (const char* saved = std::getenv(name.c_str())) fSaved = saved;
  ::setenv(name.c_str(), value.c_str(), 1);
}

TEnvOverride::~TEnvOverride() {
  if (fSaved)
    ::setenv(fName.c_str(), fSaved->c_str(), 1);
  else
    ::unsetenv(fName.c_str());
}

}  // namespace pvx::test
