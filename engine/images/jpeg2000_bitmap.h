// A bitmap that loads itself from a JPEG 2000 file (a JP2 file or a bare J2K codestream) and saves itself
// as a JP2 file, through OpenJPEG.
#pragma once

#include <cstdint>
#include <stdexcept>

#include "platform/gdi/bitmap.h"
#include "platform/os/stream.h"

namespace pvx {

// The only failures reported: "Unknown JPEG 2000 file type", "JPEG 2000 image decoding failed",
// "Failed to create JPEG 2000 image struct for saving" and "JPEG 2000 image encoding failed".
class EJpeg2000Error : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

class TJpeg2000Bitmap : public TBitmap {
public:
  // Decodes the rest of the stream: 3 components give a 24-bit bitmap, 4 a 32-bit one, any other number an
  // 8-bit gray one from the first component; samples are scaled to 8 bits and sYCC is converted to RGB.
  // Throws EJpeg2000Error; on failure the bitmap stays as it was. The stream is left after the bytes the
  // decoder read.
  void LoadFromStream(TStream& stream);
  // Encodes the bitmap (a 24-bit copy unless it is 24- or 32-bit) as a JP2 file of 3 or 4 components at
  // the stream's position. Throws EJpeg2000Error.
  void SaveToStream(TStream& stream) const;

  // The size the caller draws (an image dictionary's Width and Height): a codestream declaring more is
  // decoded at the coarsest resolution level that still covers it, and refused when even that exceeds a
  // budget in proportion to the limit.
  void SetSizeLimit(std::int32_t width, std::int32_t height) {
    fMaxWidth = width;
    fMaxHeight = height;
  }

  // The image decoder's hint that the image is CMYK; kept for it, read by nothing here.
  void SetCMYK(bool cmyk) { fCMYK = cmyk; }
  bool CMYK() const { return fCMYK; }

private:
  bool fCMYK = false;
  std::int32_t fMaxWidth = 0;
  std::int32_t fMaxHeight = 0;
};

}  // namespace pvx
