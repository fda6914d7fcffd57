// libFuzzer target: the recorder's settings file, loaded into the settings and saved back, in a
// configuration folder of its own.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_input_file.h"
#include "recorder/app/settings_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string file = [] {
    pvx::fuzz::UsePrivateHome();
    return pvx::recorder::GetSettingsFileName();
  }();
  pvx::fuzz::WriteInput(file, data, size);
  pvx::recorder::TGlobalVars vars;
  if (pvx::recorder::LoadSettings(vars)) pvx::recorder::SaveSettings(vars);
  return 0;
}
