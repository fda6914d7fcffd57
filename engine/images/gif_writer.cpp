#include "engine/images/gif_writer.h"

#include <algorithm>
#include <cstdlib>

namespace pvx {

TColorQuantizer::TColorQuantizer(std::int32_t maxColors, std::int32_t colorBits)
    : fMaxColors(maxColors), fColorBits(std::clamp(colorBits, 1, 8)) {}

TOctreeNode& TColorQuantizer::AddColor(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  std::unique_ptr<TOctreeNode>* slot = &fRoot;
  for (std::int32_t level = 0;; ++level) {
    if (!*slot) {
      *slot = std::make_unique<TOctreeNode>();
      TOctreeNode& created = **slot;
      if (level == fColorBits) {
        created.Leaf = true;
        ++fLeafCount;
      } else {
        created.Next = fReducible[static_cast<std::size_t>(level)];
        fReducible[static_cast<std::size_t>(level)] = &created;
      }
    }
    TOctreeNode& node = **slot;
    if (node.Leaf) {
      AddToLeaf(node, r, g, b);
      return node;
    }
    const int shift = 7 - level;
    const int index = ((r >> shift) & 1) * 4 + ((g >> shift) & 1) * 2 + ((b >> shift) & 1);
    slot = &node.Children[static_cast<std::size_t>(index)];
  }
}

void TColorQuantizer::AddToLeaf(TOctreeNode& leaf, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  ++leaf.PixelCount;
  leaf.RedSum += r;
  leaf.GreenSum += g;
  leaf.BlueSum += b;
}

void TColorQuantizer::ReduceTree() {
  std::int32_t level = fColorBits - 1;
  while (level > 0 && !fReducible[static_cast<std::size_t>(level)]) --level;
  TOctreeNode* node = fReducible[static_cast<std::size_t>(level)];
  if (!node) return;
  fReducible[static_cast<std::size_t>(level)] = node->Next;
  std::uint32_t children = 0;
  for (std::unique_ptr<TOctreeNode>& child : node->Children) {
    if (!child) continue;
    node->PixelCount += child->PixelCount;
    node->RedSum += child->RedSum;
    node->GreenSum += child->GreenSum;
    node->BlueSum += child->BlueSum;
    child.reset();
    ++children;
  }
  node->Leaf = true;
  fLeafCount -= children - 1;
}

void TColorQuantizer::FillPalette(TOctreeNode& node, std::vector<TPaletteEntry>& palette) {
  if (!node.Leaf) {
    for (std::unique_ptr<TOctreeNode>& child : node.Children)
      if (child) FillPalette(*child, palette);
    return;
  }
  node.PaletteIndex = static_cast<std::int32_t>(palette.size());
  TPaletteEntry entry;
  if (node.PixelCount > 0) {
    entry.Red = static_cast<std::uint8_t>(node.RedSum / node.PixelCount);
    entry.Green = static_cast<std::uint8_t>(node.GreenSum / node.PixelCount);
    entry.Blue = static_cast<std::uint8_t>(node.BlueSum / node.PixelCount);
  }
  palette.push_back(entry);
}

TBitmap TColorQuantizer::QuantizeBitmap(const TBitmap& bitmap) {
  // Pages hold long runs of one colour: a pixel like the one before goes straight to the same leaf, which
  // stays a leaf until the row ends and the tree is reduced.
  for (std::int32_t y = 0; y < bitmap.Height(); ++y) {
    const std::uint8_t* pixel = bitmap.ScanLine(y);
    TOctreeNode* leaf = nullptr;
    for (std::int32_t x = 0; x < bitmap.Width(); ++x, pixel += 3) {
      if (leaf && x > 0 && std::equal(pixel, pixel + 3, pixel - 3)) AddToLeaf(*leaf, pixel[2], pixel[1], pixel[0]);
      else leaf = &AddColor(pixel[2], pixel[1], pixel[0]);
    }
    while (fLeafCount > static_cast<std::uint32_t>(fMaxColors)) ReduceTree();
  }
  std::vector<TPaletteEntry> palette;
  if (fRoot) FillPalette(*fRoot, palette);
  TFastColorLookup lookup(palette);
  palette.resize(256);

  TBitmap quantized(bitmap.Width(), bitmap.Height(), TPixelFormat::pf8bit);
  quantized.SetPalette(palette);
  for (std::int32_t y = 0; y < bitmap.Height(); ++y) {
    const std::uint8_t* pixel = bitmap.ScanLine(y);
    std::uint8_t* index = quantized.ScanLine(y);
    for (std::int32_t x = 0; x < bitmap.Width(); ++x, pixel += 3)
      index[x] = x > 0 && std::equal(pixel, pixel + 3, pixel - 3) ? index[x - 1] : lookup.Lookup(pixel[2], pixel[1], pixel[0]);
  }
  return quantized;
}

TFastColorLookup::TFastColorLookup(const std::vector<TPaletteEntry>& palette)
    : fPalette(palette.begin(), palette.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(palette.size(), 256))),
      fInverse(32768, -1) {
  for (std::size_t i = 0; i < fPalette.size(); ++i) {
    const TPaletteEntry& entry = fPalette[i];
    std::int16_t& cell = fInverse[CellKey(entry.Red, entry.Green, entry.Blue)];
    if (cell < 0) cell = static_cast<std::int16_t>(i);
    fExact.emplace_back(entry.Red | entry.Green << 8 | static_cast<std::uint32_t>(entry.Blue) << 16,
                        static_cast<std::uint8_t>(i));
  }
  // Equal colours keep the first entry's index: a stable sort leaves it in front of its twins.
  std::stable_sort(fExact.begin(), fExact.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
}

std::int32_t TFastColorLookup::ExactEntry(std::uint8_t r, std::uint8_t g, std::uint8_t b) const {
  const std::uint32_t color = r | g << 8 | static_cast<std::uint32_t>(b) << 16;
  const auto found = std::lower_bound(fExact.begin(), fExact.end(), color,
                                      [](const auto& entry, std::uint32_t wanted) { return entry.first < wanted; });
  return found != fExact.end() && found->first == color ? found->second : -1;
}

std::uint8_t TFastColorLookup::Lookup(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  std::int16_t& cell = fInverse[CellKey(r, g, b)];
  if (cell >= 0) {
    const TPaletteEntry& cached = fPalette[static_cast<std::size_t>(cell)];
    if (cached.Red == r && cached.Green == g && cached.Blue == b) return static_cast<std::uint8_t>(cell);
  }
  if (const std::int32_t exact = ExactEntry(r, g, b); exact >= 0) return static_cast<std::uint8_t>(exact);
  if (cell >= 0 || fPalette.empty()) return static_cast<std::uint8_t>(std::max<std::int16_t>(cell, 0));
  std::int32_t best = 0;
  std::int32_t bestDistance = INT32_MAX;
  for (std::size_t i = 0; i < fPalette.size(); ++i) {
    const TPaletteEntry& entry = fPalette[i];
    const std::int32_t distance = std::abs(r - entry.Red) + std::abs(g - entry.Green) + std::abs(b - entry.Blue);
    if (distance < bestDistance) {
      bestDistance = distance;
      best = static_cast<std::int32_t>(i);
    }
  }
  cell = static_cast<std::int16_t>(best);
  return static_cast<std::uint8_t>(best);
}

void TGIFStream::Put(std::uint8_t byte) {
  fBlock += static_cast<char>(byte);
  if (fBlock.size() == 255) Flush();
}

void TGIFStream::Flush() {
  if (fBlock.empty()) return;
  fTarget += static_cast<char>(fBlock.size());
  fTarget += fBlock;
  fBlock.clear();
}

void TGIFEncoder::EncodeImage(std::string& target, std::int32_t bitsPerPixel, const std::uint8_t* data,
                              std::int32_t height, std::int32_t width) {
  bitsPerPixel = std::clamp(bitsPerPixel, 2, 8);
  target += static_cast<char>(bitsPerPixel);
  fInitialWidth = bitsPerPixel + 1;
  fWidth = fInitialWidth;
  fMaxCode = (1u << fWidth) - 1;
  fClearCode = 1u << (fInitialWidth - 1);
  fEndCode = fClearCode + 1;
  fFirstFree = fEndCode + 1;
  fBucket = 0;
  fBits = 0;
  fClearFlag = false;
  fPixelCount = width > 0 && height > 0 ? std::int64_t{width} * height : 0;
  fData = data;
  TGIFStream stream(target);
  fStream = &stream;
  if (fData && fPixelCount > 0) CompressPixels();
  PutCode(fEndCode);
  stream.Flush();
  fStream = nullptr;
  target += '\0';
}

void TGIFEncoder::CompressPixels() {
  ResetCodes();
  std::uint32_t prefix = fData[0];
  for (std::int64_t i = 1; i < fPixelCount; ++i) {
    const std::uint32_t pixel = fData[i];
    const std::uint32_t key = prefix << 8 | pixel;
    const std::int32_t code = fTable.Lookup(key);
    if (code != THashTable::kNotFound) {
      prefix = static_cast<std::uint32_t>(code);
      continue;
    }
    PutCode(prefix);
    prefix = pixel;
    if (fFirstFree > 4094) {
      ResetCodes();
    } else {
      fTable.Insert(key, fFirstFree);
      ++fFirstFree;
    }
  }
  PutCode(prefix);
}

void TGIFEncoder::PutCode(std::uint32_t code) {
  fBucket = fBits > 0 ? code << fBits | (fBucket & ((1u << fBits) - 1)) : code;
  fBits += fWidth;
  while (fBits >= 8) {
    fStream->Put(static_cast<std::uint8_t>(fBucket & 0xFF));
    fBucket >>= 8;
    fBits -= 8;
  }
  if (code == fEndCode && fBits > 0) {
    fStream->Put(static_cast<std::uint8_t>(fBucket & 0xFF));
    fBucket = 0;
    fBits = 0;
  }
  if (fFirstFree > fMaxCode || fClearFlag) {
    if (fClearFlag) {
      fWidth = fInitialWidth;
      fMaxCode = (1u << fWidth) - 1;
      fClearFlag = false;
    } else {
      ++fWidth;
      // Codes stay at 12 bits: the table is cleared before it would need a thirteenth.
      fMaxCode = fWidth == 12 ? 4096 : (1u << fWidth) - 1;
    }
  }
}

void TGIFEncoder::ResetCodes() {
  fClearFlag = true;
  PutCode(fClearCode);
  fTable.Clear();
  fFirstFree = fClearCode + 2;
}

void TPDFGIFWriter::SetBitmap(const TBitmap& bitmap) {
  TBitmap source = bitmap;
  source.SetPixelFormat(TPixelFormat::pf24bit);
  TColorQuantizer quantizer(256, 8);
  fBitmap = quantizer.QuantizeBitmap(source);
  fWidth = fBitmap.Width();
  fHeight = fBitmap.Height();
}

bool TPDFGIFWriter::SaveToStream(TStream& stream) const {
  if (fWidth > 0xFFFF || fHeight > 0xFFFF) return false;
  std::string file = "GIF87a";
  const auto put16 = [&file](std::int32_t value) {
    file += static_cast<char>(value & 0xFF);
    file += static_cast<char>((value >> 8) & 0xFF);
  };
  put16(fWidth);
  put16(fHeight);
  file += '\x70';  // no global colour table, 8 bits of colour resolution
  file += '\0';
  file += '\0';
  file += '\x2C';
  put16(0);
  put16(0);
  put16(fWidth);
  put16(fHeight);
  file += '\x87';  // a local colour table of 256 entries, not interlaced
  std::vector<TPaletteEntry> palette = fBitmap.Palette();
  palette.resize(256);
  for (const TPaletteEntry& entry : palette) {
    file += static_cast<char>(entry.Red);
    file += static_cast<char>(entry.Green);
    file += static_cast<char>(entry.Blue);
  }
  // The encoder reads the indexes as one run of rows without the bitmap's row padding.
  std::vector<std::uint8_t> pixels;
  pixels.reserve(static_cast<std::size_t>(fWidth) * static_cast<std::size_t>(fHeight));
  for (std::int32_t y = 0; y < fHeight; ++y) {
    const std::uint8_t* row = fBitmap.ScanLine(y);
    pixels.insert(pixels.end(), row, row + fWidth);
  }
  TGIFEncoder encoder;
  encoder.EncodeImage(file, 8, pixels.data(), fHeight, fWidth);
  file += ';';
  stream.WriteString(file);
  return true;
}

}  // namespace pvx
