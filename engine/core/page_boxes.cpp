#include "engine/core/page_boxes.h"

#include <algorithm>

#include "engine/core/array_numbers.h"

namespace pvx {

std::optional<TPageBox> UsablePageBox(TPDFObject* value) {
  const TPDFArray* array = pdf_cast<TPDFArray>(value);
  if (!array || array->Count() < 4) return std::nullopt;
  for (std::int32_t i = 0; i < array->Count(); ++i)
    if (!ArrayNumber(*array, i)) return std::nullopt;
  const auto at = [array](std::int32_t i) { return ArrayNumber(*array, i)->GetValue(); };
  const TPageBox box{std::min(at(0), at(2)), std::min(at(1), at(3)), std::max(at(0), at(2)), std::max(at(1), at(3))};
  if (!(box.Width() > 0) || !(box.Height() > 0)) return std::nullopt;
  return box;
}

TPageBox ResolvePageBox(const TPageAttribute& attribute, std::string_view name) {
  for (const std::string_view key : {name, std::string_view("CropBox"), std::string_view("MediaBox")}) {
    // The media box falls back to no other box.
    if (key != name && name == "MediaBox") break;
    if (const std::optional<TPageBox> box = UsablePageBox(attribute(key))) return *box;
  }
  return {};
}

}  // namespace pvx
