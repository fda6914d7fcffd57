#include "engine/core/pdf_object.h"

#include <cmath>
#include <limits>

#include "engine/core/array_numbers.h"
#include "engine/core/flate.h"
#include "engine/core/pdf_structure.h"
#include "engine/core/text_strings.h"

namespace pvx {

// --- TPDFObject

std::string TPDFObject::SaveToString() const {
  std::string text;
  WriteTo(text, 0);
  return text;
}

void TPDFObject::Release() { fStructure->ReleaseObject(this); }

void TPDFObject::SetIndirect(std::int32_t number, std::int32_t generation) {
  fIndirect = true;
  fIndNumber = number;
  fIndGeneration = generation;
}

void TPDFObject::Hold(TPDFObject* object) {
  if (object) ++object->fHolders;
}

void TPDFObject::Drop(TPDFObject* object) {
  if (object && object->fHolders > 0) --object->fHolders;
}

// --- scalars

std::int64_t TPDFNumeric::GetInteger() const {
  if (!std::isfinite(fValue)) return 0;
  const double rounded = std::nearbyint(fValue);
  if (rounded >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
  if (rounded <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(rounded);
}

std::u16string TPDFString::GetText() const { return PDFTextStringToWide(fValue); }

void TPDFString::SetText(const std::u16string& text) {
  fValue = WideToPDFTextString(text, false);
  fWriteMode = kLiteral;
}

TPDFObject* TPDFIndRef::Resolve() {
  TPDFStructure* structure = Structure();
  if (!structure->OnLookup) return nullptr;
  return structure->OnLookup(this, fObjectNumber, fGeneration);
}

// --- TPDFArray

TPDFObject* TPDFArray::GetItem(std::int32_t index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return fItems[static_cast<std::size_t>(index)];
}

void TPDFArray::Add(TPDFObject* object) {
  if (!object) return;
  fItems.push_back(object);
  Hold(object);
}

void TPDFArray::Insert(std::int32_t index, TPDFObject* object) {
  if (!object || index < 0 || index > Count()) return;
  fItems.insert(fItems.begin() + index, object);
  Hold(object);
}

void TPDFArray::Delete(std::int32_t index) {
  if (index < 0 || index >= Count()) return;
  Drop(fItems[static_cast<std::size_t>(index)]);
  fItems.erase(fItems.begin() + index);
}

void TPDFArray::Remove(const TPDFObject* object, bool byText) {
  if (!object) return;
  if (byText) {
    Delete(IndexOfText(object));
    return;
  }
  for (std::int32_t i = 0; i < Count(); ++i)
    if (fItems[static_cast<std::size_t>(i)] == object) {
      Delete(i);
      return;
    }
}

void TPDFArray::SetItem(std::int32_t index, TPDFObject* object) {
  if (!object || index < 0 || index >= Count()) return;
  TPDFObject*& slot = fItems[static_cast<std::size_t>(index)];
  Hold(object);
  Drop(slot);
  slot = object;
}

bool TPDFArray::IsAllNumeric() const {
  for (const TPDFObject* item : fItems)
    if (item->Kind() != TPDFObjectKind::Numeric) return false;
  return true;
}

bool TPDFArray::ContainsText(std::string_view text) const {
  for (const TPDFObject* item : fItems)
    if (item->SaveToString() == text) return true;
  return false;
}

std::int32_t TPDFArray::IndexOfText(const TPDFObject* object) const {
  if (!object) return -1;
  const std::string text = object->SaveToString();
  for (std::size_t i = 0; i < fItems.size(); ++i)
    if (fItems[i]->SaveToString() == text) return static_cast<std::int32_t>(i);
  return -1;
}

void TPDFArray::Reserve(std::int32_t n) {
  if (n > 0) fItems.reserve(fItems.size() + static_cast<std::size_t>(n));
}

void TPDFArray::OffsetReferences(std::int32_t delta) {
  for (TPDFObject* item : fItems) item->OffsetReferences(delta);
}

bool TPDFArray::HasChild(const TPDFObject* object) const {
  for (const TPDFObject* item : fItems)
    if (item == object) return true;
  return false;
}

// --- TPDFDictionary

void TPDFDictionary::PutEntry(TPDFName* key, TPDFObject* value) {
  if (!key) return;
  Hold(key);
  Hold(value);
  for (TPDFDictionaryEntry& entry : fEntries) {
    if (entry.Key->GetValue() == key->GetValue()) {
      Drop(entry.Key);
      Drop(entry.Value);
      entry.Key = key;
      entry.Value = value;
      return;
    }
  }
  fEntries.push_back({key, value});
}

void TPDFDictionary::SetValue(std::string_view key, TPDFObject* value) {
  if (value == this) return;
  PutEntry(Structure()->KeyName(key), value);
}

std::int32_t TPDFDictionary::IndexOfKey(std::string_view key) const {
  for (std::size_t i = 0; i < fEntries.size(); ++i)
    if (fEntries[i].Key->GetValue() == key) return static_cast<std::int32_t>(i);
  return -1;
}

TPDFObject* TPDFDictionary::GetValue(std::string_view key, bool resolve) const {
  const std::int32_t index = IndexOfKey(key);
  if (index < 0) return nullptr;
  TPDFObject* value = fEntries[static_cast<std::size_t>(index)].Value;
  if (resolve)
    if (TPDFIndRef* reference = pdf_cast<TPDFIndRef>(value)) return reference->Resolve();
  return value;
}

std::int64_t TPDFDictionary::GetIntegerValue(std::string_view key, std::int64_t defaultValue) const {
  const TPDFNumeric* number = pdf_cast<TPDFNumeric>(GetValue(key, true));
  return number ? number->GetInteger() : defaultValue;
}

std::string TPDFDictionary::GetTypeName() const {
  const TPDFName* name = pdf_cast<TPDFName>(GetValue("Type"));
  return name ? name->GetValue() : std::string();
}

TPDFDictionaryEntry TPDFDictionary::GetEntry(std::int32_t index) const {
  if (index < 0 || index >= Count()) return {};
  return fEntries[static_cast<std::size_t>(index)];
}

void TPDFDictionary::RemoveKey(std::string_view key) {
  const std::int32_t index = IndexOfKey(key);
  if (index < 0) return;
  Drop(fEntries[static_cast<std::size_t>(index)].Key);
  Drop(fEntries[static_cast<std::size_t>(index)].Value);
  fEntries.erase(fEntries.begin() + index);
}

void TPDFDictionary::RenameKey(std::string_view oldKey, std::string_view newKey) {
  // Key names are shared between dictionaries, so the key object is replaced, never renamed in place.
  for (TPDFDictionaryEntry& entry : fEntries) {
    if (entry.Key->GetValue() != oldKey) continue;
    TPDFName* key = Structure()->KeyName(newKey);
    Hold(key);
    Drop(entry.Key);
    entry.Key = key;
  }
}

void TPDFDictionary::Clear() {
  for (const TPDFDictionaryEntry& entry : fEntries) {
    Drop(entry.Key);
    Drop(entry.Value);
  }
  fEntries.clear();
}

void TPDFDictionary::Assign(const TPDFDictionary* source) {
  if (!source || source == this) return;
  if (source->Structure() != Structure()) {
    source = pdf_cast<TPDFDictionary>(Structure()->ParseObject(source->SaveToString()));
    if (!source) return;
  }
  const std::vector<TPDFDictionaryEntry> entries = source->fEntries;
  Clear();
  for (const TPDFDictionaryEntry& entry : entries) {
    Hold(entry.Key);
    Hold(entry.Value);
  }
  fEntries = entries;
}

void TPDFDictionary::OffsetReferences(std::int32_t delta) {
  for (const TPDFDictionaryEntry& entry : fEntries)
    if (entry.Value) entry.Value->OffsetReferences(delta);
}

bool TPDFDictionary::HasChild(const TPDFObject* object) const {
  for (const TPDFDictionaryEntry& entry : fEntries)
    if (entry.Key == object || entry.Value == object) return true;
  return false;
}

// --- TPDFStream

TPDFStream::TPDFStream(TPDFStructure* structure) : TPDFObject(structure), fDictionary(structure->NewDictionary()) {
  Hold(fDictionary);
}

TPDFStream::TPDFStream(TPDFStructure* structure, TPDFDictionary* dictionary, std::string rawData)
    : TPDFObject(structure),
      fDictionary(dictionary ? dictionary : structure->NewDictionary()),
      fRawData(std::move(rawData)) {
  Hold(fDictionary);
}

void TPDFStream::Release() {
  // A stream that a container holds stays, and so does its dictionary.
  if (HolderCount() > 0) return;
  TPDFDictionary* dictionary = fDictionary;
  Drop(dictionary);
  Structure()->ReleaseObject(dictionary);
  Structure()->ReleaseObject(this);
}

void TPDFStream::OffsetReferences(std::int32_t delta) { fDictionary->OffsetReferences(delta); }

bool TPDFStream::HasChild(const TPDFObject* object) const { return fDictionary->HasChild(object); }

void TPDFStream::SetRawData(std::string bytes) {
  fRawData = std::move(bytes);
  const double length = static_cast<double>(fRawData.size());
  if (TPDFNumeric* number = pdf_cast<TPDFNumeric>(fDictionary->GetValue("Length")))
    number->SetValue(length);
  else
    fDictionary->SetValue("Length", Structure()->NewNumeric(length));
}

void TPDFStream::SetData(std::string_view bytes, bool compress) {
  fDictionary->RemoveKey("Filter");
  if (compress) {
    SetRawData(FlateCompressText(bytes));
    fDictionary->SetValue("Filter", Structure()->NewName("FlateDecode"));
  } else {
    SetRawData(std::string(bytes));
  }
}

void TPDFStream::SetDictionary(TPDFDictionary* dictionary) {
  if (!dictionary || dictionary == fDictionary) return;
  TPDFDictionary* old = fDictionary;
  fDictionary = dictionary;
  Hold(dictionary);
  Drop(old);
  Structure()->ReleaseObject(old);
}

// --- TPDFRectangle

TPDFRectangle::TPDFRectangle(TPDFArray* array) {
  if (!array || array->Count() != 4) return;
  fLLX = ArrayNumber(*array, 0);
  fLLY = ArrayNumber(*array, 1);
  fURX = ArrayNumber(*array, 2);
  fURY = ArrayNumber(*array, 3);
  if (!fLLX || !fLLY || !fURX || !fURY) return;
  fSource = array;
  if (!(fURX->GetValue() >= fLLX->GetValue())) std::swap(fLLX, fURX);
  if (!(fURY->GetValue() >= fLLY->GetValue())) std::swap(fLLY, fURY);
}

}  // namespace pvx
