// Where the raw data of a stream lies in the text of its object, and how a /Length that does not match
// the data is repaired. The whole-file document and the direct-access reader bound stream data alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace pvx {

// The position in text where the data begins: after the "stream" keyword that follows the dictionary
// (dictionaryLength bytes) and its end of line. Nothing when the keyword or its end of line is missing,
// or when too few bytes follow the dictionary to hold "stream" and "endstream".
std::optional<std::size_t> StreamDataStart(std::string_view text, std::size_t dictionaryLength);

// The length of the data that begins at start, given the declared /Length. The data runs up to the
// "endstream" keyword: a declared length that falls short of it grows up to it (end-of-line bytes
// included), and one that runs past it (or past the text) ends at the last "endstream" of the text.
// Nothing when no "endstream" follows start.
std::optional<std::size_t> StreamDataLength(std::string_view text, std::size_t start, std::int64_t declared);

}  // namespace pvx
