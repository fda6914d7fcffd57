/*
 * Turns encoded BMP, PNG, JPEG and TIFF bytes into an in-memory picture and writes such pictures
 * back as BMP, PNG or TIFF. DecodeImage recognises the format by its leading bytes and hands over
 * to one decoder, which fills size, format, resolution and pixels. Pixels are held as
 * premultiplied ARGB words: the decoders convert to that form last, after any ICC profile has been
 * applied to straight colour, and the encoders undo it pixel by pixel. The colour and TIFF
 * libraries are reached through function tables, and when one is missing the exception is turned
 * into an ordinary result here.
 */
#include "platform/gdiplus/image_codecs.h"

#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/gdi/bitmap.h"
#include "platform/gdiplus/lcms_library.h"
#include "platform/os/shared_library.h"
#include "platform/os/memory_tiff.h"

namespace pvx {

namespace {

// A zero dimension is refused along with an oversized one. The decoders that call this do so
// before they allocate pixels, so a small file that declares a huge picture costs no memory for
// it.
bool WithinBudget(std::int64_t width, std::int64_t height) {
  return width > 0 && height > 0 && width * height <= TBitmap::kMaxPixels;
}

// The caller must make sure that at + 3 lies inside data. Each byte goes through unsigned char
// first, since a signed char of 0x80 or more would spread its sign over the higher bits.
std::uint32_t BigEndian32(std::string_view data, std::size_t at) {
  return (static_cast<std::uint32_t>(static_cast<unsigned char>(data[at])) << 24) |
         (static_cast<unsigned char>(data[at + 1]) << 16) | (static_cast<unsigned char>(data[at + 2]) << 8) |
         static_cast<unsigned char>(data[at + 3]);
}

// Converts 8-bit B, G, R (, A) pixels from an ICC profile's space to sRGB in place; pixels of a CMYK
// profile arrive as C, M, Y, K bytes and leave as B, G, R, 255. False, the pixels untouched, for a profile
// that cannot be read or is of another colour space, and on a machine without the colour library.
bool ApplyProfile(const std::string& profile, TPixelVector& pixels, bool cmyk) try {
  const TLcmsLibrary& lcms = LcmsLibrary();
  cmsHPROFILE source = lcms.OpenProfileFromMem(profile.data(), static_cast<cmsUInt32Number>(profile.size()));
  if (!source) return false;
  // Created only once the source profile is known to be open, so the early return above has
  // nothing to close. From here on both handles are closed at the end, whichever way the
  // conversion goes.
  cmsHPROFILE srgb = lcms.Create_sRGBProfile();
  const cmsUInt32Number input = cmyk ? TYPE_CMYK_8 : TYPE_BGRA_8;
  const cmsColorSpaceSignature expected = cmyk ? cmsSigCmykData : cmsSigRgbData;
  bool converted = false;
  // The profile has to describe the kind of pixels passed in. A grey profile embedded in a PNG,
  // for instance, is skipped here and leaves the pixels as they were decoded.
  if (lcms.GetColorSpace(source) == expected) {
    cmsHTRANSFORM transform = lcms.CreateTransform(source, input, srgb, TYPE_BGRA_8, INTENT_PERCEPTUAL,
                                                   cmsFLAGS_COPY_ALPHA);
    if (transform) {
      // Source and destination can be the same buffer because both layouts take four bytes per
      // pixel. The size argument counts pixels, not bytes.
      lcms.DoTransform(transform, pixels.data(), pixels.data(), static_cast<cmsUInt32Number>(pixels.size()));
      lcms.DeleteTransform(transform);
      // CMYK input has no alpha to copy, so the top byte, which held K, is forced to 255 to make
      // the result opaque.
      if (cmyk)
        for (ARGB& pixel : pixels) pixel |= 0xFF000000u;
      converted = true;
    }
  }
  lcms.CloseProfile(srgb);
  lcms.CloseProfile(source);
  return converted;
} catch (const ESharedLibrary&) {
  return false;
}

void PremultiplyAll(TPixelVector& pixels) {
  for (ARGB& pixel : pixels) pixel = Premultiply(pixel);
}

// ---- BMP ----

GpStatus DecodeBmp(std::string_view data, TBitmapImage& bitmap) {
  TBitmap source;
  if (!source.LoadFromBytes(data)) return UnknownImageFormat;
  bitmap.Width = source.Width();
  bitmap.Height = source.Height();
  switch (source.PixelFormat()) {
    case TPixelFormat::pf1bit: bitmap.Format = PixelFormat1bppIndexed; break;
    case TPixelFormat::pf4bit: bitmap.Format = PixelFormat4bppIndexed; break;
    case TPixelFormat::pf8bit: bitmap.Format = PixelFormat8bppIndexed; break;
    case TPixelFormat::pf24bit: bitmap.Format = PixelFormat24bppRGB; break;
    case TPixelFormat::pf32bit: bitmap.Format = PixelFormat32bppRGB; break;
  }
  // Swaps a colour with red in the low byte into ARGB with red in bits 16 to 23, and makes it
  // opaque: 0x00332211 becomes 0xFF112233. It serves both the palette and the pixels, so that a
  // pixel compares equal to its palette entry later on.
  auto toARGB = [](std::uint32_t color) {
    return 0xFF000000u | ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
  };
  bitmap.Palette.clear();
  if (source.BitsPerPixel() <= 8) {
    // An indexed picture keeps its palette, so that it is written back as one.
    const int entries = 1 << source.BitsPerPixel();
    for (int i = 0; i < entries; ++i) {
      if (static_cast<std::size_t>(i) < source.Palette().size()) {
        const TPaletteEntry& entry = source.Palette()[static_cast<std::size_t>(i)];
        bitmap.Palette.push_back(toARGB(entry.Red | (entry.Green << 8) | (static_cast<std::uint32_t>(entry.Blue) << 16)));
      } else if (source.Palette().empty()) {
        // Without a stored palette the entries form an even grey ramp from black to white. With 16
        // entries the step is 255 / 15 = 17, giving 0, 17, 34 up to 255; with two entries it gives
        // 0 and 255.
        const auto level = static_cast<std::uint32_t>(i * 255 / (entries - 1));
        bitmap.Palette.push_back(toARGB(level | (level << 8) | (level << 16)));
      }
    }
  }
  bitmap.Pixels.resize(static_cast<std::size_t>(bitmap.Width) * bitmap.Height);
  for (std::int32_t y = 0; y < bitmap.Height; ++y) {
    ARGB* row = bitmap.Pixels.data() + static_cast<std::size_t>(y) * bitmap.Width;
    source.ReadRowColors(y, row);
    // ReadRowColors has put its colours straight into the destination row, so they are reordered
    // in place. Every pixel ends up with alpha 255, which is why no premultiplying follows.
    for (std::int32_t x = 0; x < bitmap.Width; ++x) row[x] = toARGB(row[x]);
  }
  // Horizontal and vertical pixels per metre.
  const auto perMetre = [&data](std::size_t at) {
    // Assembles a little-endian value by starting from its highest byte, at + 3, and shifting down
    // to the lowest.
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(data[at + i]);
    return value;
  };
  // One inch is 0.0254 metre, so 3780 pixels per metre become about 96 dots per inch. A zero in
  // the header means that no resolution is given and leaves the value already in bitmap.
  if (perMetre(38) > 0) bitmap.DpiX = static_cast<REAL>(perMetre(38) * 0.0254);
  if (perMetre(42) > 0) bitmap.DpiY = static_cast<REAL>(perMetre(42) * 0.0254);
  return Ok;
}

// ---- PNG ----

// The iCCP profile and the pHYs resolution, read from the chunk list.
void ScanPngChunks(std::string_view data, std::string& profile, TBitmapImage& bitmap) {
  // Chunks start after the 8-byte signature. Each has a 4-byte length, a 4-byte type, the body and
  // a 4-byte checksum, so 12 bytes besides the body.
  std::size_t at = 8;
  while (at + 12 <= data.size()) {
    const std::uint32_t length = BigEndian32(data, at);
    // The loop condition guarantees at least 12 bytes from here, so the subtraction cannot wrap.
    // Comparing this way round also avoids adding an untested length to an offset; a chunk that
    // claims more than is left ends the scan.
    if (length > data.size() - at - 12) break;
    const std::string_view type = data.substr(at + 4, 4);
    const std::size_t body = at + 8;
    // The ninth byte is the unit, and 1 means pixels per metre. With any other unit the two
    // numbers give only an aspect ratio, so the resolution in bitmap stays as it is.
    if (type == "pHYs" && length >= 9 && data[body + 8] == 1) {
      bitmap.DpiX = static_cast<REAL>(BigEndian32(data, body) * 0.0254);
      bitmap.DpiY = static_cast<REAL>(BigEndian32(data, body + 4) * 0.0254);
    } else if (type == "iCCP") {
      const std::size_t name = data.find('\0', body);
      // The body is a name ended by a zero byte, one byte for the compression method, then the
      // zlib stream, hence the + 2. The search runs over the whole file, so a zero byte found
      // beyond this chunk has to be rejected here.
      if (name != std::string::npos && name + 2 <= body + length) {
        const std::string_view compressed = data.substr(name + 2, body + length - name - 2);
        std::string inflated(1 << 16, '\0');
        z_stream z{};
        if (inflateInit(&z) == Z_OK) {
          z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
          z.avail_in = static_cast<uInt>(compressed.size());
          int status = Z_OK;
          // Profiles are small; stop at 16 MB.
          while (status == Z_OK && inflated.size() <= (1u << 24)) {
            // Set afresh on every pass, because growing the string may move its buffer. total_out
            // is the number of bytes already produced and so the place to go on writing.
            z.next_out = reinterpret_cast<Bytef*>(inflated.data() + z.total_out);
            z.avail_out = static_cast<uInt>(inflated.size() - z.total_out);
            status = inflate(&z, Z_NO_FLUSH);
            // A full buffer is doubled, from 64 KB upwards, and inflation continues. If there was
            // room left and the stream still has not ended, the input is used up; the status is
            // changed to an error so that the loop stops instead of spinning.
            if (status == Z_OK && z.avail_out == 0) inflated.resize(inflated.size() * 2);
            else if (status == Z_OK) status = Z_BUF_ERROR;
          }
          // Only a stream that reached its proper end yields a profile. A truncated, damaged or
          // overlong one leaves profile empty, and the picture is then decoded without colour
          // conversion.
          if (status == Z_STREAM_END) profile = inflated.substr(0, z.total_out);
          inflateEnd(&z);
        }
      }
    } else if (type == "IEND") {
      break;
    }
    // Steps over the body and its checksum. A 13-byte chunk at offset 8 has its body at 16, so the
    // next one starts at 16 + 13 + 4 = 33.
    at = body + length + 4;
  }
}

GpStatus DecodePng(std::string_view data, bool colorManaged, TBitmapImage& bitmap) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data.data(), data.size())) return UnknownImageFormat;
  if (!WithinBudget(image.width, image.height)) {
    // The read is abandoned before png_image_finish_read, which would otherwise release libpng's
    // state, so it has to be released by hand.
    png_image_free(&image);
    return OutOfMemory;
  }
  // Has to be read before the next line replaces the file's own format with the requested one.
  // Afterwards every picture would seem to have alpha.
  const bool alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  image.format = PNG_FORMAT_BGRA;
  TPixelVector pixels(static_cast<std::size_t>(image.width) * image.height);
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    png_image_free(&image);
    return UnknownImageFormat;
  }
  bitmap.Width = static_cast<std::int32_t>(image.width);
  bitmap.Height = static_cast<std::int32_t>(image.height);
  bitmap.Format = alpha ? PixelFormat32bppARGB : PixelFormat24bppRGB;
  std::string profile;
  ScanPngChunks(data, profile, bitmap);
  // The result is ignored on purpose: a profile that cannot be used leaves the pixels unchanged,
  // and they are then taken as sRGB. This must come before premultiplying, because the colour
  // conversion expects straight colour values.
  if (colorManaged && !profile.empty()) ApplyProfile(profile, pixels, false);
  PremultiplyAll(pixels);
  bitmap.Pixels = std::move(pixels);
  return Ok;
}

