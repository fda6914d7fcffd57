// The in-memory PDF objects. Every object belongs to the TPDFStructure that made it (pdf_structure.h):
// users never free objects, and containers only point at objects of their own structure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/flate.h"

namespace pvx {

class TPDFStructure;
class TPDFName;
class TPDFDictionary;

// Containers nested deeper than this are not read and not written: real files stay far below it.
constexpr int kMaxObjectNesting = 500;
// The highest object number PDF readers take (other readers ignore objects numbered above it), and so the
// most entries a cross-reference table of every number up to the highest need hold.
constexpr std::int32_t kMaxObjectNumber = 8388607;

enum class TPDFObjectKind : std::uint8_t { Boolean, Numeric, String, Name, Array, Dictionary, Stream, IndRef, Null };

class TPDFObject {
public:
  explicit TPDFObject(TPDFStructure* structure) : fStructure(structure) {}
  virtual ~TPDFObject() = default;
  TPDFObject(const TPDFObject&) = delete;
  TPDFObject& operator=(const TPDFObject&) = delete;

  virtual TPDFObjectKind Kind() const = 0;

  // The object in PDF syntax.
  std::string SaveToString() const;
  // Appends the object in PDF syntax to out.
  void AppendTo(std::string& out) const { WriteTo(out, 0); }

  // Asks the owning structure to free this object; it stays while a container holds it.
  virtual void Release();
  // Adds delta to the object number of every reference inside this object.
  virtual void OffsetReferences(std::int32_t delta) {}
  // True when object is a direct member (key, value or element) of this object.
  virtual bool HasChild(const TPDFObject* object) const { return false; }

  void SetIndirect(std::int32_t number, std::int32_t generation);
  bool IsIndirect() const { return fIndirect; }
  std::int32_t IndNumber() const { return fIndNumber; }
  std::int32_t IndGeneration() const { return fIndGeneration; }

  TPDFStructure* Structure() const { return fStructure; }

  // Writes the object; depth counts the containers around it and bounds runaway nesting.
  virtual void WriteTo(std::string& out, int depth) const = 0;

protected:
  // Membership bookkeeping of containers: how many container slots hold this object.
  static void Hold(TPDFObject* object);
  static void Drop(TPDFObject* object);
  std::uint32_t HolderCount() const { return fHolders; }

private:
  friend class TPDFStructure;

  TPDFStructure* fStructure;
  bool fIndirect = false;
  std::int32_t fIndNumber = 0;
  std::int32_t fIndGeneration = 0;
  std::uint32_t fHolders = 0;       // container slots (and streams) that hold this object
  std::size_t fTableSlot = 0;       // index in the structure's object table
};

// Appends a number in PDF syntax: the shortest text without exponent that reads back to the same value.
void AppendPDFNumber(std::string& out, double value);

// The object when it is of kind T, else nullptr (also for nullptr).
template <class T>
T* pdf_cast(TPDFObject* object) {
  return object && object->Kind() == T::kKind ? static_cast<T*>(object) : nullptr;
}
template <class T>
const T* pdf_cast(const TPDFObject* object) {
  return object && object->Kind() == T::kKind ? static_cast<const T*>(object) : nullptr;
}

class TPDFBoolean final : public TPDFObject {
public:
  static constexpr TPDFObjectKind kKind = TPDFObjectKind::Boolean;
  explicit TPDFBoolean(TPDFStructure* structure, bool value = false) : TPDFObject(structure), fValue(value) {}
  TPDFObjectKind Kind() const override { return kKind; }
  void WriteTo(std::string& out, int depth) const override;

  bool GetValue() const { return fValue; }
  void SetValue(bool value) { fValue = value; }

private:
  bool fValue;
};

class TPDFNumeric final : public TPDFObject {
public:
  static constexpr TPDFObjectKind kKind = TPDFObjectKind::Numeric;
  explicit TPDFNumeric(TPDFStructure* structure, double value = 0) : TPDFObject(structure), fValue(value) {}
  TPDFObjectKind Kind() const override { return kKind; }
  void WriteTo(std::string& out, int depth) const override;

