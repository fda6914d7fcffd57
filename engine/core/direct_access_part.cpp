// What a file cut down to some of its pages keeps of the ways into its pages: the outline items and the
// named destinations that lead to a kept page, an opening action only when it does, and the pages' own
// labels. Everything else would be written with all it reaches (every destination of a book, every outline
// item) into each part.
#include <map>
#include <set>
#include <vector>

#include "engine/core/direct_access_document.h"
#include "engine/core/named_destinations.h"

namespace pvx {

namespace {

// Outlines and destination chains deeper than this are hostile.
constexpr int kMaxDepth = 64;

// The object numbers of the pages the named destinations lead to, by name.
struct TDestinationPages {
  std::map<std::string, std::int32_t> Strings;
  std::map<std::string, std::int32_t> Names;
};

// An outline item kept, with the kept items below it.
struct TKeptItem {
  std::int32_t Number = 0;
  std::int32_t Generation = 0;
  bool Open = false;
  std::vector<TKeptItem> Kids;
};

// The items a reader sees with every open item opened: the count an outline dictionary holds.
std::int64_t VisibleItems(const std::vector<TKeptItem>& items) {
  std::int64_t count = 0;
  for (const TKeptItem& item : items) count += 1 + (item.Open ? VisibleItems(item.Kids) : 0);
  return count;
}

class TPartLinks {
public:
  TPartLinks(TSmartPDFDocument& document, const TPVXSortedUniqueIntegerList& keptPages)
      : fDocument(document), fKeptPages(keptPages) {}

  // The page object a destination leads to: an explicit array, a dictionary holding one under /D, a go-to
  // action, or a name looked up among the named destinations; 0 for none.
  std::int32_t PageOf(TPDFObject* destination, int depth = 0) {
    TPDFObject* value = fDocument.Resolve(destination);
    if (!value || depth > kMaxDepth) return 0;
    if (const TPDFDictionary* dictionary = pdf_cast<TPDFDictionary>(value)) {
      const TPDFName* kind = pdf_cast<TPDFName>(fDocument.Resolve(dictionary->GetValue("S")));
      if (kind && kind->GetValue() != "GoTo") return 0;
      return PageOf(dictionary->GetValue("D"), depth + 1);
    }
    if (const TPDFString* name = pdf_cast<TPDFString>(value)) return Lookup(fPages.Strings, name->GetValue());
    if (const TPDFName* name = pdf_cast<TPDFName>(value)) return Lookup(fPages.Names, name->GetValue());
    const TPDFArray* array = pdf_cast<TPDFArray>(value);
    const TPDFIndRef* page = array && array->Count() > 0 ? pdf_cast<TPDFIndRef>(array->GetItem(0)) : nullptr;
    return page ? page->ObjectNumber() : 0;
  }

  bool LeadsIntoPart(TPDFObject* destination) {
    const std::int32_t page = PageOf(destination);
    return page > 0 && fKeptPages.Contains(page);
  }

  // The named destinations keep the names that lead into the part. An encrypted file's strings are keyed to
  // the objects that hold them, so its name tree is not rebuilt elsewhere and stays whole.
  void KeepNamedDestinations(bool rebuildTree) {
    const TNamedDestinations named = CollectDestinations(fDocument);
    TPDFStructure scratch;
    for (const auto& [name, text] : named.Strings) fPages.Strings.emplace(name, PageOf(scratch.ParseObject(text)));
    for (const auto& [name, text] : named.Names) fPages.Names.emplace(name, PageOf(scratch.ParseObject(text)));
    TPDFDictionary* root = fDocument.Root();
    TPDFStructure& s = *root->Structure();
    if (rebuildTree && !named.Strings.empty()) {
      std::map<std::string, TPDFObject*> kept;
      for (const auto& [name, text] : named.Strings)
        if (fKeptPages.Contains(fPages.Strings[name])) kept.emplace(name, s.ParseObject(text));
      SetDestinationTree(fDocument, kept);
    }
    TPDFObject* destsEntry = root->GetValue("Dests");
    if (TPDFDictionary* dests = pdf_cast<TPDFDictionary>(fDocument.Resolve(destsEntry)); dests && !named.Names.empty()) {
      for (const auto& [name, page] : fPages.Names)
        if (!fKeptPages.Contains(page)) dests->RemoveKey(name);
      if (const TPDFIndRef* reference = pdf_cast<TPDFIndRef>(destsEntry))
        fDocument.SetChangedObject(reference->ObjectNumber(), dests);
    }
  }

