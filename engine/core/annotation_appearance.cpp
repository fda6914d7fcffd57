#include "engine/core/annotation_appearance.h"

#include <string>

namespace pvx {

namespace {

constexpr std::int64_t kFlagHidden = 2;
constexpr std::int64_t kFlagPrint = 4;
constexpr std::int64_t kFlagNoView = 32;

}  // namespace

void ForEachShownAnnotation(const TPDFDictionary& page, bool printing, const TPDFObjectLookupEvent& lookup,
                            const std::function<void(TPDFDictionary& annotation)>& shown) {
  const TPDFArray* annotations = pdf_cast<TPDFArray>(LookupObject(page.GetValue("Annots"), lookup));
  if (!annotations) return;
  for (std::int32_t i = 0; i < annotations->Count(); ++i) {
    TPDFIndRef* reference = pdf_cast<TPDFIndRef>(annotations->GetItem(i));
    TPDFDictionary* annotation = pdf_cast<TPDFDictionary>(LookupObject(reference, lookup));
    if (!annotation) continue;
    const TPDFNumeric* flagsNumber = pdf_cast<TPDFNumeric>(LookupObject(annotation->GetValue("F"), lookup));
    const std::int64_t flags = flagsNumber ? flagsNumber->GetInteger() : 0;
    const bool show = printing ? (flags & kFlagPrint) != 0 && (flags & kFlagHidden) == 0
                               : (flags & (kFlagHidden | kFlagNoView)) == 0;
    if (show) shown(*annotation);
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
  const TPDFRectangle box(pdf_cast<TPDFArray>(LookupObject(appearance.Stream->Dictionary()->GetValue("BBox"), lookup)));
  if (!box.IsValid()) return std::nullopt;
  appearance.X1 = rect.LowerLeftX()->GetValue();
  appearance.Y1 = rect.LowerLeftY()->GetValue();
  appearance.X2 = rect.UpperRightX()->GetValue();
  appearance.Y2 = rect.UpperRightY()->GetValue();
  const double bx1 = box.LowerLeftX()->GetValue(), by1 = box.LowerLeftY()->GetValue();
  const double bx2 = box.UpperRightX()->GetValue(), by2 = box.UpperRightY()->GetValue();
  const double sx = bx2 - bx1 == 0 ? 1 : (appearance.X2 - appearance.X1) / (bx2 - bx1);
  const double sy = by2 - by1 == 0 ? 1 : (appearance.Y2 - appearance.Y1) / (by2 - by1);
  appearance.Placement = {sx, 0, 0, sy, appearance.X1 - bx1 * sx, appearance.Y1 - by1 * sy};
  return appearance;
}

}  // namespace pvx
