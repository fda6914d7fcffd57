// Images: loading through the image codecs, saving through the encoders, sizes, resolutions, frames,
// properties, bitmaps made from memory, and image attributes.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/gdi/bitmap.h"
#include "platform/gdiplus/emfplus_recorder.h"
#include "platform/gdiplus/gdiplus_flat.h"
#include "platform/gdiplus/gdiplus_objects.h"
#include "platform/gdiplus/gdiplus_startup.h"
#include "platform/gdiplus/image_codecs.h"
#include "platform/os/file_names.h"

namespace pvx {

// Without keys the surface borrows Pixels and owns nothing: it must not outlive the bitmap or any
// change to the size or storage of Pixels. With keys it holds its own copy, with the keyed pixels
// cleared, and is independent of the bitmap.
TCairoSurface TBitmapImage::CreateSurface(const GpImageAttributes* attributes) const {
  const bool keyed = attributes && attributes->KeysEnabled;
  // The pixels are premultiplied ARGB already, row after row: without keys to apply the surface reads them
  // where they lie instead of copying a picture that may be a scanned page.
  if (!keyed && Pixels.size() == static_cast<std::size_t>(Width) * static_cast<std::size_t>(Height))
    return TCairoSurface(cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(const_cast<ARGB*>(Pixels.data())), CAIRO_FORMAT_ARGB32, Width, Height,
        Width * 4));
  TCairoSurface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, Width, Height));
  // A failed surface goes back as it is, since cairo reports the error through its status, and
  // there is no memory behind it to fill.
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return surface;
  // Cairo wants a flush before the pixels are touched directly and a mark_dirty afterwards, so
  // that it does not work from stale contents.
  cairo_surface_flush(surface.get());
  unsigned char* data = cairo_image_surface_get_data(surface.get());
  // Cairo picks the row length of its own surface, so rows are stepped by this stride and not by
  // Width * 4.
  const int stride = cairo_image_surface_get_stride(surface.get());
  // Compares blue, green and red separately, both bounds included, and ignores alpha. With low
  // 0x00F0F0F0 and high 0x00FFFFFF the colour 0xFFF8F8F8 is inside, while 0xFFF8F8EF is not,
  // because its blue 0xEF lies below 0xF0.
  const auto between = [](ARGB color, ARGB low, ARGB high) {
    for (int shift = 0; shift <= 16; shift += 8) {
      const unsigned value = (color >> shift) & 0xFF;
      if (value < ((low >> shift) & 0xFF) || value > ((high >> shift) & 0xFF)) return false;
    }
    return true;
  };
  for (std::int32_t y = 0; y < Height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    const std::uint32_t* source = Pixels.data() + static_cast<std::size_t>(y) * Width;
    // The keys are plain colours, so each pixel is unpremultiplied for the comparison; a pixel
    // that stays is copied in its premultiplied form, and a keyed one becomes 0, fully
    // transparent.
    for (std::int32_t x = 0; x < Width; ++x)
      row[x] = keyed && between(Unpremultiply(source[x]), attributes->LowKey, attributes->HighKey) ? 0 : source[x];
  }
  cairo_surface_mark_dirty(surface.get());
  return surface;
}

