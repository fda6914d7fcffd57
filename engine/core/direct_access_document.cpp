/*
 * Puts a list of changed objects in front of the reader: GetObject looks there first and then in
 * the file, and WriteChangedObjects writes just that list, so an edit in memory reaches the output
 * through SetChangedObject. The constructor reads the catalogue, then the form that hangs from it;
 * SetInformation comes later and switches on the handling of encrypted strings. Page lookups rest
 * on the list NumberPages makes at its first call, which SelectPages replaces with its own choice.
 * In an encrypted file objects are held as the file stores them, those from object streams plain,
 * so a value that moves to another object number goes through ReKey.
 */
#include "engine/core/direct_access_document.h"

#include <algorithm>
#include <exception>
#include <limits>

#include "engine/core/direct_access_info.h"
#include "engine/core/direct_access_writer.h"
#include "engine/core/flate.h"
#include "engine/core/page_boxes.h"

namespace pvx {

namespace {

// Page trees and /Parent chains deeper than this are taken for loops.
constexpr int kMaxTreeDepth = 256;

// The attributes a page inherits from its ancestors in the page tree.
constexpr const char* kInheritedAttributes[] = {"MediaBox", "CropBox", "Rotate", "Resources"};

// False for null, so the result of a failed pdf_cast can be passed straight in.
bool IsNamed(const TPDFDictionary* dictionary, std::string_view type) {
  return dictionary && dictionary->GetTypeName() == type;
}

}  // namespace

TSmartPDFDocument::TSmartPDFDocument(TSmartPDFReader& reader)
    : fLocal(std::make_unique<TPDFStructure>()), fReader(reader) {
  // References resolved inside the local structure go through GetObject too, so they find changed
  // and new objects before those of the file.
  fLocal->OnLookup = [this](TPDFIndRef*, std::int32_t number, std::int32_t) { return GetObject(number, nullptr); };
  ReadRoot();
  ReadAcroForm();
}

TSmartPDFDocument::~TSmartPDFDocument() = default;

// The new reference belongs to fLocal and lives as long as the document, whichever structure the
// given one came from.
TPDFIndRef* TSmartPDFDocument::LocalRef(const TPDFIndRef* reference) {
  return reference ? fLocal->NewIndRef(reference->ObjectNumber(), reference->Generation()) : nullptr;
}

// Follows one reference only: when the object found is itself a reference, it is returned as it
// is.
TPDFObject* TSmartPDFDocument::Resolve(TPDFObject* object) {
  if (const TPDFIndRef* reference = pdf_cast<TPDFIndRef>(object)) return GetObject(reference->ObjectNumber(), nullptr);
  return object;
}

// Without a trailer every root pointer stays null, which the other methods test for. fPages is set
// only together with fPagesRef, so code that has found fPages may use the reference. A /Pages
// entry that is not a reference leaves both null, and PageCount then answers 1.
void TSmartPDFDocument::ReadRoot() {
  if (!fReader.Trailer()) return;
  fRootRef = LocalRef(fReader.GetTrailerRef("Root"));
  fRoot = fReader.GetTrailerDictionary("Root");
  fInfoRef = LocalRef(fReader.GetTrailerRef("Info"));
  fInfo = fReader.GetTrailerDictionary("Info");
  const TPDFIndRef* pages = fRoot ? pdf_cast<TPDFIndRef>(fRoot->GetValue("Pages")) : nullptr;
  if (!pages) return;
  fPagesRef = LocalRef(pages);
  fPages = pdf_cast<TPDFDictionary>(GetObject(pages->ObjectNumber(), nullptr));
}

void TSmartPDFDocument::ReadAcroForm() {
  if (!fRoot || !fRootRef) return;
  TPDFObject* value = fRoot->GetValue("AcroForm");
  if (TPDFDictionary* direct = pdf_cast<TPDFDictionary>(value)) {
    // A direct form dictionary becomes an object of its own, so that a merge can register it.
    fAcroFormRef = AddNewObject(direct);
    // The catalogue now refers to the form by number, so it has changed as well and is registered;
    // otherwise the output would keep the direct dictionary there. The strings of the form cannot
    // be re-keyed yet, because fInformation is still null during construction; fAcroFormMoved
    // leaves that to SetInformation.
    fRoot->SetValue("AcroForm", fRoot->Structure()->NewIndRef(fAcroFormRef->ObjectNumber(), 0));
    SetChangedObject(fRootRef->ObjectNumber(), fRoot);
    fAcroForm = direct;
    fAcroFormMoved = true;
  } else if (const TPDFIndRef* reference = pdf_cast<TPDFIndRef>(value)) {
    fAcroFormRef = LocalRef(reference);
    fAcroForm = pdf_cast<TPDFDictionary>(GetObject(reference->ObjectNumber(), nullptr));
  }
  if (!fAcroForm) return;
  fForm = std::make_unique<TPDFForm>();
  fForm->OnLookup = [this](TPDFIndRef* reference) { return LookupFormObject(reference); };
  fForm->Load(fAcroForm);
}

// A number that is already listed keeps its place and only gets the new object, so each number is
// written once and the indexes held in fChangedIndex stay right. The object is not copied: the
// list holds the pointer, and later edits of the object show in the output.
std::int32_t TSmartPDFDocument::SetChangedObject(std::int32_t number, TPDFObject* object) {
  const auto found = fChangedIndex.find(number);
  if (found != fChangedIndex.end()) {
    fChanged[found->second].second = object;
    return static_cast<std::int32_t>(found->second);
  }
  fChangedIndex.emplace(number, fChanged.size());
  fChanged.emplace_back(number, object);
  fMaxChanged = std::max(fMaxChanged, number);
  return static_cast<std::int32_t>(fChanged.size() - 1);
}

TPDFIndRef* TSmartPDFDocument::AddNewObject(TPDFObject* object) {
  // With 40 as the highest number in the file and 42 registered here, the new object gets 43;
  // registering it raises fMaxChanged, so the next call gives 44.
  const std::int32_t number = MaxObjectNumber() + 1;
  object->SetIndirect(number, 0);
  SetChangedObject(number, object);
  return fLocal->NewIndRef(number, 0);
}

std::int32_t TSmartPDFDocument::MaxObjectNumber() const { return std::max(fReader.MaxObjectNumber(), fMaxChanged); }

std::int32_t TSmartPDFDocument::PageCount() {
  if (!fPages) return 1;
  // /Count is never believed: the pages are those the tree lists, counted as NumberPages lists them.
  if (fPageCount < 0) {
    std::size_t count = 0;
    WalkPages([&count](const TPageTreeWalk::TPageFound& found) {
      // Counts what NumberPages would list without changing anything: a root that is itself a page
      // (no Kids), a kid given by reference, and a direct kid with a Holder, from which
      // GivePageANumber can start. A direct kid without a Holder is left out of both.
      if (!found.Kids || pdf_cast<TPDFIndRef>(found.Kids->GetItem(found.Index)) || found.Holder) ++count;
    });
    fPageCount = static_cast<std::int32_t>(std::min<std::size_t>(count, std::numeric_limits<std::int32_t>::max()));
  }
  return fPageCount;
}

void TSmartPDFDocument::NumberPages() {
  if (!fPages || fPagesNumbered) return;
  fPagesNumbered = true;
  // The walk keeps only the pages' numbers.
  WalkPages([this](const TPageTreeWalk::TPageFound& found) {
    // Three cases: a kid given by reference is listed under its number, a root that is itself a
    // page under the number of fPagesRef, and a page written directly into the array under the
    // number it gets now.
    const TPDFObject* item = found.Kids ? found.Kids->GetItem(found.Index) : nullptr;
    if (const TPDFIndRef* kid = pdf_cast<TPDFIndRef>(item))
      fPageList.emplace_back(kid->ObjectNumber(), kid->Generation());
    else if (!found.Kids)
      fPageList.emplace_back(fPagesRef->ObjectNumber(), fPagesRef->Generation());
    else if (const TPDFIndRef* own = GivePageANumber(found))
      fPageList.emplace_back(own->ObjectNumber(), own->Generation());
  });
  // The list replaces an earlier count, since a direct page that could not be given a number is
  // missing from it.
  fPageCount = static_cast<std::int32_t>(
      std::min<std::size_t>(fPageList.size(), std::numeric_limits<std::int32_t>::max()));
}

void TSmartPDFDocument::WalkPages(const std::function<void(const TPageTreeWalk::TPageFound& found)>& visit) {
  TPageTreeWalk walk(
      fPages, [this](TPDFObject* item, TPDFStructure* scratch) { return ResolveTreeItem(item, scratch); }, true);
  for (TPageTreeWalk::TPageFound found; walk.Next(found);) visit(found);
}

TPDFObject* TSmartPDFDocument::ResolveTreeItem(TPDFObject* item, TPDFStructure* scratch) {
  // A changed object comes back from the structure it was made in, even when scratch is given;
  // only objects read from the file are parsed into scratch.
  if (const TPDFIndRef* reference = pdf_cast<TPDFIndRef>(item)) return GetObject(reference->ObjectNumber(), scratch);
  return item;
}


// Starts at the Holder, an object with a number, and follows Path, whose entries are indexes into
// one /Kids array after another. With holder 12, path {2, 0} and 50 as the highest number, the
// direct node at index 2 becomes object 51 and the page at index 0 below it object 52; object 12
// then lists 51, and 51 lists 52. The result is the reference made in the last step, the page's
// own.
TPDFIndRef* TSmartPDFDocument::GivePageANumber(const TPageTreeWalk::TPageFound& found) {
  // The walk read the tree aside; the arrays are changed where every later lookup finds them.
  if (!found.Holder) return nullptr;
  std::int32_t holderNumber = found.Holder->IndNumber();
  // The root is held as the document's pages dictionary, which later changes go to.
  TPDFObject* holder =
      fPagesRef && holderNumber == fPagesRef->ObjectNumber() ? fPages : GetObject(holderNumber, nullptr);
  // Down the path, a direct node on the way becomes an object of its own as the page does: other readers
  // take only references as /Kids items.
  TPDFIndRef* reference = nullptr;
  for (std::size_t step = 0; step < found.Path.size(); ++step) {
    // The holder is either the /Kids array itself, when that is an object of its own, or a node
    // that contains the array directly.
    TPDFArray* kids = pdf_cast<TPDFArray>(holder);
    if (const TPDFDictionary* node = pdf_cast<TPDFDictionary>(holder)) kids = pdf_cast<TPDFArray>(node->GetValue("Kids"));
    TPDFObject* item = kids ? kids->GetItem(found.Path[step]) : nullptr;
    // A node numbered for a page before this one.
    if (const TPDFIndRef* numbered = pdf_cast<TPDFIndRef>(item); numbered && step + 1 < found.Path.size()) {
      holderNumber = numbered->ObjectNumber();
      holder = GetObject(holderNumber, nullptr);
      continue;
    }
    TPDFDictionary* dictionary = pdf_cast<TPDFDictionary>(item);
    // Reached with anything but a direct dictionary, including a last item that is already a
    // reference; the page then stays out of the list.
    if (!dictionary) return nullptr;
    reference = AddNewObject(dictionary);
    // The strings still carry the holder's key, so this needs both numbers and comes before
    // holderNumber moves on. A page inside a direct node is re-keyed with the node first and then
    // once more from the node's number to its own.
    ReKey(dictionary, holderNumber, reference->ObjectNumber());
    kids->SetItem(found.Path[step], kids->Structure()->NewIndRef(reference->ObjectNumber(), reference->Generation()));
    SetChangedObject(holderNumber, holder);
    holderNumber = reference->ObjectNumber();
    holder = dictionary;
  }
  return reference;
}

// When number is registered, structure is ignored and the object stays in its own structure; a
// caller that needs it in structure has to copy it, as Collect does. A registered null pointer is
// returned as null and does not fall back to the file.
TPDFObject* TSmartPDFDocument::GetObject(std::int32_t number, TPDFStructure* structure) {
  const auto found = fChangedIndex.find(number);
  if (found != fChangedIndex.end()) return fChanged[found->second].second;
  return fReader.GetObject(number, structure);
}

TPDFDictionary* TSmartPDFDocument::ResolveDictionary(const TPDFIndRef* reference) {
  return reference ? pdf_cast<TPDFDictionary>(GetObject(reference->ObjectNumber(), nullptr)) : nullptr;
}

// The dictionary itself is asked first, then its ancestors. If page 7 and its parent 3 lack the
// key and node 2 above them has it, holder becomes 2, the number whose key encrypts the strings of
// the value. When nothing is found holder is left untouched, so callers set it beforehand.
TPDFObject* TSmartPDFDocument::FindInherited(TPDFDictionary* dictionary, std::string_view key, bool registerParents,
                                             std::int32_t* holder) {
  std::int32_t number = dictionary && dictionary->IsIndirect() ? dictionary->IndNumber() : 0;
  for (int depth = 0; dictionary && depth < kMaxTreeDepth; ++depth) {
    if (TPDFObject* value = dictionary->GetValue(key)) {
      if (holder) *holder = number;
      return value;
    }
    const TPDFIndRef* parent = pdf_cast<TPDFIndRef>(dictionary->GetValue("Parent"));
    if (!parent) break;
    number = parent->ObjectNumber();
    dictionary = pdf_cast<TPDFDictionary>(GetObject(number, nullptr));
    // The parent is registered before it is asked for the key, so the ancestor that supplies the
    // value is registered too.
    if (dictionary && registerParents) SetChangedObject(number, dictionary);
  }
  return nullptr;
}

TPDFObject* TSmartPDFDocument::FindInheritedKey(TPDFDictionary* dictionary, std::string_view key) {
  return FindInherited(dictionary, key, false, nullptr);
}

// A null or unreadable page passes through all three calls as null.
TPDFObject* TSmartPDFDocument::GetPageAttribute(const TPDFIndRef* pageRef, std::string_view key) {
  return Resolve(FindInheritedKey(ResolveDictionary(pageRef), key));
}

double TSmartPDFDocument::PageHeight(const TPDFIndRef* pageRef) {
  return ResolvePageBox([&](std::string_view key) { return GetPageAttribute(pageRef, key); }, "MediaBox").Height();
}

// Page 3 is entry 2 of the list. Each call makes a new reference, so two results for one page are
// compared by object number, not by pointer. After SelectPages, n counts the kept pages.
TPDFIndRef* TSmartPDFDocument::FindPageRef(std::int32_t n) {
  NumberPages();
  if (n < 1 || static_cast<std::size_t>(n) > fPageList.size()) return nullptr;
  const auto [number, generation] = fPageList[static_cast<std::size_t>(n - 1)];
  return fLocal->NewIndRef(number, generation);
}

void TSmartPDFDocument::SetInformation(TSmartPDFInfo* information) {
  fInformation = information;
  // Strings of a form dictionary that lay in the catalogue are under the catalogue's key; its new object
  // number needs its own.
  if (fAcroFormMoved && CryptInUse()) {
    // Clearing the flag makes this happen once; a second pass would decrypt with the catalogue's
    // key strings that are already under the form's own.
    ReKey(fAcroForm, fRootRef->ObjectNumber(), fAcroFormRef->ObjectNumber());
    fAcroFormMoved = false;
  }
}

bool TSmartPDFDocument::CryptInUse() const {
  return fInformation && fInformation->EncryptedFlag() == TSmartPDFCrypt::kEncrypted &&
         fInformation->Crypt().PasswordAccepted();
}

// Decrypting has to come first, and each side is skipped when its object lies in an object stream.
// From a compressed object 9 to a new object 51 the strings are only encrypted; from an ordinary
// object 12 they are decrypted with the key of 12 and then encrypted with that of 51.
void TSmartPDFDocument::ReKey(TPDFObject* object, std::int32_t from, std::int32_t to) {
  if (!CryptInUse() || from == to) return;
  const TSmartPDFCrypt& crypt = fInformation->Crypt();
  // Objects read out of object streams are held plain; all others as the file stores them.
  if (!fReader.IsCompressed(from)) crypt.DecryptObject(crypt.GetObjectKey(from, GetGeneration(from)), object);
  if (!fReader.IsCompressed(to)) crypt.EncryptObject(crypt.GetObjectKey(to, GetGeneration(to)), object);
}

// Copying by way of text gives the page a value of its own: the ancestor keeps its original, still
// under its own key, and other pages can take the same value. References inside the copy go on
// pointing to the same objects.
TPDFObject* TSmartPDFDocument::Transplant(const TPDFObject* value, std::int32_t from, TPDFDictionary* target,
                                          std::int32_t to) {
  TPDFObject* copy = target->Structure()->ParseObject(value->SaveToString());
  ReKey(copy, from, to);
  return copy;
}

// Direct values are copied, while whatever the page refers to, such as content streams, is shared
// with the original. The copy also keeps the original's /Parent, through which SelectPages then
// finds its inherited attributes.
TPDFIndRef* TSmartPDFDocument::DuplicatePage(const TPDFIndRef* page) {
  const TPDFDictionary* original = ResolveDictionary(page);
  if (!original) return nullptr;
  TPDFObject* copy = fLocal->ParseObject(original->SaveToString());
  TPDFIndRef* reference = AddNewObject(copy);
  ReKey(copy, page->ObjectNumber(), reference->ObjectNumber());
  return reference;
}

// A value the page has itself wins and is left alone. This works only while /Parent still leads to
// the old ancestors, so it has to run before /Parent is changed.
void TSmartPDFDocument::MakeInheritedExplicit(TPDFDictionary* page, std::int32_t number) {
  for (const char* key : kInheritedAttributes) {
    if (page->GetValue(key)) continue;
    std::int32_t holder = 0;
    if (const TPDFObject* value = FindInherited(page, key, false, &holder))
      page->SetValue(key, Transplant(value, holder, page, number));
  }
}

void TSmartPDFDocument::Progress(int percent) {
  if (OnProgress) OnProgress(percent);
}

void TSmartPDFDocument::SelectPages(const TParvixPageList& pages) {
  // The collected set starts empty on each call, since Collect skips every number already in it.
  fNeeded.clear();
  fNeededSet.Clear();
  fKeptPages.Clear();
  if (fRoot && fRootRef) SetChangedObject(fRootRef->ObjectNumber(), fRoot);
  TPDFArray* kids = fPages ? pdf_cast<TPDFArray>(Resolve(fPages->GetValue("Kids"))) : nullptr;
  if (kids && fPagesRef) {
    TPDFStructure& owner = *fPages->Structure();
    TPDFArray* selected = owner.NewArray();
    selected->Reserve(static_cast<std::int32_t>(pages.size()));
    std::vector<TPDFIndRef*> kept;
    const std::size_t total = std::max<std::size_t>(pages.size(), 1);
    for (std::size_t i = 0; i < pages.size(); ++i) {
      // Integer steps from 0 towards 33: the third of four pages reports 2 * 33 / 4 = 16. The
      // second loop covers 33 to 66.
      Progress(static_cast<int>(i * 33 / total));
      TPDFIndRef* page = FindPageRef(pages[i]);
      if (!page) continue;
      // A page listed again becomes a page object of its own: one object cannot be two kids.
      if (!fKeptPages.Add(page->ObjectNumber())) {
        page = DuplicatePage(page);
        if (!page) continue;
        // The copy counts as kept as well; otherwise Collect would replace it with null. For the
        // list 3, 1, 3 the kids are page 3, page 1 and a copy of page 3.
        fKeptPages.Add(page->ObjectNumber());
      }
      kept.push_back(page);
      selected->Add(owner.NewIndRef(page->ObjectNumber(), page->Generation()));
    }
    Progress(33);
    for (std::size_t b = 0; b < kept.size(); ++b) {
      Progress(static_cast<int>(b * 33 / std::max<std::size_t>(kept.size(), 1) + 33));
      const std::int32_t number = kept[b]->ObjectNumber();
      TPDFDictionary* page = ResolveDictionary(kept[b]);
      if (!page) continue;
      // What the page inherited from nodes that are no longer its ancestors goes into the page itself.
      MakeInheritedExplicit(page, number);
      page->SetValue("Parent", page->Structure()->NewIndRef(fPagesRef->ObjectNumber(), fPagesRef->Generation()));
      SetChangedObject(number, page);
    }
    // The root now lists the pages directly, so the nodes between are no longer reached through
    // /Kids. A /Kids that was a reference gives way to this direct array.
    fPages->SetValue("Kids", selected);
    fPages->SetValue("Count", owner.NewNumeric(selected->Count()));
    fPageCount = selected->Count();
    // Cleared only now, because FindPageRef needed the old numbering for the whole first loop.
    // From here on page 1 is the first kept page.
    fPageList.clear();
    for (const TPDFIndRef* page : kept) fPageList.emplace_back(page->ObjectNumber(), page->Generation());
    SetChangedObject(fPagesRef->ObjectNumber(), fPages);
    KeepLinksIntoKeptPages(pages);
  }
  // Comes after all changes to the page tree and the links, since Collect takes along whatever the
  // objects refer to at this moment.
  if (fRootRef) Collect(fRootRef->ObjectNumber());
  Progress(88);
  if (fInfoRef) Collect(fInfoRef->ObjectNumber());
  // An encrypted file copied as it is stores its encryption dictionary too.
  if (const TPDFIndRef* encrypt = fReader.GetTrailerRef("Encrypt")) Collect(encrypt->ObjectNumber());
  Progress(100);
}

void TSmartPDFDocument::Collect(std::int32_t number) {
  // Depth first, references in the order they occur; a stack of pending numbers per object instead of
  // recursion, so long chains (outline items, linked pages) cannot exhaust the call stack.
  struct TFrame {
    std::vector<std::int32_t> Numbers;
    std::size_t Next = 0;
  };
  std::vector<TFrame> stack;
  stack.push_back({{number}, 0});
  while (!stack.empty()) {
    TFrame& frame = stack.back();
    if (frame.Next >= frame.Numbers.size()) {
      stack.pop_back();
      continue;
    }
    // The number is taken and Next advanced before anything is pushed: push_back may move the
    // frames and leave the reference frame dangling.
    const std::int32_t current = frame.Numbers[frame.Next++];
    // A number seen before is not entered again, which ends the loops that /Parent and /Kids form
    // with each other.
    if (current < 1 || !fNeededSet.Add(current)) continue;
    fNeeded.push_back(current);

    TPDFStructure scratch;
    TPDFObject* object = GetObject(current, &scratch);
    // The references are found below by listing everything scratch holds, so an object that lives
    // in another structure is first copied into it. Scratch is made anew for each object, which
    // keeps references of earlier objects out of the list and frees the parsed text at once.
    if (object && object->Structure() != &scratch) object = scratch.ParseObject(object->SaveToString());
    const TPDFDictionary* dictionary = pdf_cast<TPDFDictionary>(object);
    // A page that is not kept is written as null: the links of kept pages that lead to it stay valid and lead
    // nowhere, and nothing it holds comes along.
    if (IsNamed(dictionary, "Page") && !fKeptPages.Contains(current)) {
      // The number itself stays among the needed ones, so the null is there for the links that
      // point to it.
      SetChangedObject(current, fLocal->NewNull());
      continue;
    }
    if (!object) continue;
    TFrame next;
    for (std::int32_t i = 0; i < scratch.ObjectCount(); ++i)
      if (const TPDFIndRef* reference = pdf_cast<TPDFIndRef>(scratch.GetObject(i)))
        next.Numbers.push_back(reference->ObjectNumber());
    if (!next.Numbers.empty()) stack.push_back(std::move(next));
  }
}

// 0 for an index out of range, which is no collected number since Collect skips numbers below 1.
std::int32_t TSmartPDFDocument::NeededObject(std::int32_t i) const {
  return i >= 1 && i <= NeededObjectCount() ? fNeeded[static_cast<std::size_t>(i - 1)] : 0;
}

// Works page by page: each attribute the page lacks is taken from the nearest ancestor, or else
// from a default. The order matters, as a missing /CropBox falls back to the media box settled
// just before.
void TSmartPDFDocument::FixPageAttributes() {
  TPDFArray* defaultBox = pdf_cast<TPDFArray>(fLocal->ParseObject("[ 0 0 612 792 ]"));
  const std::int32_t count = PageCount();
  for (std::int32_t i = 1; i <= count; ++i) {
    try {
      TPDFIndRef* reference = FindPageRef(i);
      // The list has no gaps, so when page i is missing there are none after it.
      if (!reference) break;
      const std::int32_t number = reference->ObjectNumber();
      TPDFDictionary* page = ResolveDictionary(reference);
      if (!page) continue;
      bool changed = false;
      auto inherit = [&](const char* key, const TPDFObject* value, std::int32_t holder) {
        page->SetValue(key, Transplant(value, holder, page, number));
        changed = true;
      };

      std::int32_t holder = 0;
      const TPDFObject* mediaBox = pdf_cast<TPDFArray>(Resolve(page->GetValue("MediaBox")));
      if (!page->GetValue("MediaBox")) {
        mediaBox = pdf_cast<TPDFArray>(Resolve(FindInherited(page, "MediaBox", true, &holder)));
        if (!mediaBox) mediaBox = defaultBox;
        inherit("MediaBox", mediaBox, holder);
      }
      // A /MediaBox that is present but not an array stays in the page; the default then serves
      // only as the source for a missing /CropBox.
      if (!mediaBox) mediaBox = defaultBox;
      if (!page->GetValue("CropBox")) {
        // Reset because FindInherited leaves holder as it was when nothing is found, and it would
        // still name the object that gave the media box.
        holder = 0;
        const TPDFObject* cropBox = pdf_cast<TPDFArray>(Resolve(FindInherited(page, "CropBox", true, &holder)));
        inherit("CropBox", cropBox ? cropBox : mediaBox, cropBox ? holder : number);
      }
      if (!page->GetValue("Rotate")) {
        holder = 0;
        const TPDFObject* rotate = pdf_cast<TPDFNumeric>(Resolve(FindInherited(page, "Rotate", true, &holder)));
        // Without a numeric value up the chain the page gets 0. Numbers are not encrypted, so the
        // holder passed along with a default has no effect on it.
        inherit("Rotate", rotate ? rotate : fLocal->NewNumeric(0), holder);
      }
      if (changed) SetChangedObject(number, page);
    } catch (const std::exception&) {
      // One damaged page does not stop the others.
    }
  }
}

void TSmartPDFDocument::SetPagesParent(std::int32_t number, std::int32_t generation) {
  if (!fPages || !fPagesRef) return;
  SetChangedObject(fPagesRef->ObjectNumber(), fPages);
  TPDFStructure& owner = *fPages->Structure();
  fPages->SetValue("Parent", owner.NewIndRef(number, generation));
  // A root that is a page joins the other tree as a page.
  if (PageTreeKindOf(fPages) != TPageTreeKind::Page && !IsNamed(fPages, "Pages"))
    fPages->SetValue("Type", owner.NewName("Pages"));
}

// Meant for callers about to change the array: it registers the object that contains it, the
// array's own when /Kids is a reference, else the root dictionary. A call therefore marks a change
// even if the caller only reads.
TPDFArray* TSmartPDFDocument::GetRootKids() {
  if (!fPages || !fPagesRef) return nullptr;
  TPDFObject* kids = fPages->GetValue("Kids");
  if (const TPDFIndRef* reference = pdf_cast<TPDFIndRef>(kids)) {
    kids = GetObject(reference->ObjectNumber(), nullptr);
    if (kids) SetChangedObject(reference->ObjectNumber(), kids);
  } else {
    SetChangedObject(fPagesRef->ObjectNumber(), fPages);
  }
  return pdf_cast<TPDFArray>(kids);
}

bool TSmartPDFDocument::AppendKid(std::int32_t number, std::int32_t generation, std::int32_t count) {
  TPDFArray* kids = GetRootKids();
  if (!kids) return false;
  // PageCount has to run before the new kid is added, or its walk would meet a number from the
  // other file. The sum is made in 64 bits and capped: 5 new pages and 3 present give 8, while a
  // sum above 2147483647 is stored as that limit.
  const std::int32_t total = static_cast<std::int32_t>(
      std::min<std::int64_t>(std::int64_t{count} + PageCount(), std::numeric_limits<std::int32_t>::max()));
  kids->Add(kids->Structure()->NewIndRef(number, generation));
  fPages->SetValue("Count", fPages->Structure()->NewNumeric(total));
  // The appended tree's pages are objects of another file, which this one's walk cannot reach.
  fPageCount = total;
  SetChangedObject(fPagesRef->ObjectNumber(), fPages);
  return true;
}

// Only objects from object streams need work here, as the others are already held encrypted. The
// object is encrypted in place, turned into text and decrypted again, so later readers find it
// plain as before. The generation is 0, as it is for every object in an object stream.
std::string TSmartPDFDocument::ObjectTextForOutput(std::int32_t number, TPDFObject* object) {
  if (!CryptInUse() || !fReader.IsCompressed(number)) return object->SaveToString();
  const TSmartPDFCrypt& crypt = fInformation->Crypt();
  const std::string key = crypt.GetObjectKey(number, 0);
  crypt.EncryptObject(key, object);
  std::string text = object->SaveToString();
  crypt.DecryptObject(key, object);
  return text;
}

// Objects go out in the order they were registered, a null pointer as the word null. They are
// written even when there is no trailer and the result is nullptr.
TPDFDictionary* TSmartPDFDocument::WriteChangedObjects(TSmartPDFWriter& writer) {
  std::int32_t highest = fReader.MaxObjectNumber();
  for (const auto& [number, object] : fChanged) {
    writer.WriteObject(number, GetGeneration(number), object ? ObjectTextForOutput(number, object) : "null");
    highest = std::max(highest, number);
  }
  TPDFDictionary* trailer = fReader.Trailer();
  if (!trailer) return nullptr;
  TPDFStructure& owner = *trailer->Structure();
  // /Size is one above the highest number, since numbering starts at 0: 52 gives 53. Adding 1.0
  // makes the sum a double, which cannot overflow at the largest integer.
  trailer->SetValue("Size", owner.NewNumeric(highest + 1.0));
  trailer->SetValue("Prev", owner.NewNumeric(static_cast<double>(fReader.StartOffset())));
  return trailer;
}

void TSmartPDFDocument::GetPageContent(const TPDFIndRef* pageRef, TPDFStructure* structure, std::string& text) {
  text.clear();
  if (!structure) structure = fLocal.get();
  const TPDFDictionary* page = ResolveDictionary(pageRef);
  if (!page) return;
  // The stream of a single reference, else the streams of an array, direct or behind a reference; all of
  // them together decode to no more than the renderer reads of a page, however often an array repeats a part.
  const auto append = [&](const TPDFIndRef* reference, TPDFObject* object) {
    TPDFStream* stream = pdf_cast<TPDFStream>(object);
    if (!stream) return;
    // Decrypted for decoding only: the parsed object is left as the file stores it.
    DecryptStream(stream, reference);
    // Each stream may add only what is left of the limit, so the joined text cannot outgrow it.
    text += stream->GetDecodedData(kMaxContentSize - std::ssize(text));
    EncryptStream(stream, reference);
  };
  TPDFObject* contents = page->GetValue("Contents");
  if (const TPDFIndRef* reference = pdf_cast<TPDFIndRef>(contents)) {
    contents = fReader.GetObject(reference->ObjectNumber(), structure);
    // Does nothing when the reference leads to an array; contents then holds that array and the
    // branch below reads its parts.
    append(reference, contents);
  }
  if (const TPDFArray* array = pdf_cast<TPDFArray>(contents))
    for (std::int32_t i = 0; i < array->Count() && std::ssize(text) < kMaxContentSize; ++i)
      if (const TPDFIndRef* item = pdf_cast<TPDFIndRef>(array->GetItem(i)))
        append(item, fReader.GetObject(item->ObjectNumber(), structure));
}

// Gives nullptr unless SetTemporaryStructure has supplied a structure to parse into.
TPDFObject* TSmartPDFDocument::LookupObject(TPDFIndRef* reference) {
  return fTemporary && reference ? fReader.GetObject(reference->ObjectNumber(), fTemporary) : nullptr;
}

// Changes the object in place, so each call is paired with EncryptStream using the same reference,
// whose number and generation make the key. Objects from object streams are plain already and are
// passed over by both.
void TSmartPDFDocument::DecryptStream(TPDFObject* object, const TPDFIndRef* reference) {
  if (!CryptInUse() || !reference || fReader.IsCompressed(reference->ObjectNumber())) return;
  const TSmartPDFCrypt& crypt = fInformation->Crypt();
  crypt.DecryptObject(crypt.GetObjectKey(reference->ObjectNumber(), reference->Generation()), object);
}

void TSmartPDFDocument::EncryptStream(TPDFObject* object, const TPDFIndRef* reference) {
  if (!CryptInUse() || !reference || fReader.IsCompressed(reference->ObjectNumber())) return;
  const TSmartPDFCrypt& crypt = fInformation->Crypt();
  crypt.EncryptObject(crypt.GetObjectKey(reference->ObjectNumber(), reference->Generation()), object);
}

TPDFObject* TSmartPDFDocument::LookupFormObject(TPDFIndRef* reference) {
  return reference ? fReader.GetObject(reference->ObjectNumber(), nullptr) : nullptr;
}

}  // namespace pvx
