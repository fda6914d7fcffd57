#include "platform/gdiplus/com_stream.h"

namespace pvx {

TStreamAdapter::TStreamAdapter(TStream* stream, TStreamOwnership ownership) : fStream(stream), fOwnership(ownership) {}

TStreamAdapter::~TStreamAdapter() {
  if (fOwnership == TStreamOwnership::soOwned) delete fStream;
}

HRESULT TStreamAdapter::QueryInterface(const GUID& iid, void** object) {
  if (!object) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IStream) {
    *object = static_cast<IStream*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

std::uint32_t TStreamAdapter::AddRef() { return ++fReferences; }

std::uint32_t TStreamAdapter::Release() {
  const std::uint32_t left = --fReferences;
  if (left == 0) delete this;
  return left;
}

HRESULT TStreamAdapter::Read(void* buffer, std::uint32_t count, std::uint32_t* read) {
  const std::int64_t done = fStream->Read(buffer, count);
  if (read) *read = static_cast<std::uint32_t>(done);
  return done < count ? S_FALSE : S_OK;
}

HRESULT TStreamAdapter::Write(const void* buffer, std::uint32_t count, std::uint32_t* written) {
  const std::int64_t done = fStream->Write(buffer, count);
  if (written) *written = static_cast<std::uint32_t>(done);
  return done < count ? STG_E_INVALIDFUNCTION : S_OK;
}

HRESULT TStreamAdapter::Seek(std::int64_t move, std::uint32_t origin, std::uint64_t* position) {
  if (origin > STREAM_SEEK_END) return STG_E_INVALIDFUNCTION;
  static constexpr TSeekOrigin kOrigins[] = {TSeekOrigin::Beginning, TSeekOrigin::Current, TSeekOrigin::End};
  const std::int64_t result = fStream->Seek(move, kOrigins[origin]);
  if (result < 0) return STG_E_INVALIDFUNCTION;
  if (position) *position = static_cast<std::uint64_t>(result);
  return S_OK;
}

HRESULT TStreamAdapter::SetSize(std::uint64_t size) {
  fStream->SetSize(static_cast<std::int64_t>(size));
  return S_OK;
}

HRESULT TStreamAdapter::Stat(STATSTG* statistics, std::uint32_t) {
  if (!statistics) return E_POINTER;
  statistics->cbSize = static_cast<std::uint64_t>(fStream->Size());
  return S_OK;
}

}  // namespace pvx
