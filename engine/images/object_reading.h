// Typed reads of dictionary entries and array items whose references resolve through a lookup event: the
// colour spaces, functions and shadings read their dictionaries only through these.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object_events.h"
#include "engine/core/pdf_object.h"

namespace pvx {

// The entry's value with a reference resolved; nullptr when the dictionary or the entry is missing.
TPDFObject* LookupEntry(const TPDFDictionary* dictionary, std::string_view key, const TPDFObjectLookupEvent& lookup);
// The item's value with a reference resolved; nullptr when the array or the item is missing.
TPDFObject* LookupItem(const TPDFArray* array, std::int32_t index, const TPDFObjectLookupEvent& lookup);

// The value of a number object (after resolving), nullopt for anything else.
std::optional<double> NumberValue(TPDFObject* object, const TPDFObjectLookupEvent& lookup);
// The text of a name object (after resolving), empty for anything else.
std::string NameValue(TPDFObject* object, const TPDFObjectLookupEvent& lookup);
// The items of an array as numbers, items that are not numbers reading as 0. Returns false when the object
// is not an array or any item was not a number; numbers is then filled all the same (empty for no array).
bool ReadNumbers(TPDFObject* object, const TPDFObjectLookupEvent& lookup, std::vector<double>& numbers);

// An integer filter parameter; values that are not whole numbers give the default, as the parameter text
// read back as an integer would.
std::int32_t IntegerParameter(TPDFDictionary* parms, std::string_view key, std::int32_t defaultValue,
                              const TPDFObjectLookupEvent& lookup);
// A boolean filter parameter; anything but true reads as false.
bool BooleanParameter(TPDFDictionary* parms, std::string_view key, const TPDFObjectLookupEvent& lookup);

}  // namespace pvx
