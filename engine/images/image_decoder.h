// The image decoder: one image XObject or inline image run through its filter chain and codec into a platform
// bitmap with an optional mask bitmap, and painted through the drawing back-end with its soft mask, explicit
// mask, colour key or, for a stencil mask, in the fill colour. The renderer and the Type 3 glyph rasterizer
// create one decoder per image.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/flate.h"
#include "engine/core/matrix.h"
#include "engine/core/object_events.h"
#include "engine/core/pdf_structure.h"
#include "engine/core/tobject.h"
#include "engine/images/color_manager.h"
#include "engine/images/gdiplus_settings.h"
#include "platform/gdi/bitmap.h"
#include "platform/os/stream.h"

namespace pvx {

class TPDFPicasso;
class TPDFJPEGImage;
class TPDFLabColorSpace;
class TPDFSeparationColorSpace;
class TPDFDeviceNColorSpace;
class TSampleThinner;
struct TPDFInlineImage;

// How an image is masked.
enum : std::uint8_t {
  kImageMaskNone = 0,
  kImageMaskStencil = 1,   // the image itself is an ImageMask painted in the fill colour
  kImageMaskExplicit = 2,  // a Mask stream, or a colour key already turned into a mask bitmap
  kImageMaskSoft = 3,      // an SMask
  kImageMaskColorKey = 4,  // a Mask array not (yet) turned into a mask bitmap
};

// What the prepared stream holds for callers that take the image's bytes.
enum : std::uint8_t { kPreparedNone = 0, kPreparedJPEG = 1, kPreparedTIFF = 3, kPreparedPNG = 4 };

class TPDFImageDecoder : public TObject {
public:
  TPDFImageDecoder();
  ~TPDFImageDecoder() override;
  TPDFImageDecoder(const TPDFImageDecoder&) = delete;
  TPDFImageDecoder& operator=(const TPDFImageDecoder&) = delete;

  // The manager is not owned and must outlive the decoder; set it before loading, since the colour spaces
  // made while loading keep the manager current then.
  void SetColorManager(TPDFColorManager* manager);
  TPDFColorManager& ColorManager() const { return *fColorManager; }

  // Binds an image XObject (and its owner structure) and decodes it.
  void LoadImageStream(TPDFStream* stream);
  // Decodes an inline image; structure (may be nullptr) resolves references in its filter parameters.
  void LoadInlineImage(const TPDFInlineImage& image, TPDFStructure* structure);

  // Paints the image onto the unit square mapped through matrix; a stencil mask in fillColor
  // (R + 256 G + 65536 B), or in the canvas' fill shading when it has one. An image that failed to decode is
  // not painted; nothing raises.
  void Draw(TPDFPicasso& canvas, const TPDFMatrix& matrix, std::int32_t fillColor);
  // The size of the prepared stream, else of the work bitmap's pixels, else of the data (the stream's own bytes
  // when a codec read them in place).
  std::int64_t GetDataSize() const;
  // The prepared stream's bytes, else the work bitmap written as BMP (empty without one).
  void GetImageData(std::string& bytes) const;
  // Edits a PNG with a two-entry palette in place: "Swap" exchanges the entries, "SetTrans" paints the
  // non-black entry in color and makes the black one transparent (keeping the old entries), "Reset" puts
  // the kept entries back. Any other stream is left as it is.
  void PatchPNGPalette(TStream& stream, std::string_view operation, std::int32_t color);

  // The object a reference points to, through OnLookup when set.
  TPDFObject* LookupObject(TPDFObject* object) const;

  // What callers read after loading.
  std::int32_t Width() const { return fWidth; }
  std::int32_t Height() const { return fHeight; }
  const std::string& ColorSpaceName() const { return fColorSpaceName; }
  std::int32_t BitsPerComponent() const { return fBitsPerComponent; }
  // nullptr once the work bitmap has been freed (after a PNG or BMP was made, unless KeepBitmaps is set).
  TBitmap* WorkBitmap() const { return fWorkBitmap.get(); }
  TBitmap* MaskBitmap() const { return fMaskBitmap.get(); }
  std::uint8_t MaskKind() const { return fMaskKind; }
  std::uint8_t PreparedKind() const { return fPreparedKind; }
  // True once there is something Draw can paint.
  bool Ready() const { return fReady; }
  // Why the picture, or its mask, was not decoded: empty when nothing was lost.
  const std::string& Failure() const { return fFailure; }

