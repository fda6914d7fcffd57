// Copying pages of one loaded document into another with every object they reach, and the page queries.
#include "engine/core/page_range.h"
#include "engine/core/pdf_document.h"

namespace pvx {

// A copy of a source object in this document. References are renumbered: to a copied page its copy, to a page
// left out null, to anything else a copy made for it (once, whatever the number of references or loops).
TPDFObject* TPDFDocument::CopyObject(TPDFDocument& source, const TPDFObject* object, int depth) {
  TPDFStructure& s = *fStructure;
  if (!object || depth > kMaxObjectNesting) return s.NewNull();
  switch (object->Kind()) {
    case TPDFObjectKind::IndRef: {
      const std::int32_t number = pdf_cast<TPDFIndRef>(object)->ObjectNumber();
      if (fSkippedPages.count(number)) return s.NewNull();
      const auto copied = fCopyMap.find(number);
      if (copied != fCopyMap.end()) return s.NewIndRef(copied->second, 0);
      if (!source.OnResolveReference(number)) return s.NewNull();
      // The number is taken now and the object copied later from the queue, so that references back to it end
      // here and long chains of references do not nest.
      const std::int32_t copyNumber = AddIndirectObject(s.NewNull())->Number;
      fCopyMap[number] = copyNumber;
      fCopyQueue.emplace_back(number, copyNumber);
      return s.NewIndRef(copyNumber, 0);
    }
    case TPDFObjectKind::Array: {
      const TPDFArray* array = pdf_cast<TPDFArray>(object);
      TPDFArray* copy = s.NewArray();
      copy->Reserve(array->Count());
      for (std::int32_t i = 0; i < array->Count(); ++i) copy->Add(CopyObject(source, array->GetItem(i), depth + 1));
      return copy;
    }
    case TPDFObjectKind::Dictionary: {
      TPDFDictionary* copy = s.NewDictionary();
      CopyDictionaryEntries(source, pdf_cast<TPDFDictionary>(object), copy);
      return copy;
    }
    case TPDFObjectKind::Stream: {
      const TPDFStream* stream = pdf_cast<TPDFStream>(object);
      TPDFDictionary* dictionary = s.NewDictionary();
      CopyDictionaryEntries(source, stream->Dictionary(), dictionary);
      return s.NewStreamFrom(stream->RawData(), dictionary);
    }
    default:
      // Scalars are copied through their text, which reads back to the same value.
      return s.ParseObject(object->SaveToString());
  }
}

void TPDFDocument::CopyQueuedObjects(TPDFDocument& source) {
  while (!fCopyQueue.empty()) {
    const auto [number, copyNumber] = fCopyQueue.front();
    fCopyQueue.pop_front();
    TPDFObject* copy = CopyObject(source, source.OnResolveReference(number), 1);
    TPDFIndObj* slot = FindIndObj(copyNumber);
    TPDFObject* placeholder = slot->Object;
    slot->Object = copy;
    copy->SetIndirect(copyNumber, 0);
    placeholder->Release();
  }
}

std::string TPDFDocument::CopyObjectText(TPDFDocument& source, std::string_view text) {
  TPDFStructure scratch;
  // References inside the text resolve in the source, as the object they were read from does.
  scratch.OnLookup = source.Structure().OnLookup;
  TPDFObject* copy = CopyObject(source, scratch.ParseObject(text), 1);
  CopyQueuedObjects(source);
  return copy->SaveToString();
}

void TPDFDocument::CopyDictionaryEntries(TPDFDocument& source, const TPDFDictionary* from, TPDFDictionary* to) {
  for (std::int32_t i = 0; i < from->Count(); ++i) {
    const TPDFDictionaryEntry entry = from->GetEntry(i);
    to->SetValue(entry.Key->GetValue(), CopyObject(source, entry.Value, 1));
  }
}

bool TPDFDocument::CopyPagesFrom(TPDFDocument& source, std::string_view rangeText) {
  TParvixPageList pages;
  if (!ParsePageRange(rangeText, 1, source.PageCount(), false, false, false, false, true, pages) || pages.empty())
    return false;
  const std::int32_t old = PageCount();
  const auto count = static_cast<std::int32_t>(pages.size());
  fPageTree->InsertPages(old + 1, count, 612, 792);
  fPageTree->DeletePages(old, 1);

  fCopyMap.clear();
  fSkippedPages.clear();
  std::set<std::int32_t> listed(pages.begin(), pages.end());
  std::int32_t k = 0;
  for (std::int32_t b = 1; b <= source.PageCount(); ++b)
    if (const TPDFDictionary* page = source.PageTree().GetPage(b); page && listed.count(b))
      fCopyMap[page->IndNumber()] = fPageTree->GetPage(old + k++)->IndNumber();
  // A page object the source lists twice is left out only when none of its listings is copied.
  for (std::int32_t b = 1; b <= source.PageCount(); ++b)
    if (const TPDFDictionary* page = source.PageTree().GetPage(b); page && !fCopyMap.count(page->IndNumber()))
      fSkippedPages.insert(page->IndNumber());

  TPDFStructure& from = source.Structure();
  for (std::int32_t i = 0; i < count; ++i) {
    TPDFDictionary* sourcePage = source.PageTree().GetPage(pages[static_cast<std::size_t>(i)]);
    TPDFDictionary* copy = fPageTree->GetPage(old + i);
    if (!sourcePage || !copy) continue;
    // Inherited attributes become the page's own, so that the copy needs none of the source's tree.
    TPDFObject* media = TPDFPageTree::InheritedAttribute(sourcePage, "MediaBox");
    if (!media) media = from.ParseObject("[ 0 0 612 792 ]");
    sourcePage->SetValue("MediaBox", media);
    TPDFObject* crop = TPDFPageTree::InheritedAttribute(sourcePage, "CropBox");
    sourcePage->SetValue("CropBox", crop ? crop : media);
    TPDFObject* rotate = TPDFPageTree::InheritedAttribute(sourcePage, "Rotate");
    sourcePage->SetValue("Rotate", rotate ? rotate : from.NewNumeric(0));
    TPDFObject* resources = TPDFPageTree::InheritedAttribute(sourcePage, "Resources");
    sourcePage->SetValue("Resources", resources ? resources : from.NewDictionary());

    TPDFObject* parent = copy->GetValue("Parent");
    for (std::int32_t e = 0; e < sourcePage->Count(); ++e) {
      const TPDFDictionaryEntry entry = sourcePage->GetEntry(e);
      // The copy keeps its own place in this tree; the source's tree nodes are not copied.
      if (entry.Key->GetValue() == "Parent") continue;
      copy->SetValue(entry.Key->GetValue(), CopyObject(source, entry.Value, 1));
    }
    copy->SetValue("Parent", parent);
    CopyQueuedObjects(source);
  }

  if (source.LoadForm()) {
    EnsureAcroForm();
    LoadForm();
    if (fForm && source.Form()) CopyDictionaryEntries(source, source.Form()->AcroForm(), fForm->AcroForm());
    CopyQueuedObjects(source);
  }
  fCopyMap.clear();
  fSkippedPages.clear();
  fPageTree->SelectPage(old);
  return true;
}

std::int32_t TPDFDocument::GetPageRotation() {
  TPDFDictionary* page = fPageTree->SelectedPage();
  const TPDFNumeric* rotate = page ? pdf_cast<TPDFNumeric>(TPDFPageTree::InheritedAttribute(page, "Rotate")) : nullptr;
  return rotate ? static_cast<std::int32_t>(rotate->GetInteger()) : 0;
}

std::int32_t TPDFDocument::PagesBefore(TPDFIndRef* pageRef) {
  // Where the tree first lists the page, as the pages are counted (a node's /Count is not believed); 0 for
  // what it does not list.
  const std::int32_t number = pageRef ? PageNumberOfReference(pageRef) : 0;
  return number > 0 ? number - 1 : 0;
}

bool TPDFDocument::LoadForm() {
  if (fFormLoaded) return fForm != nullptr;
  fFormLoaded = true;
  TPDFDictionary* catalog = GetCatalog();
  TPDFDictionary* acroForm = pdf_cast<TPDFDictionary>(catalog->GetValue("AcroForm", true));
  if (!acroForm && (acroForm = pdf_cast<TPDFDictionary>(catalog->GetValue("Acroform", true))))
    catalog->RenameKey("Acroform", "AcroForm");
  if (!acroForm) return false;
  fForm = std::make_unique<TPDFForm>();
  fForm->Load(acroForm);
  return true;
}

void TPDFDocument::EnsureAcroForm() {
  TPDFDictionary* catalog = GetCatalog();
  fFormLoaded = false;
  if (catalog->GetValue("AcroForm")) return;
  TPDFDictionary* form = fStructure->NewDictionary();
  form->SetValue("Fields", fStructure->NewArray());
  catalog->SetValue("AcroForm", AddObjectRef(form));
}

}  // namespace pvx
