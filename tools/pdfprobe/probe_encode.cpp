// pdfprobe encode IN.{bmp,ppm,pgm} OUT.{png,tif,g4.tif,gif,jpg,jp2} [--dpi N] [--quality Q]: writes the
// picture with the engine's writer for the output's extension: PNG (pHYs only with --dpi), 24-bit LZW TIFF,
// one-bit Group 4 TIFF (".g4.tif"), GIF, JPEG (quality Q, default 90) or JP2. Exits 1 when the input cannot
// be read or the output not written.
#include <cctype>
#include <charconv>
#include <cstdio>
#include <functional>

#include "engine/images/gif_writer.h"
#include "engine/images/jpeg2000_bitmap.h"
#include "engine/images/jpeg_image.h"
#include "engine/images/png_writer.h"
#include "engine/images/tiff_writer.h"
#include "platform/os/file_stream.h"
#include "tools/pdfprobe/probe_commands.h"

namespace pvx::probe {

namespace {

// A binary PPM (P6) or PGM (P5) of maximum value 255 as a 24-bit bitmap.
bool ReadPNM(const std::string& bytes, TBitmap& bitmap) {
  std::size_t at = 2;
  const auto number = [&]() -> std::int64_t {
    while (at < bytes.size()) {
      if (bytes[at] == '#') {
        while (at < bytes.size() && bytes[at] != '\n') ++at;
      } else if (std::isspace(static_cast<unsigned char>(bytes[at]))) {
        ++at;
      } else {
        break;
      }
    }
    std::int64_t value = -1;
    const auto result = std::from_chars(bytes.data() + at, bytes.data() + bytes.size(), value);
    at = static_cast<std::size_t>(result.ptr - bytes.data());
    return result.ec == std::errc() ? value : -1;
  };
  if (bytes.size() < 2 || bytes[0] != 'P' || (bytes[1] != '5' && bytes[1] != '6')) return false;
  const std::size_t channels = bytes[1] == '6' ? 3 : 1;
  const std::int64_t width = number(), height = number(), maximum = number();
  ++at;  // the one blank after the maximum value
  if (width <= 0 || height <= 0 || maximum != 255 || width * height > TBitmap::kMaxPixels ||
      at > bytes.size() || static_cast<std::uint64_t>(bytes.size() - at) < static_cast<std::uint64_t>(width * height) * channels)
    return false;
  bitmap = TBitmap(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height), TPixelFormat::pf24bit);
  const auto* sample = reinterpret_cast<const std::uint8_t*>(bytes.data() + at);
  for (std::int32_t y = 0; y < bitmap.Height(); ++y) {
    std::uint8_t* pixel = bitmap.ScanLine(y);
    for (std::int32_t x = 0; x < bitmap.Width(); ++x, pixel += 3, sample += channels) {
      pixel[0] = sample[channels - 1];
      pixel[1] = sample[channels == 3 ? 1 : 0];
      pixel[2] = sample[0];
    }
  }
  return true;
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

int CommandEncode(const TArgs& args) {
  std::int32_t dpi = 0;
  std::int32_t quality = 90;
  const std::string dpiText = OptionValue(args, "--dpi", "0");
  const std::string qualityText = OptionValue(args, "--quality", "90");
  if (args.size() < 2 || args[0].starts_with("--") || args[1].starts_with("--") ||
      std::from_chars(dpiText.data(), dpiText.data() + dpiText.size(), dpi).ec != std::errc() ||
      std::from_chars(qualityText.data(), qualityText.data() + qualityText.size(), quality).ec != std::errc() ||
      quality < 1 || quality > 100) {
    std::fprintf(stderr, "usage: pdfprobe encode IN.{bmp,ppm,pgm} OUT.{png,tif,g4.tif,gif,jpg,jp2} [--dpi N] [--quality Q]\n");
    return 2;
  }
  std::string input;
  TBitmap bitmap;
  bool read = ReadWholeFile(args[0], input);
  if (read && input.starts_with("BM")) {
    TByteViewStream stream(input);
    read = bitmap.LoadFromStream(stream);
  } else if (read) {
    read = ReadPNM(input, bitmap);
  }
  if (!read) {
    std::fprintf(stderr, "cannot read %s as BMP, PPM or PGM\n", args[0].c_str());
    return 1;
  }

  const std::string& path = args[1];
  std::function<bool(TStream&)> write;
  if (EndsWith(path, ".png")) {
    write = [&](TStream& stream) {
      TPNGWriter writer(bitmap);
      writer.SetDPI(dpi);
      writer.SaveToStream(stream);
      return true;
    };
  } else if (EndsWith(path, ".g4.tif")) {
    write = [&](TStream& stream) { return SaveBitmapAsBilevelTIFF(bitmap, stream, dpi); };
  } else if (EndsWith(path, ".tif")) {
    write = [&](TStream& stream) { return SaveBitmapAsTIFF(bitmap, stream, dpi); };
  } else if (EndsWith(path, ".gif")) {
    write = [&](TStream& stream) {
      TPDFGIFWriter writer;
      writer.SetBitmap(bitmap);
      return writer.SaveToStream(stream);
    };
  } else if (EndsWith(path, ".jpg")) {
    write = [&](TStream& stream) {
      TPDFJPEGImage image;
      image.Options.Quality = static_cast<std::uint8_t>(quality);
      image.AssignBitmap(bitmap);
      return image.SaveToStream(stream);
    };
  } else if (EndsWith(path, ".jp2")) {
    write = [&](TStream& stream) {
      TJpeg2000Bitmap image;
      static_cast<TBitmap&>(image) = bitmap;
      try {
        image.SaveToStream(stream);
        return true;
      } catch (const EJpeg2000Error& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return false;
      }
    };
  } else {
    std::fprintf(stderr, "unknown output kind: %s\n", path.c_str());
    return 2;
  }
  TAtomicFileWriter output(path);
  if (!output.IsOpen() || !write(output.Stream()) || !output.Commit()) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return 1;
  }
  return 0;
}

const TProbeCommand kEncode("encode",
                            "encode IN.{bmp,ppm,pgm} OUT.{png,tif,g4.tif,gif,jpg,jp2} [--dpi N] [--quality Q]",
                            CommandEncode);

}  // namespace

}  // namespace pvx::probe