  double GetValue() const { return fValue; }
  // Nearest integer, halves to even; 0 for values that are not finite, saturated at the 64-bit range.
  std::int64_t GetInteger() const;
  void SetValue(double value) { fValue = value; }

private:
  double fValue;
};

class TPDFString final : public TPDFObject {
public:
  static constexpr TPDFObjectKind kKind = TPDFObjectKind::String;
  enum : std::uint8_t { kLiteral = 0, kHexadecimal = 1 };

  explicit TPDFString(TPDFStructure* structure, std::string value = {}, std::uint8_t writeMode = kLiteral)
      : TPDFObject(structure), fValue(std::move(value)), fWriteMode(writeMode) {}
  TPDFObjectKind Kind() const override { return kKind; }
  void WriteTo(std::string& out, int depth) const override;

  const std::string& GetValue() const { return fValue; }
  void SetValue(std::string value) { fValue = std::move(value); }
  std::uint8_t WriteMode() const { return fWriteMode; }
  void SetWriteMode(std::uint8_t mode) { fWriteMode = mode; }
  // The bytes as a text string (PDFDocEncoding or UTF-16BE) in wide text.
  std::u16string GetText() const;
  // Stores wide text as a text string, PDFDocEncoding where it suffices, written literally.
  void SetText(const std::u16string& text);

private:
  std::string fValue;
  std::uint8_t fWriteMode;
};

class TPDFName final : public TPDFObject {
public:
  static constexpr TPDFObjectKind kKind = TPDFObjectKind::Name;
  explicit TPDFName(TPDFStructure* structure, std::string text = {}) : TPDFObject(structure), fText(std::move(text)) {}
  TPDFObjectKind Kind() const override { return kKind; }
  void WriteTo(std::string& out, int depth) const override;

  const std::string& GetValue() const { return fText; }
  void SetValue(std::string text) { fText = std::move(text); }
  bool IsSharedKey() const { return fSharedKey; }

private:
  friend class TPDFStructure;
  std::string fText;
  bool fSharedKey = false;
};

class TPDFArray final : public TPDFObject {
public:
  static constexpr TPDFObjectKind kKind = TPDFObjectKind::Array;
  explicit TPDFArray(TPDFStructure* structure) : TPDFObject(structure) {}
  TPDFObjectKind Kind() const override { return kKind; }
  void WriteTo(std::string& out, int depth) const override;
  void OffsetReferences(std::int32_t delta) override;
  bool HasChild(const TPDFObject* object) const override;

  std::int32_t Count() const { return static_cast<std::int32_t>(fItems.size()); }
  TPDFObject* GetItem(std::int32_t index) const;
  void Add(TPDFObject* object);
  void Insert(std::int32_t index, TPDFObject* object);
  void Delete(std::int32_t index);
  // Removes the first element that is object itself, or with byText the first written the same way.
  void Remove(const TPDFObject* object, bool byText);
  void SetItem(std::int32_t index, TPDFObject* object);
  bool IsAllNumeric() const;
  bool ContainsText(std::string_view text) const;
  std::int32_t IndexOfText(const TPDFObject* object) const;
  void Reserve(std::int32_t n);

private:
  std::vector<TPDFObject*> fItems;
};

struct TPDFDictionaryEntry {
  TPDFName* Key = nullptr;
  TPDFObject* Value = nullptr;  // may be nullptr: a key set without a value
};

class TPDFDictionary final : public TPDFObject {
public:
  static constexpr TPDFObjectKind kKind = TPDFObjectKind::Dictionary;
  explicit TPDFDictionary(TPDFStructure* structure) : TPDFObject(structure) {}
  TPDFObjectKind Kind() const override { return kKind; }
  void WriteTo(std::string& out, int depth) const override;
  void OffsetReferences(std::int32_t delta) override;
  bool HasChild(const TPDFObject* object) const override;

