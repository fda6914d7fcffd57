// The boxes of a page as every reader takes them: a box that is missing, not four numbers, or empty (no width
// or no height, as [0 0 0 0]) counts as missing; a missing box stands for the crop box, the crop box for the
// media box, and the media box for a US Letter sheet.
#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "engine/core/pdf_object.h"

namespace pvx {

// A box with its corners in order, in default user space units.
struct TPageBox {
  double Left = 0, Bottom = 0, Right = 612, Top = 792;
  double Width() const { return Right - Left; }
  double Height() const { return Top - Bottom; }
};

// The page's value of a key, inherited through its parents and resolved; nullptr when none has it.
using TPageAttribute = std::function<TPDFObject*(std::string_view key)>;

// The box a value gives, when it is four numbers (or references to them) enclosing some area.
std::optional<TPageBox> UsablePageBox(TPDFObject* value);

// The box of the name (MediaBox, CropBox, BleedBox, TrimBox or ArtBox), with the fall-backs of missing boxes.
TPageBox ResolvePageBox(const TPageAttribute& attribute, std::string_view name);

}  // namespace pvx
