// The GDI+ library name and the drawing switches handed from the engine interface through the page tree and
// renderer to the drawing back-end and the TIFF savers.
#pragma once

#include <cstdint>
#include <string>

namespace pvx {

struct TGDIPlusSettings {
  // Empty means "gdiplus.dll"; "LazyInit" means GDI+ is started and shut down by someone else.
  std::u16string LibraryName;
  bool AntiAlias = false;
  // The renderer's choice between BeginGDIPlus and BeginGDI; the back-end does not read it.
  bool UseGDIPlus = false;
  std::uint8_t Reserved = 0;  // read by nothing
  bool SmoothImages = false;
  bool ClipPaths = false;
};

// What the engine interface hands out: "gdiplus.dll", anti-aliased, GDI+ on, smooth images off, clip
// paths on.
inline TGDIPlusSettings DefaultGDIPlusSettings() { return {u"gdiplus.dll", true, true, 1, false, true}; }

}  // namespace pvx
