// The decoder of CCITTFaxDecode image data: Modified Huffman (K = 0), Group 3 two-dimensional (K > 0) and
// Group 4 (K < 0), into packed one-bit rows in which a set bit is a black pixel.
#pragma once

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "engine/core/tobject.h"

namespace pvx {

class ECCITTError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

using TCCITTByteArray = std::vector<std::uint8_t>;
using TCCITTIntegerArray = std::vector<std::int32_t>;

class TPVXCCITTDecoder : public TObject {
public:
  // width is the /Columns value, height the rows to decode. With byteAlign (/EncodedByteAlign) every row
  // starts on a byte boundary.
  TPVXCCITTDecoder(std::int32_t width, std::int32_t height, bool byteAlign);

  // Bytes per output row: (width + 7) / 8.
  std::int32_t Stride() const;
  // Keeps only count of the height rows in the output (1 <= count <= height), picked as nearest-row
  // thinning picks them: output row y is decoded row y * height / count. Every row up to the last kept one is
  // still decoded (each refers to the one above), but a very tall fax takes only the memory of the rows that
  // are drawn, and decoding stops after the last of them.
  void KeepRows(std::int32_t count) { fKeptRows = count; }
  // Decodes only the first count rows (the others stay 0): the rows that the page shows.
  void DecodeRowsUpTo(std::int32_t count) { fRowsShown = count; }

  // Each decode restarts at the first bit of data and first sets output to kept rows * Stride() zero bytes
  // (or empties it when width x height is no valid image size). Output row r starts at byte r * Stride();
  // pixel x is bit 7 - x mod 8 of byte x / 8.

  // Errors end decoding silently; the rows decoded so far stay.
  void DecodeModifiedHuffman(TCCITTByteArray& output, std::string_view data);
  // Errors leave as ECCITTError; the rows decoded so far stay in output.
  void DecodeGroup3TwoD(TCCITTByteArray& output, std::string_view data);
  // False, with an all-zero output, when the data is not valid Group 4 data.
  bool DecodeGroup4(TCCITTByteArray& output, std::string_view data);
  // Bits of the data that the last successful Group 4 decode read.
  std::int64_t BitsRead() const { return fBitsRead; }

private:
  enum class TRowEnd { Complete, CodeLeftUnread, ElementsFull };

  class TBitReader;

  bool PrepareOutput(TCCITTByteArray& output);
  void StartRow();
  bool Record(std::int32_t position);
  std::int32_t ReferenceElement(std::size_t index) const;
  void FindB1(std::int32_t a0, bool black, std::int32_t& b1, std::int32_t& b2);
  void SetBlack(std::int32_t row, std::int32_t from, std::int32_t to);
  // The rows to decode: up to the last kept one, and no further than the rows shown.
  std::int32_t RowsNeeded() const;
  // The start of decoded row's place in the output, or null when the row is not kept.
  std::uint8_t* KeptRow(std::int32_t row) const;
  std::int32_t ReadRun(TBitReader& reader, bool black);
  bool SkipLineStart(TBitReader& reader, bool endOfLineMode, bool alignFirst);
  void DecodeRows(TBitReader& reader, bool group4);
  TRowEnd DecodeOneDRow(TBitReader& reader, std::int32_t row);
  TRowEnd DecodeTwoDRow(TBitReader& reader, std::int32_t row, bool group4);
  std::int32_t DecodeUncompressed(TBitReader& reader, std::int32_t row, std::int32_t position, bool& black);

  std::int32_t fWidth;
  std::int32_t fHeight;
  std::int32_t fKeptRows;
  std::int32_t fRowsShown = std::numeric_limits<std::int32_t>::max();
  bool fByteAlign;
  TCCITTByteArray* fOutput = nullptr;
  // Changing elements of the reference row and of the current row, swapped at the start of each row.
  TCCITTIntegerArray fReferenceElements;
  TCCITTIntegerArray fCurrentElements;
  // Where the last search for b1 in the reference elements stopped.
  std::size_t fReferenceIndex = 0;
  std::int64_t fBitsRead = 0;
};

}  // namespace pvx
