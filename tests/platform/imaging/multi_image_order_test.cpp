// The collection's order operations and the conversions between its bitmaps and Qt's pictures.
#include <gtest/gtest.h>

#include <QImage>
#include <stdexcept>
#include <vector>

#include "platform/imaging/ie_qimage.h"
#include "platform/imaging/multi_image.h"

namespace pvx {
namespace {

// Images whose one red sample tells which they were at the start.
TIEMultiImage Numbered(int count) {
  TIEMultiImage images;
  for (int i = 0; i < count; ++i) {
    TIEBitmap bitmap(1, 1, TIEPixelFormat::ie24RGB);
    bitmap.Scanline(0)[0] = static_cast<std::uint8_t>(i);
    TIOParams params;
    params.PaperWidth = 100 + i;
    images.AppendImage(std::move(bitmap), params);
  }
  return images;
}

std::vector<int> Order(TIEMultiImage& images) {
  std::vector<int> order;
  for (int i = 0; i < images.ImageCount(); ++i) {
    order.push_back(images.Bitmap(i).Scanline(0)[0]);
    EXPECT_EQ(images.Params(i).PaperWidth, 100 + order.back()) << "parameters travel with their image";
  }
  return order;
}

TEST(MultiImageOrderTest, DroppedImagesLandTogetherInTheirOwnOrder) {
  struct TCase {
    std::vector<std::int32_t> Moved;
    std::int32_t Insertion;
    std::vector<std::int32_t> Expected;
  };
  const TCase cases[] = {
      {{1, 3}, 0, {1, 3, 0, 2, 4}},
      {{3, 1}, 0, {1, 3, 0, 2, 4}},  // taken in ascending order whatever order they were picked in
      {{0, 1}, 5, {2, 3, 4, 0, 1}},
      {{0, 4}, 2, {1, 0, 4, 2, 3}},
      {{2}, 2, {0, 1, 2, 3, 4}},
      {{2}, 3, {0, 1, 2, 3, 4}},
      {{}, 1, {0, 1, 2, 3, 4}},
      {{1, 7}, 9, {0, 2, 3, 4, 1}},  // indices and insertion points past the end count as the end
  };
  for (const TCase& c : cases) EXPECT_EQ(DroppedOrder(5, c.Moved, c.Insertion), c.Expected) << c.Insertion;
}

// Appending a whole collection moves its images over, in order, with their parameters.
TEST(MultiImageOrderTest, AppendingACollectionMovesItsImagesInOrder) {
  TIEMultiImage images = Numbered(2);
  TIEMultiImage more = Numbered(4);
  more.MoveImage(0, 3);  // 1, 2, 3, 0
  images.AppendImages(std::move(more));
  EXPECT_EQ(Order(images), (std::vector<int>{0, 1, 1, 2, 3, 0}));
  EXPECT_EQ(more.ImageCount(), 0);  // NOLINT(bugprone-use-after-move): left empty, as promised
}

TEST(MultiImageOrderTest, MoveDeleteAndReorderKeepImagesWithTheirParameters) {
  TIEMultiImage images = Numbered(5);
  images.MoveImage(3, 0);
  EXPECT_EQ(Order(images), (std::vector<int>{3, 0, 1, 2, 4}));
  images.MoveImage(1, 4);
  EXPECT_EQ(Order(images), (std::vector<int>{3, 1, 2, 4, 0}));
  images.Reorder(DroppedOrder(5, {1, 3}, 0));
  EXPECT_EQ(Order(images), (std::vector<int>{1, 4, 3, 2, 0}));
  images.DeleteImage(2);
  EXPECT_EQ(Order(images), (std::vector<int>{1, 4, 2, 0}));
  EXPECT_THROW(images.MoveImage(0, 4), std::out_of_range);
  EXPECT_THROW(images.Reorder({0, 0, 1, 2}), std::out_of_range);
  EXPECT_THROW(images.Reorder({0, 1, 2}), std::out_of_range);
  EXPECT_THROW(images.DeleteImage(-1), std::out_of_range);
  EXPECT_EQ(Order(images), (std::vector<int>{1, 4, 2, 0}));
  images.Clear();
  EXPECT_EQ(images.ImageCount(), 0);
}

TEST(MultiImageOrderTest, PicturesAndBitmapsConvertBothWays) {
  QImage mono(11, 2, QImage::Format_Mono);
  mono.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});  // index 0 white: the bits must turn over
  mono.fill(0);
  mono.setPixel(3, 1, 1);
  const TIEBitmap bitmap = BitmapFromImage(mono);
  ASSERT_EQ(bitmap.PixelFormat(), TIEPixelFormat::ie1g);
  EXPECT_EQ(bitmap.Scanline(1)[0], 0xEF);
  EXPECT_EQ(bitmap.Scanline(1)[1], 0xE0) << "bits past the last pixel stay 0";
  const QImage back = ImageFromBitmap(bitmap);
  EXPECT_EQ(back.pixel(3, 1), qRgb(0, 0, 0));
  EXPECT_EQ(back.pixel(4, 1), qRgb(255, 255, 255));

  QImage colour(2, 1, QImage::Format_ARGB32);
  colour.setPixel(0, 0, qRgb(10, 20, 30));
  colour.setPixel(1, 0, qRgb(200, 100, 50));
  const TIEBitmap rgb = BitmapFromImage(colour);
  ASSERT_EQ(rgb.PixelFormat(), TIEPixelFormat::ie24RGB);
  EXPECT_EQ(ImageFromBitmap(rgb).pixel(1, 0), qRgb(200, 100, 50));
}

}  // namespace
}  // namespace pvx