  // Replaces the key and value of the entry with the same key text, else appends.
  void PutEntry(TPDFName* key, TPDFObject* value);
  // PutEntry with the structure's shared key name; a value that is this dictionary is ignored.
  void SetValue(std::string_view key, TPDFObject* value);
  std::int32_t IndexOfKey(std::string_view key) const;
  // The value of key, or nullptr; with resolve, a reference is replaced by its object.
  TPDFObject* GetValue(std::string_view key, bool resolve = false) const;
  std::int64_t GetIntegerValue(std::string_view key, std::int64_t defaultValue) const;
  // The /Type value when it is a name (not resolved), else empty.
  std::string GetTypeName() const;
  std::int32_t Count() const { return static_cast<std::int32_t>(fEntries.size()); }
  // Entry i; both members nullptr when out of range.
  TPDFDictionaryEntry GetEntry(std::int32_t index) const;
  void DeleteKey(std::string_view key) { RemoveKey(key); }
  void RemoveKey(std::string_view key);
  void RenameKey(std::string_view oldKey, std::string_view newKey);
  void Clear();
  void Assign(const TPDFDictionary* source);

private:
  std::vector<TPDFDictionaryEntry> fEntries;
};

class TPDFStream final : public TPDFObject {
public:
  static constexpr TPDFObjectKind kKind = TPDFObjectKind::Stream;
  // A stream with a new empty dictionary of the structure.
  explicit TPDFStream(TPDFStructure* structure);
  // A stream over an existing dictionary and raw data; /Length is not touched.
  TPDFStream(TPDFStructure* structure, TPDFDictionary* dictionary, std::string rawData);
  TPDFObjectKind Kind() const override { return kKind; }
  void WriteTo(std::string& out, int depth) const override;
  void Release() override;
  void OffsetReferences(std::int32_t delta) override;
  bool HasChild(const TPDFObject* object) const override;

  TPDFDictionary* Dictionary() const { return fDictionary; }
  const std::string& RawData() const { return fRawData; }
  // The data after the stream's /Filter chain, each stage stopping at outputLimit bytes.
  std::string GetDecodedData(std::int64_t outputLimit = kMaxDecodedSize) const;
  // Stores the bytes as they are and sets /Length to their count.
  void SetRawData(std::string bytes);
  // Stores the bytes, Flate-compressed when compress is set, and sets /Filter to match.
  void SetData(std::string_view bytes, bool compress);
  // Takes dictionary as the stream's dictionary and releases the old one.
  void SetDictionary(TPDFDictionary* dictionary);

private:
  TPDFDictionary* fDictionary;
  std::string fRawData;
};

class TPDFIndRef final : public TPDFObject {
public:
  static constexpr TPDFObjectKind kKind = TPDFObjectKind::IndRef;
  TPDFIndRef(TPDFStructure* structure, std::int32_t objectNumber = 0, std::int32_t generation = 0)
      : TPDFObject(structure), fGeneration(generation), fObjectNumber(objectNumber) {}
  TPDFObjectKind Kind() const override { return kKind; }
  void WriteTo(std::string& out, int depth) const override;
  void OffsetReferences(std::int32_t delta) override { fObjectNumber += delta; }

  std::int32_t ObjectNumber() const { return fObjectNumber; }
  std::int32_t Generation() const { return fGeneration; }
  void SetObjectNumber(std::int32_t number) { fObjectNumber = number; }
  void SetGeneration(std::int32_t generation) { fGeneration = generation; }
  // The object this reference points to, through the structure's OnLookup; nullptr when unresolvable.
  TPDFObject* Resolve();

private:
  std::int32_t fGeneration;
  std::int32_t fObjectNumber;
};

class TPDFNull final : public TPDFObject {
public:
  static constexpr TPDFObjectKind kKind = TPDFObjectKind::Null;
  explicit TPDFNull(TPDFStructure* structure) : TPDFObject(structure) {}
  TPDFObjectKind Kind() const override { return kKind; }
  void WriteTo(std::string& out, int depth) const override;
};

// A four-number array seen as a rectangle, with the corners put in order.
class TPDFRectangle {
public:
  explicit TPDFRectangle(TPDFArray* array);

  // False when the array was not four numbers: the rectangle must not be measured then.
  bool IsValid() const { return fSource != nullptr; }
  TPDFArray* Source() const { return fSource; }
  TPDFNumeric* LowerLeftX() const { return fLLX; }
  TPDFNumeric* LowerLeftY() const { return fLLY; }
  TPDFNumeric* UpperRightX() const { return fURX; }
  TPDFNumeric* UpperRightY() const { return fURY; }
  double Height() const { return fURY->GetValue() - fLLY->GetValue(); }

private:
  TPDFArray* fSource = nullptr;
  TPDFNumeric* fLLX = nullptr;
  TPDFNumeric* fLLY = nullptr;
  TPDFNumeric* fURX = nullptr;
  TPDFNumeric* fURY = nullptr;
};

}  // namespace pvx