// ---- JPEG ----

struct TJpegError {
  // Must stay the first member: libjpeg hands back a pointer to this manager, and JpegFail casts
  // it to the whole structure to find the jump buffer.
  jpeg_error_mgr Manager;
  std::jmp_buf Jump;
};

// libjpeg requires that its error handler never returns. Jumping back to the setjmp in ReadJpeg
// replaces the default handler, which would end the process.
void JpegFail(j_common_ptr info) { std::longjmp(reinterpret_cast<TJpegError*>(info->err)->Jump, 1); }
// Drops warnings and trace messages. Damage that libjpeg can recover from therefore does not stop
// the decoding.
void JpegQuiet(j_common_ptr, int) {}

// Carries the result of ReadJpeg. It is owned by DecodeJpeg, outside the function that is jumped
// back into, so its string and vector are destroyed normally after a failure too. Pixels hold C,
// M, Y, K bytes while Cmyk is set and BGRA otherwise; the resolution stays 96 when the file states
// none.
struct TJpegPicture {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  bool Cmyk = false;
  bool AdobeInverted = false;
  TPixelVector Pixels;
  std::string Profile;
  REAL DpiX = 96;
  REAL DpiY = 96;
};

// Kept free of objects with destructors between setjmp and the decoder's calls, which may jump back.
bool ReadJpeg(std::string_view data, TJpegPicture& picture) {
  jpeg_decompress_struct info{};
  TJpegError error{};
  info.err = jpeg_std_error(&error.Manager);
  error.Manager.error_exit = JpegFail;
  error.Manager.emit_message = JpegQuiet;
  // Reached a second time, with a non-zero value, when any later libjpeg call fails. The handler
  // has to be installed and the jump buffer filled before jpeg_create_decompress, since that call
  // can already fail.
  if (setjmp(error.Jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(data.data()), static_cast<unsigned long>(data.size()));
  // ICC profiles travel in APP2 markers, which libjpeg discards unless told to keep them. This has
  // to precede jpeg_read_header, and jpeg_read_icc_profile below depends on it.
  jpeg_save_markers(&info, JPEG_APP0 + 2, 0xFFFF);
  jpeg_read_header(&info, TRUE);
  picture.Cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  picture.AdobeInverted = picture.Cmyk && info.saw_Adobe_marker;
  // Chosen after the header, which sets a default, and before decompression starts. libjpeg can
  // turn YCCK into CMYK but not CMYK into RGB, so that last step is left to DecodeJpeg. Both
  // layouts take four bytes per pixel and fit an ARGB word.
  info.out_color_space = picture.Cmyk ? JCS_CMYK : JCS_EXT_BGRA;
  if (!WithinBudget(info.image_width, info.image_height)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  // Unit 1 is dots per inch and unit 2 dots per centimetre, so 38 per centimetre become 96.52 per
  // inch. Unit 0 gives only an aspect ratio, and the default of 96 stays.
  if (info.density_unit == 1 && info.X_density > 0 && info.Y_density > 0) {
    picture.DpiX = info.X_density;
    picture.DpiY = info.Y_density;
  } else if (info.density_unit == 2 && info.X_density > 0 && info.Y_density > 0) {
    picture.DpiX = static_cast<REAL>(info.X_density * 2.54);
    picture.DpiY = static_cast<REAL>(info.Y_density * 2.54);
  }
  JOCTET* profile = nullptr;
  unsigned int profileLength = 0;
  if (jpeg_read_icc_profile(&info, &profile, &profileLength)) {
    picture.Profile.assign(reinterpret_cast<const char*>(profile), profileLength);
    // libjpeg allocates the joined profile with malloc and leaves it to the caller to free.
    std::free(profile);
  }
  jpeg_start_decompress(&info);
  picture.Width = static_cast<std::int32_t>(info.output_width);
  picture.Height = static_cast<std::int32_t>(info.output_height);
  picture.Pixels.resize(static_cast<std::size_t>(picture.Width) * picture.Height);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = reinterpret_cast<JSAMPROW>(picture.Pixels.data() +
                                              static_cast<std::size_t>(info.output_scanline) * picture.Width);
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

GpStatus DecodeJpeg(std::string_view data, bool colorManaged, TBitmapImage& bitmap) {
  TJpegPicture picture;
  // ReadJpeg has a single failure result, so a picture over the pixel budget is reported here as
  // an unknown format too, whereas the PNG and TIFF decoders answer OutOfMemory.
  if (!ReadJpeg(data, picture)) return UnknownImageFormat;
  if (picture.Cmyk) {
    // Adobe writes CMYK inverted; bring the bytes to ink amounts before converting.
    if (picture.AdobeInverted)
      for (ARGB& pixel : picture.Pixels) pixel = ~pixel;
    // Without a profile that converts them, C, M, Y and K are taken as plain ink amounts.
    if (!colorManaged || picture.Profile.empty() || !ApplyProfile(picture.Profile, picture.Pixels, true)) {
      // A failed ApplyProfile leaves the CMYK bytes intact, so this formula can still use them. C
      // is the low byte and K the high one. With C = 0 and K = 51, red is 255 * 204 / 255 = 204.
      for (ARGB& pixel : picture.Pixels) {
        const unsigned c = pixel & 0xFF, m = (pixel >> 8) & 0xFF, y = (pixel >> 16) & 0xFF, k = pixel >> 24;
        const unsigned r = (255 - c) * (255 - k) / 255, g = (255 - m) * (255 - k) / 255, b = (255 - y) * (255 - k) / 255;
        pixel = 0xFF000000u | (r << 16) | (g << 8) | b;
      }
    }
  } else if (colorManaged && !picture.Profile.empty()) {
    ApplyProfile(picture.Profile, picture.Pixels, false);
  }
  // Every pixel is opaque by now, so straight and premultiplied values are the same and no
  // conversion is needed.
  bitmap.Width = picture.Width;
  bitmap.Height = picture.Height;
  bitmap.Format = PixelFormat24bppRGB;
  bitmap.DpiX = picture.DpiX;
  bitmap.DpiY = picture.DpiY;
  bitmap.Pixels = std::move(picture.Pixels);
  return Ok;
}

// ---- TIFF ----

GpStatus DecodeTiff(std::string_view data, std::uint32_t frame, bool colorManaged, TBitmapImage& bitmap) try {
  const TTiffLibrary& library = TiffLibrary();
  // Declared before the TIFF object, so it is destroyed after it and the bytes outlive the handle.
  std::string copy(data);
  const TMemoryTiff tiff(copy, "rm");
  TIFF* t = tiff.Handle();
  if (!t) return UnknownImageFormat;
  const tdir_t frames = library.NumberOfDirectories(t);
  if (frame >= frames || !library.SetDirectory(t, static_cast<tdir_t>(frame))) return InvalidParameter;
  // Both start at 0, so a directory that lacks either tag fails the budget check below.
  std::uint32_t width = 0, height = 0;
  std::uint16_t bits = 8, samples = 1;
  library.GetField(t, TIFFTAG_IMAGEWIDTH, &width);
  library.GetField(t, TIFFTAG_IMAGELENGTH, &height);
  library.GetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bits);
  library.GetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &samples);
  if (!WithinBudget(width, height)) return OutOfMemory;
  std::vector<std::uint32_t> raster(static_cast<std::size_t>(width) * height);
  // libtiff converts whatever the file holds to 8-bit RGBA, with the top row first. The final 0
  // asks it to carry on after a read error instead of stopping.
  if (!library.ReadRGBAImageOriented(t, width, height, raster.data(), ORIENTATION_TOPLEFT, 0))
    return UnknownImageFormat;
  // libtiff packs A, B, G, R from the high byte down.
  TPixelVector pixels(raster.size());
  for (std::size_t i = 0; i < raster.size(); ++i) {
    const std::uint32_t p = raster[i];
    // Exchanges red and blue and keeps alpha and green in place: 0xFF332211 becomes 0xFF112233.
    pixels[i] = (p & 0xFF000000u) | ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF);
  }
  std::uint32_t profileLength = 0;
  void* profile = nullptr;
  if (colorManaged && library.GetField(t, TIFFTAG_ICCPROFILE, &profileLength, &profile) && profile)
    ApplyProfile(std::string(static_cast<const char*>(profile), profileLength), pixels, false);
  float resolution = 0;
  if (library.GetField(t, TIFFTAG_XRESOLUTION, &resolution) && resolution > 0) bitmap.DpiX = resolution;
  if (library.GetField(t, TIFFTAG_YRESOLUTION, &resolution) && resolution > 0) bitmap.DpiY = resolution;
  bitmap.Width = static_cast<std::int32_t>(width);
  bitmap.Height = static_cast<std::int32_t>(height);
  bitmap.Format = bits == 1 && samples == 1 ? PixelFormat1bppIndexed
                  : samples == 4 || samples == 2 ? PixelFormat32bppARGB
                                                 : PixelFormat24bppRGB;
  bitmap.FrameCount = frames;
  PremultiplyAll(pixels);
  bitmap.Pixels = std::move(pixels);
  return Ok;
} catch (const ETiffLibraryError&) {
  // No TIFF codec on this system: as a failed system call, not as a picture that is not a TIFF.
  return Win32Error;
}

