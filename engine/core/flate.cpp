#include "engine/core/flate.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <utility>

namespace pvx {

namespace {

constexpr std::size_t kMaxZlibChunk = std::numeric_limits<uInt>::max();

// zlib counts in 32 bits: hands the next slice of the remaining input over once the last one is used up.
void FeedInput(z_stream& stream, std::string_view& rest) {
  if (stream.avail_in != 0 || rest.empty()) return;
  const std::size_t count = std::min(rest.size(), kMaxZlibChunk);
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(rest.data()));
  stream.avail_in = static_cast<uInt>(count);
  rest.remove_prefix(count);
}

void SetOutput(z_stream& stream, std::string& output, std::size_t produced) {
  stream.next_out = reinterpret_cast<Bytef*>(output.data() + produced);
  stream.avail_out = static_cast<uInt>(std::min(output.size() - produced, kMaxZlibChunk));
}

// A zlib stream that is ended when it leaves scope; end is set once its initialisation succeeded.
struct TZlibStream {
  z_stream stream{};
  int (*end)(z_streamp) = nullptr;
  TZlibStream() = default;
  TZlibStream(const TZlibStream&) = delete;
  TZlibStream& operator=(const TZlibStream&) = delete;
  ~TZlibStream() {
    if (end != nullptr) end(&stream);
  }
};

std::int64_t CeilDiv8(std::int64_t bits) { return bits / 8 + (bits % 8 != 0 ? 1 : 0); }

// The length in bytes of one row of samples, or 0 when a parameter is not positive or the row would be longer
// than limit bytes (sizes come from the file and must not overflow).
std::int64_t RowLength(const TPDFFlateParms& parms, std::int64_t limit) {
  if (parms.Columns <= 0 || parms.Colors <= 0 || parms.BitsPerComponent <= 0) return 0;
  const std::int64_t bitsPerPixel = std::int64_t{parms.BitsPerComponent} * parms.Colors;
  if (bitsPerPixel > std::numeric_limits<std::int64_t>::max() / parms.Columns) return 0;
  const std::int64_t rowLength = CeilDiv8(bitsPerPixel * parms.Columns);
  return rowLength <= limit ? rowLength : 0;
}

std::uint8_t Paeth(int left, int up, int upperLeft) {
  const int p = left + up - upperLeft;
  const int toLeft = std::abs(p - left);
  const int toUp = std::abs(p - up);
  const int toUpperLeft = std::abs(p - upperLeft);
  if (toLeft <= toUp && toLeft <= toUpperLeft) return static_cast<std::uint8_t>(left);
  if (toUp <= toUpperLeft) return static_cast<std::uint8_t>(up);
  return static_cast<std::uint8_t>(upperLeft);
}

// Undoes one PNG-filtered row from source into target; target may lie before source in the same buffer
// because every byte is read before a byte at or after its position is written. previous is nullptr for the
// first row.
void UndoPNGRow(std::uint8_t type, const std::uint8_t* source, std::uint8_t* target, const std::uint8_t* previous,
                std::int64_t length, std::int64_t bytesPerPixel) {
  for (std::int64_t i = 0; i < length; ++i) {
    const int left = i >= bytesPerPixel ? target[i - bytesPerPixel] : 0;
    const int up = previous != nullptr ? previous[i] : 0;
    const int upperLeft = previous != nullptr && i >= bytesPerPixel ? previous[i - bytesPerPixel] : 0;
    int prediction = 0;
    switch (type) {
      case 1: prediction = left; break;
      case 2: prediction = up; break;
      case 3: prediction = (left + up) / 2; break;
      case 4: prediction = Paeth(left, up, upperLeft); break;
      default: break;
    }
    target[i] = static_cast<std::uint8_t>(source[i] + prediction);
  }
}

std::string UndoPNGPredictor(std::string data, std::int64_t rowLength, std::int64_t bitsPerPixel) {
  const std::int64_t bytesPerPixel = std::max<std::int64_t>(1, CeilDiv8(bitsPerPixel));
  const std::int64_t rows = static_cast<std::int64_t>(data.size()) / (rowLength + 1);
  auto* bytes = reinterpret_cast<std::uint8_t*>(data.data());
  for (std::int64_t row = 0; row < rows; ++row) {
    const std::uint8_t* source = bytes + row * (rowLength + 1);
    std::uint8_t* target = bytes + row * rowLength;
    UndoPNGRow(source[0], source + 1, target, row > 0 ? target - rowLength : nullptr, rowLength, bytesPerPixel);
  }
  data.resize(static_cast<std::size_t>(rows * rowLength));
  return data;
}

bool GetBit(const std::uint8_t* row, std::int64_t bit) { return (row[bit >> 3] >> (7 - (bit & 7))) & 1; }

void SetBit(std::uint8_t* row, std::int64_t bit, bool value) {
  const auto mask = static_cast<std::uint8_t>(0x80 >> (bit & 7));
  row[bit >> 3] = value ? (row[bit >> 3] | mask) : (row[bit >> 3] & ~mask);
}

// Adds to every sample the sample of the same component one pixel to its left, modulo 2^bits. Samples of
// other widths than a byte are added bit by bit from their least significant end, which serves any width.
void UndoTIFFRow(std::uint8_t* row, std::int64_t samples, std::int64_t colors, std::int64_t bits) {
  if (bits == 8) {
    for (std::int64_t i = colors; i < samples; ++i) row[i] = static_cast<std::uint8_t>(row[i] + row[i - colors]);
    return;
  }
  const std::int64_t distance = colors * bits;
  for (std::int64_t start = distance; start < samples * bits; start += bits) {
    int carry = 0;
    for (std::int64_t bit = start + bits - 1; bit >= start; --bit) {
      const int sum = GetBit(row, bit) + GetBit(row, bit - distance) + carry;
      SetBit(row, bit, (sum & 1) != 0);
      carry = sum >> 1;
    }
  }
}

std::string UndoTIFFPredictor(std::string data, std::int64_t rowLength, const TPDFFlateParms& parms) {
  const std::int64_t rows = static_cast<std::int64_t>(data.size()) / rowLength;
  const std::int64_t samples = std::int64_t{parms.Columns} * parms.Colors;
  auto* bytes = reinterpret_cast<std::uint8_t*>(data.data());
  for (std::int64_t row = 0; row < rows; ++row)
    UndoTIFFRow(bytes + row * rowLength, samples, parms.Colors, parms.BitsPerComponent);
  data.resize(static_cast<std::size_t>(rows * rowLength));
  return data;
}

}  // namespace

