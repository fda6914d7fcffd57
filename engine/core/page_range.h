// Page-range texts such as "1,3,5-7" turned into lists of page numbers.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace pvx {

// 1-based page numbers.
using TParvixPageList = std::vector<std::int32_t>;

// Fills list with the pages of a text of comma-separated parts, each a page or "first-last" (counting down
// when last < first). Characters other than "0123456789,-" are dropped, or fail the parse when strict.
// Parts that are not numbers (empty, malformed, beyond int32) are skipped. Pages outside
// firstPage..lastPage are skipped, or fail the parse when failOutOfRange. A page already listed fails the
// parse when failOnDuplicate, is listed again when allowDuplicates, and is skipped otherwise. With sort the
// list ends ascending. A failed parse (also an empty text) returns false and leaves the list empty.
bool ParsePageRange(std::string_view text, std::int32_t firstPage, std::int32_t lastPage, bool failOutOfRange,
                    bool strict, bool failOnDuplicate, bool allowDuplicates, bool sort, TParvixPageList& list);

}  // namespace pvx
