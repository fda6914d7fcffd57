// Information, custom keys, page layout and mode, viewer preferences, outlines, destinations and the open
// action of the selected document.
#include <algorithm>
#include <limits>
#include <span>
#include <string_view>

#include "engine/api/parvix.h"
#include "engine/core/pdf_document.h"
#include "engine/core/text_strings.h"
#include "platform/os/ansi_code_page.h"

namespace pvx {

namespace {

// Info keys by information index; index 0 is the version.
constexpr std::string_view kInfoKeys[] = {"",         "Author",  "Title",    "Subject",     "Keywords",
                                          "Creator",  "Producer", "CreationDate", "ModDate"};
// The two dates, 7 and 8 in kInfoKeys, lie above this limit: GetInformation reads them,
// SetInformation refuses them.
constexpr std::int32_t kLastSettableInformation = 6;
// SetInformation takes a version only when it equals one of these texts in full; "1.70" or "2.0"
// leaves the document's version as it was.
constexpr std::string_view kVersions[] = {"1.0", "1.1", "1.2", "1.3", "1.4", "1.5", "1.6", "1.7"};
// A custom key must not be any piece of this text.
constexpr std::string_view kStandardKeys = "/Author/Title/Subject/Keywords/Creator/Producer/";

// The setters turn a code below 0 or above its limit into 0 instead of refusing it.
constexpr std::int32_t kLastPageLayout = 3;
constexpr std::int32_t kLastPageMode = 5;

enum class TPreferenceKind { Flag, Name, Number };

// Ties a viewer preference's key to the way an integer stands for its value: Flag takes 0 or 1,
// Name takes an index into Names, Number takes the value itself. Names stays empty for flags and
// numbers; otherwise it only points at one of the constant arrays below, which live as long as the
// program.
struct TPreference {
  std::string_view Key;
  TPreferenceKind Kind;
  std::span<const std::string_view> Names;  // the value of each index, for named preferences
};

// In this array and the next four, the position of a name is the number callers pass and get back.
// Reordering or inserting names changes what existing numbers mean.
constexpr std::string_view kNonFullScreenModes[] = {"UseNone", "UseOutlines", "UseThumbs", "UseOC"};
constexpr std::string_view kDirections[] = {"L2R", "R2L"};
// Shared by options 9 to 12, so a change here reaches four preferences at once.
constexpr std::string_view kBoxes[] = {"MediaBox", "CropBox", "BleedBox", "TrimBox", "ArtBox"};
constexpr std::string_view kScalings[] = {"None", "AppDefault"};
constexpr std::string_view kDuplexModes[] = {"Simplex", "DuplexFlipShortEdge", "DuplexFlipLongEdge"};

// By option number 1..16.
constexpr TPreference kPreferences[] = {
    {"HideToolbar", TPreferenceKind::Flag, {}},
    {"HideMenubar", TPreferenceKind::Flag, {}},
    {"HideWindowUI", TPreferenceKind::Flag, {}},
    {"FitWindow", TPreferenceKind::Flag, {}},
    {"CenterWindow", TPreferenceKind::Flag, {}},
    {"DisplayDocTitle", TPreferenceKind::Flag, {}},
    {"NonFullScreenPageMode", TPreferenceKind::Name, kNonFullScreenModes},
    {"Direction", TPreferenceKind::Name, kDirections},
    {"ViewArea", TPreferenceKind::Name, kBoxes},
    {"ViewClip", TPreferenceKind::Name, kBoxes},
    {"PrintArea", TPreferenceKind::Name, kBoxes},
    {"PrintClip", TPreferenceKind::Name, kBoxes},
    {"PrintScaling", TPreferenceKind::Name, kScalings},
    {"Duplex", TPreferenceKind::Name, kDuplexModes},
    {"PickTrayByPDFSize", TPreferenceKind::Flag, {}},
    {"NumCopies", TPreferenceKind::Number, {}},
};

// Options count from 1 and the table from 0: option 8 gives kPreferences[7], which is Direction.
// An option outside the table gives null, which the getter and the setter both turn into 0.
const TPreference* PreferenceOf(std::int32_t option) {
  return option >= 1 && option <= static_cast<std::int32_t>(std::size(kPreferences)) ? &kPreferences[option - 1]
                                                                                    : nullptr;
}

// Destination kinds by number 1..8: the name in item 1 of a destination array.
constexpr std::string_view kDestinationKinds[] = {"XYZ", "Fit", "FitH", "FitV", "FitR", "FitB", "FitBH", "FitBV"};

// The array item that holds each destination value (rows: left, top, bottom, right, zoom) for each kind
// (columns: no kind, then kinds 1..8); 0 where the kind has no such value.
constexpr int kValueItems[5][9] = {
    {0, 2, 0, 0, 2, 2, 0, 0, 2},
    {0, 3, 0, 2, 0, 5, 0, 2, 0},
    {0, 0, 0, 0, 0, 3, 0, 0, 0},
    {0, 0, 0, 0, 0, 4, 0, 0, 0},
    {0, 4, 0, 0, 0, 0, 0, 0, 0},
};
// Zoom is the last row of kValueItems, counted from 1, and so also the highest value number
// DestinationValue accepts.
constexpr std::int32_t kZoomItem = 5;
constexpr std::int32_t kMaxZoom = 6400;
// The highest 0-based page number whose page number still fits.
constexpr std::int32_t kLastPageIndex = std::numeric_limits<std::int32_t>::max() - 1;

// Numbers read from a document can exceed 32 bits. A plain cast would wrap 3,000,000,000 to a
// negative number; here it becomes 2,147,483,647.
std::int32_t ClampToInt32(std::int64_t value) {
  using TLimits = std::numeric_limits<std::int32_t>;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, TLimits::min(), TLimits::max()));
}

