/*
 * Converts and shrinks large pictures by handing Qt only small pieces: bands of rows for
 * conversion, single rows for averaging. Both take their pieces from a helper that wraps the
 * source's own memory where it can, and write the results into a picture allocated up front.
 * Shrinking then leaves the last, fractional step to Qt's smooth scaling.
 */
#include "platform/imaging/pictures_on_this_thread.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace pvx {

namespace {

// Qt converts pictures of fewer pixels than this without its pool.
constexpr qsizetype kPixelsConvertedInline = qsizetype{1} << 17;

// Rows top to top + count of picture from column left on, without copying them when they start on a byte.
QImage Rows(const QImage& picture, int left, int top, int width, int count) {
  // A view can only begin at a whole byte: at one bit a pixel, column 8 is one byte in, but column
  // 3 needs a copy.
  if ((qsizetype{left} * picture.depth()) % 8 != 0) return picture.copy(left, top, width, count);
  // The view borrows the picture's pixels, so it must not outlive the picture; the constructor
  // takes no colour table, hence the next step.
  QImage rows(picture.constScanLine(top) + qsizetype{left} * picture.depth() / 8, width, count, picture.bytesPerLine(),
              picture.format());
  if (picture.colorCount() > 0) rows.setColorTable(picture.colorTable());
  return rows;
}

}  // namespace

QImage ConvertOnThisThread(const QImage& picture, QImage::Format format, QRect area, const std::atomic<bool>* cancelled) {
  area = (area.isNull() ? picture.rect() : area) & picture.rect();
  if (area.isEmpty()) return QImage();
  if (picture.format() == format && area == picture.rect()) return picture;
  QImage converted(area.size(), format);
  if (converted.isNull()) return converted;
  // A width of 5100 gives bands of 25 rows, 127500 pixels; a row too wide for the limit still goes
  // through alone.
  const int band = static_cast<int>(std::max<qsizetype>(1, (kPixelsConvertedInline - 1) / area.width()));
  // Bytes that hold pixels, without the scan line's padding: 10 RGB888 pixels need 30 of 32.
  const std::size_t rowBytes = (std::size_t(area.width()) * std::size_t(converted.depth()) + 7) / 8;
  for (int top = 0; top < area.height(); top += band) {
    // A cancelled conversion drops the bands already done, so a half-filled picture is never
    // returned.
    if (cancelled && *cancelled) return QImage();
    const int count = std::min(band, area.height() - top);
    const QImage rows = Rows(picture, area.x(), area.y() + top, area.width(), count).convertToFormat(format);
    for (int y = 0; y < count; ++y) std::memcpy(converted.scanLine(top + y), rows.constScanLine(y), rowBytes);
  }
  return converted;
}

QImage ScaleDownOnThisThread(const QImage& picture, QSize box) {
  if (picture.isNull() || box.isEmpty()) return QImage();
  // A very flat picture, 10000 x 10 into 100 x 100, would round to height 0 and make the next line
  // divide by zero.
  const QSize target = picture.size().scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
  // For 5100 x 6600 in a 200 x 200 box, target is 154 x 200 and factor 33; the smaller ratio keeps
  // the reduced picture, 155 x 200, from falling below target.
  const int factor = std::max(1, std::min(picture.width() / target.width(), picture.height() / target.height()));
  if (factor == 1) return picture.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  // Pixels are averaged with their alpha applied, as Qt's own scaling does.
  const QImage::Format format = picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
  const int width = (picture.width() + factor - 1) / factor;
  const int height = (picture.height() + factor - 1) / factor;
  QImage reduced(width, height, format);
  if (reduced.isNull()) return reduced;
  std::vector<quint64> sums(std::size_t(width) * 4);
  for (int y = 0; y < height; ++y) {
    std::fill(sums.begin(), sums.end(), 0);
    const int top = y * factor;
    const int rows = std::min(factor, picture.height() - top);
    for (int row = 0; row < rows; ++row) {
      // One row converts on this thread whatever its width.
      const QImage line = Rows(picture, 0, top + row, picture.width(), 1).convertToFormat(format);
      const auto* pixels = reinterpret_cast<const QRgb*>(line.constScanLine(0));
      for (int x = 0; x < picture.width(); ++x) {
        quint64* sum = &sums[std::size_t(x / factor) * 4];
        const QRgb pixel = pixels[x];
        sum[0] += qRed(pixel);
        sum[1] += qGreen(pixel);
        sum[2] += qBlue(pixel);
        sum[3] += qAlpha(pixel);
      }
    }
    auto* out = reinterpret_cast<QRgb*>(reduced.scanLine(y));
    for (int x = 0; x < width; ++x) {
      // Blocks at the right and bottom edges can be partial: in that example the last column
      // averages 18 source pixels across, not 33.
      const quint64 count = quint64(rows) * quint64(std::min(factor, picture.width() - x * factor));
      const quint64* sum = &sums[std::size_t(x) * 4];
      // Adding half the count rounds to nearest; since all channels share the count, no colour can
      // exceed its alpha, as premultiplied pixels require.
      out[x] = qRgba(int((sum[0] + count / 2) / count), int((sum[1] + count / 2) / count),
                     int((sum[2] + count / 2) / count), int((sum[3] + count / 2) / count));
    }
  }
  return reduced.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

}  // namespace pvx
