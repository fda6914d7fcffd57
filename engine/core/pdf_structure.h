// The owner and factory of PDF objects, with the object parser.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/pdf_object.h"

namespace pvx {

class TPDFStructure {
public:
  // Resolves a reference: (the reference, its object number, its generation) -> the object or nullptr.
  using TLookupEvent = std::function<TPDFObject*(TPDFIndRef* sender, std::int32_t number, std::int32_t generation)>;
  // Makes object an indirect object of the document and reports its number and generation.
  using TMakeIndirectEvent =
      std::function<void(TPDFObject* sender, std::int32_t& number, TPDFObject* object, std::int32_t& generation)>;

  TPDFStructure() = default;
  ~TPDFStructure();
  TPDFStructure(const TPDFStructure&) = delete;
  TPDFStructure& operator=(const TPDFStructure&) = delete;

  // Frees every owned object and takes the shortest number form again.
  void Clear();

  // Numbers are written in the shortest form that reads back to the same value; a caller that wants
  // fewer digits sets the most decimals a number is written with.
  static constexpr std::int32_t kShortestNumbers = -1;
  std::int32_t NumberPrecision = kShortestNumbers;

  // Makes and registers a new object of kind T.
  template <class T, class... Args>
  T* Make(Args&&... args) {
    auto object = std::make_unique<T>(this, std::forward<Args>(args)...);
    T* result = object.get();
    AddObject(std::move(object));
    return result;
  }
  void AddObject(std::unique_ptr<TPDFObject> object);
  // Makes room for at least n more objects.
  void Reserve(std::int32_t n);
  std::int32_t ObjectCount() const { return static_cast<std::int32_t>(fObjects.size() - fHoles); }
  // The owned object at a 0-based index in creation order, nullptr when out of range.
  TPDFObject* GetObject(std::int32_t index);

  TPDFBoolean* NewBoolean(bool value) { return Make<TPDFBoolean>(value); }
  TPDFNumeric* NewNumeric(double value) { return Make<TPDFNumeric>(value); }
  TPDFName* NewName(std::string text) { return Make<TPDFName>(std::move(text)); }
  TPDFString* NewString(std::string bytes, std::uint8_t mode) { return Make<TPDFString>(std::move(bytes), mode); }
  TPDFString* NewTextString(const std::u16string& text);
  TPDFIndRef* NewIndRef(std::int32_t number, std::int32_t generation) { return Make<TPDFIndRef>(number, generation); }
  TPDFNull* NewNull() { return Make<TPDFNull>(); }
  TPDFDictionary* NewDictionary() { return Make<TPDFDictionary>(); }
  TPDFArray* NewArray() { return Make<TPDFArray>(); }
  TPDFArray* NewArrayOf(std::span<TPDFObject* const> objects);
  TPDFArray* NewIntegerArray(std::span<const std::int32_t> values);
  TPDFArray* NewRealArray(std::span<const double> values);
  TPDFStream* NewStream(std::string_view data, bool compress);
  TPDFStream* NewStreamFrom(std::string rawData, TPDFDictionary* dictionary) {
    return Make<TPDFStream>(dictionary, std::move(rawData));
  }

  // The first owned name (in creation order) with this text, else nullptr.
  TPDFName* FindName(std::string_view text);
  // The name object to use as a dictionary key: common keys are shared by all dictionaries.
  TPDFName* KeyName(std::string_view text);
  // Frees object unless a container holds it or it is a shared key.
  void ReleaseObject(TPDFObject* object);
  // Frees object, unless a container holds it, with the direct objects it holds at every level that nothing
  // else holds (the objects its references name stay): an object parsed for one look, once the look is done.
  void ReleaseWhole(TPDFObject* object);

  // Parsing (object_parser.cpp). ParseObjectAt never fails: what cannot be read is a new TPDFNull.
  TPDFObject* ParseObjectAt(std::string_view text, std::size_t& consumed);
  TPDFObject* ParseObject(std::string_view text);
  // Bytes of a literal string given with its parentheses.
  static std::string DecodeLiteralString(std::string_view text);
  // Bytes of a hexadecimal string given with its angle brackets.
  static std::string DecodeHexString(std::string_view text);
  // The text of a name given without its slash: each #xx is the byte of its two hexadecimal digits.
  static std::string DecodeName(std::string_view text);

  TLookupEvent OnLookup;
  TMakeIndirectEvent OnMakeIndirect;

private:
  void Compact();

  std::vector<std::unique_ptr<TPDFObject>> fObjects;  // creation order; freed slots hold nullptr
  std::size_t fHoles = 0;                               // freed slots not yet compacted
  std::vector<TPDFName*> fSharedKeys;                   // shared key names by their index in the key list
};

}  // namespace pvx
