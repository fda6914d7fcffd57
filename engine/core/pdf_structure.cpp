#include "engine/core/pdf_structure.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace pvx {

namespace {

// Keys so common that one name object serves every dictionary of a structure.
constexpr std::array<std::string_view, 31> kSharedKeyNames = {
    "MediaBox", "Length",    "CropBox",  "Type",     "Subtype",   "Name",     "Pages",    "Page",
    "Parent",   "Font",      "Contents", "BaseFont", "PDF",       "Text",     "ImageB",   "ImageC",
    "ImageI",   "Resources", "ProcSet",  "ExtGState", "Type1",    "TrueType", "WinAnsiEncoding",
    "Filter",   "FlateDecode", "Annot",  "URI",      "Goto",      "XYZ",      "Zelt",     "Parvix"};

int SharedKeyIndex(std::string_view text) {
  for (std::size_t i = 0; i < kSharedKeyNames.size(); ++i)
    if (kSharedKeyNames[i] == text) return static_cast<int>(i);
  return -1;
}

}  // namespace

TPDFStructure::~TPDFStructure() { Clear(); }

void TPDFStructure::Clear() {
  // Free newest first so that no object outlives the structure's bookkeeping of it.
  while (!fObjects.empty()) fObjects.pop_back();
  fObjects.shrink_to_fit();
  fHoles = 0;
  fSharedKeys.clear();
  NumberPrecision = kShortestNumbers;
}

void TPDFStructure::AddObject(std::unique_ptr<TPDFObject> object) {
  if (!object) return;
  object->fTableSlot = fObjects.size();
  fObjects.push_back(std::move(object));
}

void TPDFStructure::Reserve(std::int32_t n) {
  if (n > 0) fObjects.reserve(fObjects.size() + static_cast<std::size_t>(n));
}

void TPDFStructure::Compact() {
  if (fHoles == 0) return;
  std::size_t target = 0;
  for (std::size_t i = 0; i < fObjects.size(); ++i) {
    if (!fObjects[i]) continue;
    fObjects[i]->fTableSlot = target;
    if (target != i) fObjects[target] = std::move(fObjects[i]);
    ++target;
  }
  fObjects.resize(target);
  fHoles = 0;
}

TPDFObject* TPDFStructure::GetObject(std::int32_t index) {
  Compact();
  if (index < 0 || static_cast<std::size_t>(index) >= fObjects.size()) return nullptr;
  return fObjects[static_cast<std::size_t>(index)].get();
}

TPDFString* TPDFStructure::NewTextString(const std::u16string& text) {
  TPDFString* result = Make<TPDFString>();
  result->SetText(text);
  return result;
}

TPDFArray* TPDFStructure::NewArrayOf(std::span<TPDFObject* const> objects) {
  TPDFArray* array = NewArray();
  array->Reserve(static_cast<std::int32_t>(objects.size()));
  for (TPDFObject* object : objects) array->Add(object);
  return array;
}

TPDFArray* TPDFStructure::NewIntegerArray(std::span<const std::int32_t> values) {
  TPDFArray* array = NewArray();
  array->Reserve(static_cast<std::int32_t>(values.size()));
  for (std::int32_t value : values) array->Add(NewNumeric(value));
  return array;
}

TPDFArray* TPDFStructure::NewRealArray(std::span<const double> values) {
  TPDFArray* array = NewArray();
  array->Reserve(static_cast<std::int32_t>(values.size()));
  for (double value : values) array->Add(NewNumeric(value));
  return array;
}

TPDFStream* TPDFStructure::NewStream(std::string_view data, bool compress) {
  TPDFStream* stream = Make<TPDFStream>();
  stream->SetData(data, compress);
  return stream;
}

TPDFName* TPDFStructure::FindName(std::string_view text) {
  for (const auto& object : fObjects) {
    TPDFName* name = pdf_cast<TPDFName>(object.get());
    if (name && name->GetValue() == text) return name;
  }
  return nullptr;
}

TPDFName* TPDFStructure::KeyName(std::string_view text) {
  TPDFName* name = nullptr;
  const int shared = SharedKeyIndex(text);
  if (shared >= 0) {
    if (fSharedKeys.empty()) fSharedKeys.resize(kSharedKeyNames.size(), nullptr);
    name = fSharedKeys[static_cast<std::size_t>(shared)];
    // A shared key whose text was changed since no longer stands for this key.
    if (!name || name->GetValue() != text) {
      name = NewName(std::string(text));
      fSharedKeys[static_cast<std::size_t>(shared)] = name;
    }
  } else {
    name = NewName(std::string(text));
  }
  name->fSharedKey = true;
  return name;
}

void TPDFStructure::ReleaseObject(TPDFObject* object) {
  if (!object || object->fStructure != this) return;
  const std::size_t slot = object->fTableSlot;
  if (slot >= fObjects.size() || fObjects[slot].get() != object) return;
  if (const TPDFName* name = pdf_cast<TPDFName>(object); name && name->IsSharedKey()) return;
  if (object->fHolders > 0) return;
  fObjects[slot].reset();
  if (slot + 1 != fObjects.size()) {
    ++fHoles;
    return;
  }
  // The newest objects go first when a whole is released: the table shrinks with them.
  fObjects.pop_back();
  for (; !fObjects.empty() && !fObjects.back() && fHoles > 0; --fHoles) fObjects.pop_back();
}

void TPDFStructure::ReleaseWhole(TPDFObject* object) {
  if (!object || object->fStructure != this || object->fHolders > 0) return;
  std::vector<TPDFObject*> whole{object};
  for (std::size_t i = 0; i < whole.size(); ++i) {
    const auto add = [&whole](TPDFObject* part) {
      TPDFObject::Drop(part);
      if (part && part->fHolders == 0) whole.push_back(part);
    };
    if (const TPDFArray* array = pdf_cast<TPDFArray>(whole[i])) {
      for (std::int32_t k = 0; k < array->Count(); ++k) add(array->GetItem(k));
    } else if (const TPDFDictionary* dictionary = pdf_cast<TPDFDictionary>(whole[i])) {
      for (std::int32_t k = 0; k < dictionary->Count(); ++k) {
        const TPDFDictionaryEntry entry = dictionary->GetEntry(k);
        add(entry.Key);
        add(entry.Value);
      }
    } else if (const TPDFStream* stream = pdf_cast<TPDFStream>(whole[i])) {
      add(stream->Dictionary());
    }
  }
  // Parts are made after what holds them: newest first, so that the table gives back its tail.
  std::sort(whole.begin(), whole.end(),
            [](const TPDFObject* a, const TPDFObject* b) { return a->fTableSlot > b->fTableSlot; });
  for (TPDFObject* part : whole) ReleaseObject(part);
}

}  // namespace pvx
