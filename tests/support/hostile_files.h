// Small hostile files made in memory: codecs and masks that lie about their size, Flate bombs, thousands of
// shading stops, a /Count lie, deep nesting, cycles, a very tall fax and a huge JBIG2 region carried by a few
// bytes. The API test loads and renders each under the sanitizers; the benchmark writes them out and times
// the Release build's probe (and the peer readers) on them.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace pvx::test {

struct THostileFile {
  const char* Name;
  std::string (*Make)();
  std::int32_t Pages;  // the page count the file must load with
};

std::span<const THostileFile> HostileFiles();

}  // namespace pvx::test
