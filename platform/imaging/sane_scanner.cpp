#include "platform/imaging/sane_scanner.h"

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace pvx {

namespace {

// The SANE library, started once for the life of the program and never stopped: some backends do not
// start cleanly a second time after sane_exit, and the program has no later moment at which no scan can
// come.
bool SaneStarted() {
  static const bool started = sane_init(nullptr, nullptr) == SANE_STATUS_GOOD;
  return started;
}

class TSaneDevice {
public:
  explicit TSaneDevice(const std::string& name) {
    const SANE_Status status = sane_open(name.c_str(), &fHandle);
    if (status != SANE_STATUS_GOOD)
      throw EIEAcquireError("cannot open the source " + name + ": " + sane_strstatus(status));
  }
  ~TSaneDevice() {
    sane_cancel(fHandle);
    sane_close(fHandle);
  }
  TSaneDevice(const TSaneDevice&) = delete;
  TSaneDevice& operator=(const TSaneDevice&) = delete;
  SANE_Handle Handle() const { return fHandle; }

private:
  SANE_Handle fHandle = nullptr;
};

// The text value of the option of that name; empty when the device has none.
std::string TextOption(SANE_Handle handle, const char* name) {
  for (SANE_Int i = 1;; ++i) {
    const SANE_Option_Descriptor* option = sane_get_option_descriptor(handle, i);
    if (!option) return {};
    if (!option->name || std::strcmp(option->name, name) != 0 || option->type != SANE_TYPE_STRING ||
        !SANE_OPTION_IS_ACTIVE(option->cap))
      continue;
    std::string value(static_cast<std::size_t>(option->size) + 1, '\0');
    if (sane_control_option(handle, i, SANE_ACTION_GET_VALUE, value.data(), nullptr) != SANE_STATUS_GOOD) return {};
    return value.c_str();
  }
}

bool IsDocumentFeeder(SANE_Handle handle) {
  const std::string source = TextOption(handle, SANE_NAME_SCAN_SOURCE);
  return source.find("Feeder") != std::string::npos || source.find("ADF") != std::string::npos;
}

std::string StatusText(const char* step, SANE_Status status) {
  return std::string("scanning failed while ") + step + ": " + sane_strstatus(status);
}

// Reads the frame the device has started: rows of the parameters' length until the end of the data (a
// hand scanner tells no height beforehand).
std::string ReadFrame(SANE_Handle handle, const SANE_Parameters& parameters) {
  std::string data;
  if (parameters.lines > 0) data.reserve(static_cast<std::size_t>(parameters.bytes_per_line) * parameters.lines);
  SANE_Byte buffer[32768];
  for (;;) {
    SANE_Int length = 0;
    const SANE_Status status = sane_read(handle, buffer, sizeof buffer, &length);
    if (status == SANE_STATUS_EOF) break;
    if (status != SANE_STATUS_GOOD) throw EIEAcquireError(StatusText("reading", status));
    data.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(length));
    if (data.size() > static_cast<std::size_t>(TIEBitmap::kMaxPixels) * 3)
      throw EIEAcquireError("scanning failed: the page is too large");
  }
  return data;
}

// The sample of pixel x of a row, scaled to 0..255.
std::uint8_t Sample(const std::uint8_t* row, std::int64_t index, SANE_Int depth) {
  if (depth == 16) return row[index * 2 + 1];  // SANE sends 16-bit samples in the host's order: little end first
  return row[index];
}

TIEBitmap BitmapOfFrames(const SANE_Parameters& parameters, const std::string (&frames)[3], int frameCount) {
  const std::int64_t bytesPerLine = parameters.bytes_per_line;
  if (bytesPerLine <= 0) throw EIEAcquireError("scanning failed: the source sent no rows");
  const std::int32_t height = static_cast<std::int32_t>(frames[0].size() / static_cast<std::size_t>(bytesPerLine));
  const std::int32_t width = parameters.pixels_per_line;
  if (height <= 0 || width <= 0) throw EIEAcquireError("scanning failed: the source sent no picture");
  const SANE_Int depth = parameters.depth;
  if (depth == 1 && parameters.format == SANE_FRAME_GRAY) {
    // SANE's line art has a set bit for black; the bitmap's set bit is white.
    TIEBitmap bitmap(width, height, TIEPixelFormat::ie1g);
    for (std::int32_t y = 0; y < height; ++y)
      bitmap.SetOneBitRow(y, reinterpret_cast<const std::uint8_t*>(frames[0].data()) + y * bytesPerLine, true);
    return bitmap;
  }
  if (depth != 8 && depth != 16) throw EIEAcquireError("scanning failed: samples of " + std::to_string(depth) + " bits");
  TIEBitmap bitmap(width, height, TIEPixelFormat::ie24RGB);
  for (std::int32_t y = 0; y < height; ++y) {
    std::uint8_t* target = bitmap.Scanline(y);
    for (std::int32_t x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c) {
        std::uint8_t value;
        if (parameters.format == SANE_FRAME_RGB) {
          value = Sample(reinterpret_cast<const std::uint8_t*>(frames[0].data()) + y * bytesPerLine, x * 3 + c, depth);
        } else {
          const int frame = frameCount == 3 ? c : 0;
          value = Sample(reinterpret_cast<const std::uint8_t*>(frames[frame].data()) + y * bytesPerLine, x, depth);
        }
        target[x * 3 + c] = value;
      }
  }
  return bitmap;
}

// One page: a single frame, or the red, green and blue frames of a three-pass scanner. False when a feeder
// has no more documents.
bool ScanPage(SANE_Handle handle, TIEMultiImage& pages) {
  std::string frames[3];
  SANE_Parameters parameters{};
  int frameCount = 0;
  for (;;) {
    const SANE_Status started = sane_start(handle);
    if (started == SANE_STATUS_NO_DOCS && frameCount == 0) return false;
    if (started != SANE_STATUS_GOOD) throw EIEAcquireError(StatusText("starting", started));
    const SANE_Status read = sane_get_parameters(handle, &parameters);
    if (read != SANE_STATUS_GOOD) throw EIEAcquireError(StatusText("reading the parameters", read));
    int slot = 0;
    switch (parameters.format) {
      case SANE_FRAME_GRAY:
      case SANE_FRAME_RGB:
      case SANE_FRAME_RED: slot = 0; break;
      case SANE_FRAME_GREEN: slot = 1; break;
      case SANE_FRAME_BLUE: slot = 2; break;
      default: throw EIEAcquireError("scanning failed: a frame kind this program does not read");
    }
    frames[slot] = ReadFrame(handle, parameters);
    ++frameCount;
    if (parameters.last_frame || frameCount == 3) break;
  }
  const bool threePass = parameters.format != SANE_FRAME_GRAY && parameters.format != SANE_FRAME_RGB;
  if (threePass && (frames[1].size() != frames[0].size() || frames[2].size() != frames[0].size()))
    throw EIEAcquireError("scanning failed: the colour frames differ in size");
  try {
    pages.AppendImage(BitmapOfFrames(parameters, frames, threePass ? 3 : 1), TIOParams{});
  } catch (const std::length_error& error) {
    throw EIEAcquireError(std::string("scanning failed: ") + error.what());
  }
  return true;
}

}  // namespace

std::vector<TIEAcquireSource> ListAcquireSources() {
  std::vector<TIEAcquireSource> sources;
  const SANE_Device** devices = nullptr;
  if (!SaneStarted() || sane_get_devices(&devices, SANE_FALSE) != SANE_STATUS_GOOD || !devices) return sources;
  for (const SANE_Device** device = devices; *device; ++device) {
    const auto text = [](const char* value) { return std::string(value ? value : ""); };
    sources.push_back({text((*device)->name), text((*device)->vendor), text((*device)->model), text((*device)->type)});
  }
  return sources;
}

void AcquireFromSource(const std::string& name, TIEMultiImage& images) {
  if (!SaneStarted()) throw EIEAcquireError("the scanner service could not be started");
  TSaneDevice device(name);
  const bool feeder = IsDocumentFeeder(device.Handle());
  TIEMultiImage pages;
  try {
    while (ScanPage(device.Handle(), pages) && feeder) {
    }
  } catch (const EIEAcquireError&) {
    if (pages.ImageCount() == 0) throw;
  }
  if (pages.ImageCount() == 0) throw EIEAcquireError("the document feeder of " + name + " is empty");
  images.AppendImages(std::move(pages));
}

}  // namespace pvx
