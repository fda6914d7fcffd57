// The named destinations of a merge: the second file's join the first file's, so that the second file's
// outline items and links that name them still lead to their pages. A name that would lead elsewhere in the
// join is given to the second file in a new form, and the second file's items and links that use it follow:
// a name the first file defines, or uses without defining (its links lead nowhere and must go on doing so),
// and a name the second file uses without defining that the first file defines. The joined name tree is one
// direct leaf node in the first file's catalogue.
#include <map>
#include <set>

#include "engine/core/direct_access_document.h"
#include "engine/core/named_destinations.h"

namespace pvx {

namespace {

// The names of one form (strings of name trees, or names of /Dests) that a file defines and that it uses.
struct TNameForm {
  const TDestinations& Defined;
  const std::set<std::string>& Used;
  bool Knows(const std::string& name) const { return Defined.contains(name) || Used.contains(name); }
};

// For every name of other that would lead elsewhere once joined to own, a new name that neither file knows.
std::map<std::string, std::string> NewNames(const TNameForm& own, const TNameForm& other) {
  std::map<std::string, std::string> renamed;
  const auto rename = [&](const std::string& name) {
    for (int k = 2;; ++k) {
      std::string candidate = name + "-" + std::to_string(k);
      if (!own.Knows(candidate) && !other.Knows(candidate)) {
        renamed.emplace(name, std::move(candidate));
        return;
      }
    }
  };
  for (const auto& entry : other.Defined)
    if (own.Knows(entry.first)) rename(entry.first);
  for (const std::string& name : other.Used)
    if (!other.Defined.contains(name) && own.Defined.contains(name)) rename(name);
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

// The names that a file's outline items, links and go-to actions use, whether the file defines them or not.
struct TUsedNames {
  std::set<std::string> Strings;
  std::set<std::string> Names;
};

TUsedNames UsedNames(TSmartPDFDocument& document) {
  TUsedNames used;
  document.VisitDestinationUses([&used](TPDFDictionary& holder, std::string_view key) {
    const TPDFObject* value = holder.GetValue(key);
    if (const TPDFString* string = pdf_cast<TPDFString>(value)) used.Strings.insert(string->GetValue());
    if (const TPDFName* name = pdf_cast<TPDFName>(value)) used.Names.insert(name->GetValue());
    return false;
  });
  return used;
}

}  // namespace

void TSmartPDFDocument::VisitDestinationUses(const TDestinationUseVisitor& visit) {
  // Objects are read fresh into scratch, emptied after each outline item and each page, so that the walk
  // holds one page at a time however large the file; an object whose destination changed is registered as
  // a copy of the document's own. An item or link names its destination under /Dest, or its go-to action
  // does under /D.
  TPDFStructure scratch;
  const auto read = [&](TPDFObject* object) {
    const TPDFIndRef* reference = pdf_cast<TPDFIndRef>(object);
    return reference ? GetObject(reference->ObjectNumber(), &scratch) : object;
  };
  const auto keep = [&](std::int32_t number, TPDFObject* changed) {
    SetChangedObject(number, changed->Structure() == &scratch ? fLocal->ParseObject(changed->SaveToString()) : changed);
  };
  const auto visitIn = [&](TPDFObject* object, std::int32_t holderNumber, TPDFObject* holder) {
    TPDFDictionary* dictionary = pdf_cast<TPDFDictionary>(object);
    if (!dictionary) return;
    bool changed = visit(*dictionary, "Dest");
    TPDFObject* action = dictionary->GetValue("A");
    const TPDFIndRef* actionRef = pdf_cast<TPDFIndRef>(action);
    if (TPDFDictionary* go = pdf_cast<TPDFDictionary>(read(action)); go && visit(*go, "D")) {
      if (actionRef)
        keep(actionRef->ObjectNumber(), go);
      else
        changed = true;
    }
    if (changed) keep(holderNumber, holder);
  };

  // Outline items at every level.
  std::set<std::int32_t> seen;
  std::vector<std::int32_t> pending;
  if (const TPDFIndRef* first = GetOutlineItemRef("First")) pending.push_back(first->ObjectNumber());
  while (!pending.empty()) {
    const std::int32_t item = pending.back();
    pending.pop_back();
    if (!seen.insert(item).second) continue;
    TPDFDictionary* dictionary = pdf_cast<TPDFDictionary>(GetObject(item, &scratch));
    if (!dictionary) continue;
    visitIn(dictionary, item, dictionary);
    for (const char* key : {"Next", "First"})
      if (const TPDFIndRef* next = pdf_cast<TPDFIndRef>(dictionary->GetValue(key))) pending.push_back(next->ObjectNumber());
    scratch.Clear();
  }

  // The annotations of every page.
  for (std::int32_t n = 1; n <= PageCount(); ++n) {
    TPDFIndRef* page = FindPageRef(n);
    TPDFDictionary* pageDictionary = pdf_cast<TPDFDictionary>(read(page));
    if (!pageDictionary) break;
    TPDFObject* annots = pageDictionary->GetValue("Annots");
    const TPDFIndRef* annotsRef = pdf_cast<TPDFIndRef>(annots);
    TPDFArray* array = pdf_cast<TPDFArray>(read(annots));
    for (std::int32_t i = 0; array && i < array->Count(); ++i) {
      if (const TPDFIndRef* annotRef = pdf_cast<TPDFIndRef>(array->GetItem(i))) {
        TPDFObject* annotation = read(array->GetItem(i));
        visitIn(annotation, annotRef->ObjectNumber(), annotation);
      } else if (annotsRef) {
        visitIn(array->GetItem(i), annotsRef->ObjectNumber(), array);
      } else {
        visitIn(array->GetItem(i), page->ObjectNumber(), pageDictionary);
      }
    }
    scratch.Clear();
  }
}

void TSmartPDFDocument::MergeNamedDestinations(TSmartPDFDocument& other, std::int32_t offset) {
  if (!fRoot || !fRootRef) return;
  TNamedDestinations own = CollectDestinations(*this);
  const TNamedDestinations theirs = CollectDestinations(other);
  // Names that lead nowhere in both files lead nowhere in the join.
  if (own.Strings.empty() && own.Names.empty() && theirs.Strings.empty() && theirs.Names.empty()) return;
  const TUsedNames ownUses = UsedNames(*this);
  const TUsedNames theirUses = UsedNames(other);
  const std::map<std::string, std::string> strings =
      NewNames({own.Strings, ownUses.Strings}, {theirs.Strings, theirUses.Strings});
  const std::map<std::string, std::string> names = NewNames({own.Names, ownUses.Names}, {theirs.Names, theirUses.Names});
  if (!strings.empty() || !names.empty())
    other.VisitDestinationUses([&](TPDFDictionary& holder, std::string_view key) {
      return RenameDestination(holder, key, strings, names);
    });
  if (theirs.Strings.empty() && theirs.Names.empty()) return;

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
