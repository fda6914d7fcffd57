// The image codecs of the decoder: JPEG (libjpeg, reduced to the drawn size where it can), CCITT fax,
// JBIG2 and JPEG 2000.
#include <algorithm>

#include "engine/images/ccitt_decoder.h"
#include "engine/images/image_decoder.h"
#include "engine/images/image_limits.h"
#include "engine/images/jbig2_decoder.h"
#include "engine/images/jpeg2000_bitmap.h"
#include "engine/images/jpeg_image.h"
#include "engine/images/object_reading.h"
#include "engine/images/picasso.h"
#include "engine/images/sample_decimation.h"
#include "engine/images/tiff_writer.h"

namespace pvx {

// A JPEG decoded by libjpeg itself at a reduced scale: the first scale from minimum on that brings it within
// the largest side drawn, as wide raw images are thinned; a gray picture keeps its own gray levels.
bool TPDFImageDecoder::DecodeScaledDCT(TPDFJPEGImage& jpeg, bool ownCMYK, std::int32_t minimum) {
  const std::int32_t longest = std::max(fWidth, fHeight);
  std::int32_t denominator = 1;
  TJPEGScale scale = TJPEGScale::jsFullSize;
  while (scale != TJPEGScale::jsEighth &&
         (denominator < minimum || (longest + denominator - 1) / denominator > fMaxSide)) {
    scale = static_cast<TJPEGScale>(static_cast<int>(scale) + 1);
    denominator *= 2;
  }
  jpeg.Options.Scale = scale;
  jpeg.Options.GrayLevels = true;
  auto decoded = std::make_unique<TBitmap>();
  if ((ownCMYK && !jpeg.Decode()) || !jpeg.AssignTo(*decoded) || decoded->Empty()) return false;
  decoded->SetPixelFormat(TPixelFormat::pf24bit);
  fWidth = std::min((fWidth + denominator - 1) / denominator, fMaxSide);
  fHeight = std::min((fHeight + denominator - 1) / denominator, fMaxSide);
  fWorkBitmap = std::move(decoded);
  BringToSize(fWorkBitmap, fWidth, fHeight);
  return true;
}

// Whether the JPEG is decoded by libjpeg itself, at the size it is drawn, rather than whole through the
// GDI+ loader, which makes a 32-bit picture that is then drawn onto a 32-bit work bitmap (two 32-bit copies
// of a scanned page at once). Gray and RGB pictures whose samples are what their colour space says, and none
// that carries a colour profile: that loader applies it.
bool TPDFImageDecoder::DecodesDirectly(const TPDFJPEGImage& jpeg) const {
  const std::int32_t components = jpeg.Image().Components;
  const bool samplesMatch =
      (fColorSpaceName == "DeviceGray" && components == 1) || (fColorSpaceName == "DeviceRGB" && components == 3);
  return samplesMatch && fData.find("ICC_PROFILE") == std::string::npos;
}

// The reduction (1, 2, 4 or 8) a JPEG drawn once is decoded at: the largest that still leaves it at least
// the pixels it is drawn with, so that a scanned page drawn at a quarter of its pixels is never held whole.
std::int32_t TPDFImageDecoder::DrawnReduction() const {
  if (DrawnWidth <= 0 || DrawnHeight <= 0) return 1;
  std::int32_t denominator = 1;
  const auto keeps = [](std::int32_t side, double drawn, std::int32_t reduction) {
    return (side + reduction - 1) / reduction + 1 >= drawn;
  };
  while (denominator < 8 && keeps(fWidth, DrawnWidth, denominator * 2) && keeps(fHeight, DrawnHeight, denominator * 2))
    denominator *= 2;
  return denominator;
}

void TPDFImageDecoder::DecodeDCT() {
  fReady = true;
  if (fData.size() >= 3 && fData.compare(0, 3, "\n\xFF\xD8") == 0) fData.erase(0, 1);
  if (ImageListMode) {
    fPreparedStream = std::make_unique<TMemoryStream>(std::move(fData));
    fPreparedKind = kPreparedJPEG;
    fData.clear();
    return;
  }
  TPDFJPEGImage jpeg;
  jpeg.SetColorManager(fColorManager);
  TByteViewStream input(fData);
  TMemoryStream picture;
  const bool ownCMYK = fColorSpaceName == "DeviceCMYK" && (fDecodeText.empty() || fDecodeText == "[ 0 1 0 1 0 1 0 1 ]");
  // A JPEG whose header cannot be read is a failed image, not a black one.
  if (!jpeg.LoadFromStream(input)) {
    fReady = false;
    fFailure = "JPEG data cannot be read";
    return;
  }
  const bool direct = !ownCMYK && DecodesDirectly(jpeg);
  const bool scaled = direct || fWidth > fMaxSide || fHeight > fMaxSide;
  if (ownCMYK && !scaled && (!jpeg.Decode() || !jpeg.SaveAsBitmap(picture))) {
    fReady = false;
    fFailure = "JPEG data cannot be decoded";
    return;
  }
  if (!ownCMYK && !scaled) picture.WriteString(fData);
  picture.SetPosition(0);
  try {
    if (scaled) {
      if (!DecodeScaledDCT(jpeg, ownCMYK, direct ? DrawnReduction() : 1)) {
        fReady = false;
        fFailure = "JPEG data cannot be decoded";
        return;
      }
    } else {
      // Made at the depth the canvas paints on (zero pixels either way), then kept at 24 bits.
      fWorkBitmap = std::make_unique<TBitmap>(fWidth, fHeight, TPixelFormat::pf32bit);
      TPDFPicasso picasso;
      picasso.BeginGDIPlus(&fWorkBitmap->Canvas(), fSettings);
      picasso.DrawImageStream(picture, 1, 0, 0, fWidth, fHeight, true);
    }
  } catch (const std::exception& failure) {
    fReady = false;
    fFailure = std::string("JPEG data: ") + failure.what();
    return;
  }
  fWorkBitmap->SetPixelFormat(TPixelFormat::pf24bit);
  if (fMaskKind == kImageMaskColorKey) ApplyColorKeyToBitmap();
  ApplyDecodeToBitmap(*fWorkBitmap);
  PostConvert(*fWorkBitmap, false);
}

void TPDFImageDecoder::DecodeCCITT(TPDFDictionary* parms, std::string_view coded) {
  const std::int32_t k = IntegerParameter(parms, "K", 0, OnLookup);
  const std::int32_t columns = IntegerParameter(parms, "Columns", 1728, OnLookup);
  const bool byteAlign = BooleanParameter(parms, "EncodedByteAlign", OnLookup);
  const bool blackIs1 = BooleanParameter(parms, "BlackIs1", OnLookup);
  if (columns <= 0 || std::int64_t{columns} * fHeight > kMaxImagePixels) return;
  const bool invert = blackIs1 != Inverted(fDecodeText);

  // A fax taller than any page shows, or far taller than it is drawn, keeps only the rows that thinning picks,
  // as raw samples are thinned; the decoder stops after the last of them.
  const std::int32_t height = std::min(SideForDrawing(fHeight, DrawnHeight), fMaxSide);
  const std::int32_t widthLimit = std::min(SideForDrawing(columns, DrawnWidth), fMaxSide);
  TPVXCCITTDecoder decoder(columns, fHeight, byteAlign);
  decoder.KeepRows(height);
  // Rows below the page's edge are not decoded (nor those after them, which refer to them).
  fRowsCut = ShownRows < 1;
  if (fRowsCut) decoder.DecodeRowsUpTo(static_cast<std::int32_t>(std::ceil(std::max(ShownRows, 0.0) * fHeight)));
  TCCITTByteArray rows;
  bool decoded = true;
  if (k < 0) {
    decoded = decoder.DecodeGroup4(rows, coded);
  } else if (k == 0) {
    decoder.DecodeModifiedHuffman(rows, coded);
  } else {
    try {
      decoder.DecodeGroup3TwoD(rows, coded);
    } catch (const ECCITTError&) {
      // Damaged data keeps the rows decoded before the damage, as Modified Huffman data does.
    }
  }
  if (!decoded) {
    // The data is still the Group 4 TIFF strip it is: the renderer's image list gets that strip, and a
    // drawing the rows that the platform's TIFF reader recovers from it, as other readers show them.
    if (byteAlign) return;
    TPDFTIFFMaker tiff;
    tiff.CompressionKind = TPDFTIFFMaker::kGroup4;
    tiff.Width = columns;
    tiff.Height = fHeight;
    tiff.Photometric = ImageListMode && invert != (fMaskKind == kImageMaskStencil);
    tiff.XResolution = tiff.YResolution = 0;
    tiff.Data.assign(coded);
    fData.clear();
    auto strip = std::make_unique<TMemoryStream>();
    tiff.SaveToStream(*strip);
    if (ImageListMode) {
      fPreparedStream = std::move(strip);
      fPreparedKind = kPreparedTIFF;
      fReady = true;
      return;
    }
    rows = RecoveredGroup4Rows(*strip, columns, static_cast<std::size_t>(decoder.Stride()));
    if (height < fHeight && !rows.empty()) {
      const std::string kept = DecimateSamples(
          std::string_view(reinterpret_cast<const char*>(rows.data()), rows.size()), columns, fHeight, 1, columns, height);
      rows.assign(kept.begin(), kept.end());
    }
  }
  if (rows.size() < static_cast<std::size_t>(decoder.Stride()) * height) {
    fFailure = "fax data cannot be decoded";
    return;
  }

  std::string_view bits(reinterpret_cast<const char*>(rows.data()), rows.size());
  if (AverageFax(bits, columns, height, invert)) return;
  // A fax wider than any page shows, or far wider than it is drawn, is thinned as raw samples are.
  std::string thinned;
  std::int32_t width = columns, shownWidth = fWidth;
  if (width > widthLimit) {
    width = widthLimit;
    shownWidth = static_cast<std::int32_t>(std::max<std::int64_t>(std::int64_t{fWidth} * width / columns, 1));
    thinned = DecimateSamples(bits, columns, height, 1, width, height);
    bits = thinned;
  }
  fWorkBitmap = std::make_unique<TBitmap>(width, height, TPixelFormat::pf1bit);
  MakeTwoColorPalette(*fWorkBitmap, invert);
  const auto stride = static_cast<std::size_t>((width + 7) / 8);
  for (std::int32_t y = 0; y < height; ++y)
    std::copy_n(bits.begin() + static_cast<std::ptrdiff_t>(y * stride), stride, fWorkBitmap->ScanLine(y));
  fWorkBitmap->SetSize(shownWidth, height);
  fDecodeText = "[ 0 1 ]";
  fReady = true;
  if (fMaskKind == kImageMaskStencil && !fIsMask && !ImageListMode) PrepareStencilPNG(*fWorkBitmap);
}

bool TPDFImageDecoder::AverageFax(std::string_view bits, std::int32_t columns, std::int32_t rows, bool invert) {
  if (!AveragesBits()) return false;
  const std::int32_t width = std::min(columns, AveragedSide(DrawnWidth));
  const std::int32_t height = std::min(rows, AveragedSide(DrawnHeight));
  if (width == columns && height == rows) return false;
  TakeBitAverages(DecimateSamples(bits, columns, rows, 1, width, height, TSampleThinner::TMode::Average), width, height,
                  static_cast<std::int32_t>(std::max<std::int64_t>(std::int64_t{fWidth} * width / columns, 1)), invert);
  return true;
}

void TPDFImageDecoder::TakeBitAverages(std::string_view levels, std::int32_t width, std::int32_t height,
                                       std::int32_t shownWidth, bool exchange) {
  fWorkBitmap = std::make_unique<TBitmap>(width, height, TPixelFormat::pf8bit);
  const bool stencil = fMaskKind == kImageMaskStencil;
  // Level k lies k / 255 of the way from the colour of a clear bit to that of a set one; a stencil's set bits
  // paint unless exchanged, and its level is then the share painted, in gray.
  MakeTwoColorPalette(*fWorkBitmap, exchange);
  const TPaletteEntry clear = fWorkBitmap->Palette()[0], set = fWorkBitmap->Palette()[1];
  const TPaletteEntry unpainted{0, 0, 0, 0}, painted{255, 255, 255, 0};
  const TPaletteEntry from = stencil ? (exchange ? painted : unpainted) : clear;
  const TPaletteEntry to = stencil ? (exchange ? unpainted : painted) : set;
  std::vector<TPaletteEntry> palette(256);
  const auto mix = [](std::uint8_t low, std::uint8_t high, int k) {
    return static_cast<std::uint8_t>((low * (255 - k) + high * k + 127) / 255);
  };
  for (int k = 0; k < 256; ++k)
    palette[static_cast<std::size_t>(k)] = {mix(from.Red, to.Red, k), mix(from.Green, to.Green, k),
                                            mix(from.Blue, to.Blue, k)};
  fWorkBitmap->SetPalette(std::move(palette));
  for (std::int32_t y = 0; y < height; ++y)
    std::copy_n(levels.begin() + static_cast<std::ptrdiff_t>(std::int64_t{y} * width), width, fWorkBitmap->ScanLine(y));
  fWorkBitmap->SetSize(shownWidth, height);
  fDecodeText = "[ 0 1 ]";
  fReady = true;
  fStencilCoverage = stencil;
}

std::vector<std::uint8_t> TPDFImageDecoder::RecoveredGroup4Rows(TStream& strip, std::int32_t columns,
                                                                std::size_t stride) const {
  // Painted first in a colour no bilevel picture has: what the reader leaves of it was not decoded (white),
  // and a picture it left whole is no picture at all. A dark pixel is a set bit, as the fax decoder gives black.
  constexpr std::uint32_t kUnpainted = 0xFF00FF;
  TBitmap picture(columns, fHeight, TPixelFormat::pf24bit);
  picture.Fill(kUnpainted);
  strip.SetPosition(0);
  {
    TPDFPicasso picasso;
    picasso.BeginGDIPlus(&picture.Canvas(), fSettings);
    picasso.DrawImageStream(strip, 1, 0, 0, columns, fHeight, false);
  }
  picture.SetPixelFormat(TPixelFormat::pf24bit);
  std::vector<std::uint8_t> rows(stride * static_cast<std::size_t>(fHeight), 0);
  bool painted = false;
  for (std::int32_t y = 0; y < fHeight; ++y) {
    const std::uint8_t* pixel = picture.ScanLine(y);
    for (std::int32_t x = 0; x < columns; ++x, pixel += 3) {
      // The bytes are blue, green, red; the colour reads R + 256 G + 65536 B as Fill took it.
      if ((pixel[2] | (pixel[1] << 8) | (std::uint32_t{pixel[0]} << 16)) == kUnpainted) continue;
      painted = true;
      if (pixel[1] < 128)
        rows[static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x / 8)] |= 0x80 >> (x % 8);
    }
  }
  return painted ? rows : std::vector<std::uint8_t>();
}

