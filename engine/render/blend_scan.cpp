#include "engine/render/blend_scan.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "engine/images/object_reading.h"

namespace pvx {

std::uint8_t BlendModeOf(TPDFObject* value, const TPDFObjectLookupEvent& lookup) {
  static constexpr std::array<std::string_view, 16> kModes = {
      "Normal",    "Multiply",   "Screen",     "Overlay", "Darken",     "Lighten", "ColorDodge", "ColorBurn",
      "HardLight", "SoftLight", "Difference", "Exclusion", "Hue", "Saturation", "Color", "Luminosity"};
  std::vector<TPDFObject*> names{value};
  if (TPDFArray* array = pdf_cast<TPDFArray>(LookupObject(value, lookup))) {
    names.clear();
    for (std::int32_t i = 0; i < array->Count(); ++i) names.push_back(array->GetItem(i));
  }
  for (TPDFObject* name : names) {
    const std::string mode = NameValue(name, lookup);
    // Compatible is an old name for Normal.
    if (mode == "Compatible") return 0;
    for (std::size_t i = 0; i < kModes.size(); ++i)
      if (mode == kModes[i]) return static_cast<std::uint8_t>(i);
  }
  return 0;
}

bool IsIsolatedGroup(const TPDFDictionary* form, const TPDFObjectLookupEvent& lookup) {
  const TPDFDictionary* group = pdf_cast<TPDFDictionary>(LookupEntry(form, "Group", lookup));
  if (!group || NameValue(group->GetValue("S"), lookup) != "Transparency") return false;
  const TPDFBoolean* isolated = pdf_cast<TPDFBoolean>(LookupEntry(group, "I", lookup));
  return isolated && isolated->GetValue();
}

std::uint8_t TPDFBlendScan::PageModes(TPDFDictionary* page, TPDFDictionary* resources) {
  ScanResources(resources);
  if (TPDFArray* annotations = pdf_cast<TPDFArray>(LookupEntry(page, "Annots", fLookup)))
    for (std::int32_t i = 0; i < annotations->Count(); ++i) ScanAppearances(annotations->GetItem(i));
  return fModes;
}

std::uint8_t TPDFBlendScan::FormModes(TPDFStream* form, TPDFDictionary* inherited) {
  if (!Enter(form)) return fModes;
  TPDFObject* own = LookupEntry(form->Dictionary(), "Resources", fLookup);
  ScanResources(pdf_cast<TPDFDictionary>(own) ? own : inherited);
  return fModes;
}

bool TPDFBlendScan::Enter(const TPDFObject* object) {
  if (!object || (fModes & kBlendsOtherwise)) return false;
  if (fSeen.size() >= kMaxObjects) {
    fModes |= kBlendsOtherwise;
    return false;
  }
  return fSeen.insert(object).second;
}

void TPDFBlendScan::ScanResources(TPDFObject* resources) {
  TPDFDictionary* dictionary = pdf_cast<TPDFDictionary>(Resolve(resources));
  if (!Enter(dictionary)) return;
  // Each entry of a category, resolved, to the scan of its kind.
  const auto each = [&](std::string_view category, auto scan) {
    TPDFDictionary* entries = pdf_cast<TPDFDictionary>(LookupEntry(dictionary, category, fLookup));
    if (!Enter(entries)) return;
    for (std::int32_t i = 0; i < entries->Count(); ++i) scan(Resolve(entries->GetEntry(i).Value));
  };
  each("ExtGState", [this](TPDFObject* state) { ScanGraphicsState(state); });
  each("XObject", [this](TPDFObject* form) { ScanForm(form, true); });
  each("Pattern", [this](TPDFObject* pattern) { ScanPattern(pattern); });
  each("Font", [this](TPDFObject* font) { ScanFont(font); });
}

void TPDFBlendScan::ScanGraphicsState(TPDFObject* state) {
  TPDFDictionary* dictionary = pdf_cast<TPDFDictionary>(state);
  if (!Enter(dictionary)) return;
  const std::uint8_t mode = BlendModeOf(dictionary->GetValue("BM"), fLookup);
  if (mode == 1) fModes |= kBlendsMultiply;
  else if (mode != 0) fModes |= kBlendsOtherwise;
  // A gs may select a font: a Type 3 one runs content of its own.
  if (TPDFArray* font = pdf_cast<TPDFArray>(LookupEntry(dictionary, "Font", fLookup)); font && font->Count() > 0)
    ScanFont(Resolve(font->GetItem(0)));
}

void TPDFBlendScan::ScanForm(TPDFObject* form, bool xObject) {
  TPDFStream* stream = pdf_cast<TPDFStream>(form);
  if (!stream) return;
  const TPDFDictionary* dictionary = stream->Dictionary();
  // Passed over without being marked seen: the same stream may be an annotation's appearance too, which is
  // drawn straight onto the page.
  if (xObject && (NameValue(dictionary->GetValue("Subtype"), fLookup) != "Form" || IsIsolatedGroup(dictionary, fLookup)))
    return;
  if (!Enter(stream)) return;
  ScanResources(dictionary->GetValue("Resources"));
}

void TPDFBlendScan::ScanFont(TPDFObject* font) {
  TPDFDictionary* dictionary = pdf_cast<TPDFDictionary>(font);
  if (!Enter(dictionary) || NameValue(dictionary->GetValue("Subtype"), fLookup) != "Type3") return;
  ScanResources(dictionary->GetValue("Resources"));
}

void TPDFBlendScan::ScanPattern(TPDFObject* pattern) {
  // A tiling pattern is a stream with content; a shading pattern paints in the state of whoever paints it.
  TPDFStream* stream = pdf_cast<TPDFStream>(pattern);
  if (!Enter(stream)) return;
  ScanResources(stream->Dictionary()->GetValue("Resources"));
}

void TPDFBlendScan::ScanAppearances(TPDFObject* annotation) {
  // An annotation counts only through what it draws: tens of thousands of links without appearances leave
  // the scan's budget to the content. An annotation listed twice meets its appearances seen already.
  TPDFDictionary* dictionary = pdf_cast<TPDFDictionary>(Resolve(annotation));
  if (!dictionary || (fModes & kBlendsOtherwise)) return;
  TPDFDictionary* appearances = pdf_cast<TPDFDictionary>(LookupEntry(dictionary, "AP", fLookup));
  TPDFObject* normal = appearances ? Resolve(appearances->GetValue("N")) : nullptr;
  if (TPDFDictionary* states = pdf_cast<TPDFDictionary>(normal)) {
    // Whichever state is shown.
    if (!Enter(states)) return;
    for (std::int32_t i = 0; i < states->Count(); ++i) ScanForm(Resolve(states->GetEntry(i).Value), false);
  } else {
    ScanForm(normal, false);
  }
}

}  // namespace pvx
