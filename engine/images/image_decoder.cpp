// Reading an image's dictionary, colour space and masks, the filter chain, and the four image codecs.
#include "engine/images/image_decoder.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <optional>

#include "engine/core/ascii_filters.h"
#include "engine/core/flate.h"
#include "engine/core/lzw_decompressor.h"
#include "engine/images/ccitt_decoder.h"
#include "engine/images/image_limits.h"
#include "engine/images/jbig2_decoder.h"
#include "engine/images/jpeg2000_bitmap.h"
#include "engine/images/jpeg_image.h"
#include "engine/images/lab_color_space.h"
#include "engine/images/object_reading.h"
#include "engine/images/picasso.h"
#include "engine/images/sample_decimation.h"
#include "engine/images/tiff_writer.h"
#include "engine/images/tint_color_spaces.h"
#include "platform/gdi/canvas.h"

namespace pvx {

namespace {

// An integer filter parameter; values that are not whole numbers give the default, as the parameter text
// read back as an integer would.
std::int32_t IntegerParameter(TPDFDictionary* parms, std::string_view key, std::int32_t defaultValue,
                              const TPDFObjectLookupEvent& lookup) {
  const std::optional<double> value = NumberValue(LookupEntry(parms, key, lookup), lookup);
  if (!value || *value != std::floor(*value) || *value < std::numeric_limits<std::int32_t>::min() ||
      *value > std::numeric_limits<std::int32_t>::max())
    return defaultValue;
  return static_cast<std::int32_t>(*value);
}

bool BooleanParameter(TPDFDictionary* parms, std::string_view key, const TPDFObjectLookupEvent& lookup) {
  const TPDFBoolean* value = pdf_cast<TPDFBoolean>(LookupEntry(parms, key, lookup));
  return value && value->GetValue();
}

TPDFFlateParms PredictorParameters(TPDFDictionary* parms, std::int32_t defaultPredictor,
                                   const TPDFObjectLookupEvent& lookup) {
  TPDFFlateParms result;
  result.Predictor = IntegerParameter(parms, "Predictor", defaultPredictor, lookup);
  result.Colors = IntegerParameter(parms, "Colors", 1, lookup);
  result.BitsPerComponent = IntegerParameter(parms, "BitsPerComponent", 8, lookup);
  result.Columns = IntegerParameter(parms, "Columns", 1, lookup);
  return result;
}

// A length byte n below 128 copies the next n + 1 bytes, above 128 repeats the next byte 257 - n times,
// 128 ends the data.
std::string RunLengthDecode(std::string_view data, std::int64_t outputLimit) {
  std::string out;
  std::size_t at = 0;
  while (at < data.size() && std::ssize(out) < outputLimit) {
    const auto length = static_cast<std::uint8_t>(data[at++]);
    if (length == 128) break;
    if (length < 128) {
      const std::size_t count = std::min<std::size_t>(length + 1u, data.size() - at);
      out.append(data.substr(at, count));
      at += count;
    } else if (at < data.size()) {
      out.append(257u - length, data[at++]);
    }
  }
  return out;
}

}  // namespace

TPDFImageDecoder::TPDFImageDecoder()
    : fWorkBitmap(std::make_unique<TBitmap>()),
      fSettings{u"gdiplus.dll", true, true, 1, true, true},
      fOwnColorManager(std::make_unique<TPDFSimpleColorManager>()),
      fColorManager(fOwnColorManager.get()) {
  PrimeDrawing();
}

TPDFImageDecoder::~TPDFImageDecoder() = default;

void TPDFImageDecoder::SetColorManager(TPDFColorManager* manager) {
  if (!manager) return;
  fOwnColorManager.reset();
  fColorManager = manager;
}

TPDFObject* TPDFImageDecoder::LookupObject(TPDFObject* object) const { return pvx::LookupObject(object, OnLookup); }

void TPDFImageDecoder::LoadImageStream(TPDFStream* stream) {
  if (!stream) return;
  fImageStream = stream;
  fOwnerStructure = stream->Structure();
  ReadImageDictionary(stream->Dictionary());
}

// Reads a stream reached through entry between the decrypt and re-encrypt events (when entry is a reference).
std::string TPDFImageDecoder::StreamData(TPDFObject* entry) {
  TPDFStream* stream = pdf_cast<TPDFStream>(LookupObject(entry));
  if (!stream) return {};
  TPDFIndRef* reference = pdf_cast<TPDFIndRef>(entry);
  if (reference && OnDecryptStream) OnDecryptStream(stream, reference);
  std::string data = stream->GetDecodedData();
  if (reference && OnEncryptStream) OnEncryptStream(stream, reference);
  return data;
}

void TPDFImageDecoder::ReadImageDictionary(TPDFDictionary* dictionary) {
  if (!dictionary) return;
  const auto entry = [&](std::string_view key) { return LookupObject(dictionary->GetValue(key)); };
  const auto integer = [&](std::string_view key) {
    const std::optional<double> value = NumberValue(entry(key), OnLookup);
    return value && std::isfinite(*value) && std::fabs(*value) < 2e9 ? static_cast<std::int32_t>(*value) : 0;
  };

  fWidth = integer("Width");
  fHeight = integer("Height");
  const TPDFArray* decode = pdf_cast<TPDFArray>(entry("Decode"));
  fDecodeText = decode ? decode->SaveToString() : std::string();
  TPDFObject* parms = entry("DecodeParms");
  if (pdf_cast<TPDFDictionary>(parms)) fDecodeParmsText = "[ " + parms->SaveToString() + " ]";
  else if (pdf_cast<TPDFArray>(parms)) fDecodeParmsText = parms->SaveToString();
  else fDecodeParmsText.clear();

  fColorSpaceName = ReadColorSpace(dictionary->GetValue("ColorSpace"));
  fBitsPerComponent = integer("BitsPerComponent");
  const TPDFBoolean* imageMask = pdf_cast<TPDFBoolean>(entry("ImageMask"));
  if (imageMask && imageMask->GetValue() && (fBitsPerComponent == 1 || fBitsPerComponent == 0)) {
    fBitsPerComponent = 1;
    if (fIsMask) {
      // As the mask of another image, painted samples become opaque (white) ones.
      fColorSpaceName = "DeviceGray";
      fDecodeText = fDecodeText.starts_with("[ 1 0") ? std::string() : std::string("[ 1 0 ]");
    } else {
      fMaskKind = kImageMaskStencil;
    }
  }
  TPDFObject* filter = entry("Filter");
  fFilterText = filter ? filter->SaveToString() : std::string();
  // The filter chain reads the stream's own bytes where they lie (see DecodeFilters).
  fData.clear();

  // A mask decoder never reads masks of its own, so masks do not nest.
  if (!fIsMask) {
    if (fMaskKind == kImageMaskNone) LoadMask(dictionary->GetValue("SMask"), kImageMaskSoft);
    if (fMaskKind == kImageMaskNone) {
      TPDFObject* mask = dictionary->GetValue("Mask");
      if (pdf_cast<TPDFStream>(LookupObject(mask))) {
        LoadMask(mask, kImageMaskExplicit);
      } else if (TPDFArray* key = pdf_cast<TPDFArray>(LookupObject(mask))) {
        ReadNumbers(key, OnLookup, fColorKey);
        fMaskKind = kImageMaskColorKey;
      }
    }
  }
  DecodeFilters();
}

void TPDFImageDecoder::LoadMask(TPDFObject* entry, std::uint8_t kind) {
  TPDFStream* stream = pdf_cast<TPDFStream>(LookupObject(entry));
  if (!stream) return;
  TPDFImageDecoder mask;
  mask.fIsMask = true;
  // A mask is never shown larger than a few thousand pixels a side, nor much larger than it is drawn, unless
  // its image is as large.
  constexpr std::int32_t kMaskSide = 4096;
  const std::int32_t unseen = std::min(fMaxSide, std::max({kMaskSide, fWidth, fHeight}));
  const double drawn = std::max(DrawnWidth, DrawnHeight);
  if (drawn > 0) {
    const double cap = std::ceil(std::max(drawn, kFewestDrawn) * kDrawnOversampling);
    mask.fMaxSide = std::min(unseen, std::max({static_cast<std::int32_t>(std::min(cap, 1e9)), fWidth, fHeight}));
  } else {
    mask.fMaxSide = unseen;
  }
  mask.OnLookup = OnLookup;
  mask.OnDecryptStream = OnDecryptStream;
  mask.OnEncryptStream = OnEncryptStream;
  mask.SetColorManager(fColorManager);
  TPDFIndRef* reference = pdf_cast<TPDFIndRef>(entry);
  if (reference && OnDecryptStream) OnDecryptStream(stream, reference);
  mask.LoadImageStream(stream);
  if (reference && OnEncryptStream) OnEncryptStream(stream, reference);
  if (!mask.fReady || !mask.fWorkBitmap || mask.fWorkBitmap->Empty()) return;
  fMaskBitmap = std::move(mask.fWorkBitmap);
  fMaskDecodeText = mask.fDecodeText;
  fMaskKind = kind;
}

std::string TPDFImageDecoder::ReadColorSpace(TPDFObject* object, int depth) {
  object = LookupObject(object);
  if (const TPDFName* name = pdf_cast<TPDFName>(object)) return name->GetValue();
  TPDFArray* array = pdf_cast<TPDFArray>(object);
  if (!array) return {};
  const std::string family = NameValue(array->GetItem(0), OnLookup);
  if (family == "DeviceGray" || family == "DeviceRGB" || family == "DeviceCMYK") return family;
  if (family == "CalRGB") return "DeviceRGB";
  if (family == "CalGray") return "DeviceGray";
  if (family == "Indexed") {
    // The base of an Indexed space is never Indexed itself, which also stops a space that names itself.
    if (depth > 0) return {};
    fIndexedBaseName = ReadColorSpace(array->GetItem(1), depth + 1);
    const std::optional<double> hival = NumberValue(LookupItem(array, 2, OnLookup), OnLookup);
    fHival = hival && std::isfinite(*hival) ? static_cast<std::int32_t>(std::clamp(*hival, -1.0, 255.0)) : -1;
    TPDFObject* table = array->GetItem(3);
    if (const TPDFString* text = pdf_cast<TPDFString>(LookupObject(table))) fIndexedLookup = text->GetValue();
    else fIndexedLookup = StreamData(table);
    return "Indexed";
  }
  if (family == "ICCBased") {
    TPDFStream* profile = pdf_cast<TPDFStream>(LookupItem(array, 1, OnLookup));
    if (!profile) return {};
    fICCProfile = StreamData(array->GetItem(1));
    return ICCBasedAlternateName(profile, OnLookup);
  }
  if (family == "Lab") {
    fLabSpace = std::make_unique<TPDFLabColorSpace>();
    fLabSpace->OnLookup = OnLookup;
    fLabSpace->LoadFromArray(array);
    return family;
  }
  if (family == "Separation") {
    fSeparationSpace = std::make_unique<TPDFSeparationColorSpace>(*fColorManager);
    fSeparationSpace->OnLookup = OnLookup;
    fSeparationSpace->LoadFromArray(array, "");
    return family;
  }
  if (family == "DeviceN") {
    fDeviceNSpace = std::make_unique<TPDFDeviceNColorSpace>(*fColorManager);
    fDeviceNSpace->OnLookup = OnLookup;
    fDeviceNSpace->LoadFromArray(array, "");
    return family;
  }
  return {};
}

std::int32_t TPDFImageDecoder::SideForDrawing(std::int32_t side, double drawn) {
  if (!(drawn > 0) || side <= 0) return side;
  // Every n-th pixel, evenly spaced, as long as that leaves the oversampling.
  const double step = std::floor(side / (std::max(drawn, kFewestDrawn) * kDrawnOversampling));
  if (step < 2) return side;
  return static_cast<std::int32_t>(std::ceil(side / step));
}

bool TPDFImageDecoder::WithinBudget() const {
  return fWidth > 0 && fHeight > 0 && std::int64_t{fWidth} * fHeight <= kMaxImagePixels;
}

bool TPDFImageDecoder::Inverted(std::string_view decode) const { return decode.starts_with("[ 1 0"); }

std::int32_t TPDFImageDecoder::ComponentCount() const {
  if (fColorSpaceName == "DeviceRGB" || fColorSpaceName == "Lab") return 3;
  if (fColorSpaceName == "DeviceCMYK") return 4;
  if (fColorSpaceName == "DeviceN" && fDeviceNSpace) return std::clamp(fDeviceNSpace->ColorantCount(), 1, 32);
  return 1;
}

void TPDFImageDecoder::FreeWorkBitmap() {
  if (!KeepBitmaps) fWorkBitmap.reset();
}

void TPDFImageDecoder::DecodeFilters() {
  // Nothing is allocated for an image whose size is missing or beyond the pixel budget.
  if (!WithinBudget()) {
    fData.clear();
    return;
  }
  std::string filterText = TrimFilterText(fFilterText);
  TPDFStructure parser;
  if (fOwnerStructure) parser.OnLookup = fOwnerStructure->OnLookup;
  std::vector<std::string> filters;
  TPDFObject* filterObject = filterText.empty() ? nullptr : parser.ParseObject(filterText);
  if (const TPDFArray* list = pdf_cast<TPDFArray>(filterObject))
    for (std::int32_t i = 0; i < list->Count(); ++i) filters.push_back(NameValue(list->GetItem(i), OnLookup));
  const TPDFArray* parmsList =
      fDecodeParmsText.empty() ? nullptr : pdf_cast<TPDFArray>(parser.ParseObject(fDecodeParmsText));

  // No stage decodes more than the image can use: its samples (with a predictor's byte per row, and some
  // room for an earlier stage's compressed data that came out a little larger), or for data a codec decodes
  // further, a few times what its samples would take uncompressed.
  const auto isCodec = [](const std::string& name) {
    return name == "DCTDecode" || name == "DCT" || name == "JPEGDecode" || name == "CCITTFaxDecode" ||
           name == "CCF" || name == "JBIG2Decode" || name == "JPXDecode";
  };
  const bool codec = std::any_of(filters.begin(), filters.end(), isCodec);
  const std::int64_t bits = codec || fBitsPerComponent <= 0 ? 8 : std::min(fBitsPerComponent, 16);
  const std::int64_t components = codec ? 4 : (fMaskKind == kImageMaskStencil ? 1 : ComponentCount());
  const std::int64_t samples = ((std::int64_t{fWidth} * components * bits + 7) / 8 + 1) * fHeight;
  constexpr std::int64_t kCodecSlack = std::int64_t{1} << 20;
  constexpr std::int64_t kStageSlack = 4096;
  const std::int64_t limit =
      std::min(kMaxImageSampleBytes, codec ? 4 * samples + kCodecSlack : samples + samples / 8 + kStageSlack);

  // Samples larger than the image can show are thinned while the last stage inflates them, so that a huge
  // mask is never held whole; any other last stage is thinned once it is done.
  std::unique_ptr<TSampleThinner> thinner = codec ? nullptr : SampleThinner();
  bool thinned = false;
  // The stream's bytes are read where they lie: only a stage that changes them makes data of the decoder's own
  // (an inline image's bytes are the decoder's own from the start).
  std::string_view data = fImageStream ? std::string_view(fImageStream->RawData()) : std::string_view(fData);
  std::string imageFilter;
  TPDFDictionary* imageParms = nullptr;
  TPDFIndRef* globals = nullptr;
  for (std::size_t i = 0; i < filters.size(); ++i) {
    const std::string& name = filters[i];
    TPDFDictionary* parms =
        pdf_cast<TPDFDictionary>(parmsList ? LookupItem(parmsList, static_cast<std::int32_t>(i), OnLookup) : nullptr);
    if (name == "LZWDecode" || name == "LZW") {
      TPDFLZWDecompressor lzw;
      lzw.SetEarlyChange(IntegerParameter(parms, "EarlyChange", 1, OnLookup) == 1);
      std::string decoded;
      if (IntegerParameter(parms, "Predictor", 0, OnLookup) < 1) lzw.Decode(data, decoded, limit);
      else lzw.DecodeWithParms(data, PredictorParameters(parms, 1, OnLookup), decoded, limit);
      fData = std::move(decoded);
      data = fData;
    } else if (name == "RunLengthDecode" || name == "RL") {
      fData = RunLengthDecode(data, limit);
      data = fData;
    } else if ((name == "FlateDecode" || name == "Fl") && thinner && i + 1 == filters.size()) {
      TSampleThinner& target = *thinner;
      TPredictorRows rows(PredictorParameters(parms, 1, OnLookup), limit,
                          [&target](std::string_view row) { target.Add(row); });
      // Without parameters the bytes are the rows as they stand (predictor 1).
      TFlateMeter inflater(limit, [&rows](std::string_view piece) { rows.Add(piece); });
      inflater.Feed(data);
      fData = target.Finish();
      data = fData;
      thinned = true;
    } else if (name == "FlateDecode" || name == "Fl") {
      fData = parms && parms->Count() > 0
                  ? FlateDecodeWithPredictor(data, PredictorParameters(parms, 1, OnLookup), limit)
                  : FlateDecompressText(data, limit);
      data = fData;
    } else if (name == "ASCIIHexDecode" || name == "AHx") {
      fData = ASCIIHexDecodeText("<" + std::string(data) + ">");
      data = fData;
    } else if (name == "ASCII85Decode" || name == "A85") {
      fData = ASCII85DecodeText(data);
      if (std::ssize(fData) > limit) fData.resize(static_cast<std::size_t>(limit));
      data = fData;
    } else if (name == "DCTDecode" || name == "DCT" || name == "JPEGDecode") {
      imageFilter = "DCTDecode";
      imageParms = parms;
    } else if (name == "CCITTFaxDecode" || name == "CCF") {
      imageFilter = "CCITTFaxDecode";
      imageParms = parms;
    } else if (name == "JBIG2Decode") {
      imageFilter = "JBIG2Decode";
      imageParms = parms;
      // The globals are a stream of their own, so only a reference to one names them.
      globals = parms ? pdf_cast<TPDFIndRef>(parms->GetValue("JBIG2Globals")) : nullptr;
    } else if (name == "JPXDecode") {
      imageFilter = "JPXDecode";
      imageParms = parms;
    }
  }

  // The bilevel and JPEG 2000 codecs read the data where it lies; sample conversion and the JPEG decoder
  // work on data of the decoder's own.
  const auto ownData = [&] {
    if (data.data() != fData.data()) fData.assign(data);
  };
  if (imageFilter.empty()) {
    if (thinner) {
      if (!thinned) {
        thinner->Add(data);
        fData = thinner->Finish();
        data = fData;
      }
      fWidth = std::min(fWidth, fMaxSide);
      fHeight = std::min(fHeight, fMaxSide);
    }
    ownData();
    ConvertSamples();
  } else if (imageFilter == "DCTDecode") {
    ownData();
    DecodeDCT();
  } else if (imageFilter == "CCITTFaxDecode") DecodeCCITT(imageParms, data);
  else if (imageFilter == "JBIG2Decode") DecodeJBIG2(globals, data);
  else DecodeJPX(data);
}

std::unique_ptr<TSampleThinner> TPDFImageDecoder::SampleThinner() const {
  if (fWidth <= fMaxSide && fHeight <= fMaxSide) return nullptr;
  if (fBitsPerComponent <= 0 || fBitsPerComponent > 16) return nullptr;
  const std::int32_t components = fMaskKind == kImageMaskStencil ? 1 : ComponentCount();
  return std::make_unique<TSampleThinner>(fWidth, fHeight, components * fBitsPerComponent, std::min(fWidth, fMaxSide),
                                          std::min(fHeight, fMaxSide));
}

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

// A filter given as a single name reads as a one-item array.
std::string TPDFImageDecoder::TrimFilterText(std::string_view text) {
  if (text.find('[') != std::string_view::npos) return std::string(text);
  std::size_t first = 0, last = text.size();
  while (first < last && static_cast<unsigned char>(text[first]) <= 32) ++first;
  while (last > first && static_cast<unsigned char>(text[last - 1]) <= 32) --last;
  if (first == last) return {};
  return "[ " + std::string(text.substr(first, last - first)) + " ]";
}

// The RGB bytes of an Indexed image's palette entry; black when the index or its entry lies outside the
// table or the base space is not one the decoder converts.
std::array<std::uint8_t, 3> TPDFImageDecoder::LookupRGB(std::int32_t index) const {
  if (index < 0 || fHival < 0) return {0, 0, 0};
  const auto i = static_cast<std::size_t>(std::min(index, fHival));
  const std::string& table = fIndexedLookup;
  const auto byte = [&](std::size_t at) { return static_cast<std::uint8_t>(table[at]); };
  const std::string& base = fIndexedBaseName;
  if (base == "DeviceRGB" || base == "Lab") {
    if (3 * i + 2 >= table.size()) return {0, 0, 0};
    return {byte(3 * i), byte(3 * i + 1), byte(3 * i + 2)};
  }
  if (base == "DeviceGray") {
    if (i >= table.size()) return {0, 0, 0};
    return {byte(i), byte(i), byte(i)};
  }
  if (base == "DeviceCMYK") {
    if (4 * i + 3 >= table.size()) return {0, 0, 0};
    const TPDFRGBValue rgb = fColorManager->CMYKToRGB(
        {byte(4 * i) / 255.0, byte(4 * i + 1) / 255.0, byte(4 * i + 2) / 255.0, byte(4 * i + 3) / 255.0});
    return {ChannelByte(rgb.R), ChannelByte(rgb.G), ChannelByte(rgb.B)};
  }
  std::int32_t color = 0;
  if (base == "DeviceN" && fDeviceNSpace) {
    const auto count = static_cast<std::size_t>(std::clamp(fDeviceNSpace->ColorantCount(), 1, 32));
    if (count * i + count - 1 >= table.size()) return {0, 0, 0};
    TPDFDeviceNColor tints(count);
    for (std::size_t k = 0; k < count; ++k) tints[k] = byte(count * i + k) / 255.0;
    fDeviceNSpace->SetTints(tints);
    color = fDeviceNSpace->CurrentColor();
  } else if (base == "Separation" && fSeparationSpace) {
    if (i >= table.size()) return {0, 0, 0};
    fSeparationSpace->SetTint(byte(i) / 255.0);
    color = fSeparationSpace->CurrentColor();
  }
  return {static_cast<std::uint8_t>(color & 0xFF), static_cast<std::uint8_t>((color >> 8) & 0xFF),
          static_cast<std::uint8_t>((color >> 16) & 0xFF)};
}

// The colour a bilevel image's sample (0 or 1) stands for in its colour space. Gray images and stencils
// read it as a gray level; Indexed images look it up; Separation and DeviceN images go through their tint
// transform (a black separation thus shows sample 0 white and a spot colour its own hue, as other readers
// show them). Any other space, and a missing one, has no one-component reading and takes the sample as an
// amount of ink: 0 white, 1 black (mutool shows an image without a colour space so).
TPaletteEntry TPDFImageDecoder::BilevelSampleColor(std::int32_t sample) const {
  const auto gray = [](bool light) {
    const std::uint8_t level = light ? 255 : 0;
    return TPaletteEntry{level, level, level, 0};
  };
  const auto fromColor = [](std::int32_t color) {
    return TPaletteEntry{static_cast<std::uint8_t>(color & 0xFF), static_cast<std::uint8_t>((color >> 8) & 0xFF),
                         static_cast<std::uint8_t>((color >> 16) & 0xFF), 0};
  };
  const std::string& space = fColorSpaceName;
  if (fMaskKind == kImageMaskStencil || space == "DeviceGray") return gray(sample != 0);
  if (space == "Indexed") {
    const std::array<std::uint8_t, 3> rgb = LookupRGB(sample);
    return TPaletteEntry{rgb[0], rgb[1], rgb[2], 0};
  }
  if (space == "Separation" && fSeparationSpace) {
    fSeparationSpace->SetTint(sample);
    return fromColor(fSeparationSpace->CurrentColor());
  }
  if (space == "DeviceN" && fDeviceNSpace) {
    TPDFDeviceNColor tints(static_cast<std::size_t>(std::clamp(fDeviceNSpace->ColorantCount(), 1, 32)), 0.0);
    tints[0] = sample;
    fDeviceNSpace->SetTints(tints);
    return fromColor(fDeviceNSpace->CurrentColor());
  }
  return gray(sample == 0);
}

// Sets the two palette entries of a bilevel bitmap whose pixels are 1 where the coded picture is dark: a
// dark pixel is sample 0 and a light one sample 1, each in its colour space's colour, and the two exchanged
// when exchange is set.
void TPDFImageDecoder::MakeTwoColorPalette(TBitmap& bitmap, bool exchange) const {
  TPaletteEntry light = BilevelSampleColor(1), dark = BilevelSampleColor(0);
  if (exchange) std::swap(light, dark);
  bitmap.SetPalette({light, dark});
}

bool TPDFImageDecoder::SaveAsPNG(TStream& source, TStream& destination, const TGDIPlusSettings& settings) {
  TBitmap surface(1, 1, TPixelFormat::pf32bit);
  TPDFPicasso picasso;
  picasso.BeginGDIPlus(&surface.Canvas(), settings);
  source.SetPosition(0);
  return picasso.SaveWithEncoder(source, destination, picasso.PNGEncoder());
}

bool TPDFImageDecoder::ReencodeAsPNG(TStream& source) {
  auto png = std::make_unique<TMemoryStream>();
  if (!SaveAsPNG(source, *png, fSettings)) return false;
  fPreparedStream = std::move(png);
  fPreparedKind = kPreparedPNG;
  return true;
}

// A stencil made of a bilevel bitmap whose painted pixels are black: a two-colour PNG whose entries are then
// exchanged, so that drawing paints the light entry in the fill colour and leaves the black one out.
void TPDFImageDecoder::PrepareStencilPNG(TBitmap& bitmap) {
  TMemoryStream picture(bitmap.SaveToBytes());
  if (!ReencodeAsPNG(picture)) {
    fReady = false;
    return;
  }
  PatchPNGPalette(*fPreparedStream, "Swap", 0);
  FreeWorkBitmap();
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
    return;
  }
  const bool direct = !ownCMYK && DecodesDirectly(jpeg);
  const bool scaled = direct || fWidth > fMaxSide || fHeight > fMaxSide;
  if (ownCMYK && !scaled && (!jpeg.Decode() || !jpeg.SaveAsBitmap(picture))) {
    fReady = false;
    return;
  }
  if (!ownCMYK && !scaled) picture.WriteString(fData);
  picture.SetPosition(0);
  try {
    if (scaled) {
      if (!DecodeScaledDCT(jpeg, ownCMYK, direct ? DrawnReduction() : 1)) {
        fReady = false;
        return;
      }
    } else {
      // Made at the depth the canvas paints on (zero pixels either way), then kept at 24 bits.
      fWorkBitmap = std::make_unique<TBitmap>(fWidth, fHeight, TPixelFormat::pf32bit);
      TPDFPicasso picasso;
      picasso.BeginGDIPlus(&fWorkBitmap->Canvas(), fSettings);
      picasso.DrawImageStream(picture, 1, 0, 0, fWidth, fHeight, true);
    }
  } catch (const std::exception&) {
    fReady = false;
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
  if (ShownRows < 1) decoder.DecodeRowsUpTo(static_cast<std::int32_t>(std::ceil(std::max(ShownRows, 0.0) * fHeight)));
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
  if (rows.size() < static_cast<std::size_t>(decoder.Stride()) * height) return;

  // A fax wider than any page shows, or far wider than it is drawn, is thinned as raw samples are.
  std::string_view bits(reinterpret_cast<const char*>(rows.data()), rows.size());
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
    if (!decoded) return;
  } catch (const std::exception&) {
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
  } catch (const std::exception&) {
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