struct TFlateCompressor::TState {
  // The output room a sink's pieces are made in, and the least a held output grows by.
  static constexpr std::size_t kOutputStep = 65536;

  TZlibStream Deflater;
  TBytesSink Sink;
  bool Failed = false;
  bool Empty = true;
  std::string Output;
  std::size_t Produced = 0;

  // Runs deflate over the remaining input with flush; a full output goes to the sink, or grows.
  void Run(std::string_view rest, int flush) {
    z_stream& stream = Deflater.stream;
    for (;;) {
      FeedInput(stream, rest);
      if (Produced == Output.size()) {
        if (Sink && Produced != 0) HandOver();
        else Output.resize(std::max(Output.size() * 2, kOutputStep));
      }
      SetOutput(stream, Output, Produced);
      const uInt room = stream.avail_out;
      const int result = deflate(&stream, flush);
      Produced += room - stream.avail_out;
      if (result == Z_STREAM_END) return;
      if (result != Z_OK && result != Z_BUF_ERROR) {
        Failed = true;
        return;
      }
      // Without a finish, deflate is done with this slice once it has taken all of it and left room.
      if (flush != Z_FINISH && stream.avail_in == 0 && rest.empty() && stream.avail_out != 0) return;
    }
  }

  void HandOver() {
    Sink(std::string_view(Output.data(), Produced));
    Produced = 0;
  }
};