  TPDFObjectLookupEvent OnLookup;
  TPDFStreamCryptEvent OnDecryptStream;
  TPDFStreamCryptEvent OnEncryptStream;
  // The renderer's image list wants the image's bytes rather than a drawing.
  bool ImageListMode = false;
  // Keeps the work bitmap after its PNG is made (the EPS writer reads it).
  bool KeepBitmaps = false;
  // The image's size in device pixels, kept for the renderer.
  double DeviceWidth = 0;
  double DeviceHeight = 0;
  // The lengths in device pixels of the sides the image's width and height are drawn along (DrawnSide), set
  // before loading a picture drawn into pixels (0: not known): a JPEG is then decoded at a reduced scale that
  // still gives it at least those pixels, a picture far larger than that is averaged down to them, and a fax or
  // mask that cannot be averaged is kept at a few times that size.
  double DrawnWidth = 0;
  double DrawnHeight = 0;
  // The length in device pixels of a side drawn from one point to another, without the rounding errors of the
  // placement: a side of a whole number of pixels is that number wherever on the page (or band) it is drawn.
  static double DrawnSide(const TPDFPoint& from, const TPDFPoint& to);
  // With those, the share of the picture's rows, from its top, that fall on the page: a fax stops decoding
  // at the last of them.
  double ShownRows = 1;
  // Once it turns true (when given), decoding stops where it stands and the picture is left out: the page
  // is being abandoned.
  const std::atomic<bool>* Cancelled = nullptr;
  // Whether what was decoded for the drawn sides and shown rows above serves a drawing of these as well as a
  // decoding for it would: drawn at the same size, or no smaller than the picture and its mask for both, and
  // showing no rows a fax left undecoded.
  bool ServesDrawing(double drawnWidth, double drawnHeight, double shownRows) const;
  // Two values kept for callers (the Type 3 rasterizer keeps the content position after an inline image).
  std::int32_t CallerTag = 0;
  std::int32_t CallerPosition = 0;

private:
  // Reading (image_decoder.cpp).
  void ReadImageDictionary(TPDFDictionary* dictionary);
  std::string ReadColorSpace(TPDFObject* object, int depth = 0);
  void LoadMask(TPDFObject* entry, std::uint8_t kind);
  std::string StreamData(TPDFObject* entry);
  void DecodeFilters();
  static std::string TrimFilterText(std::string_view text);
  void DecodeDCT();
  bool DecodeScaledDCT(TPDFJPEGImage& jpeg, bool ownCMYK, std::int32_t minimum);
  bool DecodesDirectly(const TPDFJPEGImage& jpeg) const;
  std::int32_t DrawnReduction() const;
  // The bilevel and JPEG 2000 codecs read their coded bytes where they lie.
  void DecodeCCITT(TPDFDictionary* parms, std::string_view coded);
  // A fax drawn at fewer pixels than it has becomes, one to each drawn pixel, the share of ink in the block it
  // stands for (what smoothing it down gives), instead of a bitmap of the fax's size; false when it is not
  // drawn so.
  bool AverageFax(std::string_view bits, std::int32_t columns, std::int32_t rows, bool invert);
  // Whether a bilevel picture (gray or a stencil) is kept as the averages of its bits when drawn smaller than
  // it is: not a mask of another image, nor a picture for the image list.
  bool AveragesBits() const { return !fIsMask && !ImageListMode && DrawnWidth > 0 && DrawnHeight > 0; }
  // Averaged bits, one byte to each drawn pixel (the share of set bits in the block it stands for, 0..255),
  // width x height of them, as what is drawn: for a stencil the coverage the fill paints through, else an
  // 8-bit picture whose palette runs from the colour of a clear bit to that of a set one. exchange is
  // MakeTwoColorPalette's (set: a set bit is sample 1); the first shownWidth columns are shown.
  void TakeBitAverages(std::string_view levels, std::int32_t width, std::int32_t height, std::int32_t shownWidth,
                       bool exchange);
  void DecodeJBIG2(TPDFIndRef* globals, std::string_view coded);
  // The rows of a Group 4 strip (a TIFF) that the platform's TIFF reader decodes, one bit per pixel; empty
  // when it decodes nothing.
  std::vector<std::uint8_t> RecoveredGroup4Rows(TStream& strip, std::int32_t columns, std::size_t stride) const;
  void DecodeJPX(std::string_view coded);
  // Whether the picture's size (with samples bytes of samples) may be decoded: within the pixel budget, or,
  // when its samples are thinned as they come (streamed), within the most that may go through.
  bool WithinBudget(bool streamed, std::int64_t samples) const;
  // Leaves the picture out, naming its size as the reason.
  void RefuseAsTooLarge();
  // A picture far larger than its drawing is decoded at this many pixels per drawn pixel (enough for the
  // back-end's smoothing to average over, a fraction of a huge picture's cost), a drawing counting as at least
  // the fewest pixels so that a tiny one keeps its shape.
  static constexpr double kDrawnOversampling = 8;
  static constexpr double kFewestDrawn = 8;
  // The pixels worth decoding along a side drawn drawn device pixels long: the oversampling of its drawing.
  static double PixelsForDrawn(double drawn);
  // The pixels worth decoding along a side of side pixels drawn drawn device pixels long: the whole side, or
  // every n-th pixel (n >= 2) when that still leaves the oversampling; the whole side when drawn is unknown.
  static std::int32_t SideForDrawing(std::int32_t side, double drawn);
  // Thins raw samples to at most fMaxSide pixels a side, and an image drawn once far smaller than it is to
  // the averaged side of its drawing (or, where samples cannot be averaged, the side SideForDrawing keeps);
  // nullptr when the image fits or its depth is unknown.
  std::unique_ptr<TSampleThinner> SampleThinner() const;
  // Averaged samples kept along a side drawn drawn device pixels long: one to each drawn pixel (at least the
  // fewest), each the average of what it stands for, for the back-end's drawing to pick or smooth from.
  static std::int32_t AveragedSide(double drawn);
  // Inflates data for sink a slice at a time, looking at the cancel flag between slices, so that a cancel
  // comes soon even for a picture of hundreds of megabytes; false when nothing at all was inflated.
  bool Inflate(std::string_view data, std::int64_t limit, TBytesSink sink) const;
  // Names the failure of a Flate stage that inflated nothing.
  void NoteUninflated();
  bool Inverted(std::string_view decode) const;
  std::int32_t ComponentCount() const;
  std::array<std::uint8_t, 3> LookupRGB(std::int32_t index) const;
  TPaletteEntry BilevelSampleColor(std::int32_t sample) const;
  void MakeTwoColorPalette(TBitmap& bitmap, bool exchange) const;
  void PrepareStencilPNG(TBitmap& bitmap);
  static bool SaveAsPNG(TStream& source, TStream& destination, const TGDIPlusSettings& settings);
  bool ReencodeAsPNG(TStream& source);
  void FreeWorkBitmap();

