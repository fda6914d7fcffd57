/*
 * Checks the Flate code against outside references: zlib for the compressed format, Ghostscript
 * for predictors, and bytes worked out by hand. Small helpers make repeatable input and damaged
 * streams, which then go through the one-shot functions and through the classes that take data in
 * pieces. The piecewise results are compared with the one-shot ones, so a change to either path
 * shows as a difference between them. For decoding, the common rule is that bad, cut or oversized
 * input gives the bytes decoded up to that point, or none, and never an error to the caller.
 */
#include "engine/core/flate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/ghostscript_filter.h"

namespace pvx {
namespace {

// Turns bytes into text such as "1F 8B", so that a failed comparison prints something readable.
// The loop variable is unsigned because a char of 0xF0 may be negative, and shifting it would then
// index outside kDigits.
std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (const unsigned char c : bytes) {
    if (!text.empty()) text += ' ';
    text += kDigits[c >> 4];
    text += kDigits[c & 15];
  }
  return text;
}

// Takes ints since a value like 0xFF would be a narrowing error in a list of signed chars. Zero
// bytes are kept, where a string literal would end at the first one.
std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (const int v : values) bytes.push_back(static_cast<char>(v));
  return bytes;
}

// The same seed gives the same bytes on every platform, as the standard fixes the output of
// mt19937; a failure can therefore be repeated.
std::string RandomBytes(std::size_t count, std::uint32_t seed) {
  std::mt19937 generator(seed);
  std::string bytes(count, '\0');
  for (char& c : bytes) c = static_cast<char>(generator() & 0xFF);
  return bytes;
}

// Text with enough repetition to compress well and enough variety to need many deflate blocks.
std::string LongText(std::size_t count) {
  std::string text;
  for (std::size_t line = 0; text.size() < count; ++line)
    text += "line " + std::to_string(line) + ": the quick brown fox jumps over the lazy dog " +
            std::to_string(line * line % 977) + "\n";
  text.resize(count);
  return text;
}

// zlib's own one-shot inflate, as the reference for what FlateCompressText writes.
std::string ZlibUncompress(const std::string& data, std::size_t size) {
  // size must be at least the decoded length, because uncompress fails when the output does not
  // fit. length goes in as the room available and comes back as the bytes written.
  std::string output(size, '\0');
  uLongf length = static_cast<uLongf>(size);
  if (uncompress(reinterpret_cast<Bytef*>(output.data()), &length, reinterpret_cast<const Bytef*>(data.data()),
                 static_cast<uLong>(data.size())) != Z_OK)
    return "<uncompress failed>";
  output.resize(length);
  return output;
}

// A zlib stream whose deflate data holds first, then a block of the reserved type 3, which inflate rejects the
// moment it reaches it.
std::string StreamWithBadBlockAfter(const std::string& first) {
  z_stream stream{};
  EXPECT_EQ(deflateInit(&stream, Z_DEFAULT_COMPRESSION), Z_OK);
  // deflateBound covers a stream that is finished in one go; the extra 64 bytes leave room for the
  // empty block that a sync flush adds.
  std::string output(deflateBound(&stream, first.size()) + 64, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(first.data()));
  stream.avail_in = static_cast<uInt>(first.size());
  stream.next_out = reinterpret_cast<Bytef*>(output.data());
  stream.avail_out = static_cast<uInt>(output.size());
  // The sync flush writes out all pending data and ends on a byte boundary, so the next byte
  // appended starts a new block header. The stream is left unfinished, hence Z_OK and not
  // Z_STREAM_END.
  EXPECT_EQ(deflate(&stream, Z_SYNC_FLUSH), Z_OK);
  output.resize(stream.total_out);
  deflateEnd(&stream);
  // Deflate reads bits from the lowest up: of 0xFF the first bit says "last block" and the next
  // two, both set, give block type 3.
  return output + Bytes({0xFF, 0xFF, 0xFF, 0xFF});
}

