// Device contexts: the state and path bracket of a GDI drawing surface (selected pen and brush, polygon fill
// mode, current position, the path being built) over a back-end that paints finished paths and bitmaps,
// either into a bitmap or into metafile records.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace pvx {

class TBitmap;

// A colour value R + 256 G + 65536 B.
using TColor = std::int32_t;

struct TGdiPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const TGdiPoint&) const = default;
};

struct TRect {
  std::int32_t Left = 0;
  std::int32_t Top = 0;
  std::int32_t Right = 0;
  std::int32_t Bottom = 0;
  std::int32_t Width() const { return Right - Left; }
  std::int32_t Height() const { return Bottom - Top; }
};

enum class TPenStyle : std::uint8_t { psSolid, psClear };
enum class TBrushStyle : std::uint8_t { bsSolid, bsClear };

// A pen of Width pixels (0 and 1 draw one pixel wide); wider pens have round ends and joins, as GDI's.
struct TLogPen {
  TColor Color = 0;
  std::int32_t Width = 1;
  TPenStyle Style = TPenStyle::psSolid;
  bool operator==(const TLogPen&) const = default;
};

struct TLogBrush {
  TColor Color = 0xFFFFFF;
  TBrushStyle Style = TBrushStyle::bsSolid;
  bool operator==(const TLogBrush&) const = default;
};

// GDI's polygon fill modes.
enum class TPolyFillMode : std::uint8_t { pfmAlternate = 1, pfmWinding = 2 };

// Point types of a recorded path, numbered as GDI numbers them; PT_CLOSEFIGURE is a flag on the last point.
constexpr std::uint8_t PT_CLOSEFIGURE = 1;
constexpr std::uint8_t PT_LINETO = 2;
constexpr std::uint8_t PT_BEZIERTO = 4;
constexpr std::uint8_t PT_MOVETO = 6;

struct TGdiPath {
  std::vector<TGdiPoint> Points;
  std::vector<std::uint8_t> Types;
  bool Empty() const { return Points.empty(); }
};

class TDeviceContext {
public:
  virtual ~TDeviceContext() = default;

  void SelectPen(const TLogPen& pen) { fPen = pen; }
  void SelectBrush(const TLogBrush& brush) { fBrush = brush; }
  const TLogPen& Pen() const { return fPen; }
  const TLogBrush& Brush() const { return fBrush; }
  // Answers the previous mode.
  TPolyFillMode SetPolyFillMode(TPolyFillMode mode);
  TPolyFillMode PolyFillMode() const { return fFillMode; }

  // The path bracket: BeginPath discards any earlier path and opens a new one; EndPath closes the bracket so
  // that one of the painting calls can use the path. Outside a bracket LineTo and PolyBezierTo draw at once
  // with the pen, as GDI does.
  bool BeginPath();
  bool EndPath();
  bool AbortPath();
  bool MoveToEx(std::int32_t x, std::int32_t y);
  bool LineTo(std::int32_t x, std::int32_t y);
  // Cubic segments from the current position: three points each (two control points and the end).
  bool PolyBezierTo(std::span<const TGdiPoint> points);
  bool CloseFigure();
  // Painting needs a path closed by EndPath; fill closes open figures, the path is discarded afterwards.
  bool FillPath();
  bool StrokePath();
  bool StrokeAndFillPath();
  // Stretching copy of a part of a bitmap into a rectangle.
  bool StretchDIBits(const TRect& dest, const TBitmap& bitmap, const TRect& source);

  // The bitmap a raster context paints on; nullptr for a context that records.
  virtual TBitmap* Bitmap() { return nullptr; }

protected:
  virtual void PaintPath(const TGdiPath& path, bool fill, bool stroke) = 0;
  virtual void PaintBitmap(const TRect& dest, const TBitmap& bitmap, const TRect& source) = 0;

private:
  enum class TBracket : std::uint8_t { None, Open, Closed };
  void AddPoint(TGdiPoint point, std::uint8_t type);
  bool PaintClosedPath(bool fill, bool stroke);

  TLogPen fPen;
  TLogBrush fBrush;
  TPolyFillMode fFillMode = TPolyFillMode::pfmAlternate;
  TBracket fBracket = TBracket::None;
  TGdiPath fPath;
  TGdiPoint fPosition;
  bool fFigureOpen = false;  // a move has started a figure that segments continue
};

// A raster device context on a 32-bit bitmap, painting without anti-aliasing. The bitmap must outlive it and
// keep its size and format while it exists.
std::unique_ptr<TDeviceContext> CreateBitmapDC(TBitmap& bitmap);
// A memory device context compatible with the screen: a 1 x 1 bitmap of its own.
std::unique_ptr<TDeviceContext> CreateCompatibleDC();

}  // namespace pvx
