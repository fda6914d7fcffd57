#include "tools/pdfprobe/pbm_writer.h"

#include <cstdio>
#include <fstream>

namespace pvx::probe {

bool WritePBM(const std::string& path, std::int32_t width, std::int32_t height, std::string_view packedRows) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << "P4\n" << width << ' ' << height << '\n';
  file.write(packedRows.data(), static_cast<std::streamsize>(packedRows.size()));
  if (!file) std::fprintf(stderr, "cannot write %s\n", path.c_str());
  return static_cast<bool>(file);
}

}  // namespace pvx::probe