TEST(FlateCompression, RoundTripsAndWritesZlibStreams) {
  // One byte, text that compresses well, random bytes that hardly compress at all, and a mebibyte
  // of zeros, which expands enormously on the way back.
  const std::vector<std::string> inputs = {"x", LongText(300000), RandomBytes(70000, 1), std::string(1 << 20, '\0')};
  for (const std::string& input : inputs) {
    SCOPED_TRACE(input.size());
    const std::string compressed = FlateCompressText(input);
    ASSERT_GE(compressed.size(), 2u);
    EXPECT_EQ(static_cast<unsigned char>(compressed[0]) & 0x0F, 8) << "zlib header with the deflate method";
    EXPECT_EQ(ZlibUncompress(compressed, input.size()), input);
    EXPECT_EQ(FlateDecompressText(compressed), input);
  }
  // Deflate shrinks data by at most about 1032 to 1, so 1048576 zeros need a little over 1000
  // bytes; 2000 leaves some margin while still demanding real compression.
  EXPECT_LT(FlateCompressText(std::string(1 << 20, '\0')).size(), 2000u);
}

// Pictures are compressed a row at a time: the stream must be the one the whole input gives at once, byte
// for byte, however the input is cut (rows of one byte, odd sizes, slices larger than the output room).
TEST(FlateCompression, SlicesGiveTheStreamOfTheWholeInput) {
  const std::vector<std::string> inputs = {"x", LongText(300000), RandomBytes(70000, 1), std::string(1 << 20, '\0'),
                                           RandomBytes(200000, 2) + std::string(100000, 'a')};
  for (const std::string& input : inputs) {
    for (const std::size_t slice : {std::size_t{1}, std::size_t{3826}, std::size_t{65536}, input.size()}) {
      SCOPED_TRACE(std::to_string(input.size()) + " in slices of " + std::to_string(slice));
      // Single bytes are fed only for inputs of up to 100000 bytes, here "x" and the 70000 random
      // ones; the others would need hundreds of thousands of calls for each compressor.
      if (slice == 1 && input.size() > 100000) continue;
      TFlateCompressor compressor;
      // Handed to a sink, the same stream arrives in pieces of bounded size and nothing is kept.
      std::string sunk;
      std::size_t largest = 0;
      TFlateCompressor sinking(-1, false, [&](std::string_view piece) {
        sunk += piece;
        largest = std::max(largest, piece.size());
      });
      // substr shortens the last slice to what is left, so the slice need not divide the input
      // evenly.
      for (std::size_t at = 0; at < input.size(); at += slice) {
        compressor.Add(std::string_view(input).substr(at, slice));
        sinking.Add(std::string_view(input).substr(at, slice));
      }
      const std::string whole = FlateCompressText(input);
      EXPECT_EQ(compressor.Finish(), whole);
      // With a sink the stream has already been handed over, so Finish returns nothing. The
      // comparison of sunk must come after this call, since deflate holds back output until it is
      // told that the input has ended.
      EXPECT_EQ(sinking.Finish(), "");
      // A plain truth check: on a mismatch it does not print two large binary strings.
      EXPECT_TRUE(sunk == whole);
      EXPECT_LE(largest, 65536u);
    }
  }
  // Without input there is no stream at all, in agreement with FlateCompressText(""), whereas zlib
  // itself would write a short stream for empty data.
  EXPECT_EQ(TFlateCompressor().Finish(), "");
}

TEST(FlateCompression, EmptyInputGivesEmptyBytesBothWays) {
  EXPECT_EQ(FlateCompressText(""), "");
  EXPECT_EQ(FlateDecompressText(""), "");
}

