#include "engine/images/object_reading.h"

#include <cmath>
#include <limits>

namespace pvx {

TPDFObject* LookupEntry(const TPDFDictionary* dictionary, std::string_view key, const TPDFObjectLookupEvent& lookup) {
  return dictionary ? LookupObject(dictionary->GetValue(key), lookup) : nullptr;
}

TPDFObject* LookupItem(const TPDFArray* array, std::int32_t index, const TPDFObjectLookupEvent& lookup) {
  return array ? LookupObject(array->GetItem(index), lookup) : nullptr;
}

std::optional<double> NumberValue(TPDFObject* object, const TPDFObjectLookupEvent& lookup) {
  const TPDFNumeric* number = pdf_cast<TPDFNumeric>(LookupObject(object, lookup));
  if (!number) return std::nullopt;
  return number->GetValue();
}

std::string NameValue(TPDFObject* object, const TPDFObjectLookupEvent& lookup) {
  const TPDFName* name = pdf_cast<TPDFName>(LookupObject(object, lookup));
  return name ? name->GetValue() : std::string();
}

bool ReadNumbers(TPDFObject* object, const TPDFObjectLookupEvent& lookup, std::vector<double>& numbers) {
  numbers.clear();
  const TPDFArray* array = pdf_cast<TPDFArray>(LookupObject(object, lookup));
  if (!array) return false;
  bool allNumbers = true;
  numbers.reserve(static_cast<std::size_t>(array->Count()));
  for (std::int32_t i = 0; i < array->Count(); ++i) {
    const std::optional<double> value = NumberValue(array->GetItem(i), lookup);
    allNumbers = allNumbers && value.has_value();
    numbers.push_back(value.value_or(0.0));
  }
  return allNumbers;
}

std::int32_t IntegerParameter(TPDFDictionary* parms, std::string_view key, std::int32_t defaultValue,
                              const TPDFObjectLookupEvent& lookup) {
  const std::optional<double> value = NumberValue(LookupEntry(parms, key, lookup), lookup);
  if (!value || *value != std::floor(*value) || *value < std::numeric_limits<std::int32_t>::min() ||
      *value > std::numeric_limits<std::int32_t>::max())
    return defaultValue;
  return static_cast<std::int32_t>(*value);
}

bool BooleanParameter(TPDFDictionary* parms, std::string_view key, const TPDFObjectLookupEvent& lookup) {
  const TPDFBoolean* value = pdf_cast<TPDFBoolean>(LookupEntry(parms, key, lookup));
  return value && value->GetValue();
}

}  // namespace pvx