// Goes by the declared format alone. A picture in that format is written with an alpha channel
// even if all its pixels are opaque.
bool HasAlpha(const TBitmapImage& bitmap) { return bitmap.Format == PixelFormat32bppARGB; }

}  // namespace

// Turns a premultiplied pixel back into straight colour, rounding to the nearest value. With alpha
// 128, a channel of 100 gives (25500 + 64) / 128 = 199. Alpha 0 returns 0, which also avoids the
// division by zero, and the cap at 255 catches a channel larger than its alpha, which would
// otherwise spill into the neighbouring one.
ARGB Unpremultiply(std::uint32_t pixel) {
  const std::uint32_t alpha = pixel >> 24;
  if (alpha == 0) return 0;
  if (alpha == 255) return pixel;
  const auto channel = [alpha](std::uint32_t value) { return std::min<std::uint32_t>(255, (value * 255 + alpha / 2) / alpha); };
  return (alpha << 24) | (channel((pixel >> 16) & 0xFF) << 16) | (channel((pixel >> 8) & 0xFF) << 8) |
         channel(pixel & 0xFF);
}

// Scales each colour channel by alpha / 255, rounded to nearest. With alpha 128, 200 becomes
// (25600 + 127) / 255 = 100, which Unpremultiply returns as 199: the round trip is exact for
// opaque pixels but can lose a little for translucent ones.
std::uint32_t Premultiply(ARGB color) {
  const std::uint32_t alpha = color >> 24;
  if (alpha == 255) return color;
  const auto channel = [alpha](std::uint32_t value) { return (value * alpha + 127) / 255; };
  return (alpha << 24) | (channel((color >> 16) & 0xFF) << 16) | (channel((color >> 8) & 0xFF) << 8) |
         channel(color & 0xFF);
}