TEST(FlateDecompression, TruncatedDataGivesWhatCameBeforeTheCut) {
  const std::string input = LongText(400000);
  const std::string compressed = FlateCompressText(input);
  std::size_t previousLength = 0;
  // The cuts rise, and each decoded length must exceed the one before. This rules out a decoder
  // that gives up at the same early point whatever it is handed.
  for (const std::size_t cut : {compressed.size() / 4, compressed.size() / 2, compressed.size() * 3 / 4}) {
    SCOPED_TRACE(cut);
    const std::string decoded = FlateDecompressText(compressed.substr(0, cut));
    EXPECT_GT(decoded.size(), previousLength);
    EXPECT_LT(decoded.size(), input.size());
    EXPECT_EQ(decoded, input.substr(0, decoded.size()));
    previousLength = decoded.size();
  }
  // Only the checksum is missing: every byte is there.
  EXPECT_EQ(FlateDecompressText(compressed.substr(0, compressed.size() - 4)), input);
}

TEST(FlateDecompression, DataErrorKeepsTheBytesBeforeIt) {
  const std::string first = LongText(50000);
  // The whole of first is expected, because the sync flush in the helper placed all of it ahead of
  // the bad block.
  EXPECT_EQ(FlateDecompressText(StreamWithBadBlockAfter(first)), first);

  std::string badChecksum = FlateCompressText(first);
  // The last byte belongs to the Adler-32 checksum. XOR with a non-zero value changes it whatever
  // it was, so the checksum is certain to be wrong while the deflate data stays intact.
  badChecksum.back() ^= 0x55;
  EXPECT_EQ(FlateDecompressText(badChecksum), first);
}

TEST(FlateDecompression, BytesAfterTheStreamEndAreIgnored) {
  const std::string input = LongText(1000);
  EXPECT_EQ(FlateDecompressText(FlateCompressText(input) + "\r\nendstream"), input);
}

TEST(FlateDecompression, DataThatIsNotAZlibStreamGivesEmptyBytes) {
  const std::string input = LongText(5000);
  const std::string zlibData = FlateCompressText(input);
  // Removes the two header bytes and the four checksum bytes, six in all, and leaves bare deflate
  // data.
  const std::string rawDeflate = zlibData.substr(2, zlibData.size() - 6);
  const std::string gzipHeader = Bytes({0x1F, 0x8B, 0x08, 0x00}) + rawDeflate;
  // A zlib header needs 8 in the low four bits of its first byte, and its two bytes read as one
  // big-endian number must divide by 31. The 'h' of "hello" is 0x68 and meets the first rule, but
  // 0x6865 leaves a remainder of 3. The gzip byte 0x1F already fails the first.
  for (const std::string& data : {std::string("hello world, plainly not compressed"), rawDeflate, gzipHeader}) {
    SCOPED_TRACE(Hex(data.substr(0, 8)));
    EXPECT_EQ(FlateDecompressText(data), "");
  }
}