TFlateCompressor::TFlateCompressor(int level, bool raw, TBytesSink sink) : fState(std::make_unique<TState>()) {
  fState->Sink = std::move(sink);
  if (deflateInit2(&fState->Deflater.stream, level, Z_DEFLATED, raw ? -MAX_WBITS : MAX_WBITS, 8,
                   Z_DEFAULT_STRATEGY) != Z_OK)
    fState->Failed = true;
  else fState->Deflater.end = deflateEnd;
}

TFlateCompressor::~TFlateCompressor() = default;

void TFlateCompressor::Add(std::string_view bytes) {
  if (fState->Failed || bytes.empty()) return;
  // Sized to the bound of the first slice: a whole input given at once is then compressed without regrowth
  // and the result holds no more room than that. A sink's pieces are made in room of a fixed size.
  if (fState->Empty && !fState->Sink)
    fState->Output.resize(deflateBound(&fState->Deflater.stream, static_cast<uLong>(bytes.size())));
  fState->Empty = false;
  fState->Run(bytes, Z_NO_FLUSH);
}

std::string TFlateCompressor::Finish() { return Complete(Z_FINISH); }

std::string TFlateCompressor::FinishPiece() { return Complete(Z_SYNC_FLUSH); }

std::string TFlateCompressor::Complete(int flush) {
  if (fState->Failed || fState->Empty) return {};
  fState->Run({}, flush);
  if (fState->Failed) return {};
  if (fState->Sink) {
    if (fState->Produced != 0) fState->HandOver();
    return {};
  }
  fState->Output.resize(fState->Produced);
  return std::move(fState->Output);
}

std::string FlateCompressText(std::string_view bytes) {
  TFlateCompressor compressor;
  compressor.Add(bytes);
  return compressor.Finish();
}

std::string FlateDecompressText(std::string_view bytes, std::int64_t outputLimit) {
  if (bytes.empty() || outputLimit <= 0) return {};
  TZlibStream inflater;
  if (inflateInit(&inflater.stream) != Z_OK) return {};
  inflater.end = inflateEnd;
  z_stream& stream = inflater.stream;
  const auto limit = static_cast<std::size_t>(outputLimit);
  const std::size_t step = (bytes.size() + 255) / 256 * 256;
  std::string output(std::min(step, limit), '\0');
  std::size_t produced = 0;
  std::string_view rest = bytes;
  for (;;) {
    FeedInput(stream, rest);
    if (produced == output.size()) {
      if (produced >= limit) break;
      output.resize(std::min(limit, produced + std::max(step, produced)));
    }
    SetOutput(stream, output, produced);
    const uInt room = stream.avail_out;
    const int result = inflate(&stream, Z_NO_FLUSH);
    produced += room - stream.avail_out;
    // A data error, a missing dictionary or input that ends early keep what came before them.
    if (result == Z_STREAM_END || result == Z_DATA_ERROR || result == Z_NEED_DICT || result == Z_BUF_ERROR) break;
    if (result != Z_OK) return {};
    if (stream.avail_in == 0 && rest.empty() && stream.avail_out != 0) break;
  }
  output.resize(produced);
  return output;
}

struct TFlateMeter::TState {
  TZlibStream Inflater;
  TBytesSink Sink;
  std::int64_t Limit;
  std::int64_t Produced = 0;
  bool Stopped = false;
};

TFlateMeter::TFlateMeter(std::int64_t outputLimit, TBytesSink sink) : fState(std::make_unique<TState>()) {
  fState->Sink = std::move(sink);
  fState->Limit = outputLimit;
  if (inflateInit(&fState->Inflater.stream) == Z_OK) fState->Inflater.end = inflateEnd;
  else fState->Stopped = true;
}

TFlateMeter::~TFlateMeter() = default;

