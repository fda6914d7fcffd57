// pdfprobe decode IN.{jpg,jp2,j2k} OUT.bmp: decodes a JPEG file (as a picture file: CMYK read as Adobe
// writes it, gray to at most 236 palette levels) or a JPEG 2000 file (JP2 or J2K, whatever the name) and
// writes the bitmap as BMP. Exits 1 when the input does not decode or the output cannot be written.
#include <cstdio>

#include "engine/images/jpeg2000_bitmap.h"
#include "engine/images/jpeg_image.h"
#include "platform/os/file_stream.h"
#include "tools/pdfprobe/probe_commands.h"

namespace pvx::probe {

namespace {

int CommandDecode(const TArgs& args) {
  if (args.size() != 2) {
    std::fprintf(stderr, "usage: pdfprobe decode IN.{jpg,jp2,j2k} OUT.bmp\n");
    return 2;
  }
  std::string input;
  if (!ReadWholeFile(args[0], input)) {
    std::fprintf(stderr, "cannot read %s\n", args[0].c_str());
    return 1;
  }
  TByteViewStream stream(input);
  TBitmap bitmap;
  const bool jpeg = args[0].ends_with(".jpg") || args[0].ends_with(".jpeg");
  if (jpeg) {
    TPDFJPEGImage image;
    if (!image.LoadFromStream(stream) || !image.AssignTo(bitmap)) {
      std::fprintf(stderr, "not a decodable JPEG file\n");
      return 1;
    }
  } else {
    TJpeg2000Bitmap image;
    try {
      image.LoadFromStream(stream);
    } catch (const EJpeg2000Error& error) {
      std::fprintf(stderr, "%s\n", error.what());
      return 1;
    }
    bitmap = image;
  }
  TAtomicFileWriter output(args[1]);
  if (!output.IsOpen()) {
    std::fprintf(stderr, "cannot write %s\n", args[1].c_str());
    return 1;
  }
  bitmap.SaveToStream(output.Stream());
  if (!output.Commit()) {
    std::fprintf(stderr, "cannot write %s\n", args[1].c_str());
    return 1;
  }
  return 0;
}

const TProbeCommand kDecode("decode", "decode IN.{jpg,jp2,j2k} OUT.bmp", CommandDecode);

}  // namespace

}  // namespace pvx::probe
