#include "engine/core/text_routines.h"

#include <algorithm>

namespace pvx {

namespace {

template <class Char>
Char AsciiUpper(Char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<Char>(c - ('a' - 'A')) : c;
}

template <class Char>
std::basic_string<Char> Replace(std::basic_string_view<Char> text, std::basic_string_view<Char> oldText,
                                std::basic_string_view<Char> newText, std::uint32_t flags) {
  if (oldText.empty()) return std::basic_string<Char>(text);
  const bool ignoreCase = (flags & kReplaceIgnoreCase) != 0;
  const auto equal = [ignoreCase](Char a, Char b) { return ignoreCase ? AsciiUpper(a) == AsciiUpper(b) : a == b; };
  std::basic_string<Char> result;
  auto rest = text.begin();
  while (true) {
    const auto match = std::search(rest, text.end(), oldText.begin(), oldText.end(), equal);
    if (match == text.end()) break;
    result.append(rest, match);
    result.append(newText);
    rest = match + static_cast<std::ptrdiff_t>(oldText.size());
    if ((flags & kReplaceAll) == 0) break;
  }
  result.append(rest, text.end());
  return result;
}

}  // namespace

std::int32_t TextPos(std::string_view sub, std::string_view text) {
  if (sub.empty()) return 0;
  const std::size_t found = text.find(sub);
  return found == std::string_view::npos ? 0 : static_cast<std::int32_t>(found + 1);
}

std::string MidString(std::string_view text, std::int32_t start, std::int32_t count) {
  const std::size_t from = start < 1 ? 0 : static_cast<std::size_t>(start) - 1;
  if (count <= 0 || from >= text.size()) return {};
  return std::string(text.substr(from, static_cast<std::size_t>(count)));
}

std::string TrimText(std::string_view text) {
  const auto isBlank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return std::string(text);
}

std::u16string TrimSpacesW(std::u16string_view text) {
  const std::size_t first = text.find_first_not_of(u' ');
  if (first == std::u16string_view::npos) return {};
  return std::u16string(text.substr(first, text.find_last_not_of(u' ') - first + 1));
}

std::string UpperCaseText(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = AsciiUpper(c);
  return result;
}

std::string CopyText(std::string_view text) { return std::string(text.begin(), text.end()); }

std::string ReplaceText(std::string_view text, std::string_view oldText, std::string_view newText,
                        std::uint32_t flags) {
  return Replace(text, oldText, newText, flags);
}

std::u16string WideReplaceText(std::u16string_view text, std::u16string_view oldText, std::u16string_view newText,
                               std::uint32_t flags) {
  return Replace(text, oldText, newText, flags);
}

void WideInsertText(std::u16string_view sub, std::u16string& text, std::int32_t position) {
  const std::size_t at = position < 1 ? 0 : std::min(static_cast<std::size_t>(position) - 1, text.size());
  text.insert(at, sub);
}

std::int32_t WidePosText(std::u16string_view sub, std::u16string_view text) {
  const std::size_t found = text.find(sub);
  return found == std::u16string_view::npos ? 0 : static_cast<std::int32_t>(found + 1);
}

int CompareCaseSensitive(std::string_view a, std::string_view b) {
  const int order = a.compare(b);
  return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

int CompareIgnoreCase(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    const auto x = static_cast<unsigned char>(AsciiUpper(a[i]));
    const auto y = static_cast<unsigned char>(AsciiUpper(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

}  // namespace pvx