// Looks only at the signature, and checks the size before each comparison, so short or empty data
// gives Unknown. The TIFF marks contain a zero byte and are therefore built with an explicit
// length; as plain literals they would end early.
TImageFormat DetectImageFormat(std::string_view data) {
  if (data.size() >= 2 && data.compare(0, 2, "BM") == 0) return TImageFormat::Bmp;
  if (data.size() >= 8 && data.compare(0, 8, "\x89PNG\r\n\x1A\n") == 0) return TImageFormat::Png;
  if (data.size() >= 3 && data.compare(0, 3, "\xFF\xD8\xFF") == 0) return TImageFormat::Jpeg;
  if (data.size() >= 4 && (data.compare(0, 4, std::string("II*\0", 4)) == 0 || data.compare(0, 4, std::string("MM\0*", 4)) == 0))
    return TImageFormat::Tiff;
  return TImageFormat::Unknown;
}

GpStatus DecodeImage(std::string_view data, std::uint32_t frame, bool colorManaged, TBitmapImage& bitmap) {
  const TImageFormat format = DetectImageFormat(data);
  // Only TIFF data can have further frames here. This test comes before the format is judged, so
  // unrecognised data with a non-zero frame gives InvalidParameter, not UnknownImageFormat.
  if (format != TImageFormat::Tiff && frame != 0) return InvalidParameter;
  GpStatus status = UnknownImageFormat;
  switch (format) {
    case TImageFormat::Bmp: status = DecodeBmp(data, bitmap); break;
    case TImageFormat::Png: status = DecodePng(data, colorManaged, bitmap); break;
    case TImageFormat::Jpeg: status = DecodeJpeg(data, colorManaged, bitmap); break;
    case TImageFormat::Tiff: status = DecodeTiff(data, frame, colorManaged, bitmap); break;
    case TImageFormat::Unknown: break;
  }
  if (status == Ok) {
    // Only a picture of several frames is decoded again, for another frame.
    if (bitmap.FrameCount > 1) bitmap.Source = std::string(data);
    bitmap.ColorManaged = colorManaged;
  }
  return status;
}