// A destination is either the array itself or a dictionary with the array under D. A dictionary
// whose D is no array gives null, as does an object of another type.
TPDFArray* DestinationArrayOf(TPDFObject* object) {
  if (TPDFArray* array = pdf_cast<TPDFArray>(object)) return array;
  if (const TPDFDictionary* dictionary = pdf_cast<TPDFDictionary>(object))
    return pdf_cast<TPDFArray>(dictionary->GetValue("D", true));
  return nullptr;
}

}  // namespace

// An index outside 0..8 yields an empty string with no error set, unlike SetInformation, which
// reports kParvixBadInformationIndex.
std::u16string TParvix::GetInformation(std::int32_t index) {
  fLastError = kParvixNoError;
  if (index == 0) return Ascii7ToWide(fDocument->Version());
  if (index < 1 || index >= static_cast<std::int32_t>(std::size(kInfoKeys))) return {};
  return fDocument->GetInfoText(kInfoKeys[index]);
}

std::int32_t TParvix::SetInformation(std::int32_t index, const std::u16string& value) {
  fLastError = kParvixNoError;
  if (index < 0 || index > kLastSettableInformation) {
    fLastError = kParvixBadInformationIndex;
    return 0;
  }
  if (index == 0) {
    const std::string version = WideToAnsi(value);
    if (std::find(std::begin(kVersions), std::end(kVersions), version) != std::end(kVersions))
      fDocument->SetVersion(version);
  } else {
    fDocument->SetInfo(kInfoKeys[index], value);
  }
  // Success is judged by reading the value back. Asking for version "2.0" on a 1.4 document
  // changes nothing, reads back "1.4" and returns 0; a text that storing alters gives 0 as well.
  return GetInformation(index) == value ? 1 : 0;
}

namespace {

// The added slash ties the match to the start of a standard key: "Key" is refused because "/Key"
// begins "/Keywords", while "words" passes. Case counts, so "author" passes too. An empty key is
// refused, since "/" alone is found.
bool IsStandardKeyPiece(const std::string& key) { return kStandardKeys.find("/" + key) != std::string_view::npos; }

}  // namespace

// A refused key gives an empty string even when the document holds a value for it; the standard
// ones are read through GetInformation.
std::u16string TParvix::GetCustomInfo(const std::u16string& key) {
  const std::string bytes = WideToAnsi(key);
  if (IsStandardKeyPiece(bytes)) return {};
  return fDocument->GetInfoText(bytes);
}

std::int32_t TParvix::SetCustomInfo(const std::u16string& key, const std::u16string& value) {
  const std::string bytes = WideToAnsi(key);
  if (IsStandardKeyPiece(bytes)) return 0;
  fDocument->SetInfo(bytes, value);
  return 1;
}

// The result is 1 for every key, so it does not tell whether there was anything to delete.
std::int32_t TParvix::DeleteCustomInfo(const std::u16string& key) {
  fDocument->DeleteInfoKey(WideToAnsi(key));
  return 1;
}

std::u16string TParvix::GetCustomKeys(std::int32_t location) {
  if (location == 1) return AnsiToWide(fDocument->ListCustomInfoKeys());
  if (location == 2) return AnsiToWide(fDocument->ListCustomCatalogKeys());
  return {};
}

std::int32_t TParvix::PageLayout() { return fDocument->GetPageLayout(); }

std::int32_t TParvix::PageMode() { return fDocument->GetPageMode(); }