void TPDFImageDecoder::DecodeJBIG2(TPDFIndRef* globals, std::string_view coded) {
  fReady = false;
  const std::string globalData = globals ? StreamData(globals) : std::string();
  TPVXJBIG2Decoder decoder;
  decoder.SetPageLimit(fWidth, fHeight);
  try {
    const bool decoded = globals ? decoder.Decode(coded, globalData) : decoder.DecodeWithoutGlobals(coded);
    if (!decoded) {
      fFailure = "JBIG2 data holds no page";
      return;
    }
  } catch (const std::exception& failure) {
    fFailure = std::string("JBIG2 data: ") + failure.what();
    return;
  }
  const std::int32_t width = decoder.Width(), height = decoder.Height();
  if (width <= 0 || height <= 0 || std::int64_t{width} * height > kMaxImagePixels) return;
  fWorkBitmap = std::make_unique<TBitmap>(width, height, TPixelFormat::pf8bit);
  MakeTwoColorPalette(*fWorkBitmap, Inverted(fDecodeText));
  TJBIG2ByteArray row;
  for (std::int32_t y = 0; y < height; ++y) {
    decoder.GetScanline(y, row);
    std::copy_n(row.begin(), std::min<std::size_t>(row.size(), static_cast<std::size_t>(width)),
                fWorkBitmap->ScanLine(y));
  }
  fDecodeText = "[ 0 1 ]";
  fReady = true;
  if (fMaskKind == kImageMaskStencil && !fIsMask) {
    fWorkBitmap->SetPixelFormat(TPixelFormat::pf1bit);
    PrepareStencilPNG(*fWorkBitmap);
  }
}