bool EncodeBmp(const TBitmapImage& bitmap, std::string& out) {
  // Only these two formats are written with 32 bits. Everything else, indexed pictures included,
  // becomes 24-bit, without a palette.
  const bool alpha = HasAlpha(bitmap) || bitmap.Format == PixelFormat32bppRGB;
  TBitmap picture(bitmap.Width, bitmap.Height, alpha ? TPixelFormat::pf32bit : TPixelFormat::pf24bit);
  for (std::int32_t y = 0; y < bitmap.Height; ++y) {
    std::uint8_t* row = picture.ScanLine(y);
    for (std::int32_t x = 0; x < bitmap.Width; ++x) {
      // The file gets straight colour values, stored in the order blue, green, red and, with 32
      // bits, alpha.
      const ARGB color = Unpremultiply(bitmap.Pixels[static_cast<std::size_t>(y) * bitmap.Width + x]);
      std::uint8_t* pixel = row + static_cast<std::size_t>(x) * (alpha ? 4 : 3);
      pixel[0] = color & 0xFF;
      pixel[1] = (color >> 8) & 0xFF;
      pixel[2] = (color >> 16) & 0xFF;
      if (alpha) pixel[3] = static_cast<std::uint8_t>(color >> 24);
    }
  }
  out = picture.SaveToBytes();
  return true;
}

