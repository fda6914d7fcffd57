#include "platform/imaging/pictures_on_this_thread.h"

#include <gtest/gtest.h>

#include <QColor>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "tests/support/qt_pool_threads.h"

namespace pvx {
namespace {

// Colours that change smoothly along both sides, with alpha when the format has it.
QImage Gradient(QSize size, QImage::Format format) {
  const int w = size.width();
  const int h = size.height();
  QImage picture(size, QImage::Format_ARGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      picture.setPixel(x, y, qRgba(x * 255 / w, y * 255 / h, (x + y) * 255 / (w + h), 255 - x * 200 / w));
  return picture.convertToFormat(format);
}

// Black and white in stripes that do not fall on byte boundaries.
QImage Stripes(QSize size) {
  QImage picture(size, QImage::Format_Mono);
  picture.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
  for (int y = 0; y < size.height(); ++y)
    for (int x = 0; x < size.width(); ++x) picture.setPixel(x, y, ((x / 3 + y / 5) % 2) ? 1 : 0);
  return picture;
}

int LargestDifference(const QImage& a, const QImage& b) {
  int largest = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QColor p = a.pixelColor(x, y);
      const QColor q = b.pixelColor(x, y);
      largest = std::max({largest, std::abs(p.red() - q.red()), std::abs(p.green() - q.green()),
                          std::abs(p.blue() - q.blue()), std::abs(p.alpha() - q.alpha())});
    }
  return largest;
}

// Each case is large enough for Qt to spread its own conversion over its pool; done while the pool is
// held, a conversion that needed it would wait until the hold ends.
TEST(PicturesOnThisThread, ConversionsMatchQtsWithoutItsPool) {
  struct TCase {
    const char* Name;
    QImage Picture;
    QImage::Format Format;
    QRect Area;
  };
  const std::vector<TCase> cases = {
      {"colour to three bytes a pixel", Gradient({700, 400}, QImage::Format_RGB32), QImage::Format_RGB888, QRect()},
      {"an area of it", Gradient({700, 400}, QImage::Format_RGB32), QImage::Format_RGB888, QRect(33, 17, 601, 350)},
      {"alpha to the screen's format", Gradient({700, 400}, QImage::Format_ARGB32), QImage::Format_RGB32, QRect()},
      {"grey to colour", Gradient({700, 400}, QImage::Format_Grayscale8), QImage::Format_RGB32, QRect(1, 2, 650, 390)},
      {"an area of one bit a pixel off a byte", Stripes({901, 400}), QImage::Format_RGB888, QRect(3, 5, 801, 390)},
  };
  for (const TCase& one : cases) {
    SCOPED_TRACE(one.Name);
    const QImage expected = one.Picture.copy(one.Area.isNull() ? one.Picture.rect() : one.Area).convertToFormat(one.Format);
    QImage converted;
    {
      test::THeldPool pool;
      converted = ConvertOnThisThread(one.Picture, one.Format, one.Area);
      pool.Reached();
      EXPECT_TRUE(pool.ReachedWhileHeld());
    }
    EXPECT_EQ(converted, expected);
  }
  const std::atomic<bool> cancelled{true};
  EXPECT_TRUE(ConvertOnThisThread(Gradient({700, 400}, QImage::Format_RGB32), QImage::Format_RGB888, QRect(), &cancelled).isNull());
}

// Thumbnails of large pictures, as Qt's smooth scaling makes them up to rounding; pixels of one bit are
// averaged into greys as colour ones are.
TEST(PicturesOnThisThread, ScalingDownMatchesQtsWithoutItsPool) {
  const QSize box(170, 170);
  const struct {
    const char* Name;
    QImage Picture;
  } cases[] = {
      {"colour", Gradient({1200, 1600}, QImage::Format_RGB888)},
      {"colour with alpha", Gradient({1601, 1203}, QImage::Format_ARGB32)},
      {"one bit a pixel", Stripes({1250, 1700})},
      {"smaller than the box", Gradient({50, 40}, QImage::Format_RGB32)},
  };
  for (const auto& one : cases) {
    SCOPED_TRACE(one.Name);
    const QImage expected =
        one.Picture.convertToFormat(QImage::Format_ARGB32).scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QImage scaled;
    {
      test::THeldPool pool;
      scaled = ScaleDownOnThisThread(one.Picture, box);
      pool.Reached();
      EXPECT_TRUE(pool.ReachedWhileHeld());
    }
    ASSERT_EQ(scaled.size(), expected.size());
    EXPECT_LE(LargestDifference(scaled, expected), 8);
  }
}

}  // namespace
}  // namespace pvx
