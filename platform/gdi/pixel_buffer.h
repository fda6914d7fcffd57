// Memory for pixels: page-sized blocks come straight from the kernel, and the pixel memory of a bitmap is a
// buffer of zeroed bytes, copied and moved whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

namespace pvx {

// size bytes, zero unless zeroed is false (then they may hold anything). Blocks from a few MiB on are mapped
// from the kernel: they arrive zeroed, so making one costs no clearing pass, and marked for huge pages they
// fault once per 2 MiB rather than once per 4 KiB when first written (a scanned page's picture is tens of
// MiB). Throws std::bad_alloc.
void* AllocatePixelMemory(std::size_t size, bool zeroed = true);
// Gives back a block of AllocatePixelMemory with the size it was asked for.
void FreePixelMemory(void* block, std::size_t size) noexcept;

// An allocator over the same memory, for containers of pixels. Elements made without a value are left as
// the memory has them (zero when fresh from the kernel): a decoder writes every pixel of the vector it
// sizes, so clearing it first would be a pass over tens of MiB for nothing.
template <typename T>
struct TPixelAllocator {
  using value_type = T;
  TPixelAllocator() = default;
  template <typename U>
  TPixelAllocator(const TPixelAllocator<U>&) noexcept {}
  T* allocate(std::size_t count) {
    if (count > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
    return static_cast<T*>(AllocatePixelMemory(count * sizeof(T), false));
  }
  void deallocate(T* block, std::size_t count) noexcept { FreePixelMemory(block, count * sizeof(T)); }
  template <typename U>
  void construct(U* element) noexcept {
    ::new (static_cast<void*>(element)) U;
  }
  template <typename U, typename... TArguments>
  void construct(U* element, TArguments&&... arguments) {
    ::new (static_cast<void*>(element)) U(std::forward<TArguments>(arguments)...);
  }
  template <typename U>
  bool operator==(const TPixelAllocator<U>&) const noexcept {
    return true;
  }
};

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
  std::size_t fAllocated = 0;
};

}  // namespace pvx
