// The named destinations of a merge: the second file's join the first file's, so that the second file's
// outline items and links that name them still lead to their pages. A name the first file already uses is
// given to the second file's destination in a new form, and the second file's items and links that use it
// follow. The joined name tree is one direct leaf node in the first file's catalogue.
#include <map>
#include <set>

#include "engine/core/direct_access_document.h"
#include "engine/core/named_destinations.h"

namespace pvx {

namespace {

// For every name of other that own already uses, a new name that neither uses.
std::map<std::string, std::string> NewNames(const TDestinations& own, const TDestinations& other) {
  std::map<std::string, std::string> renamed;
  for (const auto& entry : other) {
    if (!own.contains(entry.first)) continue;
    for (int k = 2;; ++k) {
      const std::string name = entry.first + "-" + std::to_string(k);
      if (!own.contains(name) && !other.contains(name)) {
        renamed.emplace(entry.first, name);
        break;
      }
    }
  }
  return renamed;
}

// Gives the destination of an outline item, a link or a go-to action its new name; true when it had one.
bool RenameDestination(TPDFDictionary& holder, std::string_view key, const std::map<std::string, std::string>& strings,
                       const std::map<std::string, std::string>& names) {
  TPDFObject* value = holder.GetValue(key);
  if (TPDFString* string = pdf_cast<TPDFString>(value)) {
    const auto found = strings.find(string->GetValue());
    if (found == strings.end()) return false;
    string->SetValue(found->second);
    return true;
  }
  if (const TPDFName* name = pdf_cast<TPDFName>(value)) {
    const auto found = names.find(name->GetValue());
    if (found == names.end()) return false;
    holder.SetValue(key, holder.Structure()->NewName(found->second));
    return true;
  }
  return false;
}

}  // namespace

void TSmartPDFDocument::RenameDestinationUses(const std::map<std::string, std::string>& strings,
                                              const std::map<std::string, std::string>& names) {
  // An item or link names its destination under /Dest, or its go-to action does under /D; the object that
  // holds what changed is registered.
  const auto renameIn = [&](TPDFDictionary* dictionary, std::int32_t holderNumber, TPDFObject* holder) {
    if (!dictionary) return;
    bool changed = RenameDestination(*dictionary, "Dest", strings, names);
    TPDFObject* action = dictionary->GetValue("A");
    const TPDFIndRef* actionRef = pdf_cast<TPDFIndRef>(action);
    if (TPDFDictionary* go = pdf_cast<TPDFDictionary>(Resolve(action)); go && RenameDestination(*go, "D", strings, names)) {
      if (actionRef)
        SetChangedObject(actionRef->ObjectNumber(), go);
      else
        changed = true;
    }
    if (changed) SetChangedObject(holderNumber, holder);
  };

  // Outline items at every level.
  std::set<std::int32_t> seen;
  std::vector<const TPDFIndRef*> pending;
  if (const TPDFIndRef* first = GetOutlineItemRef("First")) pending.push_back(first);
  while (!pending.empty()) {
    const TPDFIndRef* item = pending.back();
    pending.pop_back();
    if (!seen.insert(item->ObjectNumber()).second) continue;
    TPDFDictionary* dictionary = ResolveDictionary(item);
    if (!dictionary) continue;
    renameIn(dictionary, item->ObjectNumber(), dictionary);
    for (const char* key : {"Next", "First"})
      if (const TPDFIndRef* next = pdf_cast<TPDFIndRef>(dictionary->GetValue(key))) pending.push_back(next);
  }

  // The annotations of every page.
  for (std::int32_t n = 1; n <= PageCount(); ++n) {
    const TPDFIndRef* page = FindPageRef(n);
    TPDFDictionary* pageDictionary = page ? ResolveDictionary(page) : nullptr;
    if (!pageDictionary) break;
    TPDFObject* annots = pageDictionary->GetValue("Annots");
    const TPDFIndRef* annotsRef = pdf_cast<TPDFIndRef>(annots);
    TPDFArray* array = pdf_cast<TPDFArray>(Resolve(annots));
    for (std::int32_t i = 0; array && i < array->Count(); ++i) {
      if (const TPDFIndRef* annotRef = pdf_cast<TPDFIndRef>(array->GetItem(i))) {
        TPDFDictionary* annotation = ResolveDictionary(annotRef);
        renameIn(annotation, annotRef->ObjectNumber(), annotation);
      } else if (annotsRef) {
        renameIn(pdf_cast<TPDFDictionary>(array->GetItem(i)), annotsRef->ObjectNumber(), array);
      } else {
        renameIn(pdf_cast<TPDFDictionary>(array->GetItem(i)), page->ObjectNumber(), pageDictionary);
      }
    }
  }
}

void TSmartPDFDocument::MergeNamedDestinations(TSmartPDFDocument& other, std::int32_t offset) {
  if (!fRoot || !fRootRef) return;
  TNamedDestinations own = CollectDestinations(*this);
  const TNamedDestinations theirs = CollectDestinations(other);
  if (theirs.Strings.empty() && theirs.Names.empty()) return;
  const std::map<std::string, std::string> strings = NewNames(own.Strings, theirs.Strings);
  const std::map<std::string, std::string> names = NewNames(own.Names, theirs.Names);
  if (!strings.empty() || !names.empty()) other.RenameDestinationUses(strings, names);

  // The values are parsed into the structure of the dictionary that takes them; the other file's references
  // rise with its objects.
  TPDFStructure& s = *fRoot->Structure();
  const auto value = [](TPDFStructure& into, const std::string& text, std::int32_t by) {
    TPDFObject* object = into.ParseObject(text);
    object->OffsetReferences(by);
    return object;
  };
  const auto newName = [](const std::map<std::string, std::string>& renamed, const std::string& name) {
    const auto found = renamed.find(name);
    return found == renamed.end() ? name : found->second;
  };

  if (!theirs.Strings.empty()) {
    std::map<std::string, TPDFObject*> joined;
    for (const auto& [name, text] : own.Strings) joined.emplace(name, value(s, text, 0));
    for (const auto& [name, text] : theirs.Strings) joined.emplace(newName(strings, name), value(s, text, offset));
    SetDestinationTree(*this, joined);
  }
  if (!theirs.Names.empty()) {
    TPDFObject* destsEntry = fRoot->GetValue("Dests");
    TPDFDictionary* dests = pdf_cast<TPDFDictionary>(Resolve(destsEntry));
    if (!dests) {
      dests = s.NewDictionary();
      fRoot->SetValue("Dests", dests);
      destsEntry = dests;
    }
    for (const auto& [name, text] : theirs.Names)
      dests->SetValue(newName(names, name), value(*dests->Structure(), text, offset));
    if (const TPDFIndRef* reference = pdf_cast<TPDFIndRef>(destsEntry)) SetChangedObject(reference->ObjectNumber(), dests);
  }
  SetChangedObject(fRootRef->ObjectNumber(), fRoot);
}

}  // namespace pvx
