// Flate (zlib) compression and decompression of stream data, and the PNG and TIFF predictors.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace pvx {

// Decode parameters of a Flate or LZW filter. The decoders read only the four integers; the image decoder
// also carries the flag and the text along.
struct TPDFFlateParms {
  std::int32_t Predictor = 1;
  std::int32_t Colors = 1;
  std::int32_t BitsPerComponent = 8;
  std::int32_t Columns = 1;
  bool Flag = false;
  std::string Text;
};
using TPDFLZWParms = TPDFFlateParms;

// Decoders stop at this many output bytes so that a small hostile stream cannot exhaust memory; each stage of
// a filter chain is held to it.
inline constexpr std::int64_t kMaxDecodedSize = std::int64_t{1} << 28;
// The most that the content of one page or form (all its streams together) is decoded to.
inline constexpr std::int64_t kMaxContentSize = std::int64_t{1} << 27;

// A zlib stream of bytes at the default level; empty input or a failure gives empty bytes.
std::string FlateCompressText(std::string_view bytes);

// Takes bytes piece by piece, as a streaming coder makes them.
using TBytesSink = std::function<void(std::string_view)>;

// A zlib stream at the default level made from bytes handed over slice by slice, so that the whole input
// never has to be held at once. Finish gives the stream (empty for no input or a failure); no slice may be
// added after it.
class TFlateCompressor {
public:
  // level: 0 (stored, uncompressed), 1 (fastest) to 9 (smallest), or -1 for zlib's default. raw makes bare
  // deflate data, without the zlib header and check value: a piece of a stream that is joined from pieces
  // compressed apart. With a sink, the compressed bytes go to it in pieces as they are made (the last with
  // Finish, which then gives empty bytes), so that the whole output is never held either.
  explicit TFlateCompressor(int level = -1, bool raw = false, TBytesSink sink = {});
  ~TFlateCompressor();
  TFlateCompressor(const TFlateCompressor&) = delete;
  TFlateCompressor& operator=(const TFlateCompressor&) = delete;

  void Add(std::string_view bytes);
  std::string Finish();
  // Ends a raw piece that other pieces follow: its last block is not marked final and it ends on a byte
  // boundary, so that the next piece's data can be appended as it is.
  std::string FinishPiece();

private:
  std::string Complete(int flush);

  struct TState;
  std::unique_ptr<TState> fState;
};

// The inflated bytes of a zlib stream. Damaged or truncated data gives what was inflated before the damage;
// output stops at outputLimit bytes. Data that does not start as a zlib stream gives empty bytes.
std::string FlateDecompressText(std::string_view bytes, std::int64_t outputLimit = kMaxDecodedSize);

// Inflates a zlib stream handed over piece by piece and keeps only the count of bytes it has made, so that
// asking how far each longer prefix of some data inflates costs one pass over the data. With a sink, the bytes
// themselves go there as they are made, so that a consumer that keeps little of them (thinning a huge image)
// never holds them all. Output stops at outputLimit bytes; damage or the stream's end stops it for good.
class TFlateMeter {
public:
  explicit TFlateMeter(std::int64_t outputLimit, TBytesSink sink = {});
  ~TFlateMeter();
  TFlateMeter(const TFlateMeter&) = delete;
  TFlateMeter& operator=(const TFlateMeter&) = delete;

  // Inflates the bytes that follow those fed before; gives the count of bytes made so far.
  std::int64_t Feed(std::string_view bytes);

private:
  struct TState;
  std::unique_ptr<TState> fState;
};

// UndoPredictor on rows that arrive piece by piece: each whole row goes to the sink undone as soon as it is
// complete; bytes after the last whole row are dropped, as UndoPredictor drops them.
class TPredictorRows {
public:
  // rowLimit: the longest row worth assembling (a longer one gives nothing, as it would from UndoPredictor).
  TPredictorRows(const TPDFFlateParms& parms, std::int64_t rowLimit, TBytesSink sink);

  void Add(std::string_view bytes);

private:
  void UndoRow();

  TPDFFlateParms fParms;
  TBytesSink fSink;
  bool fPNG = false;
  bool fPassThrough = false;
  std::int64_t fRowLength = 0;
  std::string fRow;       // the row being assembled, with its PNG type byte
  std::string fUndone;    // the row just undone
  std::string fPrevious;  // the row before it, which PNG predictors refer to
  bool fFirstRow = true;
};

// FlateDecompressText followed by UndoPredictor.
std::string FlateDecodeWithPredictor(std::string_view bytes, const TPDFFlateParms& parms,
                                     std::int64_t outputLimit = kMaxDecodedSize);

// Undoes a TIFF (2) or PNG (10 and above) predictor; other predictors give the data unchanged. The result
// holds the whole rows only, without PNG type bytes; a row of zero length, or parameters that describe a row
// longer than the data, give empty bytes.
std::string UndoPredictor(std::string data, const TPDFFlateParms& parms);

}  // namespace pvx
