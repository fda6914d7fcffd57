// GIF pictures (GIF87a): the bitmap is reduced to at most 256 colours by an octree quantizer, its palette
// indexes looked up through a 15-bit colour cache, and the pixels compressed with GIF's LZW into data
// sub-blocks.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/tobject.h"
#include "engine/images/lzw_hash_table.h"
#include "platform/gdi/bitmap.h"
#include "platform/os/stream.h"

namespace pvx {

class TOctreeNode : public TObject {
public:
  bool Leaf = false;
  // 64-bit, so that a page of one colour cannot overflow its sums.
  std::uint64_t PixelCount = 0;
  std::uint64_t RedSum = 0;
  std::uint64_t GreenSum = 0;
  std::uint64_t BlueSum = 0;
  // The next node of the same level's reducible list; not owned.
  TOctreeNode* Next = nullptr;
  std::array<std::unique_ptr<TOctreeNode>, 8> Children;
  std::int32_t PaletteIndex = 0;
};

class TColorQuantizer : public TObject {
public:
  // colorBits: the depth of the tree (8 for full 24-bit colour).
  TColorQuantizer(std::int32_t maxColors, std::int32_t colorBits);

  // A new 8-bit bitmap of the source's size whose 256-entry palette holds the quantized colours (black
  // past the last) and whose pixels index it. The source must be 24-bit.
  TBitmap QuantizeBitmap(const TBitmap& bitmap);

private:
  // Adds the colour to its leaf (made when missing) and gives the leaf.
  TOctreeNode& AddColor(std::uint8_t r, std::uint8_t g, std::uint8_t b);
  static void AddToLeaf(TOctreeNode& leaf, std::uint8_t r, std::uint8_t g, std::uint8_t b);
  void ReduceTree();
  void FillPalette(TOctreeNode& node, std::vector<TPaletteEntry>& palette);

  std::unique_ptr<TOctreeNode> fRoot;
  std::uint32_t fLeafCount = 0;
  // Per level, the nodes that can still be merged into leaves, newest first.
  std::array<TOctreeNode*, 8> fReducible{};
  std::int32_t fMaxColors;
  std::int32_t fColorBits;
};

// Palette indexes by colour. Colours seen before are cached by their 5-5-5 cell; a colour that is itself a
// palette entry always gets that entry, so pictures of at most 256 colours keep every colour.
class TFastColorLookup : public TObject {
public:
  explicit TFastColorLookup(const std::vector<TPaletteEntry>& palette);

  std::uint8_t Lookup(std::uint8_t r, std::uint8_t g, std::uint8_t b);

private:
  static std::uint32_t CellKey(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return (std::uint32_t{b} >> 3) * 1024 + (std::uint32_t{g} >> 3) * 32 + (std::uint32_t{r} >> 3);
  }
  std::int32_t ExactEntry(std::uint8_t r, std::uint8_t g, std::uint8_t b) const;

  std::vector<TPaletteEntry> fPalette;
  // Palette indexes by 5-5-5 cell, -1 until looked up.
  std::vector<std::int16_t> fInverse;
  // Palette indexes by exact colour (r + 256 g + 65536 b), sorted by colour.
  std::vector<std::pair<std::uint32_t, std::uint8_t>> fExact;
};

// Writes bytes as GIF data sub-blocks of up to 255 bytes; the last, shorter block goes out on Flush.
class TGIFStream : public TObject {
public:
  explicit TGIFStream(std::string& target) : fTarget(target) {}

  void Put(std::uint8_t byte);
  void Flush();

private:
  std::string& fTarget;
  std::string fBlock;
};

// GIF's LZW: codes from minimum size + 1 up to 12 bits, least significant bit first.
class TGIFEncoder : public TObject {
public:
  // Appends the image data part of a GIF image (minimum code size, sub-blocks, terminator) for pixels of
  // width x height indexes.
  void EncodeImage(std::string& target, std::int32_t bitsPerPixel, const std::uint8_t* data, std::int32_t height,
                   std::int32_t width);

private:
  void CompressPixels();
  void PutCode(std::uint32_t code);
  void ResetCodes();

  TGIFStream* fStream = nullptr;
  std::int32_t fInitialWidth = 0;
  std::int32_t fWidth = 0;
  std::uint32_t fMaxCode = 0;
  std::uint32_t fClearCode = 0;
  std::uint32_t fEndCode = 0;
  std::uint32_t fFirstFree = 0;
  std::uint32_t fBucket = 0;
  std::int32_t fBits = 0;
  bool fClearFlag = false;
  std::int64_t fPixelCount = 0;
  const std::uint8_t* fData = nullptr;
  THashTable fTable;
};

class TPDFGIFWriter : public TObject {
public:
  // Quantizes (a 24-bit copy of) the bitmap and keeps the result.
  void SetBitmap(const TBitmap& bitmap);
  // Writes the GIF file at the stream's position; false (nothing written) when a side exceeds GIF's 65535.
  bool SaveToStream(TStream& stream) const;

private:
  std::int32_t fWidth = 0;
  std::int32_t fHeight = 0;
  TBitmap fBitmap;
};

}  // namespace pvx