namespace {

// Encode compares the caller's CLSID with these encoder ids and GdipGetImageEncoders hands the
// same ones out, so a caller can pass back what it found in the list.
constexpr GUID kBmpEncoder{0x557CF400, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
constexpr GUID kTiffEncoder{0x557CF405, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
constexpr GUID kPngEncoder{0x557CF406, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
constexpr GUID kBmpFormat{0xB96B3CAB, 0x0728, 0x11D3, {0x9D, 0x7B, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
constexpr GUID kTiffFormat{0xB96B3CB1, 0x0728, 0x11D3, {0x9D, 0x7B, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
constexpr GUID kPngFormat{0xB96B3CAF, 0x0728, 0x11D3, {0x9D, 0x7B, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};

// The views refer to string literals, which live as long as the program. Their sizes leave out the
// terminating zero, so code that copies them out has to add it.
struct TEncoder {
  GUID Clsid;
  GUID Format;
  std::u16string_view Name;
  std::u16string_view Extensions;
  std::u16string_view MimeType;
};

// GdipGetImageEncoders lists the encoders in this order. An entry added here also needs a branch
// in Encode, which otherwise answers FileNotFound for its id.
constexpr TEncoder kEncoders[] = {
    {kBmpEncoder, kBmpFormat, u"Built-in BMP Codec", u"*.BMP;*.DIB;*.RLE", u"image/bmp"},
    {kTiffEncoder, kTiffFormat, u"Built-in TIFF Codec", u"*.TIF;*.TIFF", u"image/tiff"},
    {kPngEncoder, kPngFormat, u"Built-in PNG Codec", u"*.PNG", u"image/png"},
};

// The texts of the encoder list, each with its terminating zero.
std::size_t EncoderTextUnits() {
  std::size_t units = 0;
  // The two lone ones in the middle are the empty DllName and FormatDescription, which still take
  // a terminator each. For BMP this gives 18 + 1 + 1 + 1 + 17 + 1 + 9 + 1 = 49 units.
  for (const TEncoder& encoder : kEncoders)
    units += encoder.Name.size() + 1 + 1 + 1 + encoder.Extensions.size() + 1 + encoder.MimeType.size() + 1;
  return units;
}

// Decodes what the stream holds: through IImageBytes from offset 0, where the bytes lie, when the stream
// offers it, else read from its position to its end.
GpStatus DecodeStream(IStream* stream, bool colorManaged, TBitmapImage& bitmap) {
  IImageBytes* bytes = nullptr;
  if (stream->QueryInterface(IID_IImageBytes, reinterpret_cast<void**>(&bytes)) == S_OK && bytes) {
    std::uint32_t count = 0;
    const void* pointer = nullptr;
    // This stands when counting or locking fails: a stream that offers IImageBytes is not tried
    // again through Read.
    GpStatus status = Win32Error;
    if (bytes->CountBytes(&count) == S_OK && bytes->LockBytes(count, 0, &pointer) == S_OK) {
      // Decoding happens between lock and unlock because the view points straight into the
      // stream's memory.
      status = DecodeImage(std::string_view(static_cast<const char*>(pointer), count), 0, colorManaged, bitmap);
      bytes->UnlockBytes(pointer, count, 0);
    }
    // QueryInterface handed over a reference, which is given back whether or not the decoding
    // succeeded.
    bytes->Release();
    return status;
  }
  std::string data;
  char buffer[65536];
  std::uint32_t read = 0;
  // A read that fills less than the buffer marks the end. 150000 bytes arrive as 65536, 65536 and
  // 18928; a length that is an exact multiple of the buffer costs one more read, which brings
  // nothing.
  do {
    // Negative results are failures; a positive one such as S_FALSE still counts as success, and
    // the bytes it delivered are kept.
    if (stream->Read(buffer, sizeof buffer, &read) < 0) return Win32Error;
    data.append(buffer, read);
  } while (read == sizeof buffer);
  return DecodeImage(data, 0, colorManaged, bitmap);
}

// The caller owns the new image and frees it with GdipDisposeImage. On any failure *image is left
// untouched and the half-filled bitmap is deleted by its unique_ptr.
GpStatus LoadImage(IStream* stream, bool colorManaged, GpImage** image) {
  if (!GdiplusRunning()) return GdiplusNotInitialized;
  if (!stream || !image) return InvalidParameter;
  auto bitmap = std::make_unique<TBitmapImage>();
  const GpStatus status = DecodeStream(stream, colorManaged, *bitmap);
  if (status != Ok) return status;
  *image = bitmap.release();
  return Ok;
}

// Returns the first value of the first entry that has this category, the type Long and a value.
// Entries of the right category but another type are passed over, so the fallback applies to them
// as it does to a null list.
std::int32_t LongParameter(const EncoderParameters* parameters, const GUID& category, std::int32_t fallback) {
  if (!parameters) return fallback;
  for (std::uint32_t i = 0; i < parameters->Count; ++i) {
    const EncoderParameter& parameter = parameters->Parameter[i];
    if (parameter.Guid == category && parameter.Type == EncoderParameterValueTypeLong && parameter.NumberOfValues >= 1 &&
        parameter.Value)
      return *static_cast<const std::int32_t*>(parameter.Value);
  }
  return fallback;
}

GpStatus Encode(GpImage* image, const CLSID* encoder, const EncoderParameters* parameters, std::string& out) {
  // A dynamic_cast of a null pointer simply yields null, so it may come before the check. The two
  // checks then tell a missing image (InvalidParameter) from one that is not a bitmap
  // (NotImplemented).
  auto* bitmap = dynamic_cast<TBitmapImage*>(image);
  if (!image || !encoder) return InvalidParameter;
  if (!bitmap) return NotImplemented;
  bool ok = false;
  if (*encoder == kBmpEncoder) {
    ok = EncodeBmp(*bitmap, out);
  } else if (*encoder == kPngEncoder) {
    ok = EncodePng(*bitmap, out);
  } else if (*encoder == kTiffEncoder) {
    TTiffOptions options;
    // The defaults of TTiffOptions serve as fallbacks, so a caller without parameters gets LZW at
    // 24 bits.
    options.Compression = LongParameter(parameters, EncoderCompression, options.Compression);
    options.ColorDepth = LongParameter(parameters, EncoderColorDepth, options.ColorDepth);
    ok = EncodeTiff(*bitmap, options, out);
  } else {
    return FileNotFound;  // GDI+'s answer for an unknown encoder
  }
  // The encoders answer only yes or no, so every refusal comes out as InvalidParameter, including
  // a TIFF for which libtiff cannot be loaded.
  return ok ? Ok : InvalidParameter;
}

// The caller owns the result and must have passed the size through ValidSize first, since a
// negative side would turn into a huge pixel count. All pixels start as 0, fully transparent.
TBitmapImage* NewBitmap(std::int32_t width, std::int32_t height, PixelFormat format) {
  auto* bitmap = new TBitmapImage();
  bitmap->Width = width;
  bitmap->Height = height;
  bitmap->Format = format;
  bitmap->Pixels.assign(static_cast<std::size_t>(width) * height, 0);
  return bitmap;
}

bool ValidSize(std::int32_t width, std::int32_t height) {
  // The product is taken in 64 bits: 65536 by 65536 is 4294967296, which does not fit in 32 bits
  // and could otherwise slip under the limit.
  return width > 0 && height > 0 && static_cast<std::int64_t>(width) * height <= TBitmap::kMaxPixels;
}

}  // namespace

namespace gdiplus {

GpStatus GdipLoadImageFromStream(IStream* stream, GpImage** image) { return LoadImage(stream, false, image); }

GpStatus GdipLoadImageFromStreamICM(IStream* stream, GpImage** image) { return LoadImage(stream, true, image); }

GpStatus GdipLoadImageFromFile(const char16_t* fileName, GpImage** image) {
  if (!fileName || !image) return InvalidParameter;
  std::string path;
  if (!WideToPath(fileName, path)) return InvalidParameter;
  std::ifstream file(path, std::ios::binary);
  // Whatever keeps the file from opening, missing or not readable, is reported as FileNotFound.
  if (!file) return FileNotFound;
  const std::string data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  TMemoryStream memory(data);
  // soReference leaves the memory stream to this function, where it is a local variable. The
  // declaration order matters too: data, memory and stream are destroyed in reverse, so nothing is
  // released before what relies on it.
  TComPtr<IStream> stream(new TStreamAdapter(&memory, TStreamOwnership::soReference));
  stream->AddRef();
  return LoadImage(stream.get(), false, image);
}

GpStatus GdipSaveImageToStream(GpImage* image, IStream* stream, const CLSID* encoder,
                               const EncoderParameters* parameters) {
  if (!stream) return InvalidParameter;
  std::string data;
  // The whole picture is encoded in memory first, so an encoder that refuses leaves the stream
  // without a partial picture.
  const GpStatus status = Encode(image, encoder, parameters, data);
  if (status != Ok) return status;
  std::uint32_t written = 0;
  // Write takes a 32-bit count, so a larger result is refused instead of being cut off by the
  // cast.
  if (data.size() > UINT32_MAX || stream->Write(data.data(), static_cast<std::uint32_t>(data.size()), &written) != S_OK)
    return Win32Error;
  return Ok;
}

GpStatus GdipSaveImageToFile(GpImage* image, const char16_t* fileName, const CLSID* encoder,
                             const EncoderParameters* parameters) {
  std::string path;
  if (!fileName || !WideToPath(fileName, path)) return InvalidParameter;
  std::string data;
  const GpStatus status = Encode(image, encoder, parameters, data);
  if (status != Ok) return status;
  // Opening truncates the file, so it waits until the encoding has succeeded; a refused picture
  // leaves an existing file as it was.
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  // A file that could not be opened is caught here as well, because writing to a stream in a
  // failed state fails.
  if (!file.write(data.data(), static_cast<std::streamsize>(data.size()))) return Win32Error;
  return Ok;
}

GpStatus GdipDisposeImage(GpImage* image) {
  if (!image) return InvalidParameter;
  // A metafile's recorder is shared with the graphics made by GdipGetImageGraphicsContext, so the
  // recording is finished before the image goes.
  if (auto* metafile = dynamic_cast<TMetafileImage*>(image)) metafile->Recorder->Finish();
  delete image;
  return Ok;
}

GpStatus GdipGetImageDimension(GpImage* image, REAL* width, REAL* height) {
  if (!image || !width || !height) return InvalidParameter;
  if (auto* bitmap = dynamic_cast<TBitmapImage*>(image)) {
    *width = static_cast<REAL>(bitmap->Width);
    *height = static_cast<REAL>(bitmap->Height);
  } else {
    // Images that are neither bitmap nor metafile have no size to report and get InvalidParameter,
    // with both outputs left alone.
    auto* metafile = dynamic_cast<TMetafileImage*>(image);
    if (!metafile) return InvalidParameter;
    *width = static_cast<REAL>(metafile->Width);
    *height = static_cast<REAL>(metafile->Height);
  }
  return Ok;
}

GpStatus GdipGetImageWidth(GpImage* image, std::uint32_t* width) {
  REAL w = 0, h = 0;
  // Only the output pointer needs a check here; a null image is refused by GdipGetImageDimension,
  // and *width is written only when that succeeds.
  if (!width) return InvalidParameter;
  const GpStatus status = GdipGetImageDimension(image, &w, &h);
  if (status == Ok) *width = static_cast<std::uint32_t>(w);
  return status;
}

GpStatus GdipGetImageHeight(GpImage* image, std::uint32_t* height) {
  REAL w = 0, h = 0;
  if (!height) return InvalidParameter;
  const GpStatus status = GdipGetImageDimension(image, &w, &h);
  if (status == Ok) *height = static_cast<std::uint32_t>(h);
  return status;
}

GpStatus GdipGetImageHorizontalResolution(GpImage* image, REAL* resolution) {
  if (!image || !resolution) return InvalidParameter;
  // An image that is not a bitmap has no resolution of its own here and reports 96 dpi.
  const auto* bitmap = dynamic_cast<TBitmapImage*>(image);
  *resolution = bitmap ? bitmap->DpiX : 96;
  return Ok;
}

GpStatus GdipGetImageVerticalResolution(GpImage* image, REAL* resolution) {
  if (!image || !resolution) return InvalidParameter;
  const auto* bitmap = dynamic_cast<TBitmapImage*>(image);
  *resolution = bitmap ? bitmap->DpiY : 96;
  return Ok;
}

GpStatus GdipGetImagePixelFormat(GpImage* image, PixelFormat* format) {
  if (!image || !format) return InvalidParameter;
  const auto* bitmap = dynamic_cast<TBitmapImage*>(image);
  *format = bitmap ? bitmap->Format : PixelFormat32bppRGB;
  return Ok;
}

GpStatus GdipBitmapSetResolution(GpBitmap* handle, REAL xdpi, REAL ydpi) {
  auto* bitmap = dynamic_cast<TBitmapImage*>(handle);
  // Written as a negated comparison so that NaN is refused along with zero and negative values.
  // The pixels are not rescaled; only the stored resolution changes.
  if (!bitmap || !(xdpi > 0) || !(ydpi > 0)) return InvalidParameter;
  bitmap->DpiX = xdpi;
  bitmap->DpiY = ydpi;
  return Ok;
}

GpStatus GdipCreateBitmapFromGraphics(std::int32_t width, std::int32_t height, GpGraphics* target,
                                      GpBitmap** bitmap) {
  // The graphics has to be there, but nothing is taken from it: the bitmap is a 32-bit ARGB one
  // that starts transparent and keeps its default resolution.
  if (!target || !bitmap || !ValidSize(width, height)) return InvalidParameter;
  *bitmap = NewBitmap(width, height, PixelFormat32bppARGB);
  return Ok;
}

// Copies the rows at scan0 into a new bitmap of premultiplied pixels, so the caller may free its
// buffer afterwards. Without scan0 the bitmap starts transparent for ARGB and opaque black for the
// formats without alpha.
GpStatus GdipCreateBitmapFromScan0(std::int32_t width, std::int32_t height, std::int32_t stride, PixelFormat format,
                                   std::uint8_t* scan0, GpBitmap** bitmap) {
  if (!bitmap || !ValidSize(width, height)) return InvalidParameter;
  if (format != PixelFormat24bppRGB && format != PixelFormat32bppRGB && format != PixelFormat32bppARGB)
    return NotImplemented;
  TBitmapImage* created = NewBitmap(width, height, format);
  if (scan0) {
    const int bytes = format == PixelFormat24bppRGB ? 3 : 4;
    // The stride may be negative, so its magnitude is what must cover a row. At 24 bits a width of
    // 5 needs 15 bytes: strides of 16 and -16 pass, 12 does not.
    if (std::abs(static_cast<std::int64_t>(stride)) < static_cast<std::int64_t>(width) * bytes) {
      delete created;
      return InvalidParameter;
    }
    for (std::int32_t y = 0; y < height; ++y) {
      // scan0 is the top row in either direction; with a negative stride the following rows lie at
      // lower addresses.
      const std::uint8_t* row = scan0 + static_cast<std::ptrdiff_t>(y) * stride;
      for (std::int32_t x = 0; x < width; ++x) {
        const std::uint8_t* p = row + static_cast<std::size_t>(x) * bytes;
        // Only the ARGB format has an alpha byte; the fourth byte of 32bppRGB is ignored and the
        // pixel made opaque.
        const std::uint32_t alpha = format == PixelFormat32bppARGB ? p[3] : 255;
        // The bytes lie in memory as blue, green, red and alpha, and Pixels holds premultiplied
        // values, which is what cairo draws from.
        created->Pixels[static_cast<std::size_t>(y) * width + x] =
            Premultiply((alpha << 24) | (p[2] << 16) | (p[1] << 8) | p[0]);
      }
    }
  } else if (format != PixelFormat32bppARGB) {
    // NewBitmap leaves the pixels transparent, which a format without alpha cannot express, so
    // they become opaque black.
    std::fill(created->Pixels.begin(), created->Pixels.end(), 0xFF000000u);
  }
  *bitmap = created;
  return Ok;
}

GpStatus GdipCreateBitmapFromGdiDib(const void* bitmapInfo, void* bitmapData, GpBitmap** bitmap) {
  if (!bitmapInfo || !bitmapData || !bitmap) return InvalidParameter;
  // A BMP file in memory: file header, the info header with its palette, then the rows.
  const auto* info = static_cast<const std::uint8_t*>(bitmapInfo);
  // The header starts with its own size, low byte first. Sizes from 40 to 124 are accepted, which
  // guarantees that the fields read below, up to byte 35, are present.
  const std::uint32_t headerSize = info[0] | (info[1] << 8) | (info[2] << 16) | (static_cast<std::uint32_t>(info[3]) << 24);
  if (headerSize < 40 || headerSize > 124) return InvalidParameter;
  // Reads a little-endian number by starting at its highest byte: 2C 01 00 00 gives 0x012C, which
  // is 300.
  const auto field = [info](int at, int bytes) {
    std::uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | info[at + i];
    return value;
  };
  const auto width = static_cast<std::int32_t>(field(4, 4));
  const auto height = static_cast<std::int32_t>(field(8, 4));
  const std::uint32_t bits = field(14, 2);
  std::uint32_t colors = field(32, 4);
  // A palette count of 0 means a full palette: 256 colours at 8 bits, 2 at 1 bit. Above 8 bits no
  // palette is counted.
  if (bits <= 8 && colors == 0) colors = 1u << bits;
  if (bits > 8) colors = 0;
  // A negative height marks rows stored from the top down. It is negated in 64 bits because the
  // lowest 32-bit value has no positive counterpart.
  const std::int64_t absHeight = height < 0 ? -static_cast<std::int64_t>(height) : height;
  if (width <= 0 || absHeight == 0 || width * absHeight > TBitmap::kMaxPixels || bits == 0 || bits > 32)
    return InvalidParameter;
  // Each row is padded to a multiple of 4 bytes. A width of 5 at 24 bits is 120 bits, (120 + 31) /
  // 32 = 4 words, so 16 bytes a row. The caller's data must hold that many bytes for every row.
  const std::uint64_t rows = ((static_cast<std::uint64_t>(width) * bits + 31) / 32) * 4 * absHeight;
  std::string file = "BM";
  // The pixels begin behind the 14-byte file header, the info header and the palette of 4 bytes a
  // colour: 14 + 40 + 256 * 4 = 1078 for a plain 8-bit picture.
  const std::uint32_t offset = 14 + headerSize + colors * 4;
  // File size, reserved zero and pixel offset: with the two letters BM they make up the 14 bytes
  // counted in the offset.
  const std::uint32_t fields[] = {static_cast<std::uint32_t>(offset + rows), 0, offset};
  for (std::uint32_t value : fields)
    for (int i = 0; i < 4; ++i) file += static_cast<char>((value >> (8 * i)) & 0xFF);
  file.append(static_cast<const char*>(bitmapInfo), headerSize + colors * 4);
  file.append(static_cast<const char*>(bitmapData), rows);
  auto created = std::make_unique<TBitmapImage>();
  const GpStatus status = DecodeImage(file, 0, false, *created);
  if (status != Ok) return status;
  // The file was assembled just for decoding and is not kept. With an empty Source,
  // GdipImageSelectActiveFrame leaves the pixels as they are.
  created->Source.clear();
  *bitmap = created.release();
  return Ok;
}

// The GDI bitmap is turned into picture bytes and decoded from them, so the result has pixels of
// its own. The palette argument plays no part.
GpStatus GdipCreateBitmapFromHBITMAP(HBITMAP source, HPALETTE, GpBitmap** bitmap) {
  if (!source || !bitmap || source->Empty()) return InvalidParameter;
  auto created = std::make_unique<TBitmapImage>();
  const GpStatus status = DecodeImage(source->SaveToBytes(), 0, false, *created);
  if (status != Ok) return status;
  created->Source.clear();
  *bitmap = created.release();
  return Ok;
}

GpStatus GdipGetImageGraphicsContext(GpImage* image, GpGraphics** graphics) {
  if (!GdiplusRunning()) return GdiplusNotInitialized;
  if (!image || !graphics) return InvalidParameter;
  if (auto* metafile = dynamic_cast<TMetafileImage*>(image)) {
    // A finished recording takes no more drawing, so no further graphics is given out for it.
    if (metafile->Recorder->Finished()) return WrongState;
    const cairo_rectangle_t extents{0, 0, static_cast<double>(metafile->Width), static_cast<double>(metafile->Height)};
    TCairoSurface surface(cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents));
    *graphics = new GpGraphics(std::move(surface), metafile->Width, metafile->Height, metafile->Recorder);
    return Ok;
  }
  auto* bitmap = dynamic_cast<TBitmapImage*>(image);
  if (!bitmap) return InvalidParameter;
  // The surface draws straight into the bitmap's Pixels without a copy. The graphics must
  // therefore be gone before the image is disposed of or another frame is selected, which replaces
  // that storage.
  TCairoSurface surface(cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(bitmap->Pixels.data()),
                                                            CAIRO_FORMAT_ARGB32, bitmap->Width, bitmap->Height,
                                                            bitmap->Width * 4));
  *graphics = new GpGraphics(std::move(surface), bitmap->Width, bitmap->Height, nullptr);
  return Ok;
}

GpStatus GdipGetPropertyCount(GpImage* handle, std::uint32_t* count) {
  // Properties are reached by a cast to TImageProperties, so an image that does not carry them is
  // refused like a null one.
  auto* image = dynamic_cast<TImageProperties*>(handle);
  if (!image || !count) return InvalidParameter;
  *count = static_cast<std::uint32_t>(image->Properties.size());
  return Ok;
}

GpStatus GdipGetPropertyItem(GpImage* handle, std::uint32_t id, std::uint32_t size, PropertyItem* buffer) {
  auto* image = dynamic_cast<TImageProperties*>(handle);
  if (!image || !buffer) return InvalidParameter;
  const auto found = image->Properties.find(id);
  if (found == image->Properties.end()) return PropertyNotFound;
  const std::string& value = image->PropertyValues[id];
  // The size must match exactly, not merely suffice: the structure plus the bytes of the value, so
  // 4 bytes more than the structure for a 4-byte value.
  if (size != sizeof(PropertyItem) + value.size()) return InvalidParameter;
  *buffer = found->second;
  // The value goes directly behind the structure, and the pointer is redirected there so that the
  // caller's block does not refer to the image's own storage.
  buffer->value = buffer + 1;
  std::memcpy(buffer->value, value.data(), value.size());
  return Ok;
}

// Adds the property or replaces the one with the same id. The value is copied, so the caller keeps
// its own buffer; a null value is allowed when the length is 0.
GpStatus GdipSetPropertyItem(GpImage* handle, const PropertyItem* item) {
  auto* image = dynamic_cast<TImageProperties*>(handle);
  if (!image || !item || (item->length > 0 && !item->value)) return InvalidParameter;
  std::string& value = image->PropertyValues[item->id];
  value.assign(static_cast<const char*>(item->value), item->length);
  PropertyItem stored = *item;
  // The stored item points at the image's copy of the bytes. Both maps must change together, since
  // item.length has to match the size of the string in PropertyValues.
  stored.value = value.data();
  image->Properties[item->id] = stored;
  return Ok;
}

GpStatus GdipGetAllPropertyItems(GpImage* handle, std::uint32_t totalSize, std::uint32_t count, PropertyItem* items) {
  auto* image = dynamic_cast<TImageProperties*>(handle);
  if (!image || !items || count != image->Properties.size()) return InvalidParameter;
  std::size_t needed = 0;
  // The block holds all structures first and then all values: two items of 4 and 10 bytes need two
  // structures plus 14 bytes. Count and total size must both match exactly.
  for (const auto& [id, item] : image->Properties) needed += sizeof(PropertyItem) + item.length;
  if (totalSize != needed) return InvalidParameter;
  auto* values = reinterpret_cast<char*>(items + count);
  std::size_t index = 0;
  for (const auto& [id, item] : image->Properties) {
    items[index] = item;
    // Each copied item is pointed at its own bytes in the caller's block, and values then moves on
    // by the item's length.
    items[index].value = values;
    std::memcpy(values, image->PropertyValues[id].data(), item.length);
    values += item.length;
    ++index;
  }
  return Ok;
}

GpStatus GdipImageGetFrameDimensionsCount(GpImage* image, std::uint32_t* count) {
  if (!image || !count) return InvalidParameter;
  *count = 1;
  return Ok;
}

GpStatus GdipImageGetFrameDimensionsList(GpImage* image, GUID* dimensions, std::uint32_t count) {
  if (!image || !dimensions || count != 1) return InvalidParameter;
  // Pages are the one dimension offered, so the list has a single entry and the other frame
  // functions accept no other GUID.
  dimensions[0] = FrameDimensionPage;
  return Ok;
}

GpStatus GdipImageGetFrameCount(GpImage* image, const GUID* dimension, std::uint32_t* count) {
  if (!image || !dimension || !count || !(*dimension == FrameDimensionPage)) return InvalidParameter;
  const auto* bitmap = dynamic_cast<TBitmapImage*>(image);
  *count = bitmap ? bitmap->FrameCount : 1;
  return Ok;
}

GpStatus GdipImageSelectActiveFrame(GpImage* image, const GUID* dimension, std::uint32_t index) {
  if (!image || !dimension || !(*dimension == FrameDimensionPage)) return InvalidParameter;
  auto* bitmap = dynamic_cast<TBitmapImage*>(image);
  // An image that is not a bitmap has one frame, so selecting frame 0 succeeds without any work.
  if (!bitmap) return index == 0 ? Ok : InvalidParameter;
  if (index >= bitmap->FrameCount) return InvalidParameter;
  // Without the encoded data there is nothing to decode again, and the current pixels stay.
  if (bitmap->Source.empty()) return Ok;
  TBitmapImage frame;
  // Decodes into a separate bitmap, so a failure leaves the current frame intact. The stored
  // ColorManaged flag gives later frames the same colour treatment as the first.
  const GpStatus status = DecodeImage(bitmap->Source, index, bitmap->ColorManaged, frame);
  if (status != Ok) return status;
  // Only what belongs to the frame moves over. Source and FrameCount stay, so other frames can
  // still be selected, and the caller's image pointer remains valid.
  bitmap->Width = frame.Width;
  bitmap->Height = frame.Height;
  bitmap->Format = frame.Format;
  bitmap->DpiX = frame.DpiX;
  bitmap->DpiY = frame.DpiY;
  bitmap->Pixels = std::move(frame.Pixels);
  return Ok;
}

GpStatus GdipCreateImageAttributes(GpImageAttributes** attributes) {
  if (!attributes) return InvalidParameter;
  *attributes = new GpImageAttributes();
  return Ok;
}

GpStatus GdipDisposeImageAttributes(GpImageAttributes* attributes) {
  if (!attributes) return InvalidParameter;
  delete attributes;
  return Ok;
}

GpStatus GdipSetImageAttributesColorKeys(GpImageAttributes* attributes, ColorAdjustType type, WINBOOL enable,
                                         ARGB low, ARGB high) {
  if (!attributes || (type != ColorAdjustTypeDefault && type != ColorAdjustTypeBitmap)) return InvalidParameter;
  // Both accepted adjust types share this one set of keys. The bounds are stored even when the
  // keys are switched off; CreateSurface looks at them only while KeysEnabled is set.
  attributes->KeysEnabled = enable != 0;
  attributes->LowKey = low;
  attributes->HighKey = high;
  return Ok;
}

GpStatus GdipSetImageAttributesColorMatrix(GpImageAttributes* attributes, ColorAdjustType type, WINBOOL enable,
                                           const ColorMatrix* matrix, const ColorMatrix*, ColorMatrixFlags) {
  if (!attributes || (enable && !matrix) || (type != ColorAdjustTypeDefault && type != ColorAdjustTypeBitmap))
    return InvalidParameter;
  attributes->MatrixEnabled = enable != 0;
  // The matrix may be null when switching off, and the earlier one then stays stored.
  if (matrix) attributes->Matrix = *matrix;
  return Ok;
}

GpStatus GdipGetImageEncodersSize(std::uint32_t* count, std::uint32_t* size) {
  if (!count || !size) return InvalidParameter;
  *count = static_cast<std::uint32_t>(std::size(kEncoders));
  *size = static_cast<std::uint32_t>(sizeof(ImageCodecInfo) * std::size(kEncoders) + EncoderTextUnits() * sizeof(char16_t));
  return Ok;
}

GpStatus GdipGetImageEncoders(std::uint32_t count, std::uint32_t size, ImageCodecInfo* encoders) {
  std::uint32_t expectedCount = 0, expectedSize = 0;
  GdipGetImageEncodersSize(&expectedCount, &expectedSize);
  // The caller must pass back exactly what GdipGetImageEncodersSize reported, because the texts
  // written below fill the block to that size.
  if (!encoders || count != expectedCount || size != expectedSize) return InvalidParameter;
  // The texts start directly behind the array, and the pointers in the entries lead into the same
  // block, so the caller frees everything at once.
  auto* text = reinterpret_cast<char16_t*>(encoders + count);
  // Copies a text with its terminating zero, moves the write position past it and returns where
  // the text began.
  const auto put = [&text](std::u16string_view value) {
    const char16_t* start = text;
    text = std::copy(value.begin(), value.end(), text);
    *text++ = u'\0';
    return start;
  };
  for (std::size_t i = 0; i < std::size(kEncoders); ++i) {
    const TEncoder& encoder = kEncoders[i];
    ImageCodecInfo& info = encoders[i];
    info = ImageCodecInfo{};
    info.Clsid = encoder.Clsid;
    info.FormatID = encoder.Format;
    // The five texts written per encoder are the ones EncoderTextUnits counts; adding one here
    // without counting it there would write past the end of the caller's block.
    info.CodecName = put(encoder.Name);
    info.DllName = put(u"");
    info.FormatDescription = put(u"");
    info.FilenameExtension = put(encoder.Extensions);
    info.MimeType = put(encoder.MimeType);
    info.Flags = 0x00010007;  // encoder, decoder, supports bitmaps, built in
    info.Version = 1;
  }
  return Ok;
}

// No encoder here publishes its parameter list.
GpStatus GdipGetEncoderParameterListSize(GpImage* image, const CLSID* encoder, std::uint32_t* size) {
  if (!image || !encoder || !size) return InvalidParameter;
  return NotImplemented;
}

GpStatus GdipGetEncoderParameterList(GpImage* image, const CLSID* encoder, std::uint32_t, EncoderParameters* buffer) {
  // Null arguments are reported before the missing support, as in GdipGetEncoderParameterListSize.
  if (!image || !encoder || !buffer) return InvalidParameter;
  return NotImplemented;
}

}  // namespace gdiplus

}  // namespace pvx