TEST(FlateDecompression, StreamNeedingAPresetDictionaryEndsWithoutOutput) {
  const std::string dictionary = "a preset dictionary";
  const std::string input = "a preset dictionary helps a preset dictionary";
  z_stream stream{};
  ASSERT_EQ(deflateInit(&stream, Z_DEFAULT_COMPRESSION), Z_OK);
  // The dictionary must be set after deflateInit and before the first deflate. It marks the header
  // as needing a dictionary, and inflate stops there, before any output.
  ASSERT_EQ(deflateSetDictionary(&stream, reinterpret_cast<const Bytef*>(dictionary.data()),
                                 static_cast<uInt>(dictionary.size())),
            Z_OK);
  std::string compressed(256, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
  stream.avail_in = static_cast<uInt>(input.size());
  stream.next_out = reinterpret_cast<Bytef*>(compressed.data());
  stream.avail_out = static_cast<uInt>(compressed.size());
  // The 45 input bytes fit easily into 256, so a single call finishes the stream.
  ASSERT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  compressed.resize(stream.total_out);
  deflateEnd(&stream);
  EXPECT_EQ(FlateDecompressText(compressed), "");
}

TEST(FlateDecompression, OutputStopsAtTheLimit) {
  // 8 MiB of zeros shrink to roughly 8 KB. The assertion makes sure the input really is small, so
  // that the limits below are what stops the output.
  const std::string bomb = FlateCompressText(std::string(8 << 20, '\0'));
  ASSERT_LT(bomb.size(), 10000u);
  // The output must stop at exactly the limit, with neither a rounded-up buffer nor an empty
  // result: a limit of 1000 gives 1000 bytes.
  for (const std::int64_t limit : {std::int64_t{1}, std::int64_t{1000}, std::int64_t{5} << 20}) {
    SCOPED_TRACE(limit);
    EXPECT_EQ(FlateDecompressText(bomb, limit), std::string(static_cast<std::size_t>(limit), '\0'));
  }
  EXPECT_EQ(FlateDecompressText(bomb, std::int64_t{8} << 20).size(), std::size_t{8} << 20);
  // A limit above the real size adds nothing: 9 MiB allowed still gives 8 MiB. Zero, next, means
  // no output and not "no limit".
  EXPECT_EQ(FlateDecompressText(bomb, std::int64_t{9} << 20).size(), std::size_t{8} << 20);
  EXPECT_EQ(FlateDecompressText(bomb, 0), "");
}


TEST(FlateMeter, CountsWhatEachLongerPrefixInflatesTo) {
  const std::string text = LongText(300000);
  const std::string data = FlateCompressText(text);
  const std::string damaged = StreamWithBadBlockAfter(LongText(5000));
  for (const std::string* stream : {&data, &damaged}) {
    for (const std::int64_t limit : {std::int64_t{100}, std::int64_t{70000}, kMaxDecodedSize}) {
      SCOPED_TRACE(limit);
      TFlateMeter meter(limit);
      std::size_t fed = 0;
      // Cuts must not fall, since cut - fed is unsigned. The half appears twice, so one Feed gets
      // an empty piece and has to return the same total again.
      for (const std::size_t cut : {std::size_t{1}, std::size_t{2}, std::size_t{100}, stream->size() / 2,
                                    stream->size() / 2, stream->size()}) {
        // Feed returns the running total, not what the latest piece added, so it can be held
        // against a one-shot decode of the whole prefix under the same limit.
        EXPECT_EQ(meter.Feed(std::string_view(*stream).substr(fed, cut - fed)),
                  std::ssize(FlateDecompressText(stream->substr(0, cut), limit)))
            << "prefix of " << cut;
        fed = cut;
      }
    }
  }
  // With a sink, the pieces are the bytes inflated, up to the limit and the damage.
  for (const std::string* stream : {&data, &damaged}) {
    for (const std::int64_t limit : {std::int64_t{100}, std::int64_t{70000}, kMaxDecodedSize}) {
      std::string pieces;
      TFlateMeter meter(limit, [&pieces](std::string_view piece) { pieces += piece; });
      meter.Feed(std::string_view(*stream).substr(0, stream->size() / 2));
      meter.Feed(std::string_view(*stream).substr(stream->size() / 2));
      EXPECT_EQ(pieces, FlateDecompressText(*stream, limit)) << "limit " << limit;
    }
  }
  // Bytes after the stream's end, or in place of one, add nothing.
  TFlateMeter meter(kMaxDecodedSize);
  // The tail comes once in the same piece as the stream's end and once in a later call; the total
  // must stay the text's length both times.
  EXPECT_EQ(meter.Feed(data + "tail"), std::ssize(text));
  EXPECT_EQ(meter.Feed("more"), std::ssize(text));
  TFlateMeter none(kMaxDecodedSize);
  EXPECT_EQ(none.Feed("not zlib"), 0);
}


// The arguments run predictor, colours, bits per component, columns. The tables below give bare
// numbers in this order.
TPDFFlateParms Parms(std::int32_t predictor, std::int32_t colors, std::int32_t bitsPerComponent,
                     std::int32_t columns) {
  TPDFFlateParms parms;
  parms.Predictor = predictor;
  parms.Colors = colors;
  parms.BitsPerComponent = bitsPerComponent;
  parms.Columns = columns;
  return parms;
}

// TPredictorRows fed the data in pieces of the given size, its rows joined.
std::string RowsInPieces(const std::string& data, const TPDFFlateParms& parms, std::size_t piece) {
  std::string joined;
  // There is no closing call: what is to come out must have come out during Add. An incomplete
  // last row is therefore left out, as UndoPredictor leaves it out.
  TPredictorRows rows(parms, kMaxDecodedSize, [&joined](std::string_view row) { joined += row; });
  for (std::size_t at = 0; at < data.size(); at += piece) rows.Add(std::string_view(data).substr(at, piece));
  return joined;
}

// filtered holds the rows as the predictor wrote them, before any compression; expected holds the
// plain samples.
struct TPredictorCase {
  const char* name;
  TPDFFlateParms parms;
  std::string filtered;
  std::string expected;
};

TEST(FlatePredictor, UndoesPNGAndTIFFRows) {
  // PNG rows start with a type byte, and that byte picks the method, not the Predictor number. Up:
  // 1 2 3, then differences 1 1 1, give 2 3 4. Average under FF FF: (0 + 255) / 2 is 7F, then (7F
  // + FF) / 2 is BF, plus 1 is C0; a sum kept in a byte would give 40. TIFF rows have no type byte
  // and add sample to sample: the 4-bit samples 1 1 F 2 become 1 2 1 3.
  const TPredictorCase cases[] = {
      {"PNG Up, two rows", Parms(12, 1, 8, 3), Bytes({2, 1, 2, 3, 2, 1, 1, 1}), Bytes({1, 2, 3, 2, 3, 4})},
      {"PNG None", Parms(10, 1, 8, 2), Bytes({0, 5, 6, 0, 7, 8}), Bytes({5, 6, 7, 8})},
      {"PNG Sub over three-byte pixels, wrapping", Parms(11, 3, 8, 2), Bytes({1, 0x10, 0x20, 0xF0, 1, 2, 0x20}),
       Bytes({0x10, 0x20, 0xF0, 0x11, 0x22, 0x10})},
      {"PNG Average without byte overflow", Parms(13, 1, 8, 2), Bytes({0, 0xFF, 0xFF, 3, 0, 1}),
       Bytes({0xFF, 0xFF, 0x7F, 0xC0})},
      {"PNG Average, first row halves the left byte", Parms(13, 1, 8, 3), Bytes({3, 0x10, 4, 2, 3, 1, 2, 3}),
       Bytes({0x10, 0x0C, 0x08, 0x09, 0x0C, 0x0D})},
      {"PNG Paeth choosing up, upper left and left", Parms(14, 1, 8, 2),
       Bytes({0, 0x0F, 0x14, 4, 0xFB, 0x01, 4, 0x1E, 0x02}), Bytes({0x0F, 0x14, 0x0A, 0x10, 0x28, 0x2A})},
      {"PNG optimum: a type byte per row, unknown types unchanged", Parms(15, 1, 8, 2),
       Bytes({0, 5, 6, 2, 1, 1, 1, 3, 4, 7, 9, 9}), Bytes({5, 6, 6, 7, 3, 7, 9, 9})},
      {"PNG 4-bit RGB takes two bytes per pixel", Parms(11, 3, 4, 2), Bytes({1, 0x12, 0x34, 0x56}),
       Bytes({0x12, 0x34, 0x68})},
      {"PNG 16-bit grey takes two bytes per pixel", Parms(11, 1, 16, 2), Bytes({1, 0x01, 0xFF, 0x01, 0x01}),
       Bytes({0x01, 0xFF, 0x02, 0x00})},
      {"PNG rows cut after the last whole row", Parms(12, 1, 8, 2), Bytes({2, 1, 2, 2, 1, 1, 2, 5}),
       Bytes({1, 2, 2, 3})},
      {"TIFF 8-bit RGB, each row on its own", Parms(2, 3, 8, 3),
       Bytes({0x10, 0x20, 0x30, 1, 2, 3, 0xFF, 0xFF, 0xFF, 1, 1, 1, 1, 1, 1, 0, 0, 0}),
       Bytes({0x10, 0x20, 0x30, 0x11, 0x22, 0x33, 0x10, 0x21, 0x32, 1, 1, 1, 2, 2, 2, 2, 2, 2})},
      {"TIFF rows cut after the last whole row", Parms(2, 1, 8, 2), Bytes({1, 2, 3, 4, 5}), Bytes({1, 3, 3, 7})},
      {"TIFF 4-bit samples wrap within the sample", Parms(2, 1, 4, 4), Bytes({0x11, 0xF2}), Bytes({0x12, 0x13})},
      {"TIFF 16-bit samples carry into the high byte", Parms(2, 1, 16, 2), Bytes({0x00, 0xFF, 0x00, 0x01}),
       Bytes({0x00, 0xFF, 0x01, 0x00})},
      {"TIFF 1-bit samples, padding bits untouched", Parms(2, 1, 1, 7), Bytes({0x80, 0x41}), Bytes({0xFE, 0x7F})},
      {"TIFF 2-bit two-colour pixels", Parms(2, 2, 2, 2), Bytes({0x1B}), Bytes({0x18})},
  };
  for (const TPredictorCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Hex(FlateDecodeWithPredictor(FlateCompressText(c.filtered), c.parms)), Hex(c.expected));
    EXPECT_EQ(Hex(UndoPredictor(c.filtered, c.parms)), Hex(c.expected));
    // Pieces of 1, 2 and 5 bytes split rows at different places, at times between the type byte
    // and its data, so state has to carry over from one Add to the next.
    for (const std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{5}, c.filtered.size()})
      EXPECT_EQ(Hex(RowsInPieces(c.filtered, c.parms, piece)), Hex(c.expected)) << "in pieces of " << piece;
  }
}

