// Loads every PDF file of the given folders through the engine interface, renders its page 1 at 72 dpi,
// and closes it, ROUNDS times in one process; prints the resident memory after each round and fails when
// the last round holds more than 5 % above the second.
// Usage: soak_engine ROUNDS FOLDER...
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/resident_memory.h"
#include "engine/api/parvix.h"
#include "platform/os/stream.h"

namespace {

std::vector<std::filesystem::path> PdfFiles(const std::vector<std::string>& folders) {
  std::vector<std::filesystem::path> files;
  for (const std::string& folder : folders)
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      std::string extension = entry.path().extension().string();
      std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return std::tolower(c); });
      if (entry.is_regular_file() && extension == ".pdf") files.push_back(entry.path());
    }
  std::sort(files.begin(), files.end());
  return files;
}

// One file's visit: open, render page 1, close. Returns whether the file loaded.
bool Visit(const std::filesystem::path& file) {
  pvx::TParvix pdf;
  if (pdf.LoadFromFile(file.u16string(), u"") != 1) return false;
  pvx::TMemoryStream page;
  pdf.RenderPageToStream(72, 1, 0, page);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: soak_engine ROUNDS FOLDER...\n");
    return 2;
  }
  const int rounds = std::atoi(argv[1]);
  const std::vector<std::filesystem::path> files = PdfFiles(std::vector<std::string>(argv + 2, argv + argc));
  std::vector<std::int64_t> kilobytes;
  for (int round = 1; round <= rounds; ++round) {
    const auto start = std::chrono::steady_clock::now();
    int loaded = 0;
    for (const auto& file : files) loaded += Visit(file) ? 1 : 0;
    kilobytes.push_back(pvx::bench::ResidentKilobytes());
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(stderr, "round %d: %d of %zu files loaded, %.1f s\n", round, loaded, files.size(), seconds);
  }
  return pvx::bench::ReportRounds(kilobytes, 0.05);
}