std::int64_t TFlateMeter::Feed(std::string_view bytes) {
  TState& state = *fState;
  z_stream& stream = state.Inflater.stream;
  std::string scratch(std::size_t{1} << 16, '\0');
  std::string_view rest = bytes;
  // Each call uses up its bytes (or stops for good), so zlib never holds on to input of an earlier call.
  while (!state.Stopped && state.Produced < state.Limit) {
    FeedInput(stream, rest);
    stream.next_out = reinterpret_cast<Bytef*>(scratch.data());
    stream.avail_out = static_cast<uInt>(std::min<std::int64_t>(std::ssize(scratch), state.Limit - state.Produced));
    const uInt room = stream.avail_out;
    const int result = inflate(&stream, Z_NO_FLUSH);
    state.Produced += room - stream.avail_out;
    if (state.Sink && stream.avail_out != room) state.Sink(std::string_view(scratch.data(), room - stream.avail_out));
    if (result != Z_OK && result != Z_BUF_ERROR) state.Stopped = true;
    // Out of input with room to spare: all that these bytes make has been made.
    if (result == Z_BUF_ERROR || (stream.avail_in == 0 && rest.empty() && stream.avail_out != 0)) break;
  }
  if (state.Produced >= state.Limit) state.Stopped = true;
  return state.Produced;
}

TPredictorRows::TPredictorRows(const TPDFFlateParms& parms, std::int64_t rowLimit, TBytesSink sink)
    : fParms(parms), fSink(std::move(sink)), fPNG(parms.Predictor >= 10) {
  fPassThrough = !fPNG && parms.Predictor != 2;
  if (!fPassThrough) fRowLength = RowLength(parms, rowLimit);
}

void TPredictorRows::Add(std::string_view bytes) {
  if (fPassThrough) {
    fSink(bytes);
    return;
  }
  if (fRowLength == 0) return;
  const auto whole = static_cast<std::size_t>(fRowLength + (fPNG ? 1 : 0));
  while (!bytes.empty()) {
    const std::size_t take = std::min(whole - fRow.size(), bytes.size());
    fRow.append(bytes.substr(0, take));
    bytes.remove_prefix(take);
    if (fRow.size() == whole) UndoRow();
  }
}

void TPredictorRows::UndoRow() {
  if (fPNG) {
    const auto* source = reinterpret_cast<const std::uint8_t*>(fRow.data());
    fUndone.resize(static_cast<std::size_t>(fRowLength));
    UndoPNGRow(source[0], source + 1, reinterpret_cast<std::uint8_t*>(fUndone.data()),
               fFirstRow ? nullptr : reinterpret_cast<const std::uint8_t*>(fPrevious.data()), fRowLength,
               std::max<std::int64_t>(1, CeilDiv8(std::int64_t{fParms.BitsPerComponent} * fParms.Colors)));
    fSink(fUndone);
    std::swap(fUndone, fPrevious);
  } else {
    UndoTIFFRow(reinterpret_cast<std::uint8_t*>(fRow.data()), std::int64_t{fParms.Columns} * fParms.Colors,
                fParms.Colors, fParms.BitsPerComponent);
    fSink(fRow);
  }
  fFirstRow = false;
  fRow.clear();
}

std::string FlateDecodeWithPredictor(std::string_view bytes, const TPDFFlateParms& parms, std::int64_t outputLimit) {
  return UndoPredictor(FlateDecompressText(bytes, outputLimit), parms);
}

std::string UndoPredictor(std::string data, const TPDFFlateParms& parms) {
  const bool png = parms.Predictor >= 10;
  if (!png && parms.Predictor != 2) return data;
  const std::int64_t rowLength = RowLength(parms, static_cast<std::int64_t>(data.size()));
  if (rowLength == 0) return {};
  if (png) return UndoPNGPredictor(std::move(data), rowLength, std::int64_t{parms.BitsPerComponent} * parms.Colors);
  return UndoTIFFPredictor(std::move(data), rowLength, parms);
}

}  // namespace pvx
