/*
 * Keeps an ordered list of bitmaps, each paired with its parameters, and edits it by moving
 * elements rather than copying pixels. Edits that do iterator arithmetic pass their indices
 * through one range check first, and file import and reordering build a separate list before
 * touching the real one. The drop calculation is a free function that yields a permutation in the
 * form reordering accepts.
 */
#include "platform/imaging/multi_image.h"

#include <QImageReader>
#include <algorithm>
#include <iterator>

#include "platform/imaging/ie_qimage.h"

namespace pvx {

void TIEMultiImage::AppendImage(TIEBitmap bitmap, const TIOParams& params) {
  fImages.push_back({std::move(bitmap), params});
}

void TIEMultiImage::AppendImages(TIEMultiImage&& other) {
  fImages.insert(fImages.end(), std::make_move_iterator(other.fImages.begin()),
                 std::make_move_iterator(other.fImages.end()));
  // The insertion leaves moved-from elements behind, which would still count as images.
  other.fImages.clear();
}

void TIEMultiImage::SetBitmap(std::int32_t index, TIEBitmap bitmap) {
  fImages.at(static_cast<std::size_t>(index)).Bitmap = std::move(bitmap);
}

void TIEMultiImage::DeleteImage(std::int32_t index) {
  fImages.erase(fImages.begin() + CheckedIndex(index));
}

// A rotation over just the span between the two places does the move: in A B C D, from 1 to 3
// gives A C D B, and from 3 to 1 gives A D B C.
void TIEMultiImage::MoveImage(std::int32_t from, std::int32_t to) {
  const auto source = fImages.begin() + CheckedIndex(from);
  const auto target = fImages.begin() + CheckedIndex(to);
  if (from < to)
    std::rotate(source, source + 1, target + 1);
  else
    std::rotate(target, source, source + 1);
}

// All checks come before the first move, since a failure halfway would leave emptied images. No
// index out of range, none twice and an equal count together prove a permutation.
void TIEMultiImage::Reorder(const std::vector<std::int32_t>& order) {
  std::vector<bool> taken(fImages.size());
  for (const std::int32_t index : order) {
    CheckedIndex(index);
    if (taken[static_cast<std::size_t>(index)]) throw std::out_of_range("an image is named twice in the new order");
    taken[static_cast<std::size_t>(index)] = true;
  }
  if (order.size() != fImages.size()) throw std::out_of_range("the new order does not name every image");
  std::vector<TImage> reordered;
  reordered.reserve(fImages.size());
  for (const std::int32_t index : order) reordered.push_back(std::move(fImages[static_cast<std::size_t>(index)]));
  fImages = std::move(reordered);
}

std::ptrdiff_t TIEMultiImage::CheckedIndex(std::int32_t index) const {
  if (index < 0 || index >= ImageCount()) throw std::out_of_range("no image at index " + std::to_string(index));
  return index;
}

// With count 5, moved {3, 1} and insertion 3, the three passes add 0 2, then 1 3, then 4. Flags
// instead of the list itself make duplicates in moved harmless and ignore its order; an insertion
// outside 0 to count is clamped.
std::vector<std::int32_t> DroppedOrder(std::int32_t count, const std::vector<std::int32_t>& moved,
                                       std::int32_t insertion) {
  std::vector<bool> isMoved(static_cast<std::size_t>(std::max(count, 0)));
  for (const std::int32_t index : moved)
    if (index >= 0 && index < count) isMoved[static_cast<std::size_t>(index)] = true;
  std::vector<std::int32_t> order;
  for (std::int32_t i = 0; i < std::min(insertion, count); ++i)
    if (!isMoved[static_cast<std::size_t>(i)]) order.push_back(i);
  for (std::int32_t i = 0; i < count; ++i)
    if (isMoved[static_cast<std::size_t>(i)]) order.push_back(i);
  for (std::int32_t i = std::max(insertion, 0); i < count; ++i)
    if (!isMoved[static_cast<std::size_t>(i)]) order.push_back(i);
  return order;
}

void TIEMultiImage::AppendFromFile(const std::string& path) {
  AllowPicturesOfTheBitmapBudget();
  QImageReader reader(QString::fromStdString(path));
  std::vector<TImage> read;
  // Multi-page formats step with jumpToNextImage, animations step by reading; each picture must read.
  const int count = std::max(1, reader.imageCount());
  // A reader that reports no images still gets one pass, so an unreadable file ends in an error
  // instead of appending nothing.
  for (int i = 0; i < count; ++i) {
    if (i > 0) reader.jumpToNextImage();
    // Where the format states its size up front, an oversized picture is refused before its pixels
    // are decoded; otherwise the bitmap's constructor refuses it below.
    const QSize size = reader.size();
    if (size.isValid() && std::int64_t{size.width()} * size.height() > TIEBitmap::kMaxPixels)
      throw EIEImageReadError("cannot read image file " + path + ": the picture is too large");
    QImage picture;
    if (!reader.read(&picture) || picture.isNull())
      throw EIEImageReadError("cannot read image file " + path + ": " + reader.errorString().toStdString());
    try {
      read.push_back({BitmapFromImage(picture), TIOParams{}});
    } catch (const std::length_error& error) {
      throw EIEImageReadError("cannot read image file " + path + ": " + error.what());
    }
  }
  for (TImage& image : read) fImages.push_back(std::move(image));
}

}  // namespace pvx
