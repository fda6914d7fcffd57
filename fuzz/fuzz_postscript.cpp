// libFuzzer target: the PostScript calculator of type 4 functions, compiled and run on a few inputs.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/images/postscript_calculator.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  pvx::TPostScriptCalculator calculator;
  if (!calculator.Compile(std::string_view(reinterpret_cast<const char*>(data), size))) return 0;
  std::vector<double> results;
  for (const std::vector<double>& inputs : {std::vector<double>{}, std::vector<double>{0.5},
                                            std::vector<double>{0, 1, -1e300, 3}})
    for (const std::size_t count : {1u, 4u}) calculator.Run(inputs, count, results);
  return 0;
}
