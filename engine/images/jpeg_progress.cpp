#include "engine/images/jpeg_progress.h"

#include <chrono>
#include <cmath>
#include <exception>

namespace pvx {

namespace {

// A redraw is worth asking for once more than this many rows are new.
constexpr JDIMENSION kRedrawRows = 3;

}  // namespace

std::uint32_t SystemTickCount() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

TJPEGProgressMonitor::TJPEGProgressMonitor(const TReport& report, const std::function<std::uint32_t()>& clock,
                                           void (*check)(j_common_ptr))
    : fReport(report), fClock(clock), fCheck(check) {
  Public.progress_monitor = Monitor;
}

void TJPEGProgressMonitor::Monitor(j_common_ptr info) {
  auto* self = reinterpret_cast<TJPEGProgressMonitor*>(info->progress);
  if (self->fCheck) self->fCheck(info);
  if (!self->Update(info)) info->err->error_exit(info);
}

bool TJPEGProgressMonitor::Update(j_common_ptr info) noexcept {
  if (!fReport) return true;
  const std::uint32_t now = fClock ? fClock() : SystemTickCount();
  // The first call only starts the clock.
  if (!fTimed) {
    fTimed = true;
    fLastTime = now;
    return true;
  }
  // Unsigned difference: the tick count may wrap.
  if (now - fLastTime < kIntervalMilliseconds) return true;
  fLastTime = now;
  if (Public.pass_limit <= 0 || Public.total_passes <= 0) return true;
  const double done = static_cast<double>(Public.pass_counter) / static_cast<double>(Public.pass_limit) +
                      Public.completed_passes;
  const int percent = static_cast<int>(std::trunc(done * 100.0 / Public.total_passes));
  if (percent == fLastPercent) return true;
  fLastPercent = percent;
  TRect rows{};
  if (info->is_decompressor) {
    const auto* decompressor = reinterpret_cast<j_decompress_ptr>(info);
    const JDIMENSION row = decompressor->output_scanline;
    // A new output pass starts again at the top: the rows new since the last report end the previous one.
    const JDIMENSION bottom = row < fLastRow ? decompressor->output_height : row;
    rows = TRect{0, static_cast<std::int32_t>(fLastRow), static_cast<std::int32_t>(decompressor->output_width),
                 static_cast<std::int32_t>(bottom)};
    fLastRow = row;
  }
  try {
    fReport(percent, rows, rows.Height() > static_cast<std::int32_t>(kRedrawRows));
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

}  // namespace pvx
