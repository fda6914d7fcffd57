#include "engine/images/image_bytes_stream_adapter.h"

#include <algorithm>

namespace pvx {

TImageBytesStreamAdapter::TImageBytesStreamAdapter(TStream* stream)
    : TStreamAdapter(stream, TStreamOwnership::soReference) {}

HRESULT TImageBytesStreamAdapter::QueryInterface(const GUID& iid, void** object) {
  if (object && iid == IID_IImageBytes) {
    *object = static_cast<IImageBytes*>(this);
    AddRef();
    return S_OK;
  }
  return TStreamAdapter::QueryInterface(iid, object);
}

std::uint32_t TImageBytesStreamAdapter::AddRef() { return TStreamAdapter::AddRef(); }

std::uint32_t TImageBytesStreamAdapter::Release() { return TStreamAdapter::Release(); }

HRESULT TImageBytesStreamAdapter::CountBytes(std::uint32_t* count) {
  if (count) *count = static_cast<std::uint32_t>(std::min<std::int64_t>(Stream()->Size(), UINT32_MAX));
  return S_OK;
}

HRESULT TImageBytesStreamAdapter::LockBytes(std::uint32_t count, std::uint32_t offset, const void** pointer) {
  // Bytes already in memory are lent where they lie (a decoded page-sized picture is not copied); the stream
  // is left where reading them would have left it.
  if (const auto* memory = dynamic_cast<const TMemoryStream*>(Stream());
      memory && std::uint64_t{offset} + count <= memory->Data().size()) {
    Stream()->SetPosition(std::int64_t{offset} + count);
    if (pointer) *pointer = memory->Data().data() + offset;
    return S_OK;
  }
  std::string& buffer = fHeldBuffers.emplace_back(count, '\0');
  Stream()->SetPosition(offset);
  Stream()->Read(buffer.data(), count);
  if (pointer) *pointer = buffer.data();
  return S_OK;
}

HRESULT TImageBytesStreamAdapter::UnlockBytes(const void* pointer, std::uint32_t, std::uint32_t) {
  const auto held = std::find_if(fHeldBuffers.begin(), fHeldBuffers.end(),
                                 [pointer](const std::string& buffer) { return !buffer.empty() && buffer.data() == pointer; });
  if (held != fHeldBuffers.end()) {
    held->clear();
    held->shrink_to_fit();
  }
  return S_OK;
}

TComPtr<TImageBytesStreamAdapter> MakeImageBytesAdapter(TStream* stream) {
  auto* adapter = new TImageBytesStreamAdapter(stream);
  adapter->AddRef();
  return TComPtr<TImageBytesStreamAdapter>(adapter);
}

}  // namespace pvx
