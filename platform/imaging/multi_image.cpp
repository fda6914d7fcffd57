#include "platform/imaging/multi_image.h"

#include <QImage>
#include <QImageReader>
#include <algorithm>

namespace pvx {

namespace {

// A picture of two colours, black and white, keeps its one-bit form; everything else becomes colour.
bool IsBlackAndWhite(const QImage& image) {
  if (image.depth() != 1) return false;
  for (const QRgb color : image.colorTable())
    if (color != qRgb(0, 0, 0) && color != qRgb(255, 255, 255)) return false;
  return true;
}

TIEBitmap BitmapOf(const QImage& picture) {
  if (IsBlackAndWhite(picture)) {
    const QImage mono = picture.convertToFormat(QImage::Format_Mono);
    TIEBitmap bitmap(mono.width(), mono.height(), TIEPixelFormat::ie1g);
    // Colour-table indices become colours: a set bit is white.
    const bool indexZeroIsWhite = mono.colorCount() > 0 && mono.color(0) == qRgb(255, 255, 255);
    for (int y = 0; y < mono.height(); ++y) {
      const uchar* source = mono.constScanLine(y);
      std::uint8_t* target = bitmap.Scanline(y);
      for (std::int64_t i = 0; i < bitmap.RowLength(); ++i)
        target[i] = static_cast<std::uint8_t>(indexZeroIsWhite ? ~source[i] : source[i]);
      // Bits past the last pixel are kept 0.
      if (const int spare = static_cast<int>(bitmap.RowLength() * 8 - mono.width()))
        target[bitmap.RowLength() - 1] &= static_cast<std::uint8_t>(0xFF << spare);
    }
    return bitmap;
  }
  const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
  TIEBitmap bitmap(rgb.width(), rgb.height(), TIEPixelFormat::ie24RGB);
  for (int y = 0; y < rgb.height(); ++y)
    std::copy_n(rgb.constScanLine(y), bitmap.RowLength(), bitmap.Scanline(y));
  return bitmap;
}

}  // namespace

void TIEMultiImage::AppendImage(TIEBitmap bitmap, const TIOParams& params) {
  fImages.push_back({std::move(bitmap), params});
}

void TIEMultiImage::AppendFromFile(const std::string& path) {
  QImageReader reader(QString::fromStdString(path));
  std::vector<TImage> read;
  // Multi-page formats step with jumpToNextImage, animations step by reading; each picture must read.
  const int count = std::max(1, reader.imageCount());
  for (int i = 0; i < count; ++i) {
    if (i > 0) reader.jumpToNextImage();
    const QSize size = reader.size();
    if (size.isValid() && std::int64_t{size.width()} * size.height() > TIEBitmap::kMaxPixels)
      throw EIEImageReadError("cannot read image file " + path + ": the picture is too large");
    QImage picture;
    if (!reader.read(&picture) || picture.isNull())
      throw EIEImageReadError("cannot read image file " + path + ": " + reader.errorString().toStdString());
    try {
      read.push_back({BitmapOf(picture), TIOParams{}});
    } catch (const std::length_error& error) {
      throw EIEImageReadError("cannot read image file " + path + ": " + error.what());
    }
  }
  for (TImage& image : read) fImages.push_back(std::move(image));
}

}  // namespace pvx
