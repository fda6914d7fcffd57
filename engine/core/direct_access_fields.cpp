// Form fields of a file read by direct access, as signing needs them: finding a field by its full name,
// adding a signature field with its widget, and giving a field a new value object. Objects the file stores
// encrypted are held encrypted, and so are the new objects made here, so that everything is written as is.
#include <string>
#include <vector>

#include "engine/core/direct_access_document.h"
#include "engine/core/direct_access_info.h"

namespace pvx {

namespace {

// /Parent chains longer than this are taken for loops.
constexpr std::size_t kMaxFieldDepth = 256;

}  // namespace

void TSmartPDFDocument::EncryptNewObject(TPDFObject* object, std::int32_t number) {
  if (!CryptInUse()) return;
  const TSmartPDFCrypt& crypt = fInformation->Crypt();
  crypt.EncryptObject(crypt.GetObjectKey(number, 0), object);
}

std::u16string TSmartPDFDocument::PartialFieldName(const TPDFDictionary* field, std::int32_t number) {
  TPDFObject* value = field->GetValue("T");
  if (const TPDFIndRef* reference = pdf_cast<TPDFIndRef>(value)) {
    number = reference->ObjectNumber();
    value = GetObject(number, nullptr);
  }
  const TPDFString* text = pdf_cast<TPDFString>(value);
  if (!text) return {};
  if (!CryptInUse() || fReader.IsCompressed(number)) return text->GetText();
  // Decrypted in a copy: the held object stays as the file stores it.
  TPDFStructure scratch;
  TPDFString* copy = scratch.NewString(text->GetValue(), text->WriteMode());
  const TSmartPDFCrypt& crypt = fInformation->Crypt();
  crypt.DecryptObject(crypt.GetObjectKey(number, GetGeneration(number)), copy);
  return copy->GetText();
}

std::u16string TSmartPDFDocument::GetFieldName(const TPDFIndRef* fieldRef) {
  // Partial names from the field up to its topmost ancestor; a parent chain that loops ends the walk.
  std::vector<std::u16string> parts;
  TPVXSortedUniqueIntegerList visited;
  for (const TPDFIndRef* current = fieldRef; current && parts.size() < kMaxFieldDepth;) {
    const std::int32_t number = current->ObjectNumber();
    if (!visited.Add(number)) break;
    const TPDFDictionary* field = pdf_cast<TPDFDictionary>(GetObject(number, nullptr));
    if (!field) break;
    parts.push_back(PartialFieldName(field, number));
    current = pdf_cast<TPDFIndRef>(field->GetValue("Parent"));
  }
  std::u16string name;
  for (auto part = parts.rbegin(); part != parts.rend(); ++part) {
    if (!name.empty()) name += u'.';
    name += *part;
  }
  return name;
}

TPDFIndRef* TSmartPDFDocument::FindField(const std::u16string& name) {
  if (!fAcroForm) return nullptr;
  const TPDFArray* fields = pdf_cast<TPDFArray>(Resolve(fAcroForm->GetValue("Fields")));
  if (!fields) return nullptr;
  for (std::int32_t i = 0; i < fields->Count(); ++i)
    if (TPDFIndRef* field = pdf_cast<TPDFIndRef>(fields->GetItem(i)))
      if (GetFieldName(field) == name) return field;
  return nullptr;
}

bool TSmartPDFDocument::IsSignatureField(const std::u16string& name) {
  const TPDFDictionary* field = ResolveDictionary(FindField(name));
  const TPDFName* type = field ? pdf_cast<TPDFName>(Resolve(field->GetValue("FT"))) : nullptr;
  return type && type->GetValue() == "Sig";
}

TPDFIndRef* TSmartPDFDocument::CreateField(const std::u16string& name) {
  EnsureAcroForm();
  TPDFArray* fields = GetFieldsArray();
  if (!fields) return nullptr;
  TPDFDictionary* field = fLocal->NewDictionary();
  TPDFIndRef* reference = AddNewObject(field);
  fields->Add(fields->Structure()->NewIndRef(reference->ObjectNumber(), 0));
  field->SetValue("T", fLocal->NewTextString(name));
  EncryptNewObject(field, reference->ObjectNumber());
  if (const TPDFIndRef* held = pdf_cast<TPDFIndRef>(fAcroForm->GetValue("Fields")))
    SetChangedObject(held->ObjectNumber(), fields);
  else if (fAcroFormRef)
    SetChangedObject(fAcroFormRef->ObjectNumber(), fAcroForm);
  return reference;
}

void TSmartPDFDocument::AddAnnotationToPage(const TPDFIndRef* pageRef, const TPDFIndRef* annotRef) {
  TPDFDictionary* page = ResolveDictionary(pageRef);
  if (!page || !annotRef) return;
  // The array is written by whichever object holds it.
  std::int32_t holder = pageRef->ObjectNumber();
  TPDFObject* holderObject = page;
  TPDFObject* value = page->GetValue("Annots");
  if (!value) {
    value = page->Structure()->NewArray();
    page->SetValue("Annots", value);
  } else if (const TPDFIndRef* reference = pdf_cast<TPDFIndRef>(value)) {
    holder = reference->ObjectNumber();
    value = holderObject = GetObject(holder, nullptr);
  }
  TPDFArray* annotations = pdf_cast<TPDFArray>(value);
  if (!annotations) return;
  annotations->Add(annotations->Structure()->NewIndRef(annotRef->ObjectNumber(), annotRef->Generation()));
  SetChangedObject(holder, holderObject);
}

void TSmartPDFDocument::AddSignatureWidget(const std::u16string& name, const TPDFIndRef* pageRef) {
  const TPDFIndRef* reference = CreateField(name);
  TPDFDictionary* field = ResolveDictionary(reference);
  if (!field) return;
  field->SetValue("Type", fLocal->NewName("Annot"));
  field->SetValue("Subtype", fLocal->NewName("Widget"));
  field->SetValue("FT", fLocal->NewName("Sig"));
  field->SetValue("F", fLocal->NewNumeric(4));
  field->SetValue("Rect", fLocal->ParseObject("[ 0 0 0 0 ]"));
  if (pageRef) field->SetValue("P", fLocal->NewIndRef(pageRef->ObjectNumber(), pageRef->Generation()));
  AddAnnotationToPage(pageRef, reference);
}

void TSmartPDFDocument::SetFieldValue(const std::u16string& name, std::string_view valueText) {
  const TPDFIndRef* reference = FindField(name);
  TPDFDictionary* field = ResolveDictionary(reference);
  if (!field) return;
  SetChangedObject(reference->ObjectNumber(), field);
  TPDFObject* value = fLocal->ParseObject(valueText);
  const TPDFIndRef* valueRef = AddNewObject(value);
  EncryptNewObject(value, valueRef->ObjectNumber());
  field->SetValue("V", field->Structure()->NewIndRef(valueRef->ObjectNumber(), 0));
}

std::int32_t TSmartPDFDocument::GetFieldValueNumber(const std::u16string& name) {
  const TPDFDictionary* field = ResolveDictionary(FindField(name));
  const TPDFIndRef* value = field ? pdf_cast<TPDFIndRef>(field->GetValue("V")) : nullptr;
  return value ? value->ObjectNumber() : 0;
}

}  // namespace pvx
