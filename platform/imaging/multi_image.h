// The imaging platform's multi-image collection (the pages that Scan to PDF keeps) and the I/O object that
// writers of multi-page files work through: its attached collection, the aborting flag, the progress event
// and the end-of-work notification.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/imaging/ie_bitmap.h"
#include "platform/imaging/io_params.h"

namespace pvx {

// An image file that cannot be read as pictures.
class EIEImageReadError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

class TIEMultiImage {
public:
  std::int32_t ImageCount() const { return static_cast<std::int32_t>(fImages.size()); }
  const TIEBitmap& Bitmap(std::int32_t index) const { return fImages.at(static_cast<std::size_t>(index)).Bitmap; }
  TIOParams& Params(std::int32_t index) { return fImages.at(static_cast<std::size_t>(index)).Params; }

  void AppendImage(TIEBitmap bitmap, const TIOParams& params);
  // Moves every image of other, in order, to the end; other is left empty.
  void AppendImages(TIEMultiImage&& other);
  // Replaces the picture of an image, keeping its parameters.
  void SetBitmap(std::int32_t index, TIEBitmap bitmap);
  void DeleteImage(std::int32_t index);
  void Clear() { fImages.clear(); }
  // Takes the image out of its place and puts it at place to; the images between close up.
  void MoveImage(std::int32_t from, std::int32_t to);
  // The images in this order of their present indices, which must name each image once
  // (std::out_of_range otherwise, the collection unchanged).
  void Reorder(const std::vector<std::int32_t>& order);

  // Appends every picture of the file (each page of a multi-page TIFF), in one-bit form when it has only
  // black and white, else in colour, with default parameters. Throws EIEImageReadError, leaving the
  // collection as it was, when any picture of the file cannot be read.
  void AppendFromFile(const std::string& path);

private:
  std::ptrdiff_t CheckedIndex(std::int32_t index) const;

  struct TImage {
    TIEBitmap Bitmap;
    TIOParams Params;
  };
  std::vector<TImage> fImages;
};

// The order of count images after the images of moved are dropped before place insertion (count: after the
// last): they land together in their own order, the others keep theirs around them.
std::vector<std::int32_t> DroppedOrder(std::int32_t count, const std::vector<std::int32_t>& moved,
                                       std::int32_t insertion);

class TIEMultiImageIO {
public:
  // The collection that writers take their images from; none until attached.
  TIEMultiImage* AttachedMView = nullptr;
  // Set (typically by the progress event) to stop a writer after the current image.
  bool Aborting = false;
  // Called after each image with the percentage done.
  std::function<void(TIEMultiImageIO& sender, std::int32_t percent)> OnProgress;
  // Called when a writer is done, also when it ends early or fails.
  std::function<void(TIEMultiImageIO& sender)> OnFinishWork;
};

}  // namespace pvx
