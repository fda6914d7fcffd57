// The COM stream interfaces through which GDI+ reads and writes image data: IStream, the IImageBytes
// interface that lets GDI+ read bytes at any offset, reference counting, and the adapter that presents a
// TStream as an IStream.
#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

#include "platform/gdiplus/gdiplus_types.h"
#include "platform/os/stream.h"

namespace pvx {

using HRESULT = std::int32_t;
constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT STG_E_INVALIDFUNCTION = static_cast<HRESULT>(0x80030001u);

constexpr GUID IID_IUnknown{0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr GUID IID_IStream{0x0000000C, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr GUID IID_IImageBytes{0x025D1823, 0x6C7D, 0x447B, {0xBB, 0xDB, 0xA3, 0xCB, 0xC3, 0xDF, 0xA2, 0xFC}};

class IUnknown {
public:
  virtual HRESULT QueryInterface(const GUID& iid, void** object) = 0;
  virtual std::uint32_t AddRef() = 0;
  virtual std::uint32_t Release() = 0;

protected:
  ~IUnknown() = default;
};

// Seek origins.
constexpr std::uint32_t STREAM_SEEK_SET = 0;
constexpr std::uint32_t STREAM_SEEK_CUR = 1;
constexpr std::uint32_t STREAM_SEEK_END = 2;

struct STATSTG {
  std::uint64_t cbSize = 0;
};

class IStream : public IUnknown {
public:
  virtual HRESULT Read(void* buffer, std::uint32_t count, std::uint32_t* read) = 0;
  virtual HRESULT Write(const void* buffer, std::uint32_t count, std::uint32_t* written) = 0;
  virtual HRESULT Seek(std::int64_t move, std::uint32_t origin, std::uint64_t* position) = 0;
  virtual HRESULT SetSize(std::uint64_t size) = 0;
  virtual HRESULT Stat(STATSTG* statistics, std::uint32_t flags) = 0;

protected:
  ~IStream() = default;
};

class IImageBytes : public IUnknown {
public:
  virtual HRESULT CountBytes(std::uint32_t* count) = 0;
  virtual HRESULT LockBytes(std::uint32_t count, std::uint32_t offset, const void** pointer) = 0;
  virtual HRESULT UnlockBytes(const void* pointer, std::uint32_t count, std::uint32_t offset) = 0;

protected:
  ~IImageBytes() = default;
};

// An owning interface reference: releases what it holds.
template <class T>
class TComPtr {
public:
  TComPtr() = default;
  // Takes over a reference the caller already holds.
  explicit TComPtr(T* object) : fObject(object) {}
  TComPtr(const TComPtr& other) : fObject(other.fObject) {
    if (fObject) fObject->AddRef();
  }
  TComPtr(TComPtr&& other) noexcept : fObject(std::exchange(other.fObject, nullptr)) {}
  TComPtr& operator=(TComPtr other) {
    std::swap(fObject, other.fObject);
    return *this;
  }
  ~TComPtr() {
    if (fObject) fObject->Release();
  }

  T* get() const { return fObject; }
  T* operator->() const { return fObject; }
  explicit operator bool() const { return fObject != nullptr; }

private:
  T* fObject = nullptr;
};

enum class TStreamOwnership : std::uint8_t { soReference, soOwned };

// IStream over a TStream; made with a reference count of 0, so the first TComPtr (or AddRef) keeps it.
class TStreamAdapter : public IStream {
public:
  TStreamAdapter(TStream* stream, TStreamOwnership ownership);
  virtual ~TStreamAdapter();
  TStreamAdapter(const TStreamAdapter&) = delete;
  TStreamAdapter& operator=(const TStreamAdapter&) = delete;

  HRESULT QueryInterface(const GUID& iid, void** object) override;
  std::uint32_t AddRef() override;
  std::uint32_t Release() override;

  HRESULT Read(void* buffer, std::uint32_t count, std::uint32_t* read) override;
  HRESULT Write(const void* buffer, std::uint32_t count, std::uint32_t* written) override;
  HRESULT Seek(std::int64_t move, std::uint32_t origin, std::uint64_t* position) override;
  HRESULT SetSize(std::uint64_t size) override;
  HRESULT Stat(STATSTG* statistics, std::uint32_t flags) override;

  TStream* Stream() const { return fStream; }

private:
  TStream* fStream;
  TStreamOwnership fOwnership;
  std::atomic<std::uint32_t> fReferences{0};
};

}  // namespace pvx
