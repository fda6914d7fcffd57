#include "engine/core/annotation_appearance.h"

#include <algorithm>
#include <string>

#include "engine/core/optional_content.h"

namespace pvx {

namespace {

constexpr std::int64_t kFlagHidden = 2;
constexpr std::int64_t kFlagPrint = 4;
constexpr std::int64_t kFlagNoView = 32;

// The stream's Matrix when it is six numbers, else the identity.
TPDFMatrix FormMatrix(const TPDFDictionary& form, const TPDFObjectLookupEvent& lookup) {
  const TPDFArray* array = pdf_cast<TPDFArray>(LookupObject(form.GetValue("Matrix"), lookup));
  if (!array || array->Count() != 6) return {1, 0, 0, 1, 0, 0};
  double numbers[6];
  for (std::int32_t i = 0; i < 6; ++i) {
    const TPDFNumeric* number = pdf_cast<TPDFNumeric>(LookupObject(array->GetItem(i), lookup));
    if (!number) return {1, 0, 0, 1, 0, 0};
    numbers[i] = number->GetValue();
  }
  return {numbers[0], numbers[1], numbers[2], numbers[3], numbers[4], numbers[5]};
}

}  // namespace

void ForEachShownAnnotation(const TPDFDictionary& page, bool printing, const TPVXOCGStateList& ocgStates,
                            const TPDFObjectLookupEvent& lookup,
                            const std::function<void(TPDFDictionary& annotation)>& shown) {
  const TPDFArray* annotations = pdf_cast<TPDFArray>(LookupObject(page.GetValue("Annots"), lookup));
  if (!annotations) return;
  for (std::int32_t i = 0; i < annotations->Count(); ++i) {
    TPDFDictionary* annotation = pdf_cast<TPDFDictionary>(LookupObject(annotations->GetItem(i), lookup));
    if (!annotation) continue;
    const TPDFNumeric* flagsNumber = pdf_cast<TPDFNumeric>(LookupObject(annotation->GetValue("F"), lookup));
    const std::int64_t flags = flagsNumber ? flagsNumber->GetInteger() : 0;
    const bool show = printing ? (flags & kFlagPrint) != 0 && (flags & kFlagHidden) == 0
                               : (flags & (kFlagHidden | kFlagNoView)) == 0;
    if (show && OptionalContentVisible(ocgStates, annotation->GetValue("OC"), lookup)) shown(*annotation);
  }
}

std::optional<TAnnotationAppearance> NormalAppearance(const TPDFDictionary& annotation,
                                                      const TPDFObjectLookupEvent& lookup) {
  const TPDFRectangle rect(pdf_cast<TPDFArray>(LookupObject(annotation.GetValue("Rect"), lookup)));
  const TPDFDictionary* appearances = pdf_cast<TPDFDictionary>(LookupObject(annotation.GetValue("AP"), lookup));
  if (!rect.IsValid() || !appearances) return std::nullopt;
  TPDFObject* normal = appearances->GetValue("N");
  TAnnotationAppearance appearance;
  if (const TPDFDictionary* states = pdf_cast<TPDFDictionary>(LookupObject(normal, lookup))) {
    const TPDFName* state = pdf_cast<TPDFName>(LookupObject(annotation.GetValue("AS"), lookup));
    appearance.Reference = state ? pdf_cast<TPDFIndRef>(states->GetValue(state->GetValue())) : nullptr;
  } else {
    appearance.Reference = pdf_cast<TPDFIndRef>(normal);
  }
  appearance.Stream = pdf_cast<TPDFStream>(LookupObject(appearance.Reference, lookup));
  if (!appearance.Stream) return std::nullopt;
  const TPDFDictionary& form = *appearance.Stream->Dictionary();
  const TPDFRectangle box(pdf_cast<TPDFArray>(LookupObject(form.GetValue("BBox"), lookup)));
  if (!box.IsValid()) return std::nullopt;
  const double x1 = rect.LowerLeftX()->GetValue(), y1 = rect.LowerLeftY()->GetValue();
  const double x2 = rect.UpperRightX()->GetValue(), y2 = rect.UpperRightY()->GetValue();
  appearance.BX1 = box.LowerLeftX()->GetValue();
  appearance.BY1 = box.LowerLeftY()->GetValue();
  appearance.BX2 = box.UpperRightX()->GetValue();
  appearance.BY2 = box.UpperRightY()->GetValue();
  // The box the Matrix turns the BBox into: the rectangle round its four corners.
  const TPDFMatrix matrix = FormMatrix(form, lookup);
  double tx1 = 0, ty1 = 0, tx2 = 0, ty2 = 0;
  bool first = true;
  for (const double x : {appearance.BX1, appearance.BX2})
    for (const double y : {appearance.BY1, appearance.BY2}) {
      const TPDFPoint corner = TransformPoint(matrix, {x, y});
      tx1 = first ? corner.x : std::min(tx1, corner.x);
      ty1 = first ? corner.y : std::min(ty1, corner.y);
      tx2 = first ? corner.x : std::max(tx2, corner.x);
      ty2 = first ? corner.y : std::max(ty2, corner.y);
      first = false;
    }
  const double sx = tx2 - tx1 == 0 ? 1 : (x2 - x1) / (tx2 - tx1);
  const double sy = ty2 - ty1 == 0 ? 1 : (y2 - y1) / (ty2 - ty1);
  appearance.Placement = MultiplyMatrix(matrix, TPDFMatrix{sx, 0, 0, sy, x1 - tx1 * sx, y1 - ty1 * sy});
  return appearance;
}

}  // namespace pvx