void TPDFImageDecoder::DecodeJPX(std::string_view coded) {
  TJpeg2000Bitmap picture;
  picture.SetCMYK(fColorSpaceName == "DeviceCMYK");
  picture.SetIndexed(fColorSpaceName == "Indexed");
  picture.SetSizeLimit(fWidth, fHeight);
  try {
    TByteViewStream input(coded);
    picture.LoadFromStream(input);
  } catch (const std::exception& failure) {
    fFailure = std::string("JPEG 2000 data: ") + failure.what();
    return;
  }
  // SMaskInData: the file's own opacity channel is the soft mask, unless the dictionary names one.
  const TPDFDictionary* dictionary = fImageStream ? fImageStream->Dictionary() : nullptr;
  const std::optional<double> maskInData =
      dictionary ? NumberValue(LookupObject(dictionary->GetValue("SMaskInData")), OnLookup) : std::nullopt;
  if (maskInData && *maskInData > 0 && picture.Alpha() && fMaskKind == kImageMaskNone && !fIsMask) {
    fMaskBitmap = std::move(picture.Alpha());
    fMaskBitmap->SetPixelFormat(TPixelFormat::pf24bit);
    fMaskDecodeText.clear();
    fMaskKind = kImageMaskSoft;
  }
  fWorkBitmap = std::make_unique<TBitmap>(std::move(static_cast<TBitmap&>(picture)));
  TBitmap& bitmap = *fWorkBitmap;
  if (bitmap.PixelFormat() == TPixelFormat::pf32bit && fColorSpaceName == "DeviceCMYK") {
    for (std::int32_t y = 0; y < bitmap.Height(); ++y) {
      std::uint8_t* pixel = bitmap.ScanLine(y);
      for (std::int32_t x = 0; x < bitmap.Width(); ++x, pixel += 4) {
        const TPDFRGBValue rgb =
            fColorManager->CMYKToRGB({pixel[3] / 255.0, pixel[2] / 255.0, pixel[1] / 255.0, pixel[0] / 255.0});
        pixel[0] = ChannelByte(rgb.B);
        pixel[1] = ChannelByte(rgb.G);
        pixel[2] = ChannelByte(rgb.R);
        pixel[3] = 255;
      }
    }
  }
  ExpandIndexedJPX();
  fWorkBitmap->SetPixelFormat(TPixelFormat::pf24bit);
  fReady = true;
  if (fMaskKind == kImageMaskColorKey) ApplyColorKeyToBitmap();
  PostConvert(*fWorkBitmap, false);
}

}  // namespace pvx
