/*
 * Copies pixels between QImage and the bitmap class one row at a time, because QImage pads its
 * scan lines to four bytes and the bitmap does not. Two-colour pictures stay packed, with the
 * meaning of a set bit settled from the colour table; the rest pass through RGB888.
 */
#include "platform/imaging/ie_qimage.h"

#include <QImageReader>

#include <algorithm>

#include "platform/imaging/pictures_on_this_thread.h"

namespace pvx {

namespace {

// Depth 1 alone is not enough: a one-bit picture may have a red and white colour table, and would
// lose its red in the one-bit form.
bool IsBlackAndWhite(const QImage& image) {
  if (image.depth() != 1) return false;
  for (const QRgb color : image.colorTable())
    if (color != qRgb(0, 0, 0) && color != qRgb(255, 255, 255)) return false;
  return true;
}

}  // namespace

TIEBitmap BitmapFromImage(const QImage& picture) {
  if (IsBlackAndWhite(picture)) {
    const QImage mono = picture.convertToFormat(QImage::Format_Mono);
    TIEBitmap bitmap(mono.width(), mono.height(), TIEPixelFormat::ie1g);
    // Colour-table indices become colours: a set bit is white.
    const bool indexZeroIsWhite = mono.colorCount() > 0 && mono.color(0) == qRgb(255, 255, 255);
    for (int y = 0; y < mono.height(); ++y) bitmap.SetOneBitRow(y, mono.constScanLine(y), indexZeroIsWhite);
    return bitmap;
  }
  const QImage rgb = ConvertOnThisThread(picture, QImage::Format_RGB888);
  TIEBitmap bitmap(rgb.width(), rgb.height(), TIEPixelFormat::ie24RGB);
  for (int y = 0; y < rgb.height(); ++y) std::copy_n(rgb.constScanLine(y), bitmap.RowLength(), bitmap.Scanline(y));
  return bitmap;
}

QImage ImageFromBitmap(const TIEBitmap& bitmap) {
  const bool oneBit = bitmap.PixelFormat() == TIEPixelFormat::ie1g;
  QImage picture(bitmap.Width(), bitmap.Height(), oneBit ? QImage::Format_Mono : QImage::Format_RGB888);
  if (oneBit) picture.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
  for (int y = 0; y < bitmap.Height(); ++y)
    std::copy_n(bitmap.Scanline(y), bitmap.RowLength(), picture.scanLine(y));
  return picture;
}

// 2^28 pixels at four bytes give 1024 MB; the limit is static, so it applies to every reader in
// the process.
void AllowPicturesOfTheBitmapBudget() {
  // Four bytes a pixel, as Qt decodes most pictures; the limit is in megabytes.
  QImageReader::setAllocationLimit(static_cast<int>(TIEBitmap::kMaxPixels * 4 / (1024 * 1024)));
}

}  // namespace pvx
