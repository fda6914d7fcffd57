// A file mapped read-only into memory: its bytes without a copy, and pages the kernel can take back.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace pvx {

class TMappedFile {
public:
  // nullptr when the file cannot be opened, read or mapped. An empty file maps to no bytes.
  static std::unique_ptr<TMappedFile> Open(const std::string& path);
  ~TMappedFile();
  TMappedFile(const TMappedFile&) = delete;
  TMappedFile& operator=(const TMappedFile&) = delete;

  std::string_view Bytes() const { return {fData, fSize}; }
  // Gives the pages read so far back to the kernel: they stay in its cache and come back on the next read,
  // but stop counting in this process's memory. The bytes seen through Bytes() do not change.
  void DropResidentPages();

private:
  TMappedFile(const char* data, std::size_t size) : fData(data), fSize(size) {}

  const char* fData;
  std::size_t fSize;
};

}  // namespace pvx
