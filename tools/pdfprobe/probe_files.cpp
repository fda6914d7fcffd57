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

}  // namespace pvx::probe