  // Sample conversion (sample_conversion.cpp).
  void ConvertSamples();
  void ConvertBilevelSamples(std::string_view data, std::int32_t rowBytes);
  void ConvertColorSamples(std::string_view data, std::int32_t rowBytes, std::int32_t components);
  void ApplyColorKeyToSamples(std::string_view data, std::int32_t rowBytes, std::int32_t components);
  void ApplyColorKeyToBitmap();
  // A channel 0..1 as a byte, clamped and rounded.
  static std::uint8_t ChannelByte(double x);
  std::vector<std::int32_t> ColorKeyRanges(std::int32_t components, std::int32_t maximum) const;
  std::vector<std::array<std::uint8_t, 3>> IndexedPalette() const;
  // Maps the channels of a decoded gray or RGB bitmap (a codec's samples) through the Decode array.
  void ApplyDecodeToBitmap(TBitmap& bitmap) const;
  // The palette by sample value, through the image's Decode array.
  std::vector<std::array<std::uint8_t, 3>> DecodedPalette(const std::vector<double>& decode) const;
  void PostConvert(TBitmap& bitmap, bool samplesConverted);
  void ConvertLab(TBitmap& bitmap);
  void ConvertSeparation(TBitmap& bitmap);
  void ConvertDeviceN(TBitmap& bitmap);
  void ConvertTints(TBitmap& bitmap, const std::function<std::int32_t(double)>& colorOf);
  void ApplyICCProfile(TBitmap& bitmap);
  void ExpandIndexedJPX();

  // Drawing (image_drawing.cpp).
  void PrepareMaskedPNG(double drawnWidth, double drawnHeight);
  void BringToSize(std::unique_ptr<TBitmap>& bitmap, std::int32_t width, std::int32_t height);

  TPDFStream* fImageStream = nullptr;
  TPDFStructure* fOwnerStructure = nullptr;
  std::int32_t fWidth = 0;
  std::int32_t fHeight = 0;
  // The larger of the sides the image and its mask state, whatever they were decoded at.
  std::int32_t fSourceWidth = 0;
  std::int32_t fSourceHeight = 0;
  // The fax stopped decoding at the last row the page shows.
  bool fRowsCut = false;
  std::string fColorSpaceName;
  std::unique_ptr<TBitmap> fWorkBitmap;
  std::string fFilterText;
  std::int32_t fBitsPerComponent = 0;
  std::string fIndexedBaseName;
  std::string fIndexedLookup;
  std::int32_t fHival = -1;
  std::string fData;
  std::string fDecodeParmsText;
  std::string fDecodeText;
  TGDIPlusSettings fSettings;
  bool fReady = false;
  std::string fFailure;
  std::unique_ptr<TBitmap> fMaskBitmap;
  std::string fMaskDecodeText;
  std::vector<double> fColorKey;
  std::unique_ptr<TPDFColorManager> fOwnColorManager;
  TPDFColorManager* fColorManager = nullptr;
  std::uint8_t fMaskKind = kImageMaskNone;
  bool fIsMask = false;
  // Raw samples are thinned to at most this many pixels a side before conversion: no page shows more, and a
  // few bytes of data must not make a bitmap of a hundred million zero pixels. A mask's limit is lower.
  std::int32_t fMaxSide = TBitmap::kMaxDrawnSide;
  std::uint8_t fPreparedKind = kPreparedNone;
  // The work bitmap is a stencil's coverage (an 8-bit picture, white where it paints) that the fill is
  // painted through, whatever colour or shading it has.
  bool fStencilCoverage = false;
  std::unique_ptr<TMemoryStream> fPreparedStream;
  std::string fICCProfile;
  std::unique_ptr<TPDFLabColorSpace> fLabSpace;
  std::unique_ptr<TPDFSeparationColorSpace> fSeparationSpace;
  std::unique_ptr<TPDFDeviceNColorSpace> fDeviceNSpace;
  std::array<std::array<std::uint8_t, 3>, 2> fSavedPalette{};
};

}  // namespace pvx
