// The blend modes content paints in, read from its resources before it runs. A page, or an isolated
// transparency group, needs a clear layer of its own only when something in it blends with what lies under
// it: the layer is as large as the page, and most pages never blend.
#pragma once

#include <cstdint>
#include <unordered_set>

#include "engine/core/object_events.h"
#include "engine/core/pdf_object.h"

namespace pvx {

// The blend mode a BM entry names: a name, or the first name of an array that is a mode; Normal otherwise.
// 0 Normal to 15 Luminosity, in PDF's order.
std::uint8_t BlendModeOf(TPDFObject* value, const TPDFObjectLookupEvent& lookup);

// Whether a form is a transparency group that is isolated (/I true).
bool IsIsolatedGroup(const TPDFDictionary* form, const TPDFObjectLookupEvent& lookup);

// The modes found, as flags: none means every graphics state paints in Normal.
enum TPDFBlendUse : std::uint8_t { kBlendsMultiply = 1, kBlendsOtherwise = 2 };

// One scan over resources: graphics states, the forms, tiling patterns and Type 3 fonts they name, and those
// these name in turn, each object once. Isolated transparency groups are passed over (they blend on their own
// layer); annotation appearances are not, as they are drawn straight onto the page. Resources the content
// does not use count all the same: the answer may say a layer is needed where none is, never the other way.
class TPDFBlendScan {
public:
  explicit TPDFBlendScan(const TPDFObjectLookupEvent& lookup) : fLookup(lookup) {}

  // The modes of a page's content and of its annotations' appearances.
  std::uint8_t PageModes(TPDFDictionary* page, TPDFDictionary* resources);
  // The modes of a form's content, drawn with its own resources or, when it has none, with inherited.
  std::uint8_t FormModes(TPDFStream* form, TPDFDictionary* inherited);

private:
  // Objects looked at in one scan at most; past it the content is taken to blend.
  static constexpr int kMaxObjects = 20000;

  TPDFObject* Resolve(TPDFObject* object) const { return LookupObject(object, fLookup); }
  // Marks the object seen; false when it was seen already, is missing or the answer is known.
  bool Enter(const TPDFObject* object);
  void ScanResources(TPDFObject* resources);
  void ScanGraphicsState(TPDFObject* state);
  // A form named as an XObject (an isolated group is passed over), else an annotation's appearance stream.
  void ScanForm(TPDFObject* form, bool xObject);
  void ScanFont(TPDFObject* font);
  void ScanPattern(TPDFObject* pattern);
  void ScanAppearances(TPDFObject* annotation);

  const TPDFObjectLookupEvent& fLookup;
  std::unordered_set<const TPDFObject*> fSeen;
  std::uint8_t fModes = 0;
};

}  // namespace pvx
