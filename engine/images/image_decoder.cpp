// Reading an image's dictionary, colour space and masks, and the filter chain; the image codecs are in
// image_decoder_codecs.cpp.
#include "engine/images/image_decoder.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <optional>

#include "engine/core/ascii_filters.h"
#include "engine/core/cancel_flag.h"
#include "engine/core/flate.h"
#include "engine/core/lzw_decompressor.h"
#include "engine/images/image_limits.h"
#include "engine/images/jpeg_image.h"
#include "engine/images/lab_color_space.h"
#include "engine/images/object_reading.h"
#include "engine/images/picasso.h"
#include "engine/images/sample_decimation.h"
#include "engine/images/tint_color_spaces.h"
#include "platform/gdi/canvas.h"

namespace pvx {

namespace {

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
      fColorManager(fOwnColorManager.get()) {}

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

  fWidth = fSourceWidth = integer("Width");
  fHeight = fSourceHeight = integer("Height");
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
    const double cap = std::ceil(PixelsForDrawn(drawn));
    mask.fMaxSide = std::min(unseen, std::max({static_cast<std::int32_t>(std::min(cap, 1e9)), fWidth, fHeight}));
  } else {
    mask.fMaxSide = unseen;
  }
  // Drawn over its image's area: it is reduced as its image is.
  mask.DrawnWidth = DrawnWidth;
  mask.DrawnHeight = DrawnHeight;
  mask.OnLookup = OnLookup;
  mask.OnDecryptStream = OnDecryptStream;
  mask.OnEncryptStream = OnEncryptStream;
  mask.Cancelled = Cancelled;
  mask.SetColorManager(fColorManager);
  TPDFIndRef* reference = pdf_cast<TPDFIndRef>(entry);
  if (reference && OnDecryptStream) OnDecryptStream(stream, reference);
  mask.LoadImageStream(stream);
  if (reference && OnEncryptStream) OnEncryptStream(stream, reference);
  fSourceWidth = std::max(fSourceWidth, mask.fSourceWidth);
  fSourceHeight = std::max(fSourceHeight, mask.fSourceHeight);
  if (IsCancelled(Cancelled)) return;
  if (!mask.fReady || !mask.fWorkBitmap || mask.fWorkBitmap->Empty()) {
    fFailure = "its mask: " + (mask.fFailure.empty() ? std::string("no samples to decode") : mask.fFailure);
    return;
  }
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

double TPDFImageDecoder::DrawnSide(const TPDFPoint& from, const TPDFPoint& to) {
  constexpr double kSteps = 1 << 16;
  return std::round(std::hypot(to.x - from.x, to.y - from.y) * kSteps) / kSteps;
}

bool TPDFImageDecoder::ServesDrawing(double drawnWidth, double drawnHeight, double shownRows) const {
  // Half a pixel apart is the same size: the same drawing placed elsewhere comes out a rounding apart.
  const auto serves = [](double decodedFor, double drawn, std::int32_t side) {
    return std::fabs(decodedFor - drawn) < 0.5 || (decodedFor >= side && drawn >= side);
  };
  return (!fRowsCut || shownRows <= ShownRows + 1e-9) && serves(DrawnWidth, drawnWidth, fSourceWidth) &&
         serves(DrawnHeight, drawnHeight, fSourceHeight);
}

double TPDFImageDecoder::PixelsForDrawn(double drawn) { return std::max(drawn, kFewestDrawn) * kDrawnOversampling; }

std::int32_t TPDFImageDecoder::SideForDrawing(std::int32_t side, double drawn) {
  if (!(drawn > 0) || side <= 0) return side;
  // Every n-th pixel, evenly spaced, as long as that leaves the oversampling.
  const double step = std::floor(side / PixelsForDrawn(drawn));
  if (step < 2) return side;
  return static_cast<std::int32_t>(std::ceil(side / step));
}

bool TPDFImageDecoder::WithinBudget(bool streamed, std::int64_t samples) const {
  return streamed ? samples <= kMaxStreamedSampleBytes : std::int64_t{fWidth} * fHeight <= kMaxImagePixels;
}

void TPDFImageDecoder::RefuseAsTooLarge() {
  fData.clear();
  fFailure = "its " + std::to_string(fWidth) + " x " + std::to_string(fHeight) +
             " pixels are more than this program decodes";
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
  if (fWidth <= 0 || fHeight <= 0) {
    fData.clear();
    return;
  }
  // A size whose samples could not even be counted is refused at once.
  if (std::int64_t{fWidth} * fHeight > 8 * kMaxStreamedSampleBytes) return RefuseAsTooLarge();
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
  const std::int64_t wanted = codec ? 4 * samples + kCodecSlack : samples + samples / 8 + kStageSlack;
  const std::int64_t limit = std::min(kMaxImageSampleBytes, wanted);

  // Samples larger than the image can show are thinned while the last stage inflates them, so that a huge
  // mask is never held whole; any other last stage is thinned once it is done.
  std::unique_ptr<TSampleThinner> thinner = codec ? nullptr : SampleThinner();
  bool thinned = false;
  // Samples thinned as they come (inflated by the last stage, or read where they lie) are never held whole: a
  // picture past the pixel budget is drawn so, its samples bounded by what its dictionary says they are.
  // Any other is refused, and so is one whose samples would take too long to go through.
  const bool streamed =
      thinner && (filters.empty() || filters.back() == "FlateDecode" || filters.back() == "Fl");
  const std::int64_t lastLimit = streamed ? std::min(kMaxStreamedSampleBytes, wanted) : limit;
  if (!WithinBudget(streamed, samples)) return RefuseAsTooLarge();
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
    } else if (name == "FlateDecode" || name == "Fl") {
      // The last stage's rows go to the thinner as they are inflated, when there is one; any other stage's
      // make data of the decoder's own. Without parameters the bytes are the rows as they stand (predictor 1).
      TSampleThinner* target = thinner && i + 1 == filters.size() ? thinner.get() : nullptr;
      const std::int64_t stageLimit = target ? lastLimit : limit;
      std::string rowsMade;
      TPredictorRows rows(PredictorParameters(parms, 1, OnLookup), stageLimit, [&](std::string_view row) {
        if (target) target->Add(row);
        else rowsMade.append(row);
      });
      const bool inflated = Inflate(data, stageLimit, [&rows](std::string_view piece) { rows.Add(piece); });
      if (IsCancelled(Cancelled)) {
        fData.clear();
        return;
      }
      const bool given = !data.empty();
      fData = target ? target->Finish() : std::move(rowsMade);
      data = fData;
      thinned = thinned || target;
      if (given && (target ? !inflated : data.empty())) return NoteUninflated();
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
      fWidth = static_cast<std::int32_t>(thinner->NewWidth());
      fHeight = static_cast<std::int32_t>(thinner->NewHeight());
    }
    ownData();
    if (thinner && thinner->Averages() && fBitsPerComponent == 1)
      TakeBitAverages(fData, fWidth, fHeight, fWidth, !Inverted(fDecodeText));
    else
      ConvertSamples();
  } else if (imageFilter == "DCTDecode") {
    ownData();
    DecodeDCT();
  } else if (imageFilter == "CCITTFaxDecode") DecodeCCITT(imageParms, data);
  else if (imageFilter == "JBIG2Decode") DecodeJBIG2(globals, data);
  else DecodeJPX(data);
}

