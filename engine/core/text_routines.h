// Thin text routines over byte strings and wide (UTF-16) strings. Positions are 1-based; case folding and
// comparison are ordinal with ASCII case folding, independent of the locale.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pvx {

// Flags of ReplaceText and WideReplaceText.
constexpr std::uint32_t kReplaceAll = 1;
constexpr std::uint32_t kReplaceIgnoreCase = 2;

// Position of the first occurrence of sub in text; 0 when absent or when sub is empty.
std::int32_t TextPos(std::string_view sub, std::string_view text);
// Up to count bytes from the 1-based start (a start below 1 counts as 1).
std::string MidString(std::string_view text, std::int32_t start, std::int32_t count);
// The text without leading and trailing bytes up to 32.
std::string TrimText(std::string_view text);
// The text without leading and trailing U+0020; other white space stays.
std::u16string TrimSpacesW(std::u16string_view text);
// "a" to "z" raised; every other byte unchanged.
std::string UpperCaseText(std::string_view text);
// A fresh copy of the text, byte by byte (embedded NUL bytes included), sharing no storage with it.
std::string CopyText(std::string_view text);

// The text with oldText replaced by newText: the first occurrence, or every one with kReplaceAll;
// kReplaceIgnoreCase matches with ASCII case folding. An empty oldText replaces nothing.
std::string ReplaceText(std::string_view text, std::string_view oldText, std::string_view newText,
                        std::uint32_t flags);
std::u16string WideReplaceText(std::u16string_view text, std::u16string_view oldText, std::u16string_view newText,
                               std::uint32_t flags);
// Inserts sub before the 1-based position (clamped to the text: below 1 at the front, past the end appended).
void WideInsertText(std::u16string_view sub, std::u16string& text, std::int32_t position);
// Position of the first occurrence of sub in text, 0 when absent; 1 for an empty sub.
std::int32_t WidePosText(std::u16string_view sub, std::u16string_view text);

// Ordinal comparison: negative, zero or positive.
int CompareCaseSensitive(std::string_view a, std::string_view b);
// Ordinal comparison after raising ASCII letters.
int CompareIgnoreCase(std::string_view a, std::string_view b);

}  // namespace pvx
