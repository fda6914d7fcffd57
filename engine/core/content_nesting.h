// How a page's content moves the graphics-state stack with its q and Q operators: what is needed to enclose
// content that leaves its state behind, so that painting added after it starts from the page's own state.
#pragma once

#include <cstdint>
#include <string_view>

namespace pvx {

// Depths relative to the stack at the start of the content.
struct TContentNesting {
  std::int32_t Lowest = 0;  // the deepest an unmatched Q took it: 0 or below
  std::int32_t Final = 0;   // where the content leaves it
};

// Counts the q and Q operators of content; strings, comments, names and inline image data are passed over,
// so that a "Q" inside them counts for nothing.
TContentNesting MeasureContentNesting(std::string_view content);

// How many q must open, and how many Q must close, an enclosure of content with that nesting: one level
// of its own, more opening levels for every Q that would pop below it, and closing levels for every q the
// content leaves open.
struct TContentEnclosure {
  std::int32_t Opening = 1;
  std::int32_t Closing = 1;
};
TContentEnclosure EnclosureFor(const TContentNesting& nesting);

}  // namespace pvx
