// The stream adapter through which every image reaches GDI+: an IStream over a TStream that the adapter
// never frees, which also lets GDI+ read bytes at any offset (IImageBytes).
#pragma once

#include <deque>
#include <string>

#include "platform/gdiplus/com_stream.h"

namespace pvx {

class TImageBytesStreamAdapter : public TStreamAdapter, public IImageBytes {
public:
  explicit TImageBytesStreamAdapter(TStream* stream);

  HRESULT QueryInterface(const GUID& iid, void** object) override;
  std::uint32_t AddRef() override;
  std::uint32_t Release() override;

  // The stream's size.
  HRESULT CountBytes(std::uint32_t* count) override;
  // Answers the address of count bytes at offset: in place for a memory stream that holds them all, else read
  // into a new held buffer (a short read leaves zeros) that stays valid until UnlockBytes or the end of the
  // adapter.
  HRESULT LockBytes(std::uint32_t count, std::uint32_t offset, const void** pointer) override;
  // Empties the first held buffer starting at pointer; an unknown pointer changes nothing.
  HRESULT UnlockBytes(const void* pointer, std::uint32_t count, std::uint32_t offset) override;

  std::size_t HeldBufferCount() const { return fHeldBuffers.size(); }

private:
  // One per LockBytes; a deque keeps the buffers in place as it grows.
  std::deque<std::string> fHeldBuffers;
};

// A new adapter over the stream, held by the reference.
TComPtr<TImageBytesStreamAdapter> MakeImageBytesAdapter(TStream* stream);

}  // namespace pvx
