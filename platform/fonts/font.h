// A font object as a drawing surface holds one: the face name, style and character set that select an
// installed face, and a size in points.
#pragma once

#include <cstdint>
#include <string>

#include "platform/fonts/installed_fonts.h"

namespace pvx {

// The resolution the screen reports, by which a size in points becomes pixels.
inline constexpr std::int32_t kScreenPixelsPerInch = 96;

struct TFontStyle {
  bool Bold = false;
  bool Italic = false;
  bool operator==(const TFontStyle&) const = default;
};

class TFont {
public:
  std::string Name = "Arial";
  TFontStyle Style;
  std::int32_t Charset = kDefaultCharset;
  std::int32_t Size = 8;  // points

  // The pixels of one em at the screen's resolution.
  double EmPixels() const { return static_cast<double>(Size) * kScreenPixelsPerInch / 72.0; }
  TInstalledFontFace InstalledFace() const { return TInstalledFontFace(Name, Style.Bold, Style.Italic, Charset); }
};

}  // namespace pvx
