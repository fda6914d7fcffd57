// The named destinations of a merge: the second file's join the first file's, so that the second file's
// outline items and links that name them still lead to their pages. A name that would lead elsewhere in the
// join is given to the second file in a new form, and the second file's items and links that use it follow:
// a name the first file defines, or uses without defining (its links lead nowhere and must go on doing so),
// and a name the second file uses without defining that the first file defines.
//
// Readers differ in where they look a name up: some take a name object to the catalogue's /Dests and a
// string to the name tree, others look either up by its text in the /Dests dictionary alone when there is
// one, else in the name tree. A join holding both forms would lead one file's links into the other's pages
// in the latter, so the join holds one form: names in /Dests when neither file names a destination by a
// string, else strings in the name tree (one direct leaf node in the first file's catalogue), every name
// turned into the string of its text. Each file's names count by their text, /Dests before the tree, as
// the document reads them alone.
#include <map>
#include <set>

#include "engine/core/direct_access_document.h"
#include "engine/core/named_destinations.h"

namespace pvx {

namespace {

using TDestinationName = TSmartPDFDocument::TDestinationName;

// Chains of actions under /Next (and arrays of them) deeper than this are hostile.
constexpr int kMaxActionDepth = 256;

// The names of one file by their text: those it defines, with their destinations, and those it uses.
struct TNameSpace {
  TDestinations Defined;
  std::set<std::string> Used;
  bool Knows(const std::string& name) const { return Defined.contains(name) || Used.contains(name); }
};

// For every name of other that would lead elsewhere once joined to own, a new name that neither file knows.
std::map<std::string, std::string> NewNames(const TNameSpace& own, const TNameSpace& other) {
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

// A file's destinations by the text of their names: a name of /Dests before a string of the tree.
TDestinations ByText(const TNamedDestinations& destinations) {
  TDestinations byText = destinations.Names;
  byText.insert(destinations.Strings.begin(), destinations.Strings.end());
  return byText;
}

// The names that a file's outline items, links and actions use, whether the file defines them or not, and
// the forms they come in.
struct TUses {
  std::set<std::string> Texts;
  bool Strings = false;
  bool Names = false;
};

TUses UsesOf(TSmartPDFDocument& document) {
  TUses uses;
  document.VisitDestinationUses([&uses](TDestinationName& name) {
    uses.Texts.insert(name.Text);
    (name.IsName ? uses.Names : uses.Strings) = true;
    return false;
  });
  return uses;
}

bool NameOf(const TPDFObject* object, TDestinationName& name) {
  if (const TPDFString* string = pdf_cast<TPDFString>(object)) {
    name = {string->GetValue(), false};
    return true;
  }
  if (const TPDFName* value = pdf_cast<TPDFName>(object)) {
    name = {value->GetValue(), true};
    return true;
  }
  return false;
}

TPDFObject* NameObject(TPDFStructure& structure, const TDestinationName& name) {
  if (name.IsName) return structure.NewName(name.Text);
  return structure.NewString(name.Text, TPDFString::kLiteral);
}

// One walk over the destination names a document uses. Objects are read fresh into scratch, which is
// emptied after each outline item and each page, so that the walk holds one page at a time however large
// the file; an object whose name changed is registered as a copy of the document's own. An object behind
// a reference is visited once, which also ends chains of /Next that loop.
class TUseWalk {
public:
  TUseWalk(TSmartPDFDocument& document, const TSmartPDFDocument::TDestinationUseVisitor& visit)
      : fDocument(document), fVisit(visit) {}

  TPDFObject* Read(TPDFObject* object) {
    const TPDFIndRef* reference = pdf_cast<TPDFIndRef>(object);
    return reference ? fDocument.GetObject(reference->ObjectNumber(), &fScratch) : object;
  }
  TPDFObject* Read(std::int32_t number) { return fDocument.GetObject(number, &fScratch); }
  void Keep(std::int32_t number, TPDFObject* changed) {
    fDocument.SetChangedObject(number, changed->Structure() == &fScratch
                                           ? fDocument.Structure().ParseObject(changed->SaveToString())
                                           : changed);
  }
  void Clear() { fScratch.Clear(); }

  // An outline item or an annotation names its destination under /Dest, or its action does. True when
  // something held directly in it changed.
  bool Holder(TPDFDictionary& dictionary) {
    const bool named = Name(dictionary, "Dest");
    return Actions(dictionary.GetValue("A"), 0) || named;
  }

  // An action, or an array of them, held directly or behind a reference, with the actions that follow it
  // under /Next. True when something held directly in value changed.
  bool Actions(TPDFObject* value, int depth) {
    if (!value || depth > kMaxActionDepth) return false;
    if (const TPDFIndRef* reference = pdf_cast<TPDFIndRef>(value)) {
      const std::int32_t number = reference->ObjectNumber();
      if (!fVisited.insert(number).second) return false;
      TPDFObject* object = Read(number);
      if (Actions(object, depth + 1)) Keep(number, object);
      return false;
    }
    if (const TPDFArray* array = pdf_cast<TPDFArray>(value)) {
      bool changed = false;
      for (std::int32_t i = 0; i < array->Count(); ++i)
        if (Actions(array->GetItem(i), depth + 1)) changed = true;
      return changed;
    }
    TPDFDictionary* action = pdf_cast<TPDFDictionary>(value);
    if (!action) return false;
    // Only a go-to action names a destination of this file: a remote one names one of another file.
    const TPDFName* kind = pdf_cast<TPDFName>(fDocument.Resolve(action->GetValue("S")));
    const bool named = kind && kind->GetValue() == "GoTo" && Name(*action, "D");
    return Actions(action->GetValue("Next"), depth + 1) || named;
  }

private:
  // The destination name under key of holder; true when holder itself changed. A name behind a reference
  // is registered under its own number.
  bool Name(TPDFDictionary& holder, std::string_view key) {
    TPDFObject* value = holder.GetValue(key);
    TDestinationName name;
    if (const TPDFIndRef* reference = pdf_cast<TPDFIndRef>(value)) {
      const std::int32_t number = reference->ObjectNumber();
      if (fVisited.insert(number).second && NameOf(Read(number), name) && fVisit(name))
        fDocument.SetChangedObject(number, NameObject(fDocument.Structure(), name));
      return false;
    }
    if (!NameOf(value, name) || !fVisit(name)) return false;
    holder.SetValue(key, NameObject(*holder.Structure(), name));
    return true;
  }

  TSmartPDFDocument& fDocument;
  const TSmartPDFDocument::TDestinationUseVisitor& fVisit;
  TPDFStructure fScratch;
  std::set<std::int32_t> fVisited;
};

}  // namespace

void TSmartPDFDocument::VisitDestinationUses(const TDestinationUseVisitor& visit) {
  TUseWalk walk(*this, visit);

  // The opening action (an explicit destination is no action).
  if (fRoot && fRootRef) {
    TPDFObject* open = fRoot->GetValue("OpenAction");
    if (!pdf_cast<TPDFArray>(Resolve(open)) && walk.Actions(open, 0)) SetChangedObject(fRootRef->ObjectNumber(), fRoot);
    walk.Clear();
  }

  // Outline items at every level.
  std::set<std::int32_t> seen;
  std::vector<std::int32_t> pending;
  if (const TPDFIndRef* first = GetOutlineItemRef("First")) pending.push_back(first->ObjectNumber());
  while (!pending.empty()) {
    const std::int32_t item = pending.back();
    pending.pop_back();
    if (!seen.insert(item).second) continue;
    TPDFDictionary* dictionary = pdf_cast<TPDFDictionary>(walk.Read(item));
    if (!dictionary) continue;
    if (walk.Holder(*dictionary)) walk.Keep(item, dictionary);
    for (const char* key : {"Next", "First"})
      if (const TPDFIndRef* next = pdf_cast<TPDFIndRef>(dictionary->GetValue(key))) pending.push_back(next->ObjectNumber());
    walk.Clear();
  }

  // The annotations of every page this file lists (a merge's first file counts the second file's too).
  for (std::int32_t n = 1; TPDFIndRef* page = FindPageRef(n); ++n) {
    TPDFDictionary* pageDictionary = pdf_cast<TPDFDictionary>(walk.Read(page));
    TPDFObject* annots = pageDictionary ? pageDictionary->GetValue("Annots") : nullptr;
    const TPDFIndRef* annotsRef = pdf_cast<TPDFIndRef>(annots);
    TPDFArray* array = pdf_cast<TPDFArray>(walk.Read(annots));
    for (std::int32_t i = 0; array && i < array->Count(); ++i) {
      if (const TPDFIndRef* annotRef = pdf_cast<TPDFIndRef>(array->GetItem(i))) {
        TPDFDictionary* annotation = pdf_cast<TPDFDictionary>(walk.Read(array->GetItem(i)));
        if (annotation && walk.Holder(*annotation)) walk.Keep(annotRef->ObjectNumber(), annotation);
      } else if (TPDFDictionary* annotation = pdf_cast<TPDFDictionary>(array->GetItem(i));
                 annotation && walk.Holder(*annotation)) {
        if (annotsRef)
          walk.Keep(annotsRef->ObjectNumber(), array);
        else
          walk.Keep(page->ObjectNumber(), pageDictionary);
      }
    }
    walk.Clear();
  }
}

void TSmartPDFDocument::MergeNamedDestinations(TSmartPDFDocument& other, std::int32_t offset) {
  if (!fRoot || !fRootRef) return;
  const TNamedDestinations own = CollectDestinations(*this);
  const TNamedDestinations theirs = CollectDestinations(other);
  // Names that lead nowhere in both files lead nowhere in the join.
  if (own.Strings.empty() && own.Names.empty() && theirs.Strings.empty() && theirs.Names.empty()) return;
  const TUses ownUses = UsesOf(*this);
  const TUses theirUses = UsesOf(other);
  const bool asNames = own.Strings.empty() && theirs.Strings.empty() && !ownUses.Strings && !theirUses.Strings;
  const TNameSpace ownSpace{ByText(own), ownUses.Texts};
  const TNameSpace theirSpace{ByText(theirs), theirUses.Texts};
  const std::map<std::string, std::string> renamed = NewNames(ownSpace, theirSpace);

  // The uses take the join's form, and the second file's their new names.
  const auto takeForm = [asNames](const std::map<std::string, std::string>& renames) {
    return [&renames, asNames](TDestinationName& name) {
      bool changed = name.IsName != asNames;
      name.IsName = asNames;
      if (const auto found = renames.find(name.Text); found != renames.end()) {
        name.Text = found->second;
        changed = true;
      }
      return changed;
    };
  };
  const std::map<std::string, std::string> unchanged;
  if (!asNames && ownUses.Names) VisitDestinationUses(takeForm(unchanged));
  if (!renamed.empty() || (!asNames && theirUses.Names)) other.VisitDestinationUses(takeForm(renamed));
  // The first file's /Dests move into the tree.
  const bool ownMoves = !asNames && !own.Names.empty();
  if (theirSpace.Defined.empty() && !ownMoves) return;

  // The values are parsed into the structure of the dictionary that takes them; the other file's references
  // rise with its objects.
  TPDFStructure& s = *fRoot->Structure();
  const auto value = [](TPDFStructure& into, const std::string& text, std::int32_t by) {
    TPDFObject* object = into.ParseObject(text);
    object->OffsetReferences(by);
    return object;
  };
  const auto newName = [&renamed](const std::string& name) {
    const auto found = renamed.find(name);
    return found == renamed.end() ? name : found->second;
  };

  if (asNames) {
    TPDFObject* destsEntry = fRoot->GetValue("Dests");
    TPDFDictionary* dests = pdf_cast<TPDFDictionary>(Resolve(destsEntry));
    if (!dests) {
      dests = s.NewDictionary();
      fRoot->SetValue("Dests", dests);
      destsEntry = dests;
    }
    for (const auto& [name, text] : theirSpace.Defined)
      dests->SetValue(newName(name), value(*dests->Structure(), text, offset));
    if (const TPDFIndRef* reference = pdf_cast<TPDFIndRef>(destsEntry)) SetChangedObject(reference->ObjectNumber(), dests);
  } else {
    std::map<std::string, TPDFObject*> joined;
    for (const auto& [name, text] : ownSpace.Defined) joined.emplace(name, value(s, text, 0));
    for (const auto& [name, text] : theirSpace.Defined) joined.emplace(newName(name), value(s, text, offset));
    fRoot->RemoveKey("Dests");
    SetDestinationTree(*this, joined);
  }
  SetChangedObject(fRootRef->ObjectNumber(), fRoot);
}

}  // namespace pvx
