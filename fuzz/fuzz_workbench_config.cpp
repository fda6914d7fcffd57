// libFuzzer target: the workbench's configuration file (each line complemented), read into the settings it
// holds and its texts shown.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_input_file.h"
#include "workbench/app/global_vars.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = pvx::fuzz::PrivateFolder() + "/config.dat";
  pvx::fuzz::WriteInput(path, data, size);
  const auto config = pvx::ReadConfigFile(path);
  if (!config) return 0;
  const pvx::TGlobalVars vars = pvx::GlobalVarsFromConfig(*config);
  pvx::ConfigText(vars.Company);
  pvx::ConfigText(vars.Version);
  return 0;
}
