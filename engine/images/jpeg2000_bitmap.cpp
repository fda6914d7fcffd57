#include "engine/images/jpeg2000_bitmap.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/images/openjpeg_library.h"
#include "engine/images/picture_formats.h"
#include "platform/os/shared_library.h"

namespace pvx {

namespace {

constexpr const char* kUnknownType = "Unknown JPEG 2000 file type";
constexpr const char* kDecodingFailed = "JPEG 2000 image decoding failed";
constexpr const char* kCreateFailed = "Failed to create JPEG 2000 image struct for saving";
constexpr const char* kEncodingFailed = "JPEG 2000 image encoding failed";

constexpr std::string_view kJP2Signature("\x00\x00\x00\x0C\x6A\x50\x20\x20", 8);
constexpr std::string_view kCodestreamStart("\xFF\x4F\xFF\x51", 4);

// The quality the saver's rate formula uses.
constexpr float kQuality = 80;
constexpr int kResolutionLevels = 6;
// The decoder keeps every component in memory, also those the bitmap does not use: all their samples
// together may come to this many times the pixel budget.
constexpr std::int64_t kMaxSamplesPerPixel = 4;
// The least pixel budget of an image decoded for a known drawn size.
constexpr std::int64_t kLimitedBudgetFloor = std::int64_t{1} << 22;

// The kind of channel a component carries, which decides its byte in the pixel.
enum TChannelType { kUnspecified, kRed, kGreen, kBlue, kLuminance, kBlueChroma, kRedChroma, kFourth };

struct TCodecDeleter {
  void operator()(opj_codec_t* codec) const { OpenJpegLibrary().destroy_codec(codec); }
};
struct TStreamDeleter {
  void operator()(opj_stream_t* stream) const { OpenJpegLibrary().stream_destroy(stream); }
};
struct TImageDeleter {
  void operator()(opj_image_t* image) const { OpenJpegLibrary().image_destroy(image); }
};
using TCodecPtr = std::unique_ptr<opj_codec_t, TCodecDeleter>;
using TStreamPtr = std::unique_ptr<opj_stream_t, TStreamDeleter>;
using TImagePtr = std::unique_ptr<opj_image_t, TImageDeleter>;

constexpr OPJ_SIZE_T kStreamEnd = static_cast<OPJ_SIZE_T>(-1);

// The bytes the decoder reads, and the furthest point it has read to.
struct TInputBytes {
  std::string_view Bytes;
  OPJ_SIZE_T Position = 0;
  OPJ_SIZE_T Consumed = 0;

  static TInputBytes& Of(void* user) { return *static_cast<TInputBytes*>(user); }

  static OPJ_SIZE_T Read(void* buffer, OPJ_SIZE_T count, void* user) {
    TInputBytes& input = Of(user);
    if (input.Position >= input.Bytes.size()) return kStreamEnd;
    const OPJ_SIZE_T n = std::min(count, input.Bytes.size() - input.Position);
    std::memcpy(buffer, input.Bytes.data() + input.Position, n);
    input.Position += n;
    input.Consumed = std::max(input.Consumed, input.Position);
    return n;
  }
  static OPJ_OFF_T Skip(OPJ_OFF_T count, void* user) {
    TInputBytes& input = Of(user);
    if (count < 0 || static_cast<OPJ_SIZE_T>(count) > input.Bytes.size() - input.Position) return -1;
    input.Position += static_cast<OPJ_SIZE_T>(count);
    return count;
  }
  static OPJ_BOOL Seek(OPJ_OFF_T position, void* user) {
    TInputBytes& input = Of(user);
    if (position < 0 || static_cast<OPJ_SIZE_T>(position) > input.Bytes.size()) return OPJ_FALSE;
    input.Position = static_cast<OPJ_SIZE_T>(position);
    return OPJ_TRUE;
  }
};

// The bytes the encoder writes; it skips ahead over box headers and seeks back to fill them in.
struct TOutputBytes {
  std::string Bytes;
  OPJ_SIZE_T Position = 0;

  static TOutputBytes& Of(void* user) { return *static_cast<TOutputBytes*>(user); }