std::int32_t TParvix::SetPageLayout(std::int32_t code) {
  if (code < 0 || code > kLastPageLayout) code = 0;
  return fDocument->SetPageLayout(code) ? 1 : 0;
}

std::int32_t TParvix::SetPageMode(std::int32_t code) {
  if (code < 0 || code > kLastPageMode) code = 0;
  return fDocument->SetPageMode(code) ? 1 : 0;
}

// The stored object counts only when its type fits the kind of the option; a flag stored as a
// name, for example, reads as 0.
std::int32_t TParvix::GetViewerPreference(std::int32_t option) {
  const TPreference* preference = PreferenceOf(option);
  if (!preference) return 0;
  TPDFObject* value = fDocument->GetViewerPreference(preference->Key);
  switch (preference->Kind) {
    case TPreferenceKind::Flag: {
      const TPDFBoolean* flag = pdf_cast<TPDFBoolean>(value);
      return flag && flag->GetValue() ? 1 : 0;
    }
    case TPreferenceKind::Name: {
      const TPDFName* name = pdf_cast<TPDFName>(value);
      std::int32_t index = 0;
      // A name missing from the list leaves the index at 0, the same answer as the first name: for
      // Direction, "R2L" gives 1, while "L2R" and an unknown name both give 0.
      for (std::size_t i = 0; name && i < preference->Names.size(); ++i)
        if (name->GetValue() == preference->Names[i]) index = static_cast<std::int32_t>(i);
      return index;
    }
    case TPreferenceKind::Number: {
      const TPDFNumeric* number = pdf_cast<TPDFNumeric>(value);
      return number ? ClampToInt32(number->GetInteger()) : 0;
    }
  }
  return 0;
}

// The value is checked against the kind of the option before the document is touched, and an unfit
// one returns 0 and changes nothing. Option 8 with value 1 writes Direction as "R2L"; with value 2
// it is refused, as there are only two names.
std::int32_t TParvix::SetViewerPreference(std::int32_t option, std::int32_t value) {
  const TPreference* preference = PreferenceOf(option);
  if (!preference) return 0;
  switch (preference->Kind) {
    case TPreferenceKind::Flag:
      if (value != 0 && value != 1) return 0;
      fDocument->SetViewerPreferenceFlag(preference->Key, value == 1);
      return 1;
    case TPreferenceKind::Name:
      if (value < 0 || value >= static_cast<std::int32_t>(preference->Names.size())) return 0;
      fDocument->SetViewerPreferenceName(preference->Key, preference->Names[static_cast<std::size_t>(value)]);
      return 1;
    case TPreferenceKind::Number:
      if (value < 1) return 0;
      fDocument->SetViewerPreferenceNumber(preference->Key, value);
      return 1;
  }
  return 0;
}

std::int32_t TParvix::OutlineCount() { return static_cast<std::int32_t>(fDocument->TopLevelOutlines().size()); }

// The index counts from 1 and covers top-level items only. The list is fetched again on each call,
// so an index holds only as long as the top-level items stay the same.
std::int32_t TParvix::GetOutlineID(std::int32_t index) {
  const std::vector<TPDFIndRef*> items = fDocument->TopLevelOutlines();
  if (index < 1 || index > static_cast<std::int32_t>(items.size())) return 0;
  return ObjectToID(items[static_cast<std::size_t>(index) - 1]);
}

std::u16string TParvix::OutlineTitle(std::int32_t outlineID) {
  TPDFIndRef* item = IndRefFromID(outlineID);
  return item ? fDocument->GetOutlineTitle(item) : std::u16string();
}

// The item's own destination comes first; its action is looked at only when there is none. Both
// routes pass through IDs because DestinationPage takes an ID, not an object.
std::int32_t TParvix::OutlinePage(std::int32_t outlineID) {
  TPDFIndRef* item = IndRefFromID(outlineID);
  if (!item) return 0;
  if (TPDFObject* destination = fDocument->GetOutlineDest(item)) return DestinationPage(ObjectToID(destination));
  if (TPDFDictionary* action = fDocument->GetOutlineAction(item))
    return DestinationPage(OutlineDestination(ObjectToID(action)));
  return 0;
}

// Hands out whatever D holds without checking its form; ResolveDestination sorts that out when the
// ID is used.
std::int32_t TParvix::OutlineDestination(std::int32_t dictionaryID) {
  const TPDFDictionary* dictionary = DictionaryFromID(dictionaryID);
  return dictionary ? ObjectToID(dictionary->GetValue("D")) : 0;
}

