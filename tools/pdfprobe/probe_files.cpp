#include <algorithm>
#include <fstream>

#include "tools/pdfprobe/probe_commands.h"

namespace pvx::probe {

bool ReadWholeFile(const std::string& path, std::string& bytes) {
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  if (!file) return false;
  bytes.resize(static_cast<std::size_t>(file.tellg()));
  file.seekg(0);
  return static_cast<bool>(file.read(bytes.data(), static_cast<std::streamsize>(bytes.size())));
}

std::string OptionValue(const TArgs& args, const std::string& name, const std::string& fallback) {
  const auto it = std::find(args.begin(), args.end(), name);
  return it == args.end() || it + 1 == args.end() ? fallback : *(it + 1);
}

bool HasOption(const TArgs& args, const std::string& name) {
  return std::find(args.begin(), args.end(), name) != args.end();
}

}  // namespace pvx::probe
