#include "bench/resident_memory.h"

#include <malloc.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace pvx::bench {

std::int64_t ResidentKilobytes() {
  malloc_trim(0);
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stoll(line.substr(6));
  return -1;
}

int ReportRounds(const std::vector<std::int64_t>& kilobytes, double tolerance) {
  std::printf("%5s %10s %9s\n", "round", "rss_kb", "vs_2nd");
  for (std::size_t i = 0; i < kilobytes.size(); ++i) {
    if (i == 0) {
      std::printf("%5zu %10lld %9s\n", i + 1, static_cast<long long>(kilobytes[i]), "");
      continue;
    }
    const double change = 100.0 * static_cast<double>(kilobytes[i] - kilobytes[1]) / static_cast<double>(kilobytes[1]);
    std::printf("%5zu %10lld %+8.1f%%\n", i + 1, static_cast<long long>(kilobytes[i]), change);
  }
  if (kilobytes.size() < 2) return 1;
  const double last = static_cast<double>(kilobytes.back());
  const double second = static_cast<double>(kilobytes[1]);
  const bool flat = last <= second * (1 + tolerance);
  std::printf("round %zu %s within %.0f%% of round 2\n", kilobytes.size(), flat ? "is" : "is NOT", tolerance * 100);
  return flat ? 0 : 1;
}

}  // namespace pvx::bench
