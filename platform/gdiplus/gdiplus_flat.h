// The GDI+ flat API of this layer, drawing with cairo. Callers do not link these functions: they bind them by
// name at run time through the library loader (gdiplus_library.h), as they would bind "gdiplus.dll".
#pragma once

#include <cstdint>

#include "platform/gdiplus/com_stream.h"
#include "platform/gdiplus/gdiplus_types.h"

namespace pvx {
class TBitmap;
}

namespace pvx::gdiplus {

using HBITMAP = const TBitmap*;
using HPALETTE = void*;

GpStatus GdiplusStartup(std::uintptr_t* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output);
void GdiplusShutdown(std::uintptr_t token);

// Graphics.
GpStatus GdipCreateFromHDC(HDC hdc, GpGraphics** graphics);
GpStatus GdipDeleteGraphics(GpGraphics* graphics);
GpStatus GdipSetSmoothingMode(GpGraphics* graphics, SmoothingMode mode);
GpStatus GdipSetPixelOffsetMode(GpGraphics* graphics, PixelOffsetMode mode);
GpStatus GdipSetInterpolationMode(GpGraphics* graphics, InterpolationMode mode);
GpStatus GdipSetCompositingMode(GpGraphics* graphics, CompositingMode mode);
GpStatus GdipSetCompositingQuality(GpGraphics* graphics, CompositingQuality quality);
GpStatus GdipSetPageUnit(GpGraphics* graphics, GpUnit unit);
GpStatus GdipGraphicsClear(GpGraphics* graphics, ARGB color);
// The abort asked between the pieces of long paintings (a mesh of many patches, a fill with a fine tiling, a
// large picture), which are then painted piece by piece; nullptr paints each at once again. Not owned: it
// must outlive its use by the graphics.
GpStatus GdipGraphicsSetAbort(GpGraphics* graphics, GdiplusAbort* abort);
GpStatus GdipFillPath(GpGraphics* graphics, GpBrush* brush, GpPath* path);
GpStatus GdipDrawPath(GpGraphics* graphics, GpPen* pen, GpPath* path);
GpStatus GdipSetClipPath(GpGraphics* graphics, GpPath* path, CombineMode mode);
GpStatus GdipSetClipRegion(GpGraphics* graphics, GpRegion* region, CombineMode mode);
GpStatus GdipGetClip(GpGraphics* graphics, GpRegion* region);
GpStatus GdipGetVisibleClipBounds(GpGraphics* graphics, GpRectF* rect);
GpStatus GdipDrawImageRect(GpGraphics* graphics, GpImage* image, REAL x, REAL y, REAL width, REAL height);
GpStatus GdipDrawImagePoints(GpGraphics* graphics, GpImage* image, const GpPointF* points, std::int32_t count);
GpStatus GdipDrawImagePointsRect(GpGraphics* graphics, GpImage* image, const GpPointF* points, std::int32_t count,
                                 REAL srcX, REAL srcY, REAL srcWidth, REAL srcHeight, GpUnit srcUnit,
                                 const GpImageAttributes* attributes, void* callback, void* callbackData);
GpStatus GdipDrawImageI(GpGraphics* graphics, GpImage* image, std::int32_t x, std::int32_t y);
GpStatus GdipDrawImageRectI(GpGraphics* graphics, GpImage* image, std::int32_t x, std::int32_t y,
                            std::int32_t width, std::int32_t height);
GpStatus GdipDrawImagePointRectI(GpGraphics* graphics, GpImage* image, std::int32_t x, std::int32_t y,
                                 std::int32_t srcX, std::int32_t srcY, std::int32_t srcWidth,
                                 std::int32_t srcHeight, GpUnit srcUnit);

// Paths.
GpStatus GdipCreatePath(GpFillMode mode, GpPath** path);
GpStatus GdipDeletePath(GpPath* path);
GpStatus GdipAddPathLine(GpPath* path, REAL x1, REAL y1, REAL x2, REAL y2);
GpStatus GdipAddPathBezier(GpPath* path, REAL x1, REAL y1, REAL x2, REAL y2, REAL x3, REAL y3, REAL x4, REAL y4);
GpStatus GdipStartPathFigure(GpPath* path);
GpStatus GdipClosePathFigure(GpPath* path);
GpStatus GdipSetPathFillMode(GpPath* path, GpFillMode mode);
GpStatus GdipGetPointCount(GpPath* path, std::int32_t* count);

// Regions.
GpStatus GdipCreateRegion(GpRegion** region);
GpStatus GdipDeleteRegion(GpRegion* region);

// Brushes, pens and matrices.
GpStatus GdipCreateSolidFill(ARGB color, GpSolidFill** brush);
GpStatus GdipCreateLineBrush(const GpPointF* point1, const GpPointF* point2, ARGB color1, ARGB color2,
                             GpWrapMode wrapMode, GpLineGradient** brush);
GpStatus GdipSetLinePresetBlend(GpLineGradient* brush, const ARGB* blend, const REAL* positions, std::int32_t count);
GpStatus GdipSetLineTransform(GpLineGradient* brush, const GpMatrix* matrix);
GpStatus GdipDeleteBrush(GpBrush* brush);
GpStatus GdipCreateTexture(GpImage* image, GpWrapMode wrapMode, GpTexture** texture);
GpStatus GdipCreateTextureIA(GpImage* image, const GpImageAttributes* attributes, REAL x, REAL y, REAL width,
                             REAL height, GpTexture** texture);
GpStatus GdipSetTextureWrapMode(GpTexture* texture, GpWrapMode wrapMode);
GpStatus GdipSetTextureTransform(GpTexture* texture, const GpMatrix* matrix);
GpStatus GdipCreatePen1(ARGB color, REAL width, GpUnit unit, GpPen** pen);
GpStatus GdipCreatePen2(GpBrush* brush, REAL width, GpUnit unit, GpPen** pen);
GpStatus GdipDeletePen(GpPen* pen);
GpStatus GdipSetPenDashArray(GpPen* pen, const REAL* dashes, std::int32_t count);
GpStatus GdipSetPenDashOffset(GpPen* pen, REAL offset);
GpStatus GdipSetPenLineJoin(GpPen* pen, GpLineJoin join);
GpStatus GdipSetPenStartCap(GpPen* pen, GpLineCap cap);
GpStatus GdipSetPenEndCap(GpPen* pen, GpLineCap cap);
GpStatus GdipSetPenDashCap197819(GpPen* pen, GpDashCap cap);
GpStatus GdipSetPenMiterLimit(GpPen* pen, REAL limit);
GpStatus GdipSetPenTransform(GpPen* pen, const GpMatrix* matrix);
GpStatus GdipCreateMatrix2(REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy, GpMatrix** matrix);
GpStatus GdipInvertMatrix(GpMatrix* matrix);
GpStatus GdipDeleteMatrix(GpMatrix* matrix);

// Brushes for shadings GDI+ lacks, this layer's additions: callers bind them like the rest and paint without
// them when missing.
// A ramp (colours at climbing positions 0..1) between two circles; extend paints the end colours beyond them.
GpStatus GdipCreateRadialGradient(const GpPointF* center0, REAL radius0, const GpPointF* center1, REAL radius1,
                                  const ARGB* colors, const REAL* positions, std::int32_t count, WINBOOL extend,
                                  GpRadialGradient** brush);
GpStatus GdipSetRadialGradientTransform(GpRadialGradient* brush, const GpMatrix* matrix);
GpStatus GdipCreateMeshGradient(GpMeshGradient** brush);
// A triangle (3 points, 3 colours), a Coons patch (12 boundary points going round from the first corner,
// corners at 0, 3, 6, 9) or a tensor patch (the same and 4 inner points next to those corners), 4 colours.
GpStatus GdipAddMeshGradientPatch(GpMeshGradient* brush, const GpPointF* points, std::int32_t pointCount,
                                  const ARGB* colors);
// This layer's soft mask: everything painted after it shows only as much as the alpha of the mask's pixel
// at the same device position (the mask's top left at device pixel (x, y)), and nothing outside the mask;
// nullptr paints unmasked again. The mask's pixels are read where they lie: the picture must stay until
// another mask replaces it.
GpStatus GdipSetSoftMask(GpGraphics* graphics, GpImage* mask, std::int32_t x, std::int32_t y);
// This layer's blend modes: everything painted after it mixes with what lies under it by the mode (under a soft
// mask too). A recording keeps painting in the normal mode.
GpStatus GdipSetBlendMode(GpGraphics* graphics, GpBlendMode mode);
// This layer's transparency layers: what is painted between the two calls goes onto a layer of its own, which
// is then painted as one picture with the alpha given, the blend mode and the soft mask in force when the
// layer began; these are in force again afterwards. An isolated layer starts clear; another starts as a copy
// of what lies under it, so that its content blends with that, and (in the normal blend mode) then takes its
// place as far as the alpha and the mask let it. Layers nest; the clip in force at the end must be the one at
// the beginning. Neither works while recording (NotImplemented).
GpStatus GdipBeginLayer(GpGraphics* graphics, WINBOOL isolated);
GpStatus GdipEndLayer(GpGraphics* graphics, REAL alpha);
// This layer's coverage masks: 8-bit masks in device pixels, rows stride bytes apart (a multiple of 4), whose
// first byte lies on device pixel (bounds.X, bounds.Y). A path is turned into one once and the mask painted
// many times, as glyphs are. Neither works while recording (NotImplemented).
// The whole device pixels that filling the path may touch, empty when it touches none.
GpStatus GdipGetPathCoverageBounds(GpGraphics* graphics, GpPath* path, GpRect* bounds);
// Adds the coverage of filling the path (with the path's fill mode and the graphics' smoothing) to the mask.
GpStatus GdipFillPathCoverage(GpGraphics* graphics, GpPath* path, const GpRect* bounds, std::uint8_t* coverage,
                              std::int32_t stride);
// Paints the brush as a fill would, each pixel in proportion to the mask's byte over it.
GpStatus GdipFillCoverage(GpGraphics* graphics, GpBrush* brush, const GpRect* bounds, const std::uint8_t* coverage,
                          std::int32_t stride);

// Images.
GpStatus GdipLoadImageFromStream(IStream* stream, GpImage** image);
// Loads converting the colours of an embedded ICC profile to sRGB.
GpStatus GdipLoadImageFromStreamICM(IStream* stream, GpImage** image);
GpStatus GdipLoadImageFromFile(const char16_t* fileName, GpImage** image);
GpStatus GdipSaveImageToStream(GpImage* image, IStream* stream, const CLSID* encoder,
                               const EncoderParameters* parameters);
GpStatus GdipSaveImageToFile(GpImage* image, const char16_t* fileName, const CLSID* encoder,
                             const EncoderParameters* parameters);
GpStatus GdipDisposeImage(GpImage* image);
GpStatus GdipGetImageDimension(GpImage* image, REAL* width, REAL* height);
GpStatus GdipGetImageWidth(GpImage* image, std::uint32_t* width);
GpStatus GdipGetImageHeight(GpImage* image, std::uint32_t* height);
GpStatus GdipGetImageHorizontalResolution(GpImage* image, REAL* resolution);
GpStatus GdipGetImageVerticalResolution(GpImage* image, REAL* resolution);
GpStatus GdipGetImagePixelFormat(GpImage* image, PixelFormat* format);
GpStatus GdipBitmapSetResolution(GpBitmap* bitmap, REAL xdpi, REAL ydpi);
GpStatus GdipCreateBitmapFromGraphics(std::int32_t width, std::int32_t height, GpGraphics* target, GpBitmap** bitmap);
GpStatus GdipCreateBitmapFromScan0(std::int32_t width, std::int32_t height, std::int32_t stride, PixelFormat format,
                                   std::uint8_t* scan0, GpBitmap** bitmap);
// A packed device-independent bitmap: a BITMAPINFOHEADER (with its palette) and the rows.
GpStatus GdipCreateBitmapFromGdiDib(const void* bitmapInfo, void* bitmapData, GpBitmap** bitmap);
GpStatus GdipCreateBitmapFromHBITMAP(HBITMAP source, HPALETTE palette, GpBitmap** bitmap);
GpStatus GdipGetImageGraphicsContext(GpImage* image, GpGraphics** graphics);
GpStatus GdipGetPropertyCount(GpImage* image, std::uint32_t* count);
GpStatus GdipGetPropertyItem(GpImage* image, std::uint32_t id, std::uint32_t size, PropertyItem* buffer);
GpStatus GdipSetPropertyItem(GpImage* image, const PropertyItem* item);
GpStatus GdipGetAllPropertyItems(GpImage* image, std::uint32_t totalSize, std::uint32_t count, PropertyItem* items);
GpStatus GdipImageGetFrameDimensionsCount(GpImage* image, std::uint32_t* count);
GpStatus GdipImageGetFrameDimensionsList(GpImage* image, GUID* dimensions, std::uint32_t count);
GpStatus GdipImageGetFrameCount(GpImage* image, const GUID* dimension, std::uint32_t* count);
GpStatus GdipImageSelectActiveFrame(GpImage* image, const GUID* dimension, std::uint32_t index);

// Image attributes.
GpStatus GdipCreateImageAttributes(GpImageAttributes** attributes);
GpStatus GdipDisposeImageAttributes(GpImageAttributes* attributes);
GpStatus GdipSetImageAttributesColorKeys(GpImageAttributes* attributes, ColorAdjustType type, WINBOOL enable,
                                         ARGB low, ARGB high);
GpStatus GdipSetImageAttributesColorMatrix(GpImageAttributes* attributes, ColorAdjustType type, WINBOOL enable,
                                           const ColorMatrix* matrix, const ColorMatrix* grayMatrix,
                                           ColorMatrixFlags flags);

// Encoders.
GpStatus GdipGetImageEncodersSize(std::uint32_t* count, std::uint32_t* size);
GpStatus GdipGetImageEncoders(std::uint32_t count, std::uint32_t size, ImageCodecInfo* encoders);
GpStatus GdipGetEncoderParameterListSize(GpImage* image, const CLSID* encoder, std::uint32_t* size);
GpStatus GdipGetEncoderParameterList(GpImage* image, const CLSID* encoder, std::uint32_t size,
                                     EncoderParameters* buffer);

// Metafile recording (EMF+ records, with their GDI equivalents in a dual metafile).
GpStatus GdipRecordMetafileStream(IStream* stream, HDC referenceHdc, EmfType type, const GpRectF* frameRect,
                                  MetafileFrameUnit frameUnit, const char16_t* description, GpMetafile** metafile);
GpStatus GdipRecordMetafileFileName(const char16_t* fileName, HDC referenceHdc, EmfType type,
                                    const GpRectF* frameRect, MetafileFrameUnit frameUnit,
                                    const char16_t* description, GpMetafile** metafile);

}  // namespace pvx::gdiplus

