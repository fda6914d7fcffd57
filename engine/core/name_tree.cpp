#include "engine/core/name_tree.h"

#include <set>

#include "engine/core/pdf_object.h"

namespace pvx {

namespace {

// Name trees are shallow; a deeper or looping one is hostile.
constexpr int kMaxNameTreeDepth = 64;

TPDFObject* Resolved(TPDFObject* object) {
  if (TPDFIndRef* reference = pdf_cast<TPDFIndRef>(object)) return reference->Resolve();
  return object;
}

bool WithinLimits(const TPDFDictionary* child, std::string_view key) {
  const TPDFArray* limits = pdf_cast<TPDFArray>(child->GetValue("Limits", true));
  if (!limits || limits->Count() != 2) return false;
  const TPDFString* lowest = pdf_cast<TPDFString>(limits->GetItem(0));
  const TPDFString* highest = pdf_cast<TPDFString>(limits->GetItem(1));
  return lowest && highest && lowest->GetValue() <= key && key <= highest->GetValue();
}

TPDFObject* Lookup(TPDFObject* node, std::string_view key, std::set<const TPDFObject*>& visited, int depth) {
  const TPDFDictionary* dictionary = pdf_cast<TPDFDictionary>(node);
  if (!dictionary || depth > kMaxNameTreeDepth || !visited.insert(dictionary).second) return nullptr;
  const bool hasKids = dictionary->GetValue("Kids") != nullptr;
  const bool hasNames = dictionary->GetValue("Names") != nullptr;
  if (hasKids == hasNames) return nullptr;
  if (hasNames) {
    const TPDFArray* names = pdf_cast<TPDFArray>(dictionary->GetValue("Names", true));
    if (!names || names->Count() < 2) return nullptr;
    // The walk goes on after a match: of two equal keys the later pair wins.
    TPDFObject* result = nullptr;
    for (std::int32_t i = 0; i + 1 < names->Count(); i += 2) {
      const TPDFString* name = pdf_cast<TPDFString>(names->GetItem(i));
      if (name && name->GetValue() == key) result = names->GetItem(i + 1);
    }
    return result;
  }
  const TPDFArray* kids = pdf_cast<TPDFArray>(dictionary->GetValue("Kids", true));
  if (!kids) return nullptr;
  for (std::int32_t i = 0; i < kids->Count(); ++i) {
    if (!pdf_cast<TPDFIndRef>(kids->GetItem(i))) continue;
    TPDFObject* child = Resolved(kids->GetItem(i));
    const TPDFDictionary* childDictionary = pdf_cast<TPDFDictionary>(child);
    if (childDictionary && WithinLimits(childDictionary, key)) return Lookup(child, key, visited, depth + 1);
  }
  return nullptr;
}

}  // namespace

TPDFObject* NameTreeLookup(TPDFObject* node, std::string_view key) {
  std::set<const TPDFObject*> visited;
  return Lookup(node, key, visited, 0);
}

}  // namespace pvx
