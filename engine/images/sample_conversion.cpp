// Samples of any colour space and bit depth into the decoder's work bitmap, the colour key as a mask of raw
// samples, and the conversions that the codecs' results share (Lab, Separation, DeviceN, ICC profiles,
// Indexed JPEG 2000).
#include <charconv>
#include <cmath>
#include <exception>

#include "engine/images/image_decoder.h"
#include "engine/images/image_limits.h"
#include "engine/images/lab_color_space.h"
#include "engine/images/picasso.h"
#include "engine/images/png_writer.h"
#include "engine/images/tint_color_spaces.h"
#include "platform/gdi/canvas.h"

namespace pvx {

namespace {

// Reads the samples of one row: 1, 2 and 4 bits most significant first, 16 bits big-endian.
class TSampleRow {
public:
  TSampleRow(std::string_view data, std::int32_t rowBytes, std::int32_t bits)
      : fData(data), fRow(static_cast<std::size_t>(rowBytes)), fBits(bits) {}

  // Takes row y, completing missing bytes with zeros.
  void Load(std::int32_t y) {
    const std::size_t start = static_cast<std::size_t>(y) * fRow.size();
    const std::size_t available = start < fData.size() ? std::min(fRow.size(), fData.size() - start) : 0;
    std::fill(std::copy_n(fData.data() + (available ? start : 0), available, fRow.begin()), fRow.end(), 0);
  }
  const std::uint8_t* Bytes() const { return fRow.data(); }

  // Sample i as stored.
  std::uint32_t Raw(std::int64_t i) const {
    switch (fBits) {
      case 8: return fRow[static_cast<std::size_t>(i)];
      case 16: return (std::uint32_t{fRow[static_cast<std::size_t>(2 * i)]} << 8) | fRow[static_cast<std::size_t>(2 * i + 1)];
      default: {
        const std::int64_t bit = i * fBits;
        const std::uint32_t byte = fRow[static_cast<std::size_t>(bit / 8)];
        return (byte >> (8 - fBits - bit % 8)) & ((1u << fBits) - 1);
      }
    }
  }
  // Sample i scaled to 0..255 (16 bits by their high byte), through the Decode array when one was set.
  std::uint8_t Level(std::int64_t i) const {
    const std::uint32_t raw = Raw(i);
    if (!fDecodedLevels.empty())
      return fDecodedLevels[static_cast<std::size_t>(i % static_cast<std::int64_t>(fDecodedLevels.size()))]
                           [fBits == 16 ? raw >> 8 : raw];
    switch (fBits) {
      case 1: return static_cast<std::uint8_t>(raw * 255);
      case 2: return static_cast<std::uint8_t>(raw * 85);
      case 4: return static_cast<std::uint8_t>(raw * 17);
      case 16: return static_cast<std::uint8_t>(raw >> 8);
      default: return static_cast<std::uint8_t>(raw);
    }
  }