// The shading brushes, soft masks, coverage masks and aborts, bound after the others; a library without them
// still counts as complete.
#define PVX_GDIPLUS_OPTIONAL_FUNCTIONS(X) \
  X(GdipSetSoftMask) \
  X(GdipSetPenTransform) \
  X(GdipSetBlendMode) \
  X(GdipBeginLayer) \
  X(GdipEndLayer) \
  X(GdipGetPathCoverageBounds) \
  X(GdipFillPathCoverage) \
  X(GdipFillCoverage) \
  X(GdipCreateRadialGradient) \
  X(GdipSetRadialGradientTransform) \
  X(GdipCreateMeshGradient) \
  X(GdipAddMeshGradientPatch) \
  X(GdipGraphicsSetAbort)

// The functions callers bind by name, in their binding order: with this list a caller declares its entry
// points and binds them.
#define PVX_GDIPLUS_BOUND_FUNCTIONS(X) \
  X(GdiplusStartup) \
  X(GdiplusShutdown) \
  X(GdipCreateFromHDC) \
  X(GdipDeleteGraphics) \
  X(GdipCreatePath) \
  X(GdipDeletePath) \
  X(GdipAddPathLine) \
  X(GdipFillPath) \
  X(GdipCreateSolidFill) \
  X(GdipDeleteBrush) \
  X(GdipSetSmoothingMode) \
  X(GdipSetPixelOffsetMode) \
  X(GdipAddPathBezier) \
  X(GdipClosePathFigure) \
  X(GdipCreatePen1) \
  X(GdipCreatePen2) \
  X(GdipCreateTexture) \
  X(GdipSetTextureTransform) \
  X(GdipCreateTextureIA) \
  X(GdipSetTextureWrapMode) \
  X(GdipDeleteMatrix) \
  X(GdipDeletePen) \
  X(GdipDrawPath) \
  X(GdipLoadImageFromStream) \
  X(GdipSaveImageToStream) \
  X(GdipDisposeImage) \
  X(GdipDrawImageRect) \
  X(GdipSetPathFillMode) \
  X(GdipGetPointCount) \
  X(GdipDrawImagePoints) \
  X(GdipSetClipPath) \
  X(GdipCreateRegion) \
  X(GdipGetClip) \
  X(GdipDeleteRegion) \
  X(GdipSetClipRegion) \
  X(GdipSetPageUnit) \
  X(GdipStartPathFigure) \
  X(GdipSetPenDashArray) \
  X(GdipSetPenDashOffset) \
  X(GdipSetPenLineJoin) \
  X(GdipSetPenStartCap) \
  X(GdipSetPenEndCap) \
  X(GdipSetInterpolationMode) \
  X(GdipDrawImagePointsRect) \
  X(GdipSetImageAttributesColorKeys) \
  X(GdipCreateImageAttributes) \
  X(GdipDisposeImageAttributes) \
  X(GdipGetImageDimension) \
  X(GdipGetImageHorizontalResolution) \
  X(GdipGetImageVerticalResolution) \
  X(GdipGetImageEncodersSize) \
  X(GdipGetImageEncoders) \
  X(GdipRecordMetafileFileName) \
  X(GdipRecordMetafileStream) \
  X(GdipGetImageGraphicsContext) \
  X(GdipLoadImageFromStreamICM) \
  X(GdipSetPenMiterLimit) \
  X(GdipDrawImageI) \
  X(GdipDrawImageRectI) \
  X(GdipDrawImagePointRectI) \
  X(GdipGetImageWidth) \
  X(GdipGetImageHeight) \
  X(GdipSetCompositingMode) \
  X(GdipSetCompositingQuality) \
  X(GdipSaveImageToFile) \
  X(GdipLoadImageFromFile) \
  X(GdipGetImagePixelFormat) \
  X(GdipCreateBitmapFromGraphics) \
  X(GdipCreateBitmapFromScan0) \
  X(GdipGraphicsClear) \
  X(GdipCreateBitmapFromGdiDib) \
  X(GdipCreateBitmapFromHBITMAP) \
  X(GdipGetPropertyItem) \
  X(GdipSetPropertyItem) \
  X(GdipGetEncoderParameterListSize) \
  X(GdipGetEncoderParameterList) \
  X(GdipBitmapSetResolution) \
  X(GdipGetPropertyCount) \
  X(GdipGetAllPropertyItems) \
  X(GdipSetPenDashCap197819) \
  X(GdipImageGetFrameDimensionsCount) \
  X(GdipImageGetFrameDimensionsList) \
  X(GdipImageGetFrameCount) \
  X(GdipImageSelectActiveFrame) \
  X(GdipSetImageAttributesColorMatrix) \
  X(GdipCreateLineBrush) \
  X(GdipSetLinePresetBlend) \
  X(GdipCreateMatrix2) \
  X(GdipInvertMatrix) \
  X(GdipSetLineTransform) \
  X(GdipGetVisibleClipBounds)
