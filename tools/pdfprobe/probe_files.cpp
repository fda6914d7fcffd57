#include <algorithm>
#include <fstream>
#include <sstream>

#include "tools/pdfprobe/probe_commands.h"

namespace pvx::probe {

bool ReadWholeFile(const std::string& path, std::string& bytes) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  std::ostringstream content;
  content << file.rdbuf();
  bytes = content.str();
  return true;
}

std::string OptionValue(const TArgs& args, const std::string& name, const std::string& fallback) {
  const auto it = std::find(args.begin(), args.end(), name);
  return it == args.end() || it + 1 == args.end() ? fallback : *(it + 1);
}

bool HasOption(const TArgs& args, const std::string& name) {
  return std::find(args.begin(), args.end(), name) != args.end();
}

}  // namespace pvx::probe
