// libjpeg's progress monitor for a JPEG picture being decoded or encoded: it reports the running percentage
// through a callback, at most once per interval of a millisecond clock and only when the percentage changed,
// with the rows decoded since the last report.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>

#include <jpeglib.h>

#include "platform/gdi/device_context.h"

namespace pvx {

struct TJPEGProgressMonitor {
  // What one report gives: the percentage done, the rows decoded since the last report (empty when encoding),
  // and whether enough of them are new to be worth drawing.
  using TReport = std::function<void(int percent, const TRect& rows, bool redrawNow)>;
  // Reports come at most this often, by the clock.
  static constexpr std::uint32_t kIntervalMilliseconds = 500;

  // report and clock must outlive the monitor; clock gives milliseconds. check, when set, runs first on
  // every call (the work's own limits); it may end the work through libjpeg's error exit.
  TJPEGProgressMonitor(const TReport& report, const std::function<std::uint32_t()>& clock,
                       void (*check)(j_common_ptr) = nullptr);

  // Handed to libjpeg as the codec's progress field; first, so that libjpeg's pointer leads back here.
  jpeg_progress_mgr Public{};

private:
  static void Monitor(j_common_ptr info);
  // False when the report raised: the work then ends as failed.
  bool Update(j_common_ptr info) noexcept;

  const TReport& fReport;
  const std::function<std::uint32_t()>& fClock;
  void (*fCheck)(j_common_ptr);
  bool fTimed = false;
  std::uint32_t fLastTime = 0;
  int fLastPercent = 0;
  JDIMENSION fLastRow = 0;
};

// Milliseconds of the system's monotonic clock.
std::uint32_t SystemTickCount();

}  // namespace pvx
