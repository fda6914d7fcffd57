// Byte streams: the abstract stream the engine reads and writes through, and a stream over memory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pvx {

enum class TSeekOrigin { Beginning, Current, End };

class TStream {
public:
  virtual ~TStream() = default;

  // Reads up to count bytes; returns how many were read (0 at the end or on failure).
  virtual std::int64_t Read(void* buffer, std::int64_t count) = 0;
  // Writes up to count bytes; returns how many were written (0 on failure).
  virtual std::int64_t Write(const void* buffer, std::int64_t count) = 0;
  // Moves the position; returns the new position, or -1 when the stream refuses.
  virtual std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) = 0;
  // Ends the stream at size (growing it with zeros when it was shorter).
  virtual void SetSize(std::int64_t size) = 0;
  // Makes room for the stream to grow to size bytes, for a writer that knows how much it is about to write:
  // a stream in memory then grows once instead of copying itself at every doubling. Others ignore it.
  virtual void Reserve(std::int64_t /*size*/) {}

  std::int64_t Position() { return Seek(0, TSeekOrigin::Current); }
  void SetPosition(std::int64_t position) { Seek(position, TSeekOrigin::Beginning); }
  std::int64_t Size();

  // Reads up to count bytes from the position into a byte string.
  std::string ReadString(std::int64_t count);
  // Writes all the bytes or throws std::runtime_error.
  void WriteString(std::string_view bytes);
};

// A growable stream over a byte string.
class TMemoryStream : public TStream {
public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::string data) : fData(std::move(data)) {}

  std::int64_t Read(void* buffer, std::int64_t count) override;
  std::int64_t Write(const void* buffer, std::int64_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  void SetSize(std::int64_t size) override;
  void Reserve(std::int64_t size) override;

  const std::string& Data() const { return fData; }
  std::string TakeData() { fPosition = 0; return std::move(fData); }

private:
  std::string fData;
  std::int64_t fPosition = 0;
};

// A read-only stream over bytes that the caller keeps alive.
class TByteViewStream : public TStream {
public:
  explicit TByteViewStream(std::string_view bytes) : fBytes(bytes) {}

  std::int64_t Read(void* buffer, std::int64_t count) override;
  std::int64_t Write(const void*, std::int64_t) override { return 0; }
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  void SetSize(std::int64_t) override {}

private:
  std::string_view fBytes;
  std::int64_t fPosition = 0;
};

}  // namespace pvx