  // Level maps sample i of component c = i mod components through levels[c] (DecodedLevels).
  void SetDecode(std::vector<std::array<std::uint8_t, 256>> levels) { fDecodedLevels = std::move(levels); }

private:
  std::string_view fData;
  std::vector<std::uint8_t> fRow;
  std::int32_t fBits;
  std::vector<std::array<std::uint8_t, 256>> fDecodedLevels;
};

// For each of the components, the level (0..255) of every sample value of that many bits (16 bits by their
// high byte): the value mapped from 0..2^bits - 1 onto [Dmin, Dmax] of the Decode array's pair for the
// component (a default pair where the array is short).
std::vector<std::array<std::uint8_t, 256>> DecodedLevels(const std::vector<double>& decode, std::int32_t components,
                                                         std::int32_t bits) {
  const double largest = bits >= 8 ? 255 : (1 << bits) - 1;
  std::vector<std::array<std::uint8_t, 256>> levels(static_cast<std::size_t>(components));
  for (std::size_t c = 0; c < levels.size(); ++c) {
    const double low = 2 * c + 1 < decode.size() ? decode[2 * c] : 0;
    const double high = 2 * c + 1 < decode.size() ? decode[2 * c + 1] : 1;
    for (std::uint32_t raw = 0; raw <= largest; ++raw)
      levels[c][raw] =
          static_cast<std::uint8_t>(std::nearbyint(std::clamp(low + raw * (high - low) / largest, 0.0, 1.0) * 255));
  }
  return levels;
}

// The numbers of a Decode array's text; empty when it holds anything else.
std::vector<double> DecodeNumbers(std::string_view text) {
  std::vector<double> numbers;
  std::size_t at = 0;
  while (at < text.size()) {
    const char c = text[at];
    if (c == '[' || c == ']' || c == ' ') {
      ++at;
      continue;
    }
    double value = 0;
    const auto [end, error] = std::from_chars(text.data() + at, text.data() + text.size(), value);
    if (error != std::errc() || !std::isfinite(value)) return {};
    numbers.push_back(value);
    at = static_cast<std::size_t>(end - text.data());
  }
  return numbers;
}

// Whether every pair of the Decode array is [0 1], the mapping samples have anyway.
bool DefaultDecode(const std::vector<double>& decode) {
  for (std::size_t i = 0; i + 1 < decode.size(); i += 2)
    if (decode[i] != 0 || decode[i + 1] != 1) return false;
  return true;
}

// An 8-bit gray mask: white where the image shows, black where matches(x, y) leaves it out.
template <class TMatches>
std::unique_ptr<TBitmap> KeyMask(std::int32_t width, std::int32_t height, TMatches matches) {
  auto mask = std::make_unique<TBitmap>(width, height, TPixelFormat::pf8bit);
  mask->SetPalette(GrayPalette(256));
  for (std::int32_t y = 0; y < height; ++y) {
    std::uint8_t* row = mask->ScanLine(y);
    for (std::int32_t x = 0; x < width; ++x) row[x] = matches(x, y) ? 0 : 255;
  }
  return mask;
}

void WriteBGR(std::uint8_t* pixel, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  pixel[0] = blue;
  pixel[1] = green;
  pixel[2] = red;
}

}  // namespace

std::uint8_t TPDFImageDecoder::ChannelByte(double x) {
  return static_cast<std::uint8_t>(std::nearbyint(ClampUnit(x) * 255));
}

std::vector<std::int32_t> TPDFImageDecoder::ColorKeyRanges(std::int32_t components, std::int32_t maximum) const {
  // A key of the wrong length describes nothing: it is ignored rather than guessed at.
  if (fColorKey.size() != static_cast<std::size_t>(2 * components)) return {};
  std::vector<std::int32_t> ranges;
  for (double value : fColorKey)
    ranges.push_back(static_cast<std::int32_t>(std::clamp(std::nearbyint(value), -1.0, maximum + 1.0)));
  return ranges;
}

void TPDFImageDecoder::ApplyColorKeyToBitmap() {
  fMaskKind = kImageMaskNone;
  TBitmap& bitmap = *fWorkBitmap;
  const bool gray = fColorSpaceName == "DeviceGray";
  if (!gray && fColorSpaceName != "DeviceRGB") return;
  const std::vector<std::int32_t> ranges = ColorKeyRanges(gray ? 1 : 3, 255);
  if (ranges.empty()) return;
  fMaskBitmap = KeyMask(bitmap.Width(), bitmap.Height(), [&](std::int32_t x, std::int32_t y) {
    const std::uint8_t* pixel = bitmap.ScanLine(y) + 3 * static_cast<std::size_t>(x);
    // The codec's channels are the samples: gray in every channel, else red, green, blue.
    const std::uint8_t samples[3] = {pixel[2], pixel[1], pixel[0]};
    for (std::size_t c = 0; c < ranges.size() / 2; ++c)
      if (samples[c] < ranges[2 * c] || samples[c] > ranges[2 * c + 1]) return false;
    return true;
  });
  fMaskDecodeText.clear();
  fMaskKind = kImageMaskExplicit;
}

void TPDFImageDecoder::ConvertSamples() {
  fReady = true;
  const std::int32_t bits = fBitsPerComponent;
  const bool stencil = fMaskKind == kImageMaskStencil;
  const std::int32_t components = stencil ? 1 : ComponentCount();
  const std::int64_t rowBytes = (std::int64_t{fWidth} * components * bits + 7) / 8;
  // Depths PDF does not have, and rows that no decoded data could fill, are failures.
  if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16) {
    fReady = false;
    return;
  }
  if (rowBytes * fHeight > kMaxImageSampleBytes) {
    fReady = false;
    return RefuseAsTooLarge();
  }
  const std::string_view data = fData;
  const auto rowLength = static_cast<std::int32_t>(rowBytes);
  try {
    if (stencil || (fColorSpaceName == "DeviceGray" && bits == 1)) {
      ConvertBilevelSamples(data, rowLength);
      if (stencil) {
        PrepareStencilPNG(*fWorkBitmap);
        return;
      }
    } else {
      ConvertColorSamples(data, rowLength, components);
      PostConvert(*fWorkBitmap, true);
    }
    if (fMaskKind == kImageMaskColorKey) ApplyColorKeyToSamples(data, rowLength, components);
  } catch (const std::exception&) {
    // Whatever was converted stays.
  }
  // The picture is drawn from the work bitmap: the samples are done with.
  if (fMaskKind == kImageMaskNone && !fIsMask && !ImageListMode && fWorkBitmap &&
      fWorkBitmap->PixelFormat() == TPixelFormat::pf24bit) {
    fData.clear();
    fData.shrink_to_fit();
  }
}