  static OPJ_SIZE_T Write(void* buffer, OPJ_SIZE_T count, void* user) {
    TOutputBytes& output = Of(user);
    try {
      if (output.Bytes.size() < output.Position + count) output.Bytes.resize(output.Position + count);
    } catch (const std::exception&) {
      return kStreamEnd;
    }
    std::memcpy(output.Bytes.data() + output.Position, buffer, count);
    output.Position += count;
    return count;
  }
  static OPJ_OFF_T Skip(OPJ_OFF_T count, void* user) {
    TOutputBytes& output = Of(user);
    if (count < 0 || !Seek(static_cast<OPJ_OFF_T>(output.Position) + count, user)) return -1;
    return count;
  }
  // Seeking past the end is allowed: the next write fills the gap with zeros.
  static OPJ_BOOL Seek(OPJ_OFF_T position, void* user) {
    if (position < 0) return OPJ_FALSE;
    Of(user).Position = static_cast<OPJ_SIZE_T>(position);
    return OPJ_TRUE;
  }
};

// A bare codestream names no colour space; three components with subsampled chroma can only be YCC.
OPJ_COLOR_SPACE ColorSpaceOf(const opj_image_t& image) {
  const bool unnamed = image.color_space == OPJ_CLRSPC_UNSPECIFIED || image.color_space == OPJ_CLRSPC_UNKNOWN;
  if (unnamed && image.numcomps == 3 && image.comps[0].dx == 1 && image.comps[0].dy == 1 && image.comps[1].dx > 1)
    return OPJ_CLRSPC_SYCC;
  return image.color_space;
}

TChannelType ChannelTypeOf(const opj_image_t& image, OPJ_COLOR_SPACE colorSpace, OPJ_UINT32 index) {
  if (image.comps[index].alpha) return kFourth;
  switch (colorSpace) {
    case OPJ_CLRSPC_SRGB: return index < 3 ? static_cast<TChannelType>(kRed + index) : kFourth;
    case OPJ_CLRSPC_SYCC: return index < 3 ? static_cast<TChannelType>(kLuminance + index) : kFourth;
    case OPJ_CLRSPC_GRAY: return index == 0 ? kLuminance : kUnspecified;
    default: return kUnspecified;
  }
}

// The byte of a pixel that a component goes to.
std::uint32_t PlacementOf(TChannelType type, OPJ_COLOR_SPACE colorSpace, std::uint32_t index, std::uint32_t used) {
  switch (type) {
    case kUnspecified: return used - index - 1;
    case kRed: return 2;
    case kGreen:
    case kBlueChroma: return 1;
    case kBlue:
    case kRedChroma: return 0;
    case kLuminance: return colorSpace == OPJ_CLRSPC_SYCC ? 2 : 0;
    case kFourth: return 3;
  }
  return 0;
}

std::uint8_t Clamp255(double value) { return static_cast<std::uint8_t>(std::clamp(std::nearbyint(value), 0.0, 255.0)); }

void ConvertSYCC(TBitmap& bitmap, std::int32_t step) {
  for (std::int32_t y = 0; y < bitmap.Height(); ++y) {
    std::uint8_t* pixel = bitmap.ScanLine(y);
    for (std::int32_t x = 0; x < bitmap.Width(); ++x, pixel += step) {
      const double luma = pixel[2], cb = pixel[1] - 128.0, cr = pixel[0] - 128.0;
      pixel[2] = Clamp255(luma + 1.402 * cr);
      pixel[1] = Clamp255(luma - 0.34414 * cb - 0.71414 * cr);
      pixel[0] = Clamp255(luma + 1.772 * cb);
    }
  }
}

// Writes one component's samples, scaled to 8 bits, into byte offset of every pixel; a subsampled
// component's sample fills its whole dx x dy block, leaving the other components' bytes alone.
// Palette indices keep their values (clamped to a byte) instead.
void PlaceComponent(const opj_image_comp_t& component, TBitmap& bitmap, std::uint32_t offset, std::uint32_t step,
                    bool indices) {
  const std::int64_t sampleOffset = component.sgnd ? std::int64_t{1} << (component.prec - 1) : 0;
  const std::int64_t largest = (std::int64_t{1} << component.prec) - 1;
  const auto scale = [&](std::int32_t sample) -> std::uint8_t {
    if (component.prec == 8) return static_cast<std::uint8_t>((sample & 0xFF) + (sampleOffset & 0xFF));
    if (indices) return static_cast<std::uint8_t>(std::clamp<std::int64_t>(sample + sampleOffset, 0, 255));
    return static_cast<std::uint8_t>(std::clamp<std::int64_t>((sample + sampleOffset) * 255 / largest, 0, 255));
  };
  const std::int64_t width = bitmap.Width(), height = bitmap.Height();
  for (std::int64_t row = 0; row < component.h; ++row) {
    const std::int64_t top = row * component.dy;
    if (top >= height) break;
    const std::int32_t* samples = component.data + row * component.w;
    for (std::int64_t column = 0; column < component.w; ++column) {
      const std::int64_t left = column * component.dx;
      if (left >= width) break;
      const std::uint8_t value = scale(samples[column]);
      for (std::int64_t y = top; y < std::min(top + component.dy, height); ++y) {
        std::uint8_t* pixel = bitmap.ScanLine(static_cast<std::int32_t>(y)) + left * step + offset;
        for (std::int64_t x = left; x < std::min(left + component.dx, width); ++x, pixel += step) *pixel = value;
      }
    }
  }
}

// A length at resolution factor (each factor halving it, rounding the ends up as the codestream does).
std::int64_t Reduced(std::int64_t start, std::int64_t end, OPJ_UINT32 factor) {
  const auto up = [factor](std::int64_t value) { return (value + (std::int64_t{1} << factor) - 1) >> factor; };
  return up(end) - up(start);
}

// The coarsest factor needed to bring the image down to at most width x height (0 without a limit).
OPJ_UINT32 FactorFor(const opj_image_t& image, std::int32_t width, std::int32_t height) {
  if (width <= 0 || height <= 0) return 0;
  OPJ_UINT32 factor = 0;
  while (factor < 31 && (Reduced(image.x0, image.x1, factor) > width || Reduced(image.y0, image.y1, factor) > height))
    ++factor;
  return factor;
}

// Whether the decoder may go on to decode the image the header describes at that factor: its pixels within
// pixelBudget and the samples of all its components within a few times that.
bool WithinBudget(const opj_image_t& image, OPJ_UINT32 factor, std::int64_t pixelBudget) {
  if (image.numcomps == 0 || image.x1 <= image.x0 || image.y1 <= image.y0) return false;
  const std::int64_t pixels = Reduced(image.x0, image.x1, factor) * Reduced(image.y0, image.y1, factor);
  if (pixels > pixelBudget) return false;
  std::int64_t samples = 0;
  for (OPJ_UINT32 i = 0; i < image.numcomps; ++i) {
    const opj_image_comp_t& component = image.comps[i];
    if (component.dx == 0 || component.dy == 0 || component.prec == 0 || component.prec > 31) return false;
    samples += Reduced(0, component.w, factor) * Reduced(0, component.h, factor);
    if (samples > kMaxSamplesPerPixel * pixelBudget) return false;
  }
  return true;
}

// The picture of a decoded image; at a resolution factor the components come out reduced, the image's
// corners stay those of the full resolution.
TBitmap BuildBitmap(const opj_image_t& image, bool indices) {
  const std::uint32_t used = image.numcomps == 3 || image.numcomps == 4 ? image.numcomps : 1;
  const OPJ_COLOR_SPACE colorSpace = ColorSpaceOf(image);
  const OPJ_UINT32 factor = image.comps[0].factor;
  TBitmap bitmap(static_cast<std::int32_t>(Reduced(image.x0, image.x1, factor)),
                 static_cast<std::int32_t>(Reduced(image.y0, image.y1, factor)),
                 used == 3   ? TPixelFormat::pf24bit
                 : used == 4 ? TPixelFormat::pf32bit
                             : TPixelFormat::pf8bit);
  if (used == 1) bitmap.SetPalette(GrayPalette(256));
  for (std::uint32_t i = 0; i < used; ++i) {
    const opj_image_comp_t& component = image.comps[i];
    if (!component.data) throw EJpeg2000Error(kDecodingFailed);
    // A lone component is the gray level whatever its kind; a placement outside the pixel (a fourth
    // channel of three, say) is dropped rather than written into the next pixel.
    const std::uint32_t offset = used == 1 ? 0 : PlacementOf(ChannelTypeOf(image, colorSpace, i), colorSpace, i, used);
    if (offset < used) PlaceComponent(component, bitmap, offset, used, indices && used == 1);
  }
  if (colorSpace == OPJ_CLRSPC_SYCC && used >= 3) ConvertSYCC(bitmap, static_cast<std::int32_t>(used));
  return bitmap;
}

// The first component marked as opacity, as 8-bit levels; nullptr when no component is.
std::unique_ptr<TBitmap> AlphaPlane(const opj_image_t& image) {
  for (OPJ_UINT32 i = 0; i < image.numcomps; ++i) {
    if (!image.comps[i].alpha || !image.comps[i].data) continue;
    const OPJ_UINT32 factor = image.comps[i].factor;
    auto plane = std::make_unique<TBitmap>(static_cast<std::int32_t>(Reduced(image.x0, image.x1, factor)),
                                           static_cast<std::int32_t>(Reduced(image.y0, image.y1, factor)),
                                           TPixelFormat::pf8bit);
    plane->SetPalette(GrayPalette(256));
    PlaceComponent(image.comps[i], *plane, 0, 1, false);
    return plane;
  }
  return nullptr;
}

// The codec library, or the picture's own error on a machine without it.
const TOpenJpegLibrary& Codec() {
  try {
    return OpenJpegLibrary();
  } catch (const ESharedLibrary& error) {
    throw EJpeg2000Error(std::string("JPEG 2000 pictures need the OpenJPEG library. ") + error.what());
  }
}

}  // namespace

void TJpeg2000Bitmap::LoadFromStream(TStream& stream) {
  const std::int64_t start = stream.Position();
  const std::string signature = stream.ReadString(8);
  stream.SetPosition(start);
  OPJ_CODEC_FORMAT format;
  if (signature.size() == 8 && signature == kJP2Signature) format = OPJ_CODEC_JP2;
  else if (signature.size() >= 4 && std::string_view(signature).substr(0, 4) == kCodestreamStart) format = OPJ_CODEC_J2K;
  else throw EJpeg2000Error(kUnknownType);

  const TOpenJpegLibrary& opj = Codec();
  const std::string buffer = stream.ReadString(stream.Size() - start);
  TInputBytes input{buffer};
  TImagePtr image;
  bool decoded = false;
  {
    const TCodecPtr codec(opj.create_decompress(format));
    const TStreamPtr source(opj.stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE));
    if (codec && source) {
      opj_dparameters_t parameters;
      opj.set_default_decoder_parameters(&parameters);
      // Indices stay indices: the caller's Indexed space maps them, and a palette of the file's own applied
      // first would map them twice.
      if (fIndexed) parameters.flags |= OPJ_DPARAMETERS_IGNORE_PCLR_CMAP_CDEF_FLAG;
      opj.stream_set_user_data(source.get(), &input, nullptr);
      opj.stream_set_user_data_length(source.get(), buffer.size());
      opj.stream_set_read_function(source.get(), TInputBytes::Read);
      opj.stream_set_skip_function(source.get(), TInputBytes::Skip);
      opj.stream_set_seek_function(source.get(), TInputBytes::Seek);
      opj_image_t* header = nullptr;
      if (opj.setup_decoder(codec.get(), &parameters) && opj.read_header(source.get(), codec.get(), &header)) {
        image.reset(header);
        // A codestream larger than what is drawn is decoded at a coarser resolution level, as far as it
        // has levels to spare, and held to a budget in proportion to the drawn size.
        std::int64_t budget = TBitmap::kMaxPixels;
        OPJ_UINT32 factor = FactorFor(*image, fMaxWidth, fMaxHeight);
        if (fMaxWidth > 0 && fMaxHeight > 0) {
          budget = std::min(budget, std::max(kLimitedBudgetFloor,
                                             kMaxSamplesPerPixel * std::int64_t{fMaxWidth} * fMaxHeight));
        }
        while (factor > 0 && !opj.set_decoded_resolution_factor(codec.get(), factor)) --factor;
        decoded = WithinBudget(*image, factor, budget) && opj.decode(codec.get(), source.get(), image.get()) &&
                  opj.end_decompress(codec.get(), source.get());
      } else if (header) {
        opj.image_destroy(header);
      }
    }
  }
  stream.SetPosition(start + static_cast<std::int64_t>(input.Consumed));
  if (!decoded) throw EJpeg2000Error(kDecodingFailed);
  static_cast<TBitmap&>(*this) = BuildBitmap(*image, fIndexed);
  fAlpha = AlphaPlane(*image);
}

