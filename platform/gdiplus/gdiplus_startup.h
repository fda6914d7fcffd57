// Whether GdiplusStartup has been called more often than GdiplusShutdown (internal to platform/gdiplus).
#pragma once

namespace pvx {

bool GdiplusRunning();

}  // namespace pvx
