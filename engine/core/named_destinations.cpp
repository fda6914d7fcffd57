#include "engine/core/named_destinations.h"

#include <set>

#include "engine/core/direct_access_document.h"

namespace pvx {

namespace {

// Name trees deeper than this are hostile.
constexpr int kMaxTreeDepth = 64;

void CollectNameTree(TSmartPDFDocument& document, TPDFObject* node, TDestinations& into,
                     std::set<const TPDFObject*>& seen, int depth) {
  const TPDFDictionary* dictionary = pdf_cast<TPDFDictionary>(document.Resolve(node));
  if (!dictionary || depth > kMaxTreeDepth || !seen.insert(dictionary).second) return;
  if (const TPDFArray* names = pdf_cast<TPDFArray>(document.Resolve(dictionary->GetValue("Names"))))
    for (std::int32_t i = 0; i + 1 < names->Count(); i += 2)
      if (const TPDFString* name = pdf_cast<TPDFString>(names->GetItem(i)); name && names->GetItem(i + 1))
        into.emplace(name->GetValue(), names->GetItem(i + 1)->SaveToString());
  if (const TPDFArray* kids = pdf_cast<TPDFArray>(document.Resolve(dictionary->GetValue("Kids"))))
    for (std::int32_t i = 0; i < kids->Count(); ++i) CollectNameTree(document, kids->GetItem(i), into, seen, depth + 1);
}

}  // namespace

TPDFDictionary* NamesDictionary(TSmartPDFDocument& document) {
  return document.Root() ? pdf_cast<TPDFDictionary>(document.Resolve(document.Root()->GetValue("Names"))) : nullptr;
}

TNamedDestinations CollectDestinations(TSmartPDFDocument& document) {
  TNamedDestinations result;
  if (!document.Root()) return result;
  if (const TPDFDictionary* names = NamesDictionary(document)) {
    std::set<const TPDFObject*> seen;
    CollectNameTree(document, names->GetValue("Dests"), result.Strings, seen, 0);
  }
  if (const TPDFDictionary* dests = pdf_cast<TPDFDictionary>(document.Resolve(document.Root()->GetValue("Dests"))))
    for (std::int32_t i = 0; i < dests->Count(); ++i) {
      const TPDFDictionaryEntry entry = dests->GetEntry(i);
      if (entry.Key && entry.Value) result.Names.emplace(entry.Key->GetValue(), entry.Value->SaveToString());
    }
  return result;
}

void SetDestinationTree(TSmartPDFDocument& document, const std::map<std::string, TPDFObject*>& destinations) {
  TPDFDictionary* root = document.Root();
  if (!root || !document.RootRef()) return;
  TPDFStructure& s = *root->Structure();
  TPDFArray* pairs = s.NewArray();
  for (const auto& [name, object] : destinations) {
    pairs->Add(s.NewString(name, TPDFString::kLiteral));
    pairs->Add(object);
  }
  TPDFDictionary* tree = s.NewDictionary();
  tree->SetValue("Names", pairs);
  // The catalogue's /Names is either a dictionary of its own or a direct one inside the catalogue.
  TPDFObject* namesEntry = root->GetValue("Names");
  TPDFDictionary* namesDictionary = NamesDictionary(document);
  if (!namesDictionary) {
    namesDictionary = s.NewDictionary();
    root->SetValue("Names", namesDictionary);
  }
  namesDictionary->SetValue(
      "Dests", namesDictionary->Structure() == &s ? tree : namesDictionary->Structure()->ParseObject(tree->SaveToString()));
  if (const TPDFIndRef* reference = pdf_cast<TPDFIndRef>(namesEntry))
    document.SetChangedObject(reference->ObjectNumber(), namesDictionary);
  document.SetChangedObject(document.RootRef()->ObjectNumber(), root);
}

}  // namespace pvx