namespace {

// An indexed picture whose pixels all stand in its palette is written as a palette PNG, as GDI+ keeps it:
// callers patch the palette of such PNGs in place.
bool EncodePalettePng(const TBitmapImage& bitmap, std::string& out) {
  const bool indexed = bitmap.Format == PixelFormat1bppIndexed || bitmap.Format == PixelFormat4bppIndexed ||
                       bitmap.Format == PixelFormat8bppIndexed;
  // The limit of 256 entries keeps every index within the single byte it is stored in below.
  if (!indexed || bitmap.Palette.empty() || bitmap.Palette.size() > 256) return false;
  std::vector<std::uint8_t> indexes;
  indexes.reserve(bitmap.Pixels.size());
  for (ARGB pixel : bitmap.Pixels) {
    // If the palette repeats a colour, the first entry is used, so the original index of a pixel
    // may change while its colour does not. A single pixel outside the palette, for instance after
    // drawing on the picture, makes the function give up, and EncodePng writes true colour
    // instead.
    const auto found = std::find(bitmap.Palette.begin(), bitmap.Palette.end(), pixel);
    if (found == bitmap.Palette.end()) return false;
    indexes.push_back(static_cast<std::uint8_t>(found - bitmap.Palette.begin()));
  }
  std::vector<std::uint8_t> colormap;
  for (ARGB entry : bitmap.Palette) {
    colormap.push_back((entry >> 16) & 0xFF);
    colormap.push_back((entry >> 8) & 0xFF);
    colormap.push_back(entry & 0xFF);
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(bitmap.Width);
  image.height = static_cast<png_uint_32>(bitmap.Height);
  image.format = PNG_FORMAT_RGB_COLORMAP;
  image.colormap_entries = static_cast<png_uint_32>(bitmap.Palette.size());
  png_alloc_size_t size = 0;
  // The call without a buffer only works out the size needed. The second call writes into a buffer
  // of that size and sets size to the bytes really used, to which the string is then trimmed.
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, indexes.data(), 0, colormap.data())) return false;
  out.assign(size, '\0');
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, indexes.data(), 0, colormap.data())) return false;
  out.resize(size);
  return true;
}

}  // namespace

