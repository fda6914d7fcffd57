// The pixel memory of a bitmap: zeroed bytes, copied and moved whole.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pvx {

class TPixelBuffer {
public:
  TPixelBuffer() = default;
  // size zero bytes. Throws std::bad_alloc when the memory cannot be had.
  explicit TPixelBuffer(std::size_t size);
  TPixelBuffer(const TPixelBuffer& other);
  TPixelBuffer(TPixelBuffer&& other) noexcept;
  TPixelBuffer& operator=(const TPixelBuffer& other);
  TPixelBuffer& operator=(TPixelBuffer&& other) noexcept;
  ~TPixelBuffer();

  std::uint8_t* Data() { return fData; }
  const std::uint8_t* Data() const { return fData; }
  std::size_t Size() const { return fSize; }
  // Gives up the memory.
  void Clear();
  // Keeps only the first size bytes in use; the memory stays allocated.
  void Shrink(std::size_t size);

private:
  std::uint8_t* fData = nullptr;
  std::size_t fSize = 0;
  std::size_t fMapped = 0;  // bytes mapped from the kernel, or 0 for memory from the heap
};

}  // namespace pvx
