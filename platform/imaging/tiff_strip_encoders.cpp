// libtiff codes a strip when it writes a TIFF file; the encoders write a one-strip TIFF into memory, read the
// strip's raw bytes back and throw the rest away.
#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/imaging/image_encoders.h"

namespace pvx {

namespace {

struct TMemoryFile {
  std::string Data;
  std::uint64_t Position = 0;
};

tmsize_t ReadProc(thandle_t handle, void* buffer, tmsize_t size) {
  auto& file = *static_cast<TMemoryFile*>(handle);
  if (file.Position >= file.Data.size()) return 0;
  const auto count = std::min<std::uint64_t>(static_cast<std::uint64_t>(size), file.Data.size() - file.Position);
  std::memcpy(buffer, file.Data.data() + file.Position, count);
  file.Position += count;
  return static_cast<tmsize_t>(count);
}

tmsize_t WriteProc(thandle_t handle, void* buffer, tmsize_t size) {
  auto& file = *static_cast<TMemoryFile*>(handle);
  const auto count = static_cast<std::uint64_t>(size);
  if (file.Data.size() < file.Position + count) file.Data.resize(file.Position + count);
  std::memcpy(file.Data.data() + file.Position, buffer, count);
  file.Position += count;
  return size;
}

toff_t SeekProc(thandle_t handle, toff_t offset, int whence) {
  auto& file = *static_cast<TMemoryFile*>(handle);
  const std::uint64_t base = whence == SEEK_SET ? 0 : (whence == SEEK_CUR ? file.Position : file.Data.size());
  file.Position = base + offset;
  return file.Position;
}

int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t handle) { return static_cast<TMemoryFile*>(handle)->Data.size(); }
int MapProc(thandle_t, void**, toff_t*) { return 0; }
void UnmapProc(thandle_t, void*, toff_t) {}

// libtiff's messages would go to standard error; each handle keeps its last one for the exception instead,
// without touching the process-wide handlers that other libtiff users rely on.
int KeepMessage(TIFF*, void* userData, const char* module, const char* format, va_list arguments) {
  char text[512];
  std::vsnprintf(text, sizeof text, format, arguments);
  *static_cast<std::string*>(userData) = std::string(module ? module : "libtiff") + ": " + text;
  return 1;
}

struct TTiffCloser {
  void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
using TTiffHandle = std::unique_ptr<TIFF, TTiffCloser>;

struct TOptionsFreer {
  void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

TTiffHandle OpenMemoryTiff(TMemoryFile& file, const char* mode, std::string& message) {
  const std::unique_ptr<TIFFOpenOptions, TOptionsFreer> options(TIFFOpenOptionsAlloc());
  if (!options) return nullptr;
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), KeepMessage, &message);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), KeepMessage, &message);
  return TTiffHandle(TIFFClientOpenExt("memory", mode, &file, ReadProc, WriteProc, SeekProc, CloseProc, SizeProc,
                                       MapProc, UnmapProc, options.get()));
}

struct TStripLayout {
  std::uint32_t Width;  // pixels of a row
  std::uint32_t Height;
  std::uint16_t BitsPerSample;
  std::uint16_t Compression;
  std::uint32_t Group3Options = 0;
};

