#include "platform/gdi/pixel_buffer.h"

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace pvx {

namespace {

// Blocks from this size on (a page at print resolution is a hundred times larger) are mapped from the kernel:
// they arrive zeroed, so making one costs no clearing pass, and huge pages spare one fault per 4 KiB when
// the page is first drawn on.
constexpr std::size_t kMapFrom = std::size_t{4} << 20;

}  // namespace

TPixelBuffer::TPixelBuffer(std::size_t size) : fSize(size) {
  if (size == 0) return;
  if (size >= kMapFrom) {
    void* block = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) throw std::bad_alloc();
    madvise(block, size, MADV_HUGEPAGE);
    fData = static_cast<std::uint8_t*>(block);
    fMapped = size;
    return;
  }
  fData = static_cast<std::uint8_t*>(std::calloc(size, 1));
  if (!fData) throw std::bad_alloc();
}

TPixelBuffer::TPixelBuffer(const TPixelBuffer& other) : TPixelBuffer(other.fSize) {
  if (fSize) std::memcpy(fData, other.fData, fSize);
}

TPixelBuffer::TPixelBuffer(TPixelBuffer&& other) noexcept
    : fData(std::exchange(other.fData, nullptr)), fSize(std::exchange(other.fSize, 0)),
      fMapped(std::exchange(other.fMapped, 0)) {}

TPixelBuffer& TPixelBuffer::operator=(const TPixelBuffer& other) {
  if (this != &other) *this = TPixelBuffer(other);
  return *this;
}

TPixelBuffer& TPixelBuffer::operator=(TPixelBuffer&& other) noexcept {
  if (this == &other) return *this;
  Clear();
  fData = std::exchange(other.fData, nullptr);
  fSize = std::exchange(other.fSize, 0);
  fMapped = std::exchange(other.fMapped, 0);
  return *this;
}

TPixelBuffer::~TPixelBuffer() { Clear(); }

void TPixelBuffer::Clear() {
  if (fMapped) munmap(fData, fMapped);
  else std::free(fData);
  fData = nullptr;
  fSize = 0;
  fMapped = 0;
}

void TPixelBuffer::Shrink(std::size_t size) {
  if (size < fSize) fSize = size;
}

}  // namespace pvx
