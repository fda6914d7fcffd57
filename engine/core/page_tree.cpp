#include "engine/core/page_tree.h"

#include <cmath>
#include <limits>
#include <set>
#include <unordered_set>

#include "engine/core/content_nesting.h"
#include "engine/core/page_boxes.h"
#include "engine/core/pdf_font.h"

namespace pvx {

namespace {

// Page trees deeper than this are hostile; real ones have a handful of levels.
constexpr int kMaxTreeDepth = 256;
// A last content stream larger than this gets a fresh one for new painting, so that edits stay cheap.
constexpr std::size_t kMaxPaintedStreamSize = 500000;

TPDFObject* Resolved(TPDFObject* object) {
  if (TPDFIndRef* reference = pdf_cast<TPDFIndRef>(object)) return reference->Resolve();
  return object;
}

// The whole document's objects stay parsed: the walk needs no scratch structure.
TPDFObject* ResolveItem(TPDFObject* item, TPDFStructure*) { return Resolved(item); }

bool IsMarked(const TPDFStream* stream) {
  const TPDFName* mark = pdf_cast<TPDFName>(stream->Dictionary()->GetValue("LC"));
  return mark && mark->GetValue() == "Zelt";
}

}  // namespace

TPDFPageTree::TPDFPageTree(TPDFDictionary* root) : fRoot(root) {
  fPainter.OnChange = [this](TPDFPainter&) { PainterChanged(); };
  if (!root) return;
  fOwner = root->Structure();
  SelectPage(1);
}

std::int32_t TPDFPageTree::PageCount() const {
  return static_cast<std::int32_t>(std::min<std::size_t>(Pages().size(), std::numeric_limits<std::int32_t>::max()));
}

const std::vector<TPDFPageTree::TSlot>& TPDFPageTree::Pages() const {
  ListPages(std::numeric_limits<std::size_t>::max());
  return fPages;
}

void TPDFPageTree::ListPages(std::size_t count) const {
  if (!fWalkStarted) {
    fWalkStarted = true;
    if (fRoot) fWalk = std::make_unique<TPageTreeWalk>(fRoot, ResolveItem, false);
  }
  TPageTreeWalk::TPageFound found;
  while (fPages.size() < count && fWalk && fWalk->Next(found))
    fPages.push_back({found.Kids, found.Index, found.Node, found.Page});
}

void TPDFPageTree::TreeChanged() {
  fPages.clear();
  fWalk.reset();
  fWalkStarted = false;
}

TPDFObject* TPDFPageTree::InheritedAttribute(TPDFDictionary* page, std::string_view key) {
  std::set<const TPDFDictionary*> visited;
  for (TPDFDictionary* node = page; node && visited.insert(node).second && visited.size() <= kMaxTreeDepth;
       node = pdf_cast<TPDFDictionary>(node->GetValue("Parent", true))) {
    if (TPDFObject* value = node->GetValue(key, true)) return value;
  }
  return nullptr;
}

const TPDFPageTree::TSlot* TPDFPageTree::FindPage(std::int32_t n) const {
  if (n < 1) return nullptr;
  ListPages(static_cast<std::size_t>(n));
  return static_cast<std::size_t>(n) <= fPages.size() ? &fPages[static_cast<std::size_t>(n - 1)] : nullptr;
}

TPDFDictionary* TPDFPageTree::GetPage(std::int32_t n) {
  const TSlot* slot = FindPage(n);
  return slot ? slot->Page : nullptr;
}

TPDFIndRef* TPDFPageTree::MakeIndirect(TPDFObject* object) {
  if (!fOwner || !fOwner->OnMakeIndirect) return nullptr;
  std::int32_t number = 0, generation = 0;
  fOwner->OnMakeIndirect(object, number, object, generation);
  return fOwner->NewIndRef(number, generation);
}

TPDFStream* TPDFPageTree::NewContentStream(bool marked) {
  TPDFStream* stream = fOwner->NewStream("", false);
  if (marked) stream->Dictionary()->SetValue("LC", fOwner->NewName("Zelt"));
  return stream;
}

void TPDFPageTree::SelectPage(std::int32_t n) {
  fWidthKnown = fHeightKnown = false;
  if (!FindPage(n)) n = fSelectedNumber;
  TPDFDictionary* page = GetPage(n);
  if (!page) {
    fSelectedPage = nullptr;
    return;
  }
  fSelectedPage = page;
  fSelectedNumber = n;
  fContentStreams.clear();
  fCurrentStream = 0;

  if (TPDFArray* annots = pdf_cast<TPDFArray>(page->GetValue("Annots", true)))
    fAnnots.SetAnnotsObject(annots);
  else
    fAnnots.Clear();

  // Painting goes into a last content stream of our own, marked /LC /Zelt; other streams are never written.
  TPDFObject* contents = page->GetValue("Contents");
  if (!contents) {
    TPDFIndRef* reference = MakeIndirect(NewContentStream(true));
    if (!reference) return;
    TPDFObject* items[] = {reference};
    contents = fOwner->NewArrayOf(items);
    page->SetValue("Contents", contents);
  } else if (TPDFIndRef* reference = pdf_cast<TPDFIndRef>(contents)) {
    contents = reference->Resolve();
    if (!pdf_cast<TPDFArray>(contents)) {
      TPDFObject* items[] = {reference};
      contents = fOwner->NewArrayOf(items);
      page->SetValue("Contents", contents);
    }
  }
  TPDFArray* array = pdf_cast<TPDFArray>(contents);
  if (!array) return;
  const TPDFStream* last = pdf_cast<TPDFStream>(Resolved(array->GetItem(array->Count() - 1)));
  if (!last || !IsMarked(last) || (last->RawData().size() > kMaxPaintedStreamSize && !fJoined))
    if (TPDFIndRef* reference = MakeIndirect(NewContentStream(true))) array->Add(reference);
  for (std::int32_t i = 0; i < array->Count(); ++i) {
    TPDFStream* stream = pdf_cast<TPDFStream>(Resolved(array->GetItem(i)));
    if (!stream) {
      stream = NewContentStream(false);
      TPDFIndRef* reference = MakeIndirect(stream);
      if (!reference) continue;
      array->SetItem(i, reference);
    }
    fContentStreams.push_back(stream);
  }

  fPainter.OnChange = nullptr;
  fPainter.Reset();
  fPainter.OnChange = [this](TPDFPainter&) { PainterChanged(); };
  if (!fContentStreams.empty()) fPainter.SetContent(fContentStreams.back()->GetDecodedData(kMaxContentSize));
  fCurrentStream = ContentStreamCount();
}

void TPDFPageTree::PainterChanged() {
  if (fCurrentStream < 1 || fCurrentStream > ContentStreamCount()) return;
  EncloseEarlierContent();
  fContentStreams[static_cast<std::size_t>(fCurrentStream - 1)]->SetData(fPainter.GetContent(), false);
}

// The page's own content may leave its graphics state changed (a cm never undone, a q never closed), which
// would move or recolour what is painted after it. Before the first painting it is enclosed in q ... Q, in
// marked streams of our own; a marked stream just before the painted one shows that this was done.
void TPDFPageTree::EncloseEarlierContent() {
  const auto painted = static_cast<std::size_t>(fCurrentStream - 1);
  if (painted == 0 || IsMarked(fContentStreams[painted - 1]) || !fSelectedPage) return;
  TPDFArray* contents = pdf_cast<TPDFArray>(fSelectedPage->GetValue("Contents", true));
  if (!contents || contents->Count() != ContentStreamCount()) return;
  std::string earlier;
  for (std::size_t i = 0; i < painted; ++i) earlier += fContentStreams[i]->GetDecodedData(kMaxContentSize) + "\n";
  const TContentEnclosure enclosure = EnclosureFor(MeasureContentNesting(earlier));
  std::string opening, closing;
  for (std::int32_t i = 0; i < enclosure.Opening; ++i) opening += "q\n";
  for (std::int32_t i = 0; i < enclosure.Closing; ++i) closing += "Q\n";
  TPDFStream* open = NewContentStream(true);
  TPDFStream* close = NewContentStream(true);
  TPDFIndRef* openReference = MakeIndirect(open);
  TPDFIndRef* closeReference = MakeIndirect(close);
  if (!openReference || !closeReference) return;
  open->SetData(opening, false);
  close->SetData(closing, false);
  contents->Insert(static_cast<std::int32_t>(painted), closeReference);
  contents->Insert(0, openReference);
  fContentStreams.insert(fContentStreams.begin() + static_cast<std::ptrdiff_t>(painted), close);
  fContentStreams.insert(fContentStreams.begin(), open);
  fCurrentStream += 2;
}

double TPDFPageTree::PageSize(bool width) {
  if (width ? fWidthKnown : fHeightKnown) return width ? fWidth : fHeight;
  double w = 0, h = 0;
  if (const std::optional<TPageBox> box =
          fSelectedPage ? UsablePageBox(InheritedAttribute(fSelectedPage, "MediaBox")) : std::nullopt) {
    w = box->Width();
    h = box->Height();
  } else {
    const TPageBox fallBack = fRoot ? UsablePageBox(fRoot->GetValue("MediaBox", true)).value_or(TPageBox()) : TPageBox();
    w = fallBack.Width();
    h = fallBack.Height();
    if (fSelectedPage) {
      const double values[] = {0, 0, w, h};
      fSelectedPage->RemoveKey("MediaBox");
      fSelectedPage->SetValue("MediaBox", fOwner->NewRealArray(values));
    }
  }
  fWidth = w;
  fHeight = h;
  fWidthKnown = fHeightKnown = true;
  return width ? fWidth : fHeight;
}

double TPDFPageTree::PageWidth() { return PageSize(true); }
double TPDFPageTree::PageHeight() { return PageSize(false); }

TPDFDictionary* TPDFPageTree::GetResources() {
  if (!fSelectedPage) return nullptr;
  // The nearest dictionary up the /Parent chain; an empty one is planted only where no ancestor has any.
  std::set<const TPDFDictionary*> visited;
  for (TPDFDictionary* node = fSelectedPage; node && visited.insert(node).second && visited.size() <= kMaxTreeDepth;
       node = pdf_cast<TPDFDictionary>(node->GetValue("Parent", true))) {
    if (TPDFDictionary* resources = pdf_cast<TPDFDictionary>(node->GetValue("Resources", true))) return resources;
  }
  TPDFDictionary* resources = fOwner->NewDictionary();
  fSelectedPage->RemoveKey("Resources");
  fSelectedPage->SetValue("Resources", resources);
  return resources;
}

void TPDFPageTree::AddFontResource(const TPDFFont& font) {
  TPDFDictionary* resources = GetResources();
  if (!resources || !font.Reference()) return;
  TPDFDictionary* fonts = pdf_cast<TPDFDictionary>(resources->GetValue("Font", true));
  if (!fonts) {
    fonts = fOwner->NewDictionary();
    resources->SetValue("Font", fonts);
  }
  const TPDFIndRef* reference = font.Reference();
  const TPDFObject* entry = fonts->GetValue(font.ResourceName());
  const TPDFIndRef* existing = pdf_cast<TPDFIndRef>(entry);
  if (!entry || (existing && (existing->ObjectNumber() != reference->ObjectNumber() ||
                              existing->Generation() != reference->Generation())))
    fonts->SetValue(font.ResourceName(), fOwner->NewIndRef(reference->ObjectNumber(), reference->Generation()));
}

void TPDFPageTree::AdjustCounts(TPDFDictionary* node, std::int32_t delta) {
  std::set<const TPDFDictionary*> visited;
  for (; node && visited.insert(node).second && visited.size() <= kMaxTreeDepth;
       node = pdf_cast<TPDFDictionary>(node->GetValue("Parent", true))) {
    TPDFNumeric* count = pdf_cast<TPDFNumeric>(node->GetValue("Count", true));
    if (count && count->GetValue() + delta >= 0) count->SetValue(count->GetValue() + delta);
  }
}

void TPDFPageTree::InsertPages(std::int32_t position, std::int32_t count, double width, double height) {
  if (fRoot && count > 0 && fOwner->OnMakeIndirect) {
    TPDFArray* kids = nullptr;
    TPDFDictionary* parent = fRoot;
    std::int32_t index = 0;
    if (position == 1 || position == PageCount() + 1) {
      kids = pdf_cast<TPDFArray>(fRoot->GetValue("Kids", true));
      if (kids && position != 1) index = kids->Count();
    } else if (const TSlot* slot = FindPage(position - 1)) {
      kids = slot->Kids;
      index = slot->Index + 1;
      parent = slot->Parent;
    }
    if (kids) {
      AdjustCounts(parent, count);
      for (std::int32_t k = 0; k < count; ++k) {
        TPDFDictionary* page = fOwner->NewDictionary();
        page->SetValue("Type", fOwner->NewName("Page"));
        if (parent->IsIndirect()) page->SetValue("Parent", fOwner->NewIndRef(parent->IndNumber(), parent->IndGeneration()));
        const double box[] = {0, 0, width, height};
        page->SetValue("MediaBox", fOwner->NewRealArray(box));
        page->SetValue("CropBox", fOwner->NewRealArray(box));
        page->SetValue("Rotate", fOwner->NewNumeric(0));
        page->SetValue("Resources", fOwner->ParseObject("<< /ProcSet [ /PDF /Text /ImageB /ImageC /ImageI ] >>"));
        kids->Insert(index++, MakeIndirect(page));
        TPDFObject* contents[] = {MakeIndirect(NewContentStream(true))};
        page->SetValue("Contents", fOwner->NewArrayOf(contents));
      }
      TreeChanged();
    }
  }
  SelectPage(position);
}

void TPDFPageTree::DeletePages(std::int32_t startPage, std::int32_t count) {
  std::vector<std::int32_t> pages;
  for (std::int32_t n = std::max(startPage, 1); n < startPage + count && n <= PageCount(); ++n) pages.push_back(n);
  DeletePageList(pages);
}

void TPDFPageTree::DeletePageList(const std::vector<std::int32_t>& pages) {
  // Where each page stands, from the one listing of the tree; last in its /Kids first, so that removing an
  // item leaves the indexes of those still to go as they were.
  std::vector<TSlot> deleted;
  for (const std::int32_t n : std::set<std::int32_t>(pages.begin(), pages.end()))
    if (const TSlot* slot = FindPage(n); slot && slot->Kids) deleted.push_back(*slot);
  if (deleted.empty()) return;
  std::sort(deleted.begin(), deleted.end(),
            [](const TSlot& a, const TSlot& b) {
              return a.Kids != b.Kids ? std::less<const TPDFArray*>()(a.Kids, b.Kids) : a.Index > b.Index;
            });
  // Two nodes sharing one /Kids array list its items twice; each item goes once.
  deleted.erase(std::unique(deleted.begin(), deleted.end(),
                            [](const TSlot& a, const TSlot& b) { return a.Kids == b.Kids && a.Index == b.Index; }),
                deleted.end());
  for (const TSlot& slot : deleted) {
    slot.Kids->Delete(slot.Index);
    AdjustCounts(slot.Parent, -1);
  }
  TreeChanged();
  // A page object the tree still lists elsewhere is not deleted, and keeps what it uses.
  std::set<const TPDFDictionary*> listed;
  for (const TSlot& slot : Pages()) listed.insert(slot.Page);
  std::vector<TPDFDictionary*> gone;
  for (const TSlot& slot : deleted)
    if (listed.insert(slot.Page).second) gone.push_back(slot.Page);
  ReleaseUnusedResources(gone);
  SelectPage(std::min(fSelectedNumber, PageCount()));
}

namespace {

using TObjectSet = std::unordered_set<TPDFObject*>;

// Every indirect object reached from the starts, through references, arrays, dictionaries and stream
// dictionaries, into reached; objects in stop are neither entered nor added, and /Parent links are not
// followed when skipParents is set.
void CollectReached(std::vector<TPDFObject*> pending, const TObjectSet& stop, bool skipParents, TObjectSet& reached) {
  TObjectSet entered;
  while (!pending.empty()) {
    TPDFObject* object = pending.back();
    pending.pop_back();
    if (!object) continue;
    if (TPDFIndRef* reference = pdf_cast<TPDFIndRef>(object)) {
      object = reference->Resolve();
      if (!object || stop.contains(object) || !reached.insert(object).second) continue;
    }
    if (!entered.insert(object).second) continue;
    if (TPDFStream* stream = pdf_cast<TPDFStream>(object)) {
      pending.push_back(stream->Dictionary());
    } else if (const TPDFArray* array = pdf_cast<TPDFArray>(object)) {
      for (std::int32_t i = 0; i < array->Count(); ++i) pending.push_back(array->GetItem(i));
    } else if (const TPDFDictionary* dictionary = pdf_cast<TPDFDictionary>(object)) {
      for (std::int32_t i = 0; i < dictionary->Count(); ++i) {
        const TPDFDictionaryEntry entry = dictionary->GetEntry(i);
        if (skipParents && entry.Key && entry.Key->GetValue() == "Parent") continue;
        pending.push_back(entry.Value);
      }
    }
  }
}

}  // namespace

void TPDFPageTree::ReleaseUnusedResources(const std::vector<TPDFDictionary*>& deletedPages) {
  if (deletedPages.empty() || !fRoot) return;
  // What the rest of the document still reaches stays whole: the pages kept, and through the document's
  // root also outlines, forms and annotations, even where they share objects with the deleted pages.
  std::vector<TPDFObject*> pages(deletedPages.begin(), deletedPages.end());
  TObjectSet kept;
  CollectReached({OnDocumentRoot ? OnDocumentRoot() : nullptr, fRoot}, TObjectSet(pages.begin(), pages.end()), false,
                 kept);
  // Of what only the deleted pages reach (their content, images, fonts, forms), the stream data goes. All of
  // them in one walk, which need not go on into what is kept: a link to a kept page leads nowhere new.
  TObjectSet reached;
  CollectReached(std::move(pages), kept, true, reached);
  for (TPDFObject* object : reached)
    if (TPDFStream* stream = pdf_cast<TPDFStream>(object)) stream->SetData("", false);
}

TPDFObject* TPDFPageTree::PageReference(std::int32_t n) {
  const TSlot* slot = FindPage(n);
  if (!slot) return nullptr;
  if (slot->Kids) return slot->Kids->GetItem(slot->Index);
  // A root that is a page is listed by no /Kids: it stands for itself.
  return slot->Page->IsIndirect() ? fOwner->NewIndRef(slot->Page->IndNumber(), slot->Page->IndGeneration()) : nullptr;
}

std::int32_t TPDFPageTree::PageNumberOf(TPDFIndRef* ref) {
  if (!ref || !fRoot) return 0;
  if (const TPDFArray* kids = pdf_cast<TPDFArray>(fRoot->GetValue("Kids", true)); kids && kids->Count() == PageCount()) {
    for (std::int32_t i = 0; i < kids->Count(); ++i) {
      const TPDFIndRef* item = pdf_cast<TPDFIndRef>(kids->GetItem(i));
      if (item && item->ObjectNumber() == ref->ObjectNumber() && item->Generation() == ref->Generation()) return i + 1;
    }
  }
  return OnPageNumberOf ? OnPageNumberOf(ref) : 0;
}

std::string TPDFPageTree::GetContentText() {
  if (fCurrentStream < 1 || fCurrentStream > ContentStreamCount()) return {};
  return fContentStreams[static_cast<std::size_t>(fCurrentStream - 1)]->GetDecodedData(kMaxContentSize);
}

bool TPDFPageTree::JoinContentStreams() {
  fJoined = true;
  if (!fSelectedPage) return false;
  TPDFArray* contents = pdf_cast<TPDFArray>(fSelectedPage->GetValue("Contents", true));
  if (!contents || fContentStreams.empty()) return false;
  std::string text;
  for (std::int32_t i = 1; i <= ContentStreamCount(); ++i) {
    fCurrentStream = i;
    text += ' ';
    text += GetContentText();
  }
  fCurrentStream = 1;
  for (TPDFStream* stream : fContentStreams) stream->SetRawData({});
  TPDFStream* first = fContentStreams.front();
  first->SetData("q\n" + text + "\nQ\n", false);
  first->Dictionary()->SetValue("LC", fOwner->NewName("Zelt"));
  fContentStreams.resize(1);
  while (contents->Count() > 1) contents->Delete(contents->Count() - 1);
  return true;
}

}  // namespace pvx