bool TPDFImageDecoder::Inflate(std::string_view data, std::int64_t limit, TBytesSink sink) const {
  constexpr std::size_t kSlice = std::size_t{1} << 14;
  TFlateMeter inflater(limit, std::move(sink));
  std::int64_t made = 0;
  for (std::size_t at = 0; at < data.size() && !IsCancelled(Cancelled); at += kSlice)
    made = inflater.Feed(data.substr(at, kSlice));
  return made > 0;
}

// Data that does not inflate at all leaves the image out, as other readers do, rather than drawing it from no
// samples (a black box).
void TPDFImageDecoder::NoteUninflated() {
  fData.clear();
  fFailure = "Flate data cannot be inflated";
}

std::unique_ptr<TSampleThinner> TPDFImageDecoder::SampleThinner() const {
  if (fBitsPerComponent <= 0 || fBitsPerComponent > 16) return nullptr;
  std::int32_t width = std::min(fWidth, fMaxSide), height = std::min(fHeight, fMaxSide);
  // An image drawn at far fewer pixels than it has keeps, one to each drawn pixel, the averages of the blocks
  // of samples they stand for: what smoothing all of them down would give, at a fraction of the cost. Only
  // levels average: 8-bit samples that are not palette indices, and the bits of a gray or stencil picture
  // (as the share of ink); not samples a colour key compares as they stand.
  const bool bilevel = fBitsPerComponent == 1 && (fMaskKind == kImageMaskStencil || fColorSpaceName == "DeviceGray") &&
                       AveragesBits();
  const bool averaged = (bilevel || (fBitsPerComponent == 8 && fColorSpaceName != "Indexed")) &&
                        fMaskKind != kImageMaskColorKey && DrawnWidth > 0 && DrawnHeight > 0;
  if (averaged) {
    width = std::min(width, AveragedSide(DrawnWidth));
    height = std::min(height, AveragedSide(DrawnHeight));
    // A block's levels are summed in 32 bits: a picture past the pixel budget drawn tiny keeps a few more
    // averages, each of fewer samples.
    constexpr double kMostBlockSamples = 16e6;
    const double block = (static_cast<double>(fWidth) / width + 1) * (static_cast<double>(fHeight) / height + 1);
    if (block > kMostBlockSamples) {
      const double grow = std::sqrt(block / kMostBlockSamples);
      width = std::min(fWidth, static_cast<std::int32_t>(std::ceil(width * grow)) + 1);
      height = std::min(fHeight, static_cast<std::int32_t>(std::ceil(height * grow)) + 1);
    }
  } else {
    // Other samples keep the nearest of every few, as a fax does.
    width = std::min(width, SideForDrawing(fWidth, DrawnWidth));
    height = std::min(height, SideForDrawing(fHeight, DrawnHeight));
  }
  if (width == fWidth && height == fHeight) return nullptr;
  const std::int32_t components = fMaskKind == kImageMaskStencil ? 1 : ComponentCount();
  return std::make_unique<TSampleThinner>(fWidth, fHeight, components * fBitsPerComponent, width, height,
                                          averaged ? TSampleThinner::TMode::Average : TSampleThinner::TMode::Nearest);
}

std::int32_t TPDFImageDecoder::AveragedSide(double drawn) {
  return static_cast<std::int32_t>(std::min(std::ceil(std::max(drawn, kFewestDrawn)), 1e9));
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

}  // namespace pvx
