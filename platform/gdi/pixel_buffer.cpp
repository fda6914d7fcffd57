#include "platform/gdi/pixel_buffer.h"

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <utility>

namespace pvx {

namespace {

// From this size on blocks are mapped (a letter page at 150 DPI is 8 MiB at 32 bits).
constexpr std::size_t kMapFrom = std::size_t{4} << 20;

}  // namespace

void* AllocatePixelMemory(std::size_t size, bool zeroed) {
  if (size >= kMapFrom) {
    void* block = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) throw std::bad_alloc();
    madvise(block, size, MADV_HUGEPAGE);
    return block;
  }
  void* block = zeroed ? std::calloc(size == 0 ? 1 : size, 1) : std::malloc(size == 0 ? 1 : size);
  if (!block) throw std::bad_alloc();
  return block;
}

void FreePixelMemory(void* block, std::size_t size) noexcept {
  if (!block) return;
  if (size >= kMapFrom) munmap(block, size);
  else std::free(block);
}

TPixelBuffer::TPixelBuffer(std::size_t size) : fSize(size), fAllocated(size) {
  if (size) fData = static_cast<std::uint8_t*>(AllocatePixelMemory(size));
}

TPixelBuffer::TPixelBuffer(const TPixelBuffer& other) : fSize(other.fSize), fAllocated(other.fSize) {
  // Every byte is copied over: the memory need not be cleared first.
  if (fSize) fData = static_cast<std::uint8_t*>(std::memcpy(AllocatePixelMemory(fSize, false), other.fData, fSize));
}

TPixelBuffer::TPixelBuffer(TPixelBuffer&& other) noexcept
    : fData(std::exchange(other.fData, nullptr)), fSize(std::exchange(other.fSize, 0)),
      fAllocated(std::exchange(other.fAllocated, 0)) {}

TPixelBuffer& TPixelBuffer::operator=(const TPixelBuffer& other) {
  if (this != &other) *this = TPixelBuffer(other);
  return *this;
}

TPixelBuffer& TPixelBuffer::operator=(TPixelBuffer&& other) noexcept {
  if (this == &other) return *this;
  Clear();
  fData = std::exchange(other.fData, nullptr);
  fSize = std::exchange(other.fSize, 0);
  fAllocated = std::exchange(other.fAllocated, 0);
  return *this;
}

TPixelBuffer::~TPixelBuffer() { Clear(); }

void TPixelBuffer::Clear() {
  FreePixelMemory(fData, fAllocated);
  fData = nullptr;
  fSize = 0;
  fAllocated = 0;
}

void TPixelBuffer::Shrink(std::size_t size) {
  if (size < fSize) fSize = size;
}

}  // namespace pvx