  // The outline keeps the items that lead into the part; an item that leads elsewhere gives its place to
  // the kept items below it. Without any, the document has no outline.
  void KeepOutline() {
    TPDFDictionary* root = fDocument.Root();
    const TPDFIndRef* outlinesRef = fDocument.GetOutlinesRef();
    TPDFDictionary* outlines = fDocument.GetOutlinesDictionary();
    if (!outlinesRef || !outlines) return;
    std::set<std::int32_t> seen;
    const std::vector<TKeptItem> top = KeptItems(outlines->GetValue("First"), seen, 0);
    if (top.empty()) {
      root->RemoveKey("Outlines");
      return;
    }
    Link(outlines, outlinesRef->ObjectNumber(), outlinesRef->Generation(), top, true);
    fDocument.SetChangedObject(outlinesRef->ObjectNumber(), outlines);
  }

  // Each kept page keeps the label it had: the ranges of labels start anew at the part's pages. Only a
  // flat /Nums array is rewritten (its styles are copied into the catalogue, which an encrypted file's
  // strings would not survive); other label trees stay as they are.
  void KeepPageLabels(const TParvixPageList& pages) {
    TPDFDictionary* root = fDocument.Root();
    const TPDFDictionary* labels = pdf_cast<TPDFDictionary>(fDocument.Resolve(root->GetValue("PageLabels")));
    const TPDFArray* nums = labels ? pdf_cast<TPDFArray>(fDocument.Resolve(labels->GetValue("Nums"))) : nullptr;
    if (!nums) return;
    std::map<std::int64_t, const TPDFDictionary*> ranges;
    for (std::int32_t i = 0; i + 1 < nums->Count(); i += 2) {
      const TPDFNumeric* start = pdf_cast<TPDFNumeric>(fDocument.Resolve(nums->GetItem(i)));
      const TPDFDictionary* style = pdf_cast<TPDFDictionary>(fDocument.Resolve(nums->GetItem(i + 1)));
      if (start && style) ranges.emplace(start->GetInteger(), style);
    }
    TPDFStructure& s = *root->Structure();
    TPDFArray* kept = s.NewArray();
    const TPDFDictionary* previousStyle = nullptr;
    std::int64_t previousIndex = -2;
    for (std::size_t i = 0; i < pages.size(); ++i) {
      const std::int64_t index = std::int64_t{pages[i]} - 1;
      auto range = ranges.upper_bound(index);
      if (range == ranges.begin()) continue;
      --range;
      if (range->second != previousStyle || index != previousIndex + 1) {
        auto* style = pdf_cast<TPDFDictionary>(s.ParseObject(range->second->SaveToString()));
        const TPDFNumeric* first = pdf_cast<TPDFNumeric>(fDocument.Resolve(range->second->GetValue("St")));
        style->SetValue("St", s.NewNumeric(static_cast<double>((first ? first->GetInteger() : 1) + index - range->first)));
        kept->Add(s.NewNumeric(static_cast<double>(i)));
        kept->Add(style);
      }
      previousStyle = range->second;
      previousIndex = index;
    }
    TPDFDictionary* partLabels = s.NewDictionary();
    partLabels->SetValue("Nums", kept);
    root->SetValue("PageLabels", partLabels);
  }

private:
  static std::int32_t Lookup(const std::map<std::string, std::int32_t>& pages, const std::string& name) {
    const auto found = pages.find(name);
    return found == pages.end() ? 0 : found->second;
  }

