#include "engine/core/stream_bounds.h"

#include <algorithm>

namespace pvx {

namespace {

bool IsDataSpace(char c) { return c == 0 || c == 9 || c == 12 || c == 32; }

constexpr std::string_view kEndKeyword = "endstream";

}  // namespace

std::optional<std::size_t> StreamDataStart(std::string_view text, std::size_t dictionaryLength) {
  if (dictionaryLength == 0 || dictionaryLength + 1 >= text.size() || text.size() - dictionaryLength - 1 <= 12)
    return std::nullopt;
  const std::size_t keyword = text.find("stream", dictionaryLength);
  if (keyword == std::string_view::npos) return std::nullopt;
  std::size_t s = keyword + 6;
  while (s < text.size() && IsDataSpace(text[s])) ++s;
  if (s < text.size() && text[s] == '\r') {
    ++s;
    if (s < text.size() && text[s] == '\n') ++s;
    return s;
  }
  if (s < text.size() && text[s] == '\n') return s + 1;
  return std::nullopt;
}

std::optional<std::size_t> StreamDataLength(std::string_view text, std::size_t start, std::int64_t declared) {
  const std::size_t size = text.size();
  if (start > size) return std::nullopt;
  // A length that overshoots the data: it ends where the last "endstream" of the object begins.
  auto lastKeyword = [&]() -> std::optional<std::size_t> {
    const std::size_t at = text.rfind(kEndKeyword);
    if (at == std::string_view::npos || at < start) return std::nullopt;
    return at - start;
  };
  declared = std::max<std::int64_t>(declared, 0);
  if (declared > static_cast<std::int64_t>(size - start)) return lastKeyword();

  std::size_t e = start + static_cast<std::size_t>(declared);
  if (e < size && IsDataSpace(text[e])) ++e;
  if (e < size && text[e] == 'n' && e > start) --e;
  if (e < size && text[e] == '\r') ++e;
  if (e < size && text[e] == '\n') ++e;
  const std::size_t end = text.find(kEndKeyword, e);
  if (end == std::string_view::npos) return lastKeyword();
  return static_cast<std::size_t>(declared) + (end - e);
}

}  // namespace pvx