std::string EncodeStrip(std::string_view rows, std::int64_t rowLength, const TStripLayout& layout) {
  if (layout.Width == 0 || layout.Height == 0 || rowLength <= 0 ||
      static_cast<std::int64_t>(rows.size()) != rowLength * layout.Height)
    throw EIEEncoderError("image rows do not match the image size");
  TMemoryFile file;
  std::string message;
  const auto failure = [&message](const char* what) {
    return EIEEncoderError(std::string(what) + " (" + message + ")");
  };
  {
    TTiffHandle tiff = OpenMemoryTiff(file, "w", message);
    if (!tiff) throw failure("the TIFF encoder could not start");
    TIFF* t = tiff.get();
    bool ready = TIFFSetField(t, TIFFTAG_IMAGEWIDTH, layout.Width) &&
                 TIFFSetField(t, TIFFTAG_IMAGELENGTH, layout.Height) &&
                 TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, layout.BitsPerSample) &&
                 TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1) &&
                 TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE) &&
                 TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
                 TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, layout.Height) &&
                 TIFFSetField(t, TIFFTAG_COMPRESSION, layout.Compression);
    // The resolution steers how many two-dimensional rows Group 3 puts after each one-dimensional row:
    // at 150 dpi or less, one (kCCITTGroup3K = 2).
    if (ready && layout.Compression == COMPRESSION_CCITTFAX3)
      ready = TIFFSetField(t, TIFFTAG_GROUP3OPTIONS, layout.Group3Options) &&
              TIFFSetField(t, TIFFTAG_XRESOLUTION, 72.0f) && TIFFSetField(t, TIFFTAG_YRESOLUTION, 72.0f) &&
              TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    if (!ready) throw failure("the TIFF encoder refused the image layout");
    std::string row;
    for (std::uint32_t y = 0; y < layout.Height; ++y) {
      // libtiff may scribble on the row it is given.
      row.assign(rows.substr(y * static_cast<std::size_t>(rowLength), static_cast<std::size_t>(rowLength)));
      if (TIFFWriteScanline(t, row.data(), y, 0) < 0) throw failure("the TIFF encoder failed on a row");
    }
    if (!TIFFWriteDirectory(t)) throw failure("the TIFF encoder could not finish");
  }
  file.Position = 0;
  TTiffHandle tiff = OpenMemoryTiff(file, "r", message);
  if (!tiff) throw failure("the coded image could not be read back");
  const tmsize_t size = TIFFRawStripSize(tiff.get(), 0);
  if (size <= 0) throw failure("the coded image has no data");
  std::string strip(static_cast<std::size_t>(size), '\0');
  if (TIFFReadRawStrip(tiff.get(), 0, strip.data(), size) != size) throw failure("the coded image is short");
  return strip;
}

std::string EncodeOneBit(const TIEBitmap& bitmap, std::uint16_t compression, std::uint32_t group3Options) {
  if (bitmap.PixelFormat() != TIEPixelFormat::ie1g) throw EIEEncoderError("CCITT coding needs a one-bit image");
  return EncodeStrip(bitmap.Pixels(), bitmap.RowLength(),
                     {static_cast<std::uint32_t>(bitmap.Width()), static_cast<std::uint32_t>(bitmap.Height()), 1,
                      compression, group3Options});
}

std::string EncodeBytes(std::string_view rows, std::int64_t rowLength, std::uint16_t compression) {
  const std::int64_t height = rowLength > 0 ? static_cast<std::int64_t>(rows.size()) / rowLength : 0;
  if (rowLength > UINT32_MAX || height > UINT32_MAX) throw EIEEncoderError("image rows are too long");
  return EncodeStrip(rows, rowLength,
                     {static_cast<std::uint32_t>(rowLength), static_cast<std::uint32_t>(height), 8, compression});
}

}  // namespace

std::string EncodePackBits(std::string_view rows, std::int64_t rowLength) {
  return EncodeBytes(rows, rowLength, COMPRESSION_PACKBITS);
}

std::string EncodeLZW(std::string_view rows, std::int64_t rowLength) {
  return EncodeBytes(rows, rowLength, COMPRESSION_LZW);
}

std::string EncodeCCITTGroup4(const TIEBitmap& bitmap) { return EncodeOneBit(bitmap, COMPRESSION_CCITTFAX4, 0); }

std::string EncodeCCITTGroup3TwoD(const TIEBitmap& bitmap) {
  return EncodeOneBit(bitmap, COMPRESSION_CCITTFAX3, GROUP3OPT_2DENCODING);
}

}  // namespace pvx