  std::vector<TKeptItem> KeptItems(TPDFObject* first, std::set<std::int32_t>& seen, int depth) {
    std::vector<TKeptItem> kept;
    if (depth > kMaxDepth) return kept;
    for (const TPDFIndRef* item = pdf_cast<TPDFIndRef>(first); item && seen.insert(item->ObjectNumber()).second;) {
      const TPDFDictionary* dictionary = fDocument.ResolveDictionary(item);
      if (!dictionary) break;
      std::vector<TKeptItem> kids = KeptItems(dictionary->GetValue("First"), seen, depth + 1);
      TPDFObject* destination = dictionary->GetValue("Dest");
      if (LeadsIntoPart(destination ? destination : dictionary->GetValue("A"))) {
        const TPDFNumeric* count = pdf_cast<TPDFNumeric>(fDocument.Resolve(dictionary->GetValue("Count")));
        kept.push_back({item->ObjectNumber(), item->Generation(), count && count->GetInteger() > 0, std::move(kids)});
      } else {
        for (TKeptItem& kid : kids) kept.push_back(std::move(kid));
      }
      item = pdf_cast<TPDFIndRef>(dictionary->GetValue("Next"));
    }
    return kept;
  }

  // Chains items under the parent (the outline dictionary, or an item) and gives every item its links and
  // counts.
  void Link(TPDFDictionary* parent, std::int32_t number, std::int32_t generation, const std::vector<TKeptItem>& items,
            bool open) {
    TPDFStructure& owner = *parent->Structure();
    if (items.empty()) {
      for (const char* key : {"First", "Last", "Count"}) parent->RemoveKey(key);
    } else {
      parent->SetValue("First", owner.NewIndRef(items.front().Number, items.front().Generation));
      parent->SetValue("Last", owner.NewIndRef(items.back().Number, items.back().Generation));
      const std::int64_t visible = VisibleItems(items);
      parent->SetValue("Count", owner.NewNumeric(static_cast<double>(open ? visible : -visible)));
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
      const TKeptItem& item = items[i];
      TPDFDictionary* dictionary = pdf_cast<TPDFDictionary>(fDocument.GetObject(item.Number, nullptr));
      if (!dictionary) continue;
      TPDFStructure& s = *dictionary->Structure();
      dictionary->SetValue("Parent", s.NewIndRef(number, generation));
      if (i > 0)
        dictionary->SetValue("Prev", s.NewIndRef(items[i - 1].Number, items[i - 1].Generation));
      else
        dictionary->RemoveKey("Prev");
      if (i + 1 < items.size())
        dictionary->SetValue("Next", s.NewIndRef(items[i + 1].Number, items[i + 1].Generation));
      else
        dictionary->RemoveKey("Next");
      Link(dictionary, item.Number, item.Generation, item.Kids, item.Open);
      fDocument.SetChangedObject(item.Number, dictionary);
    }
  }

  TSmartPDFDocument& fDocument;
  const TPVXSortedUniqueIntegerList& fKeptPages;
  TDestinationPages fPages;
};

}  // namespace

void TSmartPDFDocument::KeepLinksIntoKeptPages(const TParvixPageList& pages) {
  if (!fRoot || !fRootRef) return;
  TPartLinks links(*this, fKeptPages);
  links.KeepNamedDestinations(!fReader.Encrypted());
  links.KeepOutline();
  if (!fReader.Encrypted()) links.KeepPageLabels(pages);
  if (TPDFObject* open = fRoot->GetValue("OpenAction"); open && links.PageOf(open) > 0 && !links.LeadsIntoPart(open))
    fRoot->RemoveKey("OpenAction");
  SetChangedObject(fRootRef->ObjectNumber(), fRoot);
}

}  // namespace pvx
