#include "engine/core/stream_bounds.h"

#include <algorithm>

#include "engine/core/pdf_chars.h"

namespace pvx {

namespace {

bool IsDataSpace(char c) { return c == 0 || c == 9 || c == 12 || c == 32; }

constexpr std::string_view kKeyword = "stream";
constexpr std::string_view kEndKeyword = "endstream";

// The keyword "stream" after the dictionary, and the position after it and its end of line.
struct TStreamKeyword {
  std::size_t At = 0;
  std::size_t DataStart = 0;
};

std::optional<TStreamKeyword> FindKeyword(std::string_view text, std::size_t dictionaryLength) {
  if (dictionaryLength == 0 || dictionaryLength + 1 >= text.size() || text.size() - dictionaryLength - 1 <= 12)
    return std::nullopt;
  const std::size_t keyword = text.find(kKeyword, dictionaryLength);
  if (keyword == std::string_view::npos) return std::nullopt;
  std::size_t s = keyword + kKeyword.size();
  while (s < text.size() && IsDataSpace(text[s])) ++s;
  if (s < text.size() && text[s] == '\r') {
    ++s;
    if (s < text.size() && text[s] == '\n') ++s;
    return TStreamKeyword{keyword, s};
  }
  if (s < text.size() && text[s] == '\n') return TStreamKeyword{keyword, s + 1};
  return std::nullopt;
}

// The data length for a declared /Length, repaired to end at "endstream".
std::optional<std::size_t> DeclaredLength(std::string_view text, std::size_t start, std::int64_t declared) {
  const std::size_t size = text.size();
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

// The data length without a usable /Length: up to the end of line before the first "endstream".
std::optional<std::size_t> RecoveredLength(std::string_view text, std::size_t start) {
  std::size_t end = text.find(kEndKeyword, start);
  if (end == std::string_view::npos) return std::nullopt;
  if (end > start && text[end - 1] == '\n') --end;
  if (end > start && text[end - 1] == '\r') --end;
  return end - start;
}

}  // namespace

std::optional<TStreamBounds> FindStreamBounds(std::string_view text, std::size_t dictionaryLength,
                                              const std::function<std::optional<std::int64_t>()>& declaredLength) {
  const std::optional<TStreamKeyword> keyword = FindKeyword(text, dictionaryLength);
  if (!keyword || keyword->DataStart > text.size()) return std::nullopt;
  const std::optional<std::int64_t> declared = declaredLength();
  std::optional<std::size_t> length;
  if (declared) {
    length = DeclaredLength(text, keyword->DataStart, *declared);
  } else {
    for (std::size_t i = dictionaryLength; i < keyword->At; ++i)
      if (!IsPDFWhiteSpace(static_cast<unsigned char>(text[i]))) return std::nullopt;
    length = RecoveredLength(text, keyword->DataStart);
  }
  if (!length) return std::nullopt;
  return TStreamBounds{keyword->DataStart, *length};
}

}  // namespace pvx