// Leads each form of destination to its array. A reference is followed first; an array, or a
// dictionary with one under D, is then taken directly; a string or name is looked up among the
// named destinations, whose entry may again be an array or a dictionary. Null means that none of
// these fitted, and callers must check for it.
TPDFArray* TParvix::ResolveDestination(std::int32_t id) {
  TPDFObject* object = ObjectFromID(id);
  if (TPDFIndRef* reference = pdf_cast<TPDFIndRef>(object)) object = reference->Resolve();
  if (TPDFArray* array = DestinationArrayOf(object)) return array;
  std::string name;
  if (const TPDFString* string = pdf_cast<TPDFString>(object))
    name = string->GetValue();
  else if (const TPDFName* nameObject = pdf_cast<TPDFName>(object))
    name = nameObject->GetValue();
  else
    return nullptr;
  return DestinationArrayOf(fDocument->FindNamedDest(name));
}

// Gives the page counted from 1, or 0 when the destination does not resolve, is empty, or starts
// with neither a number nor a reference. Asking can change the document, because a page number in
// the array may be replaced.
std::int32_t TParvix::DestinationPage(std::int32_t destinationID) {
  TPDFArray* destination = ResolveDestination(destinationID);
  if (!destination || destination->Count() == 0) return 0;
  TPDFObject* page = destination->GetItem(0);
  const TPDFNumeric* number = pdf_cast<TPDFNumeric>(page);
  // A page given by its 0-based number becomes a reference to the page object.
  const std::int32_t numbered = number ? std::min(ClampToInt32(number->GetInteger()), kLastPageIndex) : 0;
  if (number) {
    // GetPage counts from 1, so a stored 4 asks for page 5. The new reference takes the number's
    // place in the array, and a later call then goes by the page object instead of by its old
    // position.
    if (const TPDFDictionary* pageObject = fDocument->PageTree().GetPage(numbered + 1)) {
      page = fDocument->Structure().NewIndRef(pageObject->IndNumber(), pageObject->IndGeneration());
      destination->SetItem(0, page);
    }
  }
  if (TPDFIndRef* reference = pdf_cast<TPDFIndRef>(page)) return fDocument->PagesBefore(reference) + 1;
  // A number without a matching page is still reported: a stored 9 in a three-page document gives
  // 10. The cap at kLastPageIndex keeps this addition from overflowing.
  return number ? numbered + 1 : 0;
}

// The result is the place in kDestinationKinds counted from 1, so "FitR" gives 5; 0 means a
// missing or unknown kind. The same number picks the column of kValueItems, so both tables must
// keep one order.
std::int32_t TParvix::DestinationType(std::int32_t destinationID) {
  const TPDFArray* destination = ResolveDestination(destinationID);
  if (!destination || destination->Count() < 2) return 0;
  const TPDFName* name = pdf_cast<TPDFName>(destination->GetItem(1));
  if (!name) return 0;
  const auto found = std::find(std::begin(kDestinationKinds), std::end(kDestinationKinds), name->GetValue());
  if (found == std::end(kDestinationKinds)) return 0;
  return static_cast<std::int32_t>(found - std::begin(kDestinationKinds)) + 1;
}

double TParvix::DestinationValue(std::int32_t destinationID, std::int32_t item) {
  const TPDFArray* destination = ResolveDestination(destinationID);
  if (!destination || item < 1 || item > kZoomItem) return 0;
  // Top, item 2, of a FitR destination is kValueItems[1][5] = 5, so array item 5 is read. Index 0
  // can mean "no such value" because item 0 of the array is the page. An unknown kind lands in the
  // first column, which is all zeros.
  const int index = kValueItems[item - 1][DestinationType(destinationID)];
  const TPDFNumeric* value = index > 0 ? pdf_cast<TPDFNumeric>(destination->GetItem(index)) : nullptr;
  // An entry that is not a number also gives 0, such as the null by which a PDF keeps the viewer's
  // current value. Callers cannot tell it from a real 0.
  if (!value) return 0;
  // The file stores zoom as a factor and callers get percent: 1.5 becomes 150.
  return item == kZoomItem ? value->GetValue() * 100 : value->GetValue();
}

std::int32_t TParvix::OpenActionDestination() { return ObjectToID(fDocument->GetOpenActionDest()); }

std::int32_t TParvix::SetOpenAction(std::int32_t page, std::int32_t zoom, std::int32_t kind, double left, double top,
                                    double right, double bottom) {
  // Only zoom and kind are checked here; page and coordinates go to the document as given, and its
  // answer decides the result.
  if (zoom < 0 || zoom > kMaxZoom || kind < 1 || kind > static_cast<std::int32_t>(std::size(kDestinationKinds)))
    return 0;
  return fDocument->SetOpenAction(page, zoom, kind, left, top, right, bottom) ? 1 : 0;
}

}  // namespace pvx