TEST(FlatePredictor, RowsOfNoLengthOrLongerThanTheDataGiveEmptyBytes) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  const std::string data = Bytes({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
  // Zero and negative factors, products past 64 bits (three times the 32-bit maximum), and rows
  // that are valid but longer than the twelve bytes, such as 13 columns of one byte. The leading 0
  // is overwritten in the loop.
  const TPDFFlateParms shapes[] = {
      Parms(0, 1, 8, 0),          Parms(0, 0, 8, 4),       Parms(0, 1, 0, 4),    Parms(0, 1, 8, -4),
      Parms(0, -3, 8, 4),         Parms(0, 1, -8, 4),      Parms(0, kMax, kMax, kMax), Parms(0, 3, 16, kMax),
      Parms(0, 1, 8, 13),         Parms(0, kMax, 8, 1),
  };
  for (const std::int32_t predictor : {2, 10, 12, 15}) {
    // Taken by value, so that setting Predictor leaves the table as it is for the next round.
    for (TPDFFlateParms parms : shapes) {
      parms.Predictor = predictor;
      SCOPED_TRACE(testing::Message() << "Predictor " << predictor << " Colors " << parms.Colors << " Bits "
                                      << parms.BitsPerComponent << " Columns " << parms.Columns);
      EXPECT_EQ(UndoPredictor(data, parms), "");
      EXPECT_EQ(FlateDecodeWithPredictor(FlateCompressText(data), parms), "");
      EXPECT_EQ(RowsInPieces(data, parms, 5), "");
    }
  }
  // A PNG row of twelve bytes needs a thirteenth for its type byte.
  EXPECT_EQ(UndoPredictor(data, Parms(10, 1, 8, 12)), "");
  // Eleven columns and the type byte use up the twelve bytes exactly. The type is 0, so the row
  // comes back unchanged.
  EXPECT_EQ(Hex(UndoPredictor(data, Parms(10, 1, 8, 11))), Hex(data.substr(1)));
}

TEST(FlatePredictor, OtherPredictorsLeaveTheDataWhole) {
  const std::string data = Bytes({1, 2, 3, 4, 5, 6, 7});
  // These values select no row method, so the shape must not matter: 0 columns, or 100 with only 7
  // bytes of data, would give empty bytes with a real predictor.
  for (const std::int32_t predictor : {-1, 0, 1, 3, 9}) {
    for (const std::int32_t columns : {0, 2, 100}) {
      SCOPED_TRACE(testing::Message() << "Predictor " << predictor << " Columns " << columns);
      EXPECT_EQ(UndoPredictor(data, Parms(predictor, 1, 8, columns)), data);
      EXPECT_EQ(RowsInPieces(data, Parms(predictor, 1, 8, columns), 3), data);
      EXPECT_EQ(FlateDecodeWithPredictor(FlateCompressText(data), Parms(predictor, 1, 8, columns)), data);
    }
  }
}

// Ghostscript's predictor encoders (PNG types and TIFF differencing at any sample width) are the reference.
TEST(FlatePredictor, UndoesWhatGhostscriptPredicted) {
  struct TShape {
    std::int32_t predictor, colors, bits, columns;
  };
  const TShape shapes[] = {
      {2, 3, 8, 17},  {2, 1, 1, 37},  {2, 3, 4, 5},   {2, 1, 2, 13},  {2, 2, 16, 9},  {10, 3, 8, 17},
      {11, 3, 8, 17}, {12, 3, 8, 17}, {13, 3, 8, 17}, {14, 3, 8, 17}, {15, 3, 8, 17}, {14, 1, 1, 37},
      {14, 3, 4, 5},  {14, 4, 16, 6}, {13, 1, 2, 13}, {11, 2, 16, 9},
  };
  constexpr std::int64_t kRows = 23;
  std::uint32_t seed = 7;
  for (const TShape& shape : shapes) {
    const TPDFFlateParms parms = Parms(shape.predictor, shape.colors, shape.bits, shape.columns);
    SCOPED_TRACE(testing::Message() << "Predictor " << shape.predictor << " Colors " << shape.colors << " Bits "
                                    << shape.bits << " Columns " << shape.columns);
    const std::int64_t rowBits = std::int64_t{shape.bits} * shape.colors * shape.columns;
    // Rows fill whole bytes: 37 one-bit samples take (37 + 7) / 8 = 5 bytes, with 3 bits of
    // padding.
    const std::int64_t rowLength = (rowBits + 7) / 8;
    // Samples of a few nearby values, as in real images, so that every prediction type wins somewhere.
    std::string image = RandomBytes(static_cast<std::size_t>(rowLength * kRows), seed++);
    // Every third byte, from the second on, becomes the byte before it plus 0 to 3; the others
    // stay random.
    for (std::size_t i = 1; i < image.size(); i += 3) image[i] = static_cast<char>(image[i - 1] + (image[i] & 3));
    if (rowBits % 8 != 0) {
      // Keeps the used high bits of a row's last byte: with 37 bits, 37 % 8 = 5, so the mask is
      // 0xFF << 3, or F8. The final comparison covers whole bytes, padding included, so the
      // padding has to be a known zero.
      const auto keep = static_cast<unsigned char>(0xFF << (8 - rowBits % 8));
      for (std::int64_t row = 1; row <= kRows; ++row) image[row * rowLength - 1] &= static_cast<char>(keep);
    }
    const std::optional<std::string> encoded = test::GhostscriptEncode(
        image, "<< /Predictor " + std::to_string(shape.predictor) + " /Colors " + std::to_string(shape.colors) +
                   " /BitsPerComponent " + std::to_string(shape.bits) + " /Columns " +
                   std::to_string(shape.columns) + " >> /FlateEncode filter");
    // GTEST_SKIP returns from the test, so the first shape that cannot be encoded ends the whole
    // loop.
    if (!encoded) GTEST_SKIP() << "Ghostscript is not available";
    EXPECT_EQ(Hex(FlateDecodeWithPredictor(*encoded, parms)), Hex(image));
  }
}

}  // namespace
}  // namespace pvx
