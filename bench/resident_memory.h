// What the soak drivers share: the resident memory of this process, and the table of it per round with the
// verdict whether the last round stayed within a tolerance of the second.
#pragma once

#include <cstdint>
#include <vector>

namespace pvx::bench {

// Resident memory in kilobytes, read after the heap has handed its free pages back to the system, so that
// memory freed and not yet reused does not count as growth.
std::int64_t ResidentKilobytes();

// Prints one line per round (its resident memory and its change against the second round) and the verdict;
// 0 when the last round is within tolerance (a fraction) of the second, 1 otherwise. The first round is
// left out of the comparison: it fills what the process keeps for its lifetime (fonts, tables, code pages).
int ReportRounds(const std::vector<std::int64_t>& kilobytes, double tolerance);

}  // namespace pvx::bench
