// The form fields and the outline of a second file joined to those of a first file in a merge. The second
// file's objects are written later with their numbers and references raised by the offset (the first
// file's highest number), so references from the second file into the first are stored less the offset.
#include <unordered_set>

#include "engine/core/direct_access_document.h"

namespace pvx {

namespace {

// Appends to target a reference raised by offset for every reference among source's items.
void AppendShifted(TPDFArray* target, const TPDFArray* source, std::int32_t offset) {
  TPDFStructure& owner = *target->Structure();
  for (std::int32_t i = 0; i < source->Count(); ++i)
    if (const TPDFIndRef* reference = pdf_cast<TPDFIndRef>(source->GetItem(i)))
      target->Add(owner.NewIndRef(reference->ObjectNumber() + offset, reference->Generation()));
}

}  // namespace

void TSmartPDFDocument::EnsureAcroForm() {
  if (fAcroForm || !fRoot || !fRootRef) return;
  TPDFDictionary* form = fLocal->NewDictionary();
  fAcroFormRef = AddNewObject(form);
  fAcroForm = form;
  fRoot->SetValue("AcroForm", fRoot->Structure()->NewIndRef(fAcroFormRef->ObjectNumber(), 0));
  SetChangedObject(fRootRef->ObjectNumber(), fRoot);
  form->SetValue("Fields", fLocal->NewArray());
  form->SetValue("CO", fLocal->NewArray());
  form->SetValue("NeedAppearances", fLocal->NewBoolean(false));
}

namespace {

// The array under key of the form dictionary; a missing one becomes empty.
TPDFArray* FormArray(TSmartPDFDocument& document, TPDFDictionary* form, std::string_view key) {
  if (!form) return nullptr;
  TPDFObject* value = form->GetValue(key);
  if (!value) {
    value = form->Structure()->NewArray();
    form->SetValue(key, value);
  }
  if (const TPDFIndRef* reference = pdf_cast<TPDFIndRef>(value)) value = document.GetObject(reference->ObjectNumber(), nullptr);
  return pdf_cast<TPDFArray>(value);
}

}  // namespace

TPDFArray* TSmartPDFDocument::GetFieldsArray() { return FormArray(*this, fAcroForm, "Fields"); }

TPDFArray* TSmartPDFDocument::GetCOArray() { return FormArray(*this, fAcroForm, "CO"); }

bool TSmartPDFDocument::GetNeedAppearances() {
  const TPDFBoolean* value = fAcroForm ? pdf_cast<TPDFBoolean>(Resolve(fAcroForm->GetValue("NeedAppearances"))) : nullptr;
  return value && value->GetValue();
}

void TSmartPDFDocument::MergeAcroForm(TPDFArray* fields, TPDFArray* co, bool needAppearances, std::int32_t offset) {
  TPDFArray* ownFields = GetFieldsArray();
  if (!ownFields || !fields) return;
  AppendShifted(ownFields, fields, offset);
  TPDFArray* ownCO = GetCOArray();
  if (ownCO && co) AppendShifted(ownCO, co, offset);
  if (needAppearances) fAcroForm->SetValue("NeedAppearances", fAcroForm->Structure()->NewBoolean(true));
  if (fAcroFormRef) SetChangedObject(fAcroFormRef->ObjectNumber(), fAcroForm);
  // Arrays held by reference are objects of their own.
  for (const char* key : {"Fields", "CO"})
    if (const TPDFIndRef* reference = pdf_cast<TPDFIndRef>(fAcroForm->GetValue(key)))
      if (TPDFObject* array = GetObject(reference->ObjectNumber(), nullptr)) SetChangedObject(reference->ObjectNumber(), array);
}

TPDFIndRef* TSmartPDFDocument::GetOutlinesRef() {
  return fRoot ? pdf_cast<TPDFIndRef>(fRoot->GetValue("Outlines")) : nullptr;
}

TPDFDictionary* TSmartPDFDocument::GetOutlinesDictionary() { return ResolveDictionary(GetOutlinesRef()); }

TPDFIndRef* TSmartPDFDocument::GetOutlineItemRef(std::string_view key) {
  const TPDFDictionary* outlines = GetOutlinesDictionary();
  return outlines ? pdf_cast<TPDFIndRef>(outlines->GetValue(key)) : nullptr;
}

TPDFDictionary* TSmartPDFDocument::GetOutlineItemDictionary(std::string_view key) {
  return ResolveDictionary(GetOutlineItemRef(key));
}

bool TSmartPDFDocument::HasOutlines() { return GetOutlineItemRef("First") != nullptr; }

void TSmartPDFDocument::CollectTopOutlines(std::vector<TPDFIndRef*>& list) {
  // A /Next chain that comes back to an item ends there.
  std::unordered_set<std::int32_t> seen;
  TPDFIndRef* item = GetOutlineItemRef("First");
  while (item && seen.insert(item->ObjectNumber()).second) {
    list.push_back(item);
    const TPDFDictionary* dictionary = ResolveDictionary(item);
    item = dictionary ? pdf_cast<TPDFIndRef>(dictionary->GetValue("Next")) : nullptr;
  }
}

void TSmartPDFDocument::SetOutlineParents(const std::vector<TPDFIndRef*>& list, std::int32_t number,
                                          std::int32_t generation) {
  for (const TPDFIndRef* item : list) {
    TPDFDictionary* dictionary = ResolveDictionary(item);
    TPDFIndRef* parent = dictionary ? pdf_cast<TPDFIndRef>(dictionary->GetValue("Parent")) : nullptr;
    if (!parent) continue;
    parent->SetObjectNumber(number);
    parent->SetGeneration(generation);
    SetChangedObject(item->ObjectNumber(), dictionary);
  }
}

void TSmartPDFDocument::SetOutlinesRef(const TPDFIndRef* reference, std::int32_t offset) {
  if (!fRoot || !fRootRef || !reference) return;
  fRoot->SetValue("Outlines", fRoot->Structure()->NewIndRef(reference->ObjectNumber() + offset, reference->Generation()));
  SetChangedObject(fRootRef->ObjectNumber(), fRoot);
}

void TSmartPDFDocument::MergeOutlines(TSmartPDFDocument& other, std::int32_t offset) {
  const TPDFIndRef* outlinesRef = GetOutlinesRef();
  TPDFDictionary* outlines = GetOutlinesDictionary();
  std::vector<TPDFIndRef*> otherItems;
  other.CollectTopOutlines(otherItems);
  if (outlinesRef)
    other.SetOutlineParents(otherItems, outlinesRef->ObjectNumber() - offset, outlinesRef->Generation());

  std::vector<TPDFIndRef*> ownItems;
  CollectTopOutlines(ownItems);
  const TPDFIndRef* otherFirst = other.GetOutlineItemRef("First");
  if (!ownItems.empty() && otherFirst) {
    const TPDFIndRef* last = ownItems.back();
    if (TPDFDictionary* first = other.ResolveDictionary(otherFirst)) {
      first->SetValue("Prev", first->Structure()->NewIndRef(last->ObjectNumber() - offset, last->Generation()));
      other.SetChangedObject(otherFirst->ObjectNumber(), first);
    }
    if (TPDFDictionary* lastItem = ResolveDictionary(last)) {
      lastItem->SetValue("Next",
                         lastItem->Structure()->NewIndRef(otherFirst->ObjectNumber() + offset, otherFirst->Generation()));
      SetChangedObject(last->ObjectNumber(), lastItem);
    }
  }

  const TPDFDictionary* otherOutlines = other.GetOutlinesDictionary();
  const TPDFNumeric* otherCount = otherOutlines ? pdf_cast<TPDFNumeric>(other.Resolve(otherOutlines->GetValue("Count"))) : nullptr;
  const std::int64_t added = otherCount ? otherCount->GetInteger() : 0;
  if (!outlines || !outlinesRef) return;
  const TPDFNumeric* count = pdf_cast<TPDFNumeric>(Resolve(outlines->GetValue("Count")));
  outlines->SetValue("Count", outlines->Structure()->NewNumeric(static_cast<double>((count ? count->GetInteger() : 0) + added)));
  if (TPDFIndRef* lastRef = pdf_cast<TPDFIndRef>(outlines->GetValue("Last")))
    if (const TPDFIndRef* otherLast = other.GetOutlineItemRef("Last")) {
      lastRef->SetObjectNumber(otherLast->ObjectNumber() + offset);
      lastRef->SetGeneration(otherLast->Generation());
    }
  SetChangedObject(outlinesRef->ObjectNumber(), outlines);
}

}  // namespace pvx
