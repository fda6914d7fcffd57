// Runs bytes through one of Ghostscript's encoding filters: an independent producer of encoded data for the
// decoder tests. Tests skip the comparison when Ghostscript is not installed.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace pvx::test {

// The bytes written by the filter that filterSetup makes from the target file on the PostScript stack, e.g.
// "<< /EarlyChange 0 >> /LZWEncode filter"; nullopt when Ghostscript is missing or fails.
inline std::optional<std::string> GhostscriptEncode(std::string_view data, std::string_view filterSetup) {
  if (std::system("command -v gs >/dev/null 2>&1") != 0) return std::nullopt;
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/pvx-gs-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return std::nullopt;
  const std::filesystem::path folder = pattern;
  const std::string input = (folder / "in.bin").string();
  const std::string output = (folder / "out.bin").string();
  const std::string program = (folder / "encode.ps").string();
  std::ofstream(input, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
  std::ofstream(program) << "/in (" << input << ") (r) file def\n"
                         << "/target (" << output << ") (w) file def\n"
                         << "/out target " << filterSetup << " def\n"
                         << "/buf 65536 string def\n"
                         << "{ in buf readstring exch out exch writestring not { exit } if } loop\n"
                         << "out closefile target closefile\n";
  std::optional<std::string> result;
  if (std::system(("gs -q -dNOSAFER -dNODISPLAY -dBATCH " + program + " >/dev/null 2>&1").c_str()) == 0) {
    std::ifstream file(output, std::ios::binary);
    result = std::string(std::istreambuf_iterator<char>(file), {});
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return result;
}

}  // namespace pvx::test