void TJpeg2000Bitmap::SaveToStream(TStream& stream) const {
  const TOpenJpegLibrary& opj = Codec();
  TBitmap converted;
  const TBitmap* source = this;
  if (PixelFormat() != TPixelFormat::pf24bit && PixelFormat() != TPixelFormat::pf32bit) {
    converted = *this;
    converted.SetPixelFormat(TPixelFormat::pf24bit);
    source = &converted;
  }
  const std::uint32_t count = source->PixelFormat() == TPixelFormat::pf32bit ? 4 : 3;
  const auto width = static_cast<OPJ_UINT32>(source->Width());
  const auto height = static_cast<OPJ_UINT32>(source->Height());
  // Red, green, blue and the fourth byte.
  static constexpr std::uint32_t kPixelBytes[4] = {2, 1, 0, 3};

  opj_image_cmptparm_t parameters[4] = {};
  for (std::uint32_t i = 0; i < count; ++i) {
    parameters[i].dx = parameters[i].dy = 1;
    parameters[i].w = width;
    parameters[i].h = height;
    parameters[i].prec = 8;
    parameters[i].sgnd = 0;
  }
  const TImagePtr image(opj.image_create(count, parameters, OPJ_CLRSPC_SRGB));
  if (!image) throw EJpeg2000Error(kCreateFailed);
  image->x0 = image->y0 = 0;
  image->x1 = width;
  image->y1 = height;
  for (std::uint32_t i = 0; i < count; ++i) {
    OPJ_INT32* samples = image->comps[i].data;
    for (std::int32_t y = 0; y < source->Height(); ++y) {
      const std::uint8_t* pixel = source->ScanLine(y) + kPixelBytes[i];
      for (OPJ_UINT32 x = 0; x < width; ++x, pixel += count) *samples++ = *pixel;
    }
  }

  opj_cparameters_t settings;
  opj.set_default_encoder_parameters(&settings);
  // Six levels unless the image is too small for them: each level halves the smaller side.
  settings.numresolution = kResolutionLevels;
  while (settings.numresolution > 1 && (1u << (settings.numresolution - 1)) > std::min(width, height))
    --settings.numresolution;
  settings.tcp_numlayers = 1;
  settings.cp_disto_alloc = 1;
  const float samples = static_cast<float>(width) * static_cast<float>(height) * static_cast<float>(count);
  settings.tcp_rates[0] = samples / (samples * 100.0f / ((115.0f - kQuality) * (115.0f - kQuality)) + 550.0f +
                                     142.0f * static_cast<float>(count - 1));
  settings.tcp_mct = 1;

  TOutputBytes output;
  const TCodecPtr codec(opj.create_compress(OPJ_CODEC_JP2));
  const TStreamPtr target(opj.stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_FALSE));
  if (!codec || !target || width == 0 || height == 0) throw EJpeg2000Error(kEncodingFailed);
  opj.stream_set_user_data(target.get(), &output, nullptr);
  opj.stream_set_write_function(target.get(), TOutputBytes::Write);
  opj.stream_set_skip_function(target.get(), TOutputBytes::Skip);
  opj.stream_set_seek_function(target.get(), TOutputBytes::Seek);
  if (!opj.setup_encoder(codec.get(), &settings, image.get()) ||
      !opj.start_compress(codec.get(), image.get(), target.get()) || !opj.encode(codec.get(), target.get()) ||
      !opj.end_compress(codec.get(), target.get()))
    throw EJpeg2000Error(kEncodingFailed);
  stream.WriteString(output.Bytes);
}

namespace {

// JPEG 2000 files are pictures of their own: a JP2 file, or a bare codestream under either of its names.
TPictureFormat Jpeg2000Format(const char* extension) {
  return {extension, "JPEG 2000 Image",
          [](TStream& stream, TBitmap& bitmap) {
            TJpeg2000Bitmap picture;
            try {
              picture.LoadFromStream(stream);
            } catch (const EJpeg2000Error&) {
              return false;
            }
            bitmap = std::move(static_cast<TBitmap&>(picture));
            return true;
          },
          [](const TBitmap& bitmap, TStream& stream) {
            TJpeg2000Bitmap picture;
            static_cast<TBitmap&>(picture) = bitmap;
            try {
              picture.SaveToStream(stream);
            } catch (const EJpeg2000Error&) {
              return false;
            }
            return true;
          }};
}

const TPictureFormatRegistration kJp2(Jpeg2000Format("jp2"));
const TPictureFormatRegistration kJ2k(Jpeg2000Format("j2k"));
const TPictureFormatRegistration kJpc(Jpeg2000Format("jpc"));

}  // namespace

}  // namespace pvx
