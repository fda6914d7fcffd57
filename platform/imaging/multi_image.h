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

  // Appends every picture of the file (each page of a multi-page TIFF), in one-bit form when it has only
  // black and white, else in colour, with default parameters. Throws EIEImageReadError, leaving the
  // collection as it was, when any picture of the file cannot be read.
  void AppendFromFile(const std::string& path);

private:
  struct TImage {
    TIEBitmap Bitmap;
    TIOParams Params;
  };
  std::vector<TImage> fImages;
};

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
