// libtiff codes a strip when it writes a TIFF file; the encoders write a one-strip TIFF into memory, read the
// strip's raw bytes back and throw the rest away.
#include <string>

#include "platform/imaging/image_encoders.h"
#include "platform/os/memory_tiff.h"

namespace pvx {

namespace {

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
  std::string file;
  const auto failure = [](const char* what, const TMemoryTiff& tiff) {
    return EIEEncoderError(std::string(what) + " (" + tiff.Message() + ")");
  };
  try {
    const TTiffLibrary& library = TiffLibrary();
    {
      const TMemoryTiff tiff(file, "w");
      TIFF* t = tiff.Handle();
      if (!t) throw failure("the TIFF encoder could not start", tiff);
      bool ready = library.SetField(t, TIFFTAG_IMAGEWIDTH, layout.Width) &&
                   library.SetField(t, TIFFTAG_IMAGELENGTH, layout.Height) &&
                   library.SetField(t, TIFFTAG_BITSPERSAMPLE, layout.BitsPerSample) &&
                   library.SetField(t, TIFFTAG_SAMPLESPERPIXEL, 1) &&
                   library.SetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE) &&
                   library.SetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
                   library.SetField(t, TIFFTAG_ROWSPERSTRIP, layout.Height) &&
                   library.SetField(t, TIFFTAG_COMPRESSION, layout.Compression);
      // The resolution steers how many two-dimensional rows Group 3 puts after each one-dimensional row:
      // at 150 dpi or less, one (kCCITTGroup3K = 2).
      if (ready && layout.Compression == COMPRESSION_CCITTFAX3)
        ready = library.SetField(t, TIFFTAG_GROUP3OPTIONS, layout.Group3Options) &&
                library.SetField(t, TIFFTAG_XRESOLUTION, 72.0f) && library.SetField(t, TIFFTAG_YRESOLUTION, 72.0f) &&
                library.SetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
      if (!ready) throw failure("the TIFF encoder refused the image layout", tiff);
      std::string row;
      for (std::uint32_t y = 0; y < layout.Height; ++y) {
        // libtiff may scribble on the row it is given.
        row.assign(rows.substr(y * static_cast<std::size_t>(rowLength), static_cast<std::size_t>(rowLength)));
        if (library.WriteScanline(t, row.data(), y, 0) < 0) throw failure("the TIFF encoder failed on a row", tiff);
      }
      if (!library.WriteDirectory(t)) throw failure("the TIFF encoder could not finish", tiff);
    }
    const TMemoryTiff tiff(file, "r");
    TIFF* t = tiff.Handle();
    if (!t) throw failure("the coded image could not be read back", tiff);
    const tmsize_t size = library.RawStripSize(t, 0);
    if (size <= 0) throw failure("the coded image has no data", tiff);
    std::string strip(static_cast<std::size_t>(size), '\0');
    if (library.ReadRawStrip(t, 0, strip.data(), size) != size) throw failure("the coded image is short", tiff);
    return strip;
  } catch (const ETiffLibraryError& error) {
    throw EIEEncoderError(error.what());
  }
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