// One-bit gray samples (and stencils) straight into a one-bit bitmap whose 0 pixels are black.
void TPDFImageDecoder::ConvertBilevelSamples(std::string_view data, std::int32_t rowBytes) {
  fWorkBitmap = std::make_unique<TBitmap>(fWidth, fHeight, TPixelFormat::pf1bit);
  fWorkBitmap->SetPalette({{0, 0, 0, 0}, {255, 255, 255, 0}});
  const bool invert = Inverted(fDecodeText);
  TSampleRow row(data, rowBytes, 1);
  for (std::int32_t y = 0; y < fHeight; ++y) {
    row.Load(y);
    std::uint8_t* line = fWorkBitmap->ScanLine(y);
    for (std::int32_t i = 0; i < rowBytes; ++i) line[i] = invert ? static_cast<std::uint8_t>(~row.Bytes()[i]) : row.Bytes()[i];
  }
  fDecodeText = "[ 0 1 ]";
}

void TPDFImageDecoder::ConvertColorSamples(std::string_view data, std::int32_t rowBytes, std::int32_t components) {
  fWorkBitmap = std::make_unique<TBitmap>(fWidth, fHeight, TPixelFormat::pf24bit);
  const std::string& space = fColorSpaceName;
  const bool gray = space == "DeviceGray" || space == "Separation";
  const std::vector<double> decode = DecodeNumbers(fDecodeText);
  if (gray) fDecodeText = "[ 0 1 ]";
  else if (space == "DeviceRGB" || space == "Lab") fDecodeText = "[ 0 1 0 1 0 1 ]";
  std::vector<std::array<std::uint8_t, 3>> palette;
  if (space == "Indexed") palette = DecodedPalette(decode);
  TPDFDeviceNColor tints(static_cast<std::size_t>(components));

  TSampleRow row(data, rowBytes, fBitsPerComponent);
  // Lab's Decode array is its ranges, which the Lab conversion applies.
  const bool decoded = space != "Indexed" && space != "Lab" && !DefaultDecode(decode);
  if (decoded) row.SetDecode(DecodedLevels(decode, components, fBitsPerComponent));
  enum class TKind { Gray, RGB, CMYK, DeviceN, Indexed, Other };
  const TKind kind = gray                                        ? TKind::Gray
                     : space == "DeviceRGB" || space == "Lab"    ? TKind::RGB
                     : space == "DeviceCMYK"                     ? TKind::CMYK
                     : space == "DeviceN" && fDeviceNSpace       ? TKind::DeviceN
                     : space == "Indexed" && fBitsPerComponent <= 8 ? TKind::Indexed
                                                                 : TKind::Other;
  // Bytes that are the levels as they stand are only reordered.
  const bool plainBytes = fBitsPerComponent == 8 && !decoded && (kind == TKind::Gray || kind == TKind::RGB);
  for (std::int32_t y = 0; y < fHeight; ++y) {
    row.Load(y);
    std::uint8_t* pixel = fWorkBitmap->ScanLine(y);
    if (plainBytes) {
      const std::uint8_t* level = row.Bytes();
      if (kind == TKind::Gray)
        for (std::int32_t x = 0; x < fWidth; ++x, pixel += 3, ++level) WriteBGR(pixel, *level, *level, *level);
      else
        for (std::int32_t x = 0; x < fWidth; ++x, pixel += 3, level += 3) WriteBGR(pixel, level[0], level[1], level[2]);
      continue;
    }
    for (std::int64_t x = 0; x < fWidth; ++x, pixel += 3) {
      const std::int64_t first = x * components;
      switch (kind) {
        case TKind::Gray: {
          const std::uint8_t level = row.Level(first);
          WriteBGR(pixel, level, level, level);
          break;
        }
        case TKind::RGB: WriteBGR(pixel, row.Level(first), row.Level(first + 1), row.Level(first + 2)); break;
        case TKind::CMYK: {
          const TPDFRGBValue rgb = fColorManager->CMYKToRGB({row.Level(first) / 255.0, row.Level(first + 1) / 255.0,
                                                             row.Level(first + 2) / 255.0, row.Level(first + 3) / 255.0});
          WriteBGR(pixel, ChannelByte(rgb.R), ChannelByte(rgb.G), ChannelByte(rgb.B));
          break;
        }
        case TKind::DeviceN: {
          for (std::int32_t c = 0; c < components; ++c) tints[static_cast<std::size_t>(c)] = row.Level(first + c) / 255.0;
          fDeviceNSpace->SetTints(tints);
          const std::int32_t color = fDeviceNSpace->CurrentColor();
          WriteBGR(pixel, color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
          break;
        }
        case TKind::Indexed: {
          const std::array<std::uint8_t, 3>& rgb = palette[row.Raw(first)];
          WriteBGR(pixel, rgb[0], rgb[1], rgb[2]);
          break;
        }
        case TKind::Other: break;
      }
    }
  }
}

void TPDFImageDecoder::ApplyColorKeyToSamples(std::string_view data, std::int32_t rowBytes, std::int32_t components) {
  fMaskKind = kImageMaskNone;
  const std::vector<std::int32_t> ranges = ColorKeyRanges(components, (1 << fBitsPerComponent) - 1);
  if (ranges.empty()) return;
  TSampleRow row(data, rowBytes, fBitsPerComponent);
  std::int32_t loaded = -1;
  fMaskBitmap = KeyMask(fWidth, fHeight, [&](std::int32_t x, std::int32_t y) {
    if (y != loaded) row.Load(loaded = y);
    for (std::int32_t c = 0; c < components; ++c) {
      const auto sample = static_cast<std::int32_t>(row.Raw(std::int64_t{x} * components + c));
      if (sample < ranges[2 * static_cast<std::size_t>(c)] || sample > ranges[2 * static_cast<std::size_t>(c) + 1])
        return false;
    }
    return true;
  });
  fMaskDecodeText.clear();
  fMaskKind = kImageMaskExplicit;
}

std::vector<std::array<std::uint8_t, 3>> TPDFImageDecoder::IndexedPalette() const {
  std::vector<std::array<std::uint8_t, 3>> palette(256);
  for (std::int32_t i = 0; i < 256; ++i) palette[static_cast<std::size_t>(i)] = LookupRGB(i);
  return palette;
}

void TPDFImageDecoder::ApplyDecodeToBitmap(TBitmap& bitmap) const {
  const bool gray = fColorSpaceName == "DeviceGray";
  if (!gray && fColorSpaceName != "DeviceRGB") return;
  const std::vector<double> decode = DecodeNumbers(fDecodeText);
  if (DefaultDecode(decode)) return;
  const std::vector<std::array<std::uint8_t, 256>> levels = DecodedLevels(decode, gray ? 1 : 3, 8);
  // Gray in every channel, else red, green, blue in bytes 2, 1, 0.
  const auto& red = levels[0];
  const auto& green = levels[gray ? 0 : 1];
  const auto& blue = levels[gray ? 0 : 2];
  for (std::int32_t y = 0; y < bitmap.Height(); ++y) {
    std::uint8_t* pixel = bitmap.ScanLine(y);
    for (std::int32_t x = 0; x < bitmap.Width(); ++x, pixel += 3)
      WriteBGR(pixel, red[pixel[2]], green[pixel[1]], blue[pixel[0]]);
  }
}

std::vector<std::array<std::uint8_t, 3>> TPDFImageDecoder::DecodedPalette(const std::vector<double>& decode) const {
  std::vector<std::array<std::uint8_t, 3>> palette = IndexedPalette();
  if (decode.size() < 2 || fBitsPerComponent > 8) return palette;
  // The Decode array maps a sample onto the index it stands for: [2^bits - 1 0] reverses the palette.
  const std::int32_t largest = (1 << fBitsPerComponent) - 1;
  const std::vector<std::array<std::uint8_t, 3>> indexed = palette;
  for (std::int32_t raw = 0; raw <= largest; ++raw) {
    const double index = std::clamp(std::nearbyint(decode[0] + raw * (decode[1] - decode[0]) / largest), 0.0, 255.0);
    palette[static_cast<std::size_t>(raw)] = indexed[static_cast<std::size_t>(index)];
  }
  return palette;
}

void TPDFImageDecoder::PostConvert(TBitmap& bitmap, bool samplesConverted) {
  const std::string& space = fColorSpaceName;
  // Converted samples take their profile before the Lab and tint conversions; a codec's picture takes it
  // after them. Applying it empties the profile, so it is applied once either way.
  if (samplesConverted && !fICCProfile.empty()) ApplyICCProfile(bitmap);
  if (space == "Lab" || (space == "Indexed" && fIndexedBaseName == "Lab")) ConvertLab(bitmap);
  if (space == "Separation") ConvertSeparation(bitmap);
  if (space == "DeviceN" && !samplesConverted) ConvertDeviceN(bitmap);
  if (!fICCProfile.empty()) ApplyICCProfile(bitmap);
}

void TPDFImageDecoder::ConvertLab(TBitmap& bitmap) {
  if (!fLabSpace) return;
  double lightness[256], a[256], b[256];
  for (int i = 0; i < 256; ++i) {
    lightness[i] = i * 100.0 / 255;
    a[i] = fLabSpace->SampleToA(i, 255);
    b[i] = fLabSpace->SampleToB(i, 255);
  }
  // Hands the space's ranges and white point to the manager once.
  fLabSpace->LabToColor({0, 0, 0}, *fColorManager);
  bitmap.SetPixelFormat(TPixelFormat::pf24bit);
  for (std::int32_t y = 0; y < bitmap.Height(); ++y) {
    std::uint8_t* pixel = bitmap.ScanLine(y);
    for (std::int32_t x = 0; x < bitmap.Width(); ++x, pixel += 3) {
      const TPDFRGBValue rgb = fColorManager->LabToRGB({lightness[pixel[2]], a[pixel[1]], b[pixel[0]]});
      WriteBGR(pixel, ChannelByte(rgb.R), ChannelByte(rgb.G), ChannelByte(rgb.B));
    }
  }
}

// Both tint conversions read the tint from each pixel's blue byte through a table of the 256 tints.
void TPDFImageDecoder::ConvertSeparation(TBitmap& bitmap) {
  if (!fSeparationSpace) return;
  ConvertTints(bitmap, [this](double tint) {
    fSeparationSpace->SetTint(tint);
    return fSeparationSpace->CurrentColor();
  });
}

void TPDFImageDecoder::ConvertDeviceN(TBitmap& bitmap) {
  if (!fDeviceNSpace) return;
  TPDFDeviceNColor tints(static_cast<std::size_t>(std::clamp(fDeviceNSpace->ColorantCount(), 1, 32)), 0.0);
  ConvertTints(bitmap, [&](double tint) {
    tints[0] = tint;
    fDeviceNSpace->SetTints(tints);
    return fDeviceNSpace->CurrentColor();
  });
}

void TPDFImageDecoder::ConvertTints(TBitmap& bitmap, const std::function<std::int32_t(double)>& colorOf) {
  std::int32_t colors[256];
  for (int i = 0; i < 256; ++i) colors[i] = colorOf(i / 255.0);
  bitmap.SetPixelFormat(TPixelFormat::pf24bit);
  for (std::int32_t y = 0; y < bitmap.Height(); ++y) {
    std::uint8_t* pixel = bitmap.ScanLine(y);
    for (std::int32_t x = 0; x < bitmap.Width(); ++x, pixel += 3) {
      const std::int32_t color = colors[pixel[0]];
      WriteBGR(pixel, color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
    }
  }
}

// The platform's imaging library does the colour correction: the bitmap goes out as a PNG carrying the
// profile and is drawn back with colour management on.
void TPDFImageDecoder::ApplyICCProfile(TBitmap& bitmap) {
  TPNGWriter writer(bitmap);
  writer.SetICCProfile(fICCProfile);
  fICCProfile.clear();
  TMemoryStream png;
  writer.SaveToStream(png);
  png.SetPosition(0);
  {
    TPDFPicasso picasso;
    picasso.BeginGDIPlus(&bitmap.Canvas(), fSettings);
    picasso.DrawImageStream(png, 1, 0, 0, bitmap.Width(), bitmap.Height(), true);
  }
  bitmap.SetPixelFormat(TPixelFormat::pf24bit);
}

// A JPEG 2000 image of palette indices, in any base space the Indexed lookup converts.
void TPDFImageDecoder::ExpandIndexedJPX() {
  if (fColorSpaceName != "Indexed" || fWorkBitmap->PixelFormat() != TPixelFormat::pf8bit) return;
  const std::vector<std::array<std::uint8_t, 3>> palette = IndexedPalette();
  const TBitmap& indices = *fWorkBitmap;
  auto expanded = std::make_unique<TBitmap>(indices.Width(), indices.Height(), TPixelFormat::pf24bit);
  for (std::int32_t y = 0; y < indices.Height(); ++y) {
    const std::uint8_t* index = indices.ScanLine(y);
    std::uint8_t* pixel = expanded->ScanLine(y);
    for (std::int32_t x = 0; x < indices.Width(); ++x, pixel += 3) {
      const std::array<std::uint8_t, 3>& rgb = palette[index[x]];
      WriteBGR(pixel, rgb[0], rgb[1], rgb[2]);
    }
  }
  fWorkBitmap = std::move(expanded);
}

}  // namespace pvx
