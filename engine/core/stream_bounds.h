// Where the raw data of a stream lies in the text of its object, and how a /Length that does not match
// the data, or cannot be read at all, is repaired. The whole-file document, the direct-access reader and
// the rebuilding of lost cross-reference data bound stream data alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace pvx {

struct TStreamBounds {
  std::size_t Start = 0;  // the first data byte in the text
  std::size_t Length = 0;
};

// The data of the stream whose dictionary takes the first dictionaryLength bytes of text. It begins after
// the "stream" keyword that follows the dictionary and its end of line, and runs up to the "endstream"
// keyword: a declared /Length that falls short of it grows up to it (end-of-line bytes included), and one
// that runs past it (or past the text) ends at the last "endstream" of the text.
// The declared length is asked for only once the keyword is found (reading it may mean reading another
// object); nothing stands for a /Length that cannot be read (missing, or a reference to a
// missing object): then only white space may stand between the dictionary and "stream" (a dictionary that
// is no stream says nothing of the text after it), and the data runs up to the end of line before the first
// "endstream".
// Nothing when the keywords or the end of line after "stream" are missing, or when too few bytes follow the
// dictionary to hold "stream" and "endstream".
std::optional<TStreamBounds> FindStreamBounds(std::string_view text, std::size_t dictionaryLength,
                                              const std::function<std::optional<std::int64_t>()>& declaredLength);

}  // namespace pvx
