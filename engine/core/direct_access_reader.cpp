#include "engine/core/direct_access_reader.h"

#include <algorithm>
#include <unordered_set>

#include "engine/core/md5.h"
#include "engine/core/object_headers.h"
#include "engine/core/object_stream_kind.h"
#include "engine/core/pdf_chars.h"
#include "engine/core/pdf_numbers.h"
#include "engine/core/stream_bounds.h"
#include "engine/core/unique_id.h"

namespace pvx {

namespace {

constexpr std::int64_t kHeaderWindow = 1024;
// Object streams and stream lengths may refer to further objects; a longer chain is hostile.
constexpr std::int32_t kMaxParseDepth = 32;

// The run of digits and points at the start of text, when it holds at most one point.
bool VersionRun(std::string_view text, std::string& version) {
  std::size_t n = 0;
  while (n < text.size() && (IsDigitChar(static_cast<unsigned char>(text[n])) || text[n] == '.')) ++n;
  const std::string_view run = text.substr(0, n);
  if (std::count(run.begin(), run.end(), '.') > 1) return false;
  version = std::string(run);
  return true;
}

}  // namespace

TSmartPDFReader::TSmartPDFReader(TStream& stream)
    : fStream(stream), fSize(stream.Size()), fSections(stream), fStructure(std::make_unique<TPDFStructure>()) {
  fStructure->OnLookup = [this](TPDFIndRef*, std::int32_t number, std::int32_t) { return GetObject(number, nullptr); };
  Open();
}

TSmartPDFReader::~TSmartPDFReader() = default;

void TSmartPDFReader::Open() {
  if (!CheckHeader()) {
    // A file without a header is read all the same when its objects can be, as other readers do.
    if (!RebuildXRef()) {
      fStatus = kNoHeader;
      return;
    }
    fVersion = "1.4";
  }
  // A file with junk before its header may count its offsets from the file's start or from the header.
  // Cross-reference data that leads to no catalogue either way is rebuilt from the objects themselves;
  // when that finds none either, the sections read stand as they are.
  else if (!LoadXRefFrom(0) && !(fHeaderOffset > 0 && LoadXRefFrom(fHeaderOffset)) && !RebuildXRef()) {
    LoadXRefFrom(0);
  }
  if (fTrailers.empty()) {
    fStatus = kNoXRef;
    return;
  }
  fTrailer = fTrailers.front();
  fEncrypted = fTrailer->GetValue("Encrypt") != nullptr;
}

bool TSmartPDFReader::LoadXRefFrom(std::int64_t base) {
  Forget(base);
  if (!LoadXRef() || fTrailers.empty()) return false;
  return HasPageTree();
}

bool TSmartPDFReader::RebuildXRef() {
  Forget(0);
  BindXRefEvents();
  fRepaired = fSections.Rebuild(fHeaderIndex) && HasPageTree();
  fKnownOffsets.Sort();
  return fRepaired;
}

bool TSmartPDFReader::HasPageTree() {
  const TPDFIndRef* root = GetTrailerRef("Root");
  if (!root || root->ObjectNumber() < 1 || root->ObjectNumber() > MaxObjectNumber()) return false;
  // The catalogue's own entry must lead to it: offsets counted from the wrong place would otherwise pass
  // through the headers found by scanning.
  const TSmartPDFXRefEntry* entry = Entry(root->ObjectNumber());
  if (!entry || entry->Type != 'n') return !GetObjectText(root->ObjectNumber()).empty();
  const std::optional<TObjectHeader> header = ObjectHeaderAt(fSections.ReadAt(entry->Value1, 64), 0);
  if (!header || header->Number != root->ObjectNumber()) return false;
  // The catalogue must lead to a page tree. An encrypted file's object streams cannot be read before its
  // security handler is set up, so there the catalogue's text has to do.
  if (fTrailers.front()->GetValue("Encrypt")) return !GetObjectText(root->ObjectNumber()).empty();
  const TPDFDictionary* catalog = pdf_cast<TPDFDictionary>(GetObject(root->ObjectNumber(), nullptr));
  TPDFObject* pages = catalog ? catalog->GetValue("Pages") : nullptr;
  if (const TPDFIndRef* reference = pdf_cast<TPDFIndRef>(pages)) pages = GetObject(reference->ObjectNumber(), nullptr);
  return pdf_cast<TPDFDictionary>(pages) != nullptr;
}

void TSmartPDFReader::Forget(std::int64_t base) {
  fSections.SetBase(base);
  fBase = base;
  fSize = fStream.Size() - base;
  fRepaired = false;
  fLostEntriesAdded = false;
  fEntries.clear();
  fMaxObjectNumber = 0;
  fSection = 0;
  fHybridSection = -1;
  fKnownOffsets = TSortedNumberList();
  fTrailers.clear();
  fXRefStream = false;
  fCache.clear();
  fObjectStreams.clear();
}

bool TSmartPDFReader::CheckHeader() {
  const std::string head = fSections.ReadAt(0, kHeaderWindow);
  const std::size_t pdf = head.find("%PDF-");
  if (pdf != std::string::npos) {
    fHeaderOffset = static_cast<std::int64_t>(pdf);
    return VersionRun(std::string_view(head).substr(pdf + 5, 10), fVersion);
  }
  const std::size_t ps = head.find("%!PS-Adobe-");
  if (ps == std::string::npos) {
    // Some producers put more than 1024 bytes in front of the header; offsets still count from the file's start.
    const std::int64_t late = fSections.FindFirstFrom("%PDF-", 0);
    fHeaderOffset = std::max<std::int64_t>(late, 0);
    return late >= 0 && VersionRun(fSections.ReadAt(late + 5, 10), fVersion);
  }
  const std::string_view after = std::string_view(head).substr(ps + 11, 20);
  const std::size_t inner = after.find("PDF-");
  return inner != std::string_view::npos && VersionRun(after.substr(inner + 4, 10), fVersion);
}

void TSmartPDFReader::BindXRefEvents() {
  fSections.OnEntry = [this](std::int32_t number, std::int64_t value1, char type, std::int32_t value2) {
    OnXRefEntry(number, value1, type, value2);
  };
  fSections.OnTrailer = [this](const std::string& text) { OnXRefTrailer(text); };
  fSections.OnSection = [this](std::int64_t offset) {
    if (offset < 0) return;
    ++fSection;
    fKnownOffsets.Add(offset);
  };
}

bool TSmartPDFReader::LoadXRef() {
  BindXRefEvents();
  fStartOffset = fSections.FindStartXRef();
  if (fStartOffset < 1) return false;
  const bool result = fSections.ReadSection(fStartOffset);
  fKnownOffsets.Sort();
  return result;
}

void TSmartPDFReader::OnXRefEntry(std::int32_t number, std::int64_t value1, char type, std::int32_t value2) {
  if (type == 'n') fKnownOffsets.Add(value1);
  if (number < 1 || number > kMaxObjectNumber) return;
  const auto [slot, unfilled] = fEntries.try_emplace(number);
  TSmartPDFXRefEntry& entry = slot->second;
  // The newest section wins; only the stream of a hybrid section fills what its table left free.
  const bool hybridFill = fHybridSection > 0 && fSection == fHybridSection + 1 && entry.Section == fHybridSection &&
                          entry.Type == 'f' && type != 'f';
  if (!unfilled && !hybridFill) return;
  const bool known = type == 'n' || type == 'f' || type == 'c';
  entry = {number, known ? value1 : 0, known ? value2 : 0, type == 'n' || type == 'c' ? type : 'f', fSection};
  fMaxObjectNumber = std::max(fMaxObjectNumber, number);
}

const TSmartPDFXRefEntry* TSmartPDFReader::Entry(std::int32_t number) const {
  const auto found = fEntries.find(number);
  return found == fEntries.end() ? nullptr : &found->second;
}

char TSmartPDFReader::EntryType(std::int32_t number) const {
  const TSmartPDFXRefEntry* entry = Entry(number);
  return entry ? entry->Type : 0;
}

void TSmartPDFReader::OnXRefTrailer(const std::string& text) {
  TPDFDictionary* trailer = pdf_cast<TPDFDictionary>(fStructure->ParseObject(text));
  if (!trailer) return;
  const bool stream = trailer->GetTypeName() == "XRef";
  const bool hybridStream = stream && fHybridSection > 0 && fSection == fHybridSection + 1;
  if (stream && !hybridStream) fXRefStream = true;
  if (!stream && pdf_cast<TPDFNumeric>(trailer->GetValue("XRefStm"))) fHybridSection = fSection;
  fTrailers.push_back(trailer);
}

std::int32_t TSmartPDFReader::GetGeneration(std::int32_t number) const {
  const TSmartPDFXRefEntry* entry = Entry(number);
  return !entry || entry->Type == 'c' ? 0 : entry->Value2;
}

bool TSmartPDFReader::Lists(std::int32_t number) {
  if (number < 1 || number > MaxObjectNumber()) return false;
  if (const char type = EntryType(number); type != 'n' && type != 'c') AddLostEntries();
  return Entry(number) != nullptr;
}

bool TSmartPDFReader::IsCompressed(std::int32_t number) const {
  return EntryType(number) == 'c';
}

TPDFObject* TSmartPDFReader::GetObject(std::int32_t number, TPDFStructure* structure) {
  return structure ? ParseObject(number, structure) : GetCachedObject(number);
}

TPDFObject* TSmartPDFReader::GetCachedObject(std::int32_t number) {
  for (const auto& [cachedNumber, object] : fCache)
    if (cachedNumber == number && object) return object;
  TPDFObject* object = ParseObject(number, nullptr);
  if (static_cast<std::int32_t>(fCache.size()) >= fCacheCapacity) fCache.erase(fCache.begin());
  fCache.emplace_back(number, object);
  return object;
}

void TSmartPDFReader::AddLostEntries() {
  if (fLostEntriesAdded || fRepaired) return;
  fLostEntriesAdded = true;
  // The entries stay as they are where they hold; the rebuild only fills the numbers they leave free or
  // lost. The highest number stays: merging numbers the next file's objects above it. The rebuild's
  // offsets count from the stream's start.
  TPDFXRefReader scan(fStream);
  std::unordered_set<std::int32_t> filled;
  scan.OnEntry = [&](std::int32_t number, std::int64_t value1, char type, std::int32_t value2) {
    if (number < 1 || number > fMaxObjectNumber || filled.count(number)) return;
    const char listed = EntryType(number);
    if (listed == 'n' || listed == 'c') return;
    // The rebuild reports the newest definition of a number first.
    filled.insert(number);
    fEntries[number] = {number, type == 'n' ? value1 - fBase : value1, value2, type, fSection};
  };
  scan.Rebuild(fHeaderIndex);
}

std::string TSmartPDFReader::GetObjectText(std::int32_t number) {
  // An object the entries lost (none, a free one, a garbled one) is looked for among the objects themselves.
  if (!Lists(number)) return {};
  const TSmartPDFXRefEntry& entry = *Entry(number);
  if (entry.Type == 'c') {
    const std::int64_t stream = entry.Value1;
    if (stream < 1 || stream > MaxObjectNumber()) return {};
    return GetObjectFromStream(static_cast<std::int32_t>(stream), number, entry.Value2);
  }
  if (entry.Type != 'n') return {};
  std::string text;
  if (entry.Value1 > 0 && entry.Value1 < fSize) {
    std::int64_t end = fKnownOffsets.NextAfter(entry.Value1);
    if (end <= entry.Value1) end = fSize;
    text = fSections.ReadAt(entry.Value1, end - entry.Value1);
  }
  // The text must open with this object's header, "N G obj". When the entry's offset lands on another
  // object or on nothing, the object's own header decides, as for a whole-file load.
  std::optional<TObjectHeader> header = ObjectHeaderAt(text, 0);
  if (!header || header->Number != number) {
    const std::optional<TObjectSpan> span = fHeaderIndex.Locate(fStream, number, entry.Value2);
    if (!span || span->Start < fBase) return {};
    text = fSections.ReadAt(span->Start - fBase, span->End - span->Start);
    header = ObjectHeaderAt(text, 0);
    if (!header) return {};
  }
  text.erase(0, header->End);
  return text;
}

const TSmartPDFReader::TObjectStream* TSmartPDFReader::LoadObjectStream(std::int32_t number) {
  const auto cached = fObjectStreams.find(number);
  if (cached != fObjectStreams.end()) return cached->second.get();
  // The stream object itself is only needed for its data: it is parsed aside and dropped.
  TPDFStructure scratch;
  scratch.OnLookup = fStructure->OnLookup;
  TPDFStream* stream = pdf_cast<TPDFStream>(ParseObject(number, &scratch));
  std::unique_ptr<TObjectStream> record;
  if (stream && IsObjectStream(*stream)) {
    if (fEncrypted && OnObjectStreamLoaded) OnObjectStreamLoaded(number, stream);
    record = std::make_unique<TObjectStream>();
    record->Data = stream->GetDecodedData();
    const TPDFNumeric* first = pdf_cast<TPDFNumeric>(stream->Dictionary()->GetValue("First"));
    const TPDFNumeric* n = pdf_cast<TPDFNumeric>(stream->Dictionary()->GetValue("N"));
    const std::int64_t dataSize = static_cast<std::int64_t>(record->Data.size());
    if (first && n && first->GetInteger() > 0 && first->GetInteger() <= dataSize && n->GetInteger() > 0) {
      record->First = first->GetInteger();
      const TPDFArray* header = pdf_cast<TPDFArray>(
          scratch.ParseObject("[ " + record->Data.substr(0, static_cast<std::size_t>(record->First)) + " ]"));
      // Every object takes two numbers of the header, so /N cannot exceed half of it.
      const std::int64_t count = header ? std::min<std::int64_t>(n->GetInteger(), header->Count() / 2) : 0;
      for (std::int64_t i = 0; i < count; ++i) {
        const TPDFNumeric* objectNumber = pdf_cast<TPDFNumeric>(header->GetItem(static_cast<std::int32_t>(2 * i)));
        const TPDFNumeric* offset = pdf_cast<TPDFNumeric>(header->GetItem(static_cast<std::int32_t>(2 * i + 1)));
        record->Pairs.emplace_back(objectNumber ? objectNumber->GetInteger() : 0, offset ? offset->GetInteger() : 0);
      }
    }
  }
  return fObjectStreams.emplace(number, std::move(record)).first->second.get();
}

std::string TSmartPDFReader::GetObjectFromStream(std::int32_t streamNumber, std::int32_t number, std::int32_t index) {
  const TObjectStream* stream = LoadObjectStream(streamNumber);
  if (!stream) return {};
  // The stream's own list of numbers decides: an entry whose index names another object finds its object
  // by number instead.
  auto i = static_cast<std::size_t>(std::max(index, 0));
  if (i >= stream->Pairs.size() || stream->Pairs[i].first != number)
    for (i = 0; i < stream->Pairs.size() && stream->Pairs[i].first != number; ++i) {
    }
  if (i >= stream->Pairs.size()) return {};
  const std::int64_t dataSize = static_cast<std::int64_t>(stream->Data.size());
  const std::int64_t from = stream->First + stream->Pairs[i].second;
  std::int64_t to = i + 1 < stream->Pairs.size() ? stream->First + stream->Pairs[i + 1].second : dataSize;
  if (from < stream->First || from > dataSize) return {};
  to = std::clamp(to, from, dataSize);
  return stream->Data.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
}

TPDFObject* TSmartPDFReader::ParseObject(std::int32_t number, TPDFStructure* structure) {
  if (!structure) structure = fStructure.get();
  if (fParseDepth >= kMaxParseDepth) return nullptr;
  ++fParseDepth;
  struct TDepth {
    std::int32_t& depth;
    ~TDepth() { --depth; }
  } depth{fParseDepth};

  const std::string text = GetObjectText(number);
  if (text.empty()) return nullptr;
  std::size_t consumed = 0;
  TPDFObject* object = structure->ParseObjectAt(text, consumed);
  TPDFDictionary* dictionary = pdf_cast<TPDFDictionary>(object);
  // Objects of object streams cannot be streams.
  if (dictionary && !IsCompressed(number)) {
    std::optional<std::int64_t> declared;
    if (const std::optional<TStreamBounds> bounds =
            FindStreamBounds(text, consumed, [&]() {
              TPDFObject* length = dictionary->GetValue("Length");
              if (const TPDFIndRef* reference = pdf_cast<TPDFIndRef>(length))
                length = GetObject(reference->ObjectNumber(), nullptr);
              if (const TPDFNumeric* number = pdf_cast<TPDFNumeric>(length)) declared = number->GetInteger();
              return declared;
            })) {
      TPDFStream* stream = structure->NewStreamFrom(text.substr(bounds->Start, bounds->Length), dictionary);
      // A repaired length, or one that could not be read, is written with the data it now describes.
      if (declared != static_cast<std::int64_t>(bounds->Length))
        stream->SetRawData(stream->RawData());
      object = stream;
    }
  }
  object->SetIndirect(number, GetGeneration(number));
  if (OnObjectParsed && !IsCompressed(number)) OnObjectParsed(number, object);
  return object;
}

TPDFDictionary* TSmartPDFReader::GetTrailerDictionary(std::string_view key) {
  for (TPDFDictionary* trailer : fTrailers) {
    TPDFObject* value = trailer->GetValue(key);
    if (!value) continue;
    if (const TPDFIndRef* reference = pdf_cast<TPDFIndRef>(value)) value = GetObject(reference->ObjectNumber(), nullptr);
    return pdf_cast<TPDFDictionary>(value);
  }
  return nullptr;
}

TPDFIndRef* TSmartPDFReader::GetTrailerRef(std::string_view key) {
  for (TPDFDictionary* trailer : fTrailers)
    if (TPDFObject* value = trailer->GetValue(key)) return pdf_cast<TPDFIndRef>(value);
  return nullptr;
}

void TSmartPDFReader::PrepareTrailer() {
  if (!fTrailer) return;
  TPDFStructure& s = *fStructure;
  fTrailer->RemoveKey("Size");
  fTrailer->SetValue("Size", s.NewNumeric(MaxObjectNumber() + 1.0));
  for (const char* key : {"Info", "Root"}) {
    if (fTrailer->GetValue(key)) continue;
    if (const TPDFIndRef* reference = GetTrailerRef(key))
      fTrailer->SetValue(key, s.NewIndRef(reference->ObjectNumber(), reference->Generation()));
  }

  const std::string id = DigestToBytes(MD5OfBytes(NewUniqueID()));
  TPDFObject* value = fTrailer->GetValue("ID");
  if (const TPDFIndRef* reference = pdf_cast<TPDFIndRef>(value)) {
    // A rewritten file may not hold the object behind the reference: the identifier becomes direct.
    TPDFObject* resolved = GetObject(reference->ObjectNumber(), nullptr);
    value = resolved ? s.ParseObject(resolved->SaveToString()) : nullptr;
    if (value) fTrailer->SetValue("ID", value);
  }
  if (TPDFArray* array = pdf_cast<TPDFArray>(value)) {
    if (TPDFString* second = array->Count() > 1 ? pdf_cast<TPDFString>(array->GetItem(1)) : nullptr) {
      second->SetValue(id);
      second->SetWriteMode(TPDFString::kHexadecimal);
    }
  } else if (!fTrailer->GetValue("ID")) {
    TPDFObject* items[] = {s.NewString(id, TPDFString::kHexadecimal), s.NewString(id, TPDFString::kHexadecimal)};
    fTrailer->SetValue("ID", s.NewArrayOf(items));
    if (OnIDCreated) OnIDCreated(*this);
  }
  for (const char* key : {"Prev", "DecodeParms", "Filter", "Length", "Type", "W", "Index", "XRefStm"})
    fTrailer->RemoveKey(key);
}

}  // namespace pvx
