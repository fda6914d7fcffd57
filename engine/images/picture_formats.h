// The picture file formats known by their file extension, as a list that the units of the formats add
// themselves to when the program starts and take themselves off when it ends. Any picture can then be read
// from or written to a file of a registered format.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/gdi/bitmap.h"
#include "platform/os/stream.h"

namespace pvx {

struct TPictureFormat {
  std::string Extension;    // without the dot; compared without regard to case
  std::string Description;  // as a file dialog shows it
  // Reads the rest of the stream into the bitmap; false when it is no picture of the format.
  std::function<bool(TStream& stream, TBitmap& bitmap)> Load;
  // Writes the bitmap as a file of the format; false when it cannot.
  std::function<bool(const TBitmap& bitmap, TStream& stream)> Save;
};

// Adds a format, replacing one registered under the same extension.
void RegisterPictureFormat(TPictureFormat format);
void UnregisterPictureFormat(std::string_view extension);
// The format registered for the extension (with or without its dot), or nullptr.
const TPictureFormat* FindPictureFormat(std::string_view extension);

// Registers a format for as long as the object lives: a unit keeps one as a static object.
class TPictureFormatRegistration {
public:
  explicit TPictureFormatRegistration(TPictureFormat format);
  ~TPictureFormatRegistration();
  TPictureFormatRegistration(const TPictureFormatRegistration&) = delete;
  TPictureFormatRegistration& operator=(const TPictureFormatRegistration&) = delete;

private:
  std::string fExtension;
};

}  // namespace pvx
