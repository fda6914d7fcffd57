// resource_generator OUTPUT GS_AGL CID_TO_UNICODE 90MSP_RKSJ_H 90MS_RKSJ_H DINGBATS_FONT
// Writes the header that carries the engine's built-in data: each resource in its uncompressed layout,
// zlib-compressed, as a byte array under the number the engine asks for it by.
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/resource_generator/resource_builders.h"

namespace pvx::generator {

namespace {

struct TResource {
  int Id;
  std::string Bytes;  // uncompressed
};

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot read " + path);
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (bytes.empty()) throw std::runtime_error(path + " is empty");
  return bytes;
}

std::string Compress(const std::string& bytes) {
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
                static_cast<uLong>(bytes.size()), Z_BEST_COMPRESSION) != Z_OK)
    throw std::runtime_error("zlib failed");
  out.resize(size);
  return out;
}

std::string HeaderText(const std::vector<TResource>& resources) {
  std::string text =
      "// Made at build time by tools/resource_generator from Debian data; not part of the source tree.\n"
      "#pragma once\n\n#include <cstddef>\n#include <cstdint>\n\nnamespace pvx::generated {\n\n"
      "struct TResourceBytes {\n  std::int32_t Id;\n  const unsigned char* Bytes;\n  std::size_t Size;\n};\n";
  for (const TResource& resource : resources) {
    const std::string compressed = Compress(resource.Bytes);
    text += "\ninline constexpr unsigned char kResource" + std::to_string(resource.Id) + "[] = {";
    for (std::size_t i = 0; i < compressed.size(); ++i) {
      if (i % 20 == 0) text += "\n   ";
      text += " " + std::to_string(static_cast<unsigned char>(compressed[i])) + ",";
    }
    text += "\n};\n";
  }
  text += "\ninline constexpr TResourceBytes kProgramResources[] = {\n";
  for (const TResource& resource : resources) {
    const std::string name = "kResource" + std::to_string(resource.Id);
    text += "    {" + std::to_string(resource.Id) + ", " + name + ", sizeof " + name + "},\n";
  }
  return text + "};\n\n}  // namespace pvx::generated\n";
}

int Run(int argc, char** argv) {
  if (argc != 7) {
    std::fprintf(stderr,
                 "usage: resource_generator OUTPUT GS_AGL CID_TO_UNICODE 90MSP_RKSJ_H 90MS_RKSJ_H DINGBATS_FONT\n");
    return 2;
  }
  const std::vector<TResource> resources = {
      {11101, BuildCIDToUnicodeMap(ReadFile(argv[3]))},
      {11102, BuildCodeToCIDMap(ReadFile(argv[4]))},
      {11103, BuildCodeToCIDMap(ReadFile(argv[5]))},
      {15902, BuildGlyphList(ReadFile(argv[2]))},
      {15903, ReadFile(argv[6])},
  };
  const std::string output = argv[1];
  // Written beside the target and renamed, so that a failed run never leaves a half-written header.
  const std::string temporary = output + ".tmp";
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    file << HeaderText(resources);
    if (!file.flush()) throw std::runtime_error("cannot write " + temporary);
  }
  if (std::rename(temporary.c_str(), output.c_str()) != 0) throw std::runtime_error("cannot write " + output);
  return 0;
}

}  // namespace

}  // namespace pvx::generator

int main(int argc, char** argv) {
  try {
    return pvx::generator::Run(argc, argv);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "resource_generator: %s\n", error.what());
    return 1;
  }
}