bool EncodePng(const TBitmapImage& bitmap, std::string& out) {
  if (EncodePalettePng(bitmap, out)) return true;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(bitmap.Width);
  image.height = static_cast<png_uint_32>(bitmap.Height);
  const bool alpha = HasAlpha(bitmap);
  // This layout has to match the bytes pushed below. The row stride of 0 in the write calls means
  // that the rows follow each other without padding.
  image.format = alpha ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR;
  std::vector<std::uint8_t> rows;
  rows.reserve(bitmap.Pixels.size() * (alpha ? 4 : 3));
  for (std::uint32_t pixel : bitmap.Pixels) {
    const ARGB color = Unpremultiply(pixel);
    rows.push_back(color & 0xFF);
    rows.push_back((color >> 8) & 0xFF);
    rows.push_back((color >> 16) & 0xFF);
    if (alpha) rows.push_back(static_cast<std::uint8_t>(color >> 24));
  }
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, rows.data(), 0, nullptr)) return false;
  out.assign(size, '\0');
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, rows.data(), 0, nullptr)) return false;
  out.resize(size);
  return true;
}

bool EncodeTiff(const TBitmapImage& bitmap, const TTiffOptions& options, std::string& out) try {
  static constexpr std::pair<std::int32_t, std::uint16_t> kCompressions[] = {
      {EncoderValueCompressionLZW, COMPRESSION_LZW},       {EncoderValueCompressionCCITT3, COMPRESSION_CCITTFAX3},
      {EncoderValueCompressionCCITT4, COMPRESSION_CCITTFAX4}, {EncoderValueCompressionRle, COMPRESSION_PACKBITS},
      {EncoderValueCompressionNone, COMPRESSION_NONE}};
  // A compression value that is not in the table makes the encoding fail; there is no fallback to
  // another method.
  const auto found = std::find_if(std::begin(kCompressions), std::end(kCompressions),
                                  [&](const auto& entry) { return entry.first == options.Compression; });
  if (found == std::end(kCompressions)) return false;
  const bool bilevel = options.ColorDepth == 1;
  const bool fax = found->second == COMPRESSION_CCITTFAX3 || found->second == COMPRESSION_CCITTFAX4;
  // CCITT compression is for one-bit pictures only.
  if (fax && !bilevel) return false;
  // A one-bit picture never carries alpha. Otherwise a requested depth of 32 adds the channel even
  // to a picture whose format has none.
  const bool alpha = !bilevel && (options.ColorDepth == 32 || HasAlpha(bitmap));
  out.clear();
  const TTiffLibrary& library = TiffLibrary();
  {
    // The inner block ends the life of the TIFF object before out is tested below, so anything its
    // destructor still writes is already there.
    const TMemoryTiff tiff(out, "w");
    TIFF* t = tiff.Handle();
    if (!t) return false;
    const auto width = static_cast<std::uint32_t>(bitmap.Width);
    // The tags describe the layout of the rows, so they all have to be set before the first
    // scanline is written.
    library.SetField(t, TIFFTAG_IMAGEWIDTH, width);
    library.SetField(t, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(bitmap.Height));
    library.SetField(t, TIFFTAG_BITSPERSAMPLE, bilevel ? 1 : 8);
    library.SetField(t, TIFFTAG_SAMPLESPERPIXEL, bilevel ? 1 : alpha ? 4 : 3);
    library.SetField(t, TIFFTAG_PHOTOMETRIC, bilevel ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_RGB);
    if (alpha) {
      // Unassociated alpha means straight colour, which is what Unpremultiply delivers for each
      // pixel below.
      const std::uint16_t extra = EXTRASAMPLE_UNASSALPHA;
      library.SetField(t, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    library.SetField(t, TIFFTAG_COMPRESSION, found->second);
    library.SetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // The whole picture forms a single strip.
    library.SetField(t, TIFFTAG_ROWSPERSTRIP, static_cast<std::uint32_t>(bitmap.Height));
    library.SetField(t, TIFFTAG_XRESOLUTION, static_cast<float>(bitmap.DpiX));
    library.SetField(t, TIFFTAG_YRESOLUTION, static_cast<float>(bitmap.DpiY));
    library.SetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    std::vector<std::uint8_t> row;
    for (std::int32_t y = 0; y < bitmap.Height; ++y) {
      // Clears the row each time, which the one-bit case relies on because it only sets bits. A
      // width of 10 takes (10 + 7) / 8 = 2 bytes there.
      row.assign(bilevel ? (width + 7) / 8 : width * (alpha ? 4 : 3), 0);
      for (std::uint32_t x = 0; x < width; ++x) {
        const ARGB color = Unpremultiply(bitmap.Pixels[static_cast<std::size_t>(y) * width + x]);
        const unsigned r = (color >> 16) & 0xFF, g = (color >> 8) & 0xFF, b = color & 0xFF;
        if (bilevel) {
          // Dark pixels are ink (1 with min-is-white).
          if ((r * 299 + g * 587 + b * 114) / 1000 < 128) row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
          continue;
        }
        std::uint8_t* pixel = row.data() + x * (alpha ? 4 : 3);
        pixel[0] = static_cast<std::uint8_t>(r);
        pixel[1] = static_cast<std::uint8_t>(g);
        pixel[2] = static_cast<std::uint8_t>(b);
        if (alpha) pixel[3] = static_cast<std::uint8_t>(color >> 24);
      }
      if (library.WriteScanline(t, row.data(), static_cast<std::uint32_t>(y), 0) < 0) return false;
    }
  }
  return !out.empty();
} catch (const ETiffLibraryError&) {
  return false;
}

}  // namespace pvx
