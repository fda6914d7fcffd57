// A JPEG picture held in compressed form, decoded on demand into a bitmap through libjpeg or encoded from
// one. CMYK files are decoded into four channels and converted to RGB pixel by pixel through a colour
// manager, reading the channels as stored or inverted depending on the decode mode that Decode switches on.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/tobject.h"
#include "engine/images/color_manager.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/canvas.h"
#include "platform/os/stream.h"

namespace pvx {

// The compressed file and what its header says; shared between pictures assigned from one another.
struct TJPEGData {
  std::string Data;
  std::int32_t Height = 0;
  std::int32_t Width = 0;
  bool Grayscale = false;
  std::int32_t Components = 0;
};

enum class TJPEGPixelFormat : std::uint8_t { jf24Bit, jf8Bit };
// Decoding at full size, or at a half, a quarter or an eighth of it.
enum class TJPEGScale : std::uint8_t { jsFullSize, jsHalf, jsQuarter, jsEighth };
enum class TJPEGProgressStage : std::uint8_t { psStarting, psRunning, psEnding };
enum class TJPEGPerformance : std::uint8_t { jpBestQuality, jpBestSpeed };

struct TJPEGOptions {
  // 1..100.
  std::uint8_t Quality = 90;
  // Decode to gray levels, or encode a grayscale JPEG.
  bool Grayscale = false;
  // Best speed: fast integer transform, one-pass quantizing with ordered dithering.
  TJPEGPerformance Performance = TJPEGPerformance::jpBestQuality;
  // 8-bit: decode to at most 236 palette colours.
  TJPEGPixelFormat PixelFormat = TJPEGPixelFormat::jf24Bit;
  bool Smoothing = true;
  TJPEGScale Scale = TJPEGScale::jsFullSize;
  // A gray JPEG decodes to its own gray levels (8 bits with a 256-level gray palette) instead of a dithered
  // palette of fewer levels: for pictures that are drawn, where dithering would show as noise.
  bool GrayLevels = false;
};

inline constexpr TJPEGOptions kJPEGDefaults{};

// The pixel format pictures decode to on a screen of that many bits per pixel: 8-bit palettes on a screen of
// 8 bits or less, else 24 bits. Without a screen (depth 0) 24 bits.
TJPEGPixelFormat PixelFormatForScreenDepth(int bitsPerPixel);
// The options every new picture starts from: kJPEGDefaults with the pixel format of the program's screen,
// taken the first time a picture is made.
const TJPEGOptions& JPEGDefaults();

class TPDFJPEGImage : public TObject {
public:
  TPDFJPEGImage();
  ~TPDFJPEGImage() override;
  TPDFJPEGImage(const TPDFJPEGImage&) = delete;
  TPDFJPEGImage& operator=(const TPDFJPEGImage&) = delete;

  TJPEGOptions Options = JPEGDefaults();

  // Takes the rest of the stream as a JPEG file and reads its header. False when the header cannot be read;
  // the bytes are kept all the same (SaveToStream writes them back) but decode to nothing.
  bool LoadFromStream(TStream& stream);
  // Writes the compressed data, encoding the bitmap first when there is none. False when there is nothing to
  // write or the encoding failed.
  bool SaveToStream(TStream& stream);

  // Shares source's compressed data and copies its bitmap.
  void Assign(const TPDFJPEGImage& source);
  // Drops the compressed data and takes a copy of the bitmap.
  void AssignBitmap(const TBitmap& bitmap);
  // Copies the decoded bitmap (decoding when needed) into destination; false when the data does not decode.
  bool AssignTo(TBitmap& destination);

  // The first call frees any bitmap, switches the decode mode on (CMYK channels read as stored, gray
  // palettes inverted) and decodes; later calls change nothing. Returns whether a bitmap exists.
  bool Decode();
  // Writes the decoded bitmap as a BMP file; false when the data does not decode.
  bool SaveAsBitmap(TStream& stream);
  // Stretches the decoded picture onto the rectangle of the canvas; nothing when the data does not decode.
  void Draw(TCanvas& canvas, const TRect& rectangle);
  // Pictures with compressed data on both sides are equal when the data is; otherwise only pictures sharing
  // one compressed file are.
  bool Equals(const TPDFJPEGImage& other) const;
  // The picture as a stored property: a 32-bit little-endian byte count, then the compressed data (count 0
  // for an empty picture). ReadData false when the stream holds less than the count.
  bool ReadData(TStream& stream);
  bool WriteData(TStream& stream);

  // The manager is not owned and must outlive the picture; nullptr keeps the current one.
  void SetColorManager(TPDFColorManager* manager);

  bool GetEmpty() const;
  std::int32_t GetWidth() const;
  std::int32_t GetHeight() const;
  // Puts the decoded bitmap on the clipboard (decoding first) and gives its format; false when the data does
  // not decode or there is no clipboard.
  bool SaveToClipboardFormat(std::uint16_t& format);
  // Takes the clipboard's picture as the bitmap, dropping the compressed data, when format is CF_BITMAP;
  // false, leaving the picture as it is, for another format or when the clipboard holds no picture.
  bool LoadFromClipboardFormat(std::uint16_t format);

  // Called when decoding or encoding starts (psStarting, 0 percent), while it runs (psRunning, at most every
  // half second by ProgressClock and only when the percentage changed; rows are those decoded since the last
  // report, empty when encoding, and redrawNow says more than three are new), and when it ends (psEnding,
  // 100, or 0 when it failed). A handler that raises ends the work as failed.
  std::function<void(TPDFJPEGImage& sender, TJPEGProgressStage stage, int percent, bool redrawNow,
                     const TRect& rows)>
      OnProgress;
  // The millisecond clock that times the running reports; the system's when not set.
  std::function<std::uint32_t()> ProgressClock;

  // True when the loaded file has several scans.
  bool Progressive() const { return fProgressive; }
  // The compressed data and its header values; empty before any load or encoding.
  const TJPEGData& Image() const { return *fImage; }

private:
  const TBitmap* DecodedBitmap();
  void Progress(TJPEGProgressStage stage, int percent, bool redrawNow = false, const TRect& rows = {});
  std::unique_ptr<TBitmap> DecodeData();
  // The running reports of OnProgress for libjpeg's progress monitor; empty without a handler.
  std::function<void(int percent, const TRect& rows, bool redrawNow)> RunningReport();
  void ConvertCMYK(TBitmap& bitmap) const;
  bool Encode();
  bool EncodeBitmap();

  std::shared_ptr<TJPEGData> fImage;
  std::unique_ptr<TBitmap> fBitmap;
  bool fProgressive = false;
  bool fDecodeMode = false;
  std::unique_ptr<TPDFColorManager> fOwnColorManager;
  TPDFColorManager* fColorManager;
};

}  // namespace pvx
