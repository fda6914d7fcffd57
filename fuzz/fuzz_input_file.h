// The fuzz input written to a file of a private folder, for the parsers that read files by name. The folder
// is made once per process and goes with it; the file is rewritten for every input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace pvx::fuzz {

// Made on first use and removed with everything in it when the process ends.
inline const std::string& PrivateFolder() {
  struct TFolder {
    std::string Path;
    TFolder() {
      std::string pattern = "/tmp/pvx-fuzz-XXXXXX";
      if (::mkdtemp(pattern.data()) != nullptr) Path = pattern;
    }
    ~TFolder() {
      std::error_code error;
      if (!Path.empty()) std::filesystem::remove_all(Path, error);
    }
  };
  static const TFolder folder;
  return folder.Path;
}

// Makes the private folder the user's home and configuration folder, for the programs' own files.
inline void UsePrivateHome() {
  ::setenv("XDG_CONFIG_HOME", PrivateFolder().c_str(), 1);
  ::setenv("HOME", PrivateFolder().c_str(), 1);
}

// Writes the input to path, replacing what was there.
inline void WriteInput(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace pvx::fuzz
