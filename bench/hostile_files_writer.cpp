// Writes the shared hostile files into a folder, one PDF each, and lists them on standard output as
// "file<TAB>name" lines, for the script that times the Release build on them.
#include <cstdio>
#include <fstream>
#include <string>

#include "tests/support/hostile_files.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: hostile_files_writer FOLDER\n");
    return 2;
  }
  int index = 0;
  for (const pvx::test::THostileFile& file : pvx::test::HostileFiles()) {
    const std::string path = std::string(argv[1]) + "/hostile-" + std::to_string(++index) + ".pdf";
    const std::string bytes = file.Make();
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
    std::printf("%s\t%s\n", path.c_str(), file.Name);
  }
  return 0;
}
