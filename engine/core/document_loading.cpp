// Turning a file into a TPDFDocument: header, cross-reference data, the list of indirect objects and the
// hooks through which objects find each other.
#include <algorithm>
#include <iterator>
#include <set>
#include <stdexcept>

#include "engine/core/pdf_document.h"
#include "engine/core/pdf_font.h"
#include "engine/core/object_references.h"
#include "engine/core/pdf_numbers.h"
#include "engine/core/xref_reader.h"

namespace pvx {

namespace {

// References may chain through stream lengths and object streams; a deeper chain is hostile.
constexpr int kMaxResolveDepth = 200;

}  // namespace

TPDFDocument::TPDFDocument() : fStructure(std::make_unique<TPDFStructure>()) {
  fStructure->OnLookup = [this](TPDFIndRef*, std::int32_t number, std::int32_t) { return OnResolveReference(number); };
  fStructure->OnMakeIndirect = [this](TPDFObject*, std::int32_t& number, TPDFObject* object,
                                      std::int32_t& generation) { OnNewIndirectObject(object, number, generation); };
  Clear();
}

TPDFDocument::~TPDFDocument() = default;

void TPDFDocument::Clear() {
  ClearObjects();
  fFileBytes = {};
  fOwnedBytes.clear();
  fMappedFile.reset();
  fFileReadSinceDrop = 0;
}

void TPDFDocument::ClearObjects() {
  fPendingXMP.clear();
  fObjectStreams.clear();
  fFonts.clear();
  fPageList.clear();
  fObjects.clear();
  fNumberIndex.clear();
  fStructure->Clear();
  fTrailer = fStructure->NewDictionary();
  fItems.clear();
  fSeenNumbers.Clear();
  fSectionStarts.clear();
  fHeaderIndex = TObjectHeaderIndex();
  fRepaired = false;
  fLostObjectsAdded = false;
  fEncryption = TPDFEncryption();
  fAcceptedPassword.clear();
  fUserAccepted = false;
  fOwnerAccepted = false;
  fEmptyUserPassword = false;
  fFileKey.clear();
  fWorkingKey.clear();
  fPermissionWord = 0;
  fShortPermissionWord = false;  // no permission word was read
  fPermissionsA = fPermissionsB = 0;
  ResetPageTree(nullptr);
}

void TPDFDocument::ResetPageTree(TPDFDictionary* root) {
  fPageTree = std::make_unique<TPDFPageTree>(root);
  fPageTree->OnPageNumberOf = [this](TPDFIndRef* ref) { return PageNumberOfReference(ref); };
  fPageTree->OnDocumentRoot = [this]() -> TPDFObject* { return fTrailer; };
}

std::int32_t TPDFDocument::PageNumberOfReference(TPDFIndRef* ref) {
  for (std::int32_t n = 1; n <= fPageTree->PageCount(); ++n) {
    const TPDFIndRef* item = pdf_cast<TPDFIndRef>(fPageTree->PageReference(n));
    if (!item) continue;
    if (item->ObjectNumber() == ref->ObjectNumber() && item->Generation() == ref->Generation()) return n;
  }
  return 0;
}

int TPDFDocument::LoadFromStream(TStream& stream, const std::u16string& password) {
  try {
    stream.SetPosition(0);
    return LoadFromString(stream.ReadString(stream.Size()), password);
  } catch (const std::exception&) {
    Clear();
    fLoadFault = TLoadFault::Unreadable;
    return kNotAPDF;
  }
}

int TPDFDocument::LoadFromString(std::string bytes, const std::u16string& password) {
  Clear();
  fOwnedBytes = std::move(bytes);
  fFileBytes = fOwnedBytes;
  return ParseHeldBytes(password);
}

int TPDFDocument::LoadFromFile(std::unique_ptr<TMappedFile> file, const std::u16string& password) {
  Clear();
  if (!file) {
    fLoadFault = TLoadFault::Unreadable;
    return kNotAPDF;
  }
  fMappedFile = std::move(file);
  fFileBytes = fMappedFile->Bytes();
  const int result = ParseHeldBytes(password);
  if (fMappedFile) fMappedFile->DropResidentPages();
  return result;
}

int TPDFDocument::ParseHeldBytes(const std::u16string& password) {
  int result = kNotAPDF;
  fNoPages = false;
  bool readable = true;
  try {
    result = ParseFile(password);
    // Junk before the header: offsets then count from the header.
    const std::size_t header = fFileBytes.find("%PDF-");
    if (result == kNotAPDF && header != std::string_view::npos && header > 0) {
      ClearObjects();
      fFileBytes = fFileBytes.substr(header);
      result = ParseFile(password);
    }
    // Cross-reference data that cannot be read or leads to no pages: the objects themselves tell where
    // they are. Sound files never come here, so they load as they always did.
    if (result == kNotAPDF) {
      ClearObjects();
      result = ParseRebuiltFile(password);
    }
  } catch (const std::exception&) {
    result = kNotAPDF;
    readable = false;
  }
  fLoadFault = TLoadFault::None;
  if (result == kNotAPDF) {
    // A picture or a text has no header; a file cut short keeps its header but loses the cross-reference
    // data and trailer at its end.
    if (!readable)
      fLoadFault = TLoadFault::Unreadable;
    else if (fNoPages)
      fLoadFault = TLoadFault::NoPages;
    else if (fFileBytes.find("%PDF-") == std::string_view::npos)
      fLoadFault = TLoadFault::NotAPDF;
    else
      fLoadFault = TLoadFault::DamagedXRef;
  }
  if (result != kLoaded) Clear();
  return result;
}

void TPDFDocument::NoteFileRead(std::int64_t length) {
  if (!fMappedFile) return;
  // The kernel maps a few pages around each one read, so even a short read counts for that much.
  constexpr std::int64_t kPagesMappedPerRead = 64 << 10;
  constexpr std::int64_t kResidentLimit = 2 << 20;
  fFileReadSinceDrop += std::max(length, kPagesMappedPerRead);
  if (fFileReadSinceDrop < kResidentLimit) return;
  fMappedFile->DropResidentPages();
  fFileReadSinceDrop = 0;
}

int TPDFDocument::ParseFile(const std::u16string& password) {
  if (!CheckHeader()) return kNotAPDF;
  if (!LoadXRef()) return kNotAPDF;
  return OpenCatalog(password);
}

int TPDFDocument::ParseRebuiltFile(const std::u16string& password) {
  // A file without a header is read all the same when its objects can be, as other readers do.
  if (!CheckHeader()) fVersion = "1.4";
  if (!RebuildXRef()) return kNotAPDF;
  fRepaired = true;
  return OpenCatalog(password);
}

int TPDFDocument::OpenCatalog(const std::u16string& password) {
  const TPDFObject* encrypt = fTrailer->GetValue("Encrypt");
  if (pdf_cast<TPDFDictionary>(encrypt) || pdf_cast<TPDFIndRef>(encrypt)) {
    fEmptyUserPassword = CheckPassword(u"") && fUserAccepted;
    if (!CheckPassword(password) && !(GetEncryptionState() == 1 && NeedsNoFileKey(fEncryption)))
      return kPasswordNotAccepted;
  }
  TPDFDictionary* pages = GetPagesRoot();
  fNoPages = pdf_cast<TPDFDictionary>(fTrailer->GetValue("Root", true)) != nullptr;
  if (!pages) return kNotAPDF;
  ResetPageTree(pages);
  // A document without a page is no document to show; the rebuild may find pages the entries lost.
  if (!fPageTree->GetPage(1)) return kNotAPDF;
  fNoPages = false;
  EmptyLinearizationDictionary();
  return kLoaded;
}

bool TPDFDocument::CheckHeader() {
  const std::string_view head = std::string_view(fFileBytes).substr(0, 1024);
  // The version that starts at start in bytes (no further than their end).
  auto versionAfter = [](std::string_view bytes, std::size_t start, std::string& version) {
    const std::string_view text = bytes.substr(std::min(start, bytes.size()), 10);
    std::size_t n = 0;
    while (n < text.size() && ((text[n] >= '0' && text[n] <= '9') || text[n] == '.')) ++n;
    if (!IsNumberText(text.substr(0, n))) return false;
    version = std::string(text.substr(0, n));
    return true;
  };
  bool valid = false;
  const std::size_t pdf = head.find("%PDF-");
  const std::size_t ps = head.find("%!PS-Adobe-");
  if (pdf != std::string_view::npos) valid = versionAfter(head, pdf + 5, fVersion);
  // Some producers put more than 1024 bytes in front of the header; their offsets still count from the
  // file's start (else the retry from the header reads them).
  if (pdf == std::string_view::npos && ps == std::string_view::npos)
    if (const std::size_t late = fFileBytes.find("%PDF-"); late != std::string::npos)
      return versionAfter(std::string_view(fFileBytes).substr(late, 16), 5, fVersion);
  if (ps != std::string_view::npos) {
    const std::string_view next = head.substr(ps + 11, 20);
    const std::size_t inner = next.find("PDF-");
    if (inner != std::string_view::npos && versionAfter(head, ps + 11 + inner + 4, fVersion)) valid = true;
  }
  return valid;
}

bool TPDFDocument::LoadXRef() { return ReadXRef(false); }

bool TPDFDocument::RebuildXRef() { return ReadXRef(true); }

bool TPDFDocument::ReadXRef(bool rebuild) {
  TByteViewStream stream(fFileBytes);
  TPDFXRefReader reader(stream);
  reader.OnEntry = [this](std::int32_t number, std::int64_t value1, char type, std::int32_t value2) {
    OnXRefEntry(number, value1, type, value2);
  };
  reader.OnTrailer = [this](const std::string& text) { OnXRefTrailer(text); };
  reader.OnSection = [this](std::int64_t offset) { OnXRefSection(offset); };

  fTrailer = nullptr;
  fItems.clear();
  fItems.reserve(1000);
  const bool result = rebuild ? reader.Rebuild(fHeaderIndex) : reader.ReadSection(reader.FindStartXRef());
  if (!fTrailer) fTrailer = fStructure->NewDictionary();

  BuildObjectList();
  // The object list holds all that the entries told; a large file's entries would only weigh on what follows.
  std::vector<TPDFXRefItem>().swap(fItems);
  fSeenNumbers.Clear();
  return result;
}

void TPDFDocument::OnXRefEntry(std::int32_t number, std::int64_t value1, char type, std::int32_t value2) {
  if (number < 0 || (type != 'n' && type != 'c')) return;
  // The newest section is read first, so the first in-use entry of a number wins; free entries do not hide
  // older in-use ones.
  if (!fSeenNumbers.Add(number)) return;
  TPDFXRefItem item;
  item.Number = number;
  if (type == 'n') {
    item.Generation = value2;
    item.Offset = value1;
  } else {
    item.Compressed = true;
    item.StreamNumber = static_cast<std::int32_t>(std::min<std::int64_t>(value1, INT32_MAX));
    item.StreamIndex = value2;
  }
  fItems.push_back(item);
}

void TPDFDocument::OnXRefTrailer(const std::string& text) {
  if (fTrailer) return;
  TPDFDictionary* trailer = pdf_cast<TPDFDictionary>(fStructure->ParseObject(text));
  if (!trailer) return;
  for (const char* key : {"Prev", "Type", "W", "Index", "Length", "Filter"}) trailer->RemoveKey(key);
  fTrailer = trailer;
}

void TPDFDocument::OnXRefSection(std::int64_t offset) {
  if (offset >= 0) {
    fSectionStarts.push_back(offset);
  } else {
    for (std::int64_t& start : fSectionStarts)
      if (start == -offset) start = 0;
  }
}

void TPDFDocument::BuildObjectList() {
  // Every object's text runs up to the next object or section start in the file.
  struct TKey {
    std::int64_t Offset;
    std::int32_t Item;  // -1 for a section start
  };
  std::vector<TKey> keys;
  keys.reserve(fItems.size() + fSectionStarts.size());
  // An entry whose offset does not hold its object's header bounds nothing: its object is looked for by
  // its header when first read.
  std::vector<std::int32_t> strays;
  for (std::int64_t start : fSectionStarts) keys.push_back({std::max<std::int64_t>(start, 0), -1});
  for (std::size_t i = 0; i < fItems.size(); ++i) {
    const TPDFXRefItem& item = fItems[i];
    if (item.Compressed || HeaderMatches(item.Offset, item.Number, item.Generation))
      keys.push_back({std::max<std::int64_t>(item.Offset, 0), static_cast<std::int32_t>(i)});
    else
      strays.push_back(static_cast<std::int32_t>(i));
  }
  // Section starts sort before objects at the same offset, so an object there keeps its text.
  std::stable_sort(keys.begin(), keys.end(), [this](const TKey& a, const TKey& b) {
    if (a.Offset != b.Offset) return a.Offset < b.Offset;
    if ((a.Item < 0) != (b.Item < 0)) return a.Item < 0;
    if (a.Item < 0) return false;
    return fItems[static_cast<std::size_t>(a.Item)].Number < fItems[static_cast<std::size_t>(b.Item)].Number;
  });
  for (const std::int32_t stray : strays) keys.push_back({fItems[static_cast<std::size_t>(stray)].Offset, stray});

  fObjects.clear();
  const std::int64_t fileLength = static_cast<std::int64_t>(fFileBytes.size());
  const std::size_t sorted = keys.size() - strays.size();
  for (std::size_t k = 0; k < keys.size(); ++k) {
    if (keys[k].Item < 0) continue;
    const TPDFXRefItem& item = fItems[static_cast<std::size_t>(keys[k].Item)];
    if (!item.InUse || item.Generation < 0) continue;
    auto object = std::make_unique<TPDFIndObj>(this);
    object->Number = item.Number;
    object->Generation = item.Generation;
    object->Compressed = item.Compressed;
    object->StreamNumber = item.StreamNumber;
    object->StreamIndex = item.StreamIndex;
    object->TextOffset = item.Offset;
    const std::int64_t next = k + 1 < sorted ? keys[k + 1].Offset : fileLength;
    object->TextLength = k >= sorted ? 0 : std::max<std::int64_t>(0, std::min(next, fileLength) - item.Offset);
    fObjects.push_back(std::move(object));
  }
  RebuildNumberIndex();
}

bool TPDFDocument::HeaderMatches(std::int64_t offset, std::int32_t number, std::int32_t generation) {
  if (offset <= 0) return false;
  NoteFileRead(0);
  const std::optional<TObjectHeader> header = ObjectHeaderAt(fFileBytes, static_cast<std::size_t>(offset));
  return header && header->Number == number && header->Generation == generation;
}

bool TPDFDocument::LocateObjectText(TPDFIndObj& object) {
  // BuildObjectList gives text only to an entry whose offset holds the object's own header, and a header found
  // below has text too: an object with text needs no second look.
  if (object.TextLength > 0) return true;
  // The entry's offset lands on another object or on nothing: the object's own header decides.
  TByteViewStream stream(fFileBytes);
  const std::optional<TObjectSpan> span = fHeaderIndex.Locate(stream, object.Number, object.Generation);
  if (!span) return false;
  object.TextOffset = span->Start;
  object.TextLength = span->End - span->Start;
  return true;
}

void TPDFDocument::RebuildNumberIndex() {
  fNumberIndex.clear();
  fNumberIndex.reserve(fObjects.size());
  for (std::size_t i = 0; i < fObjects.size(); ++i)
    fNumberIndex.emplace_back(fObjects[i]->Number, static_cast<std::int32_t>(i));
  std::sort(fNumberIndex.begin(), fNumberIndex.end());
}

TPDFIndObj* TPDFDocument::FindIndObj(std::int32_t number) const {
  const auto it = std::lower_bound(fNumberIndex.begin(), fNumberIndex.end(), std::make_pair(number, INT32_MIN));
  if (it == fNumberIndex.end() || it->first != number) return nullptr;
  return fObjects[static_cast<std::size_t>(it->second)].get();
}

TPDFIndObj* TPDFDocument::FindLostObject(std::int32_t number) {
  if (fLostObjectsAdded || fRepaired || number < 1) return nullptr;
  fLostObjectsAdded = true;
  // The entries stay as they are where they hold; the rebuild only fills the numbers they do not have.
  TByteViewStream stream(fFileBytes);
  TPDFXRefReader reader(stream);
  std::set<std::int32_t> found;
  reader.OnEntry = [&](std::int32_t lost, std::int64_t value1, char type, std::int32_t value2) {
    if (FindIndObj(lost) || !found.insert(lost).second) return;
    auto object = std::make_unique<TPDFIndObj>(this);
    object->Number = lost;
    if (type == 'c') {
      object->Compressed = true;
      object->StreamNumber = static_cast<std::int32_t>(std::min<std::int64_t>(value1, INT32_MAX));
      object->StreamIndex = value2;
    } else {
      // No text yet: the object's header decides where it is when it is first read.
      object->Generation = value2;
      object->TextOffset = value1;
    }
    fObjects.push_back(std::move(object));
  };
  reader.Rebuild(fHeaderIndex);
  if (found.empty()) return nullptr;
  RebuildNumberIndex();
  return FindIndObj(number);
}

void TPDFDocument::ReachObject(std::int32_t number) {
  if (!fLostObjectsAdded && !fRepaired && !FindIndObj(number)) FindLostObject(number);
}

void TPDFDocument::ReachReferencesOf(const TPDFObject* object) {
  VisitReferences(object, [this](std::int32_t number) { ReachObject(number); });
}

TPDFObject* TPDFDocument::OnResolveReference(std::int32_t number) {
  TPDFIndObj* object = FindIndObj(number);
  if (!object) object = FindLostObject(number);
  if (!object || fResolveDepth >= kMaxResolveDepth) return nullptr;
  ++fResolveDepth;
  TPDFObject* result = nullptr;
  try {
    result = object->GetObject();
  } catch (...) {
    --fResolveDepth;
    throw;
  }
  --fResolveDepth;
  return result;
}

void TPDFDocument::OnNewIndirectObject(TPDFObject* object, std::int32_t& number, std::int32_t& generation) {
  const TPDFIndObj* added = AddIndirectObject(object);
  number = added->Number;
  generation = added->Generation;
}

std::int32_t TPDFDocument::NewObjectNumber() const {
  // One past the highest number a reader takes; objects numbered beyond it (which a save leaves out) do
  // not push new ones there too.
  const auto beyond = std::upper_bound(fNumberIndex.begin(), fNumberIndex.end(), std::make_pair(kMaxObjectNumber, INT32_MAX));
  const std::int32_t next = beyond == fNumberIndex.begin() ? 1 : std::max(std::prev(beyond)->first + 1, 1);
  if (next <= kMaxObjectNumber) return next;
  // Every number up to the limit's own is taken from the top: the first gap below.
  std::int32_t candidate = 1;
  for (auto it = fNumberIndex.begin(); it != beyond && it->first <= candidate; ++it)
    if (it->first == candidate) ++candidate;
  return candidate;
}

TPDFIndObj* TPDFDocument::AddIndirectObject(TPDFObject* object) {
  WritePendingXMP();  // the packet keeps the number it would have had when written at once
  if (!pdf_cast<TPDFNumeric>(fTrailer->GetValue("Size"))) fTrailer->SetValue("Size", fStructure->NewNumeric(1));
  const std::int32_t number = NewObjectNumber();
  auto added = std::make_unique<TPDFIndObj>(this);
  added->Number = number;
  added->Parsed = true;
  added->Decrypted = true;
  added->Object = object;
  object->SetIndirect(number, 0);
  fObjects.push_back(std::move(added));
  const std::pair<std::int32_t, std::int32_t> entry(number, static_cast<std::int32_t>(fObjects.size() - 1));
  fNumberIndex.insert(std::upper_bound(fNumberIndex.begin(), fNumberIndex.end(), entry), entry);
  TPDFNumeric* size = pdf_cast<TPDFNumeric>(fTrailer->GetValue("Size"));
  size->SetValue(std::max(size->GetValue(), number + 1.0));
  return fObjects.back().get();
}

TPDFDictionary* TPDFDocument::GetCatalog() {
  WritePendingXMP();
  if (TPDFDictionary* catalog = pdf_cast<TPDFDictionary>(fTrailer->GetValue("Root", true))) return catalog;
  TPDFDictionary* catalog = fStructure->NewDictionary();
  const TPDFIndObj* added = AddIndirectObject(catalog);
  fTrailer->SetValue("Root", fStructure->NewIndRef(added->Number, 0));
  return catalog;
}

TPDFDictionary* TPDFDocument::GetPagesRoot() {
  const TPDFDictionary* catalog = pdf_cast<TPDFDictionary>(fTrailer->GetValue("Root", true));
  return catalog ? pdf_cast<TPDFDictionary>(catalog->GetValue("Pages", true)) : nullptr;
}

void TPDFDocument::EmptyLinearizationDictionary() {
  // A rewritten file must not claim to be linearized.
  const std::string_view head = std::string_view(fFileBytes).substr(0, 1024);
  if (head.find("/Linearized") == std::string_view::npos) return;
  const std::size_t obj = head.find(" obj");
  if (obj == std::string_view::npos) return;
  std::size_t i = obj;
  while (i > 0 && head[i - 1] >= '0' && head[i - 1] <= '9') --i;  // generation
  if (i == 0 || head[i - 1] != ' ') return;
  std::size_t j = --i;
  while (j > 0 && head[j - 1] >= '0' && head[j - 1] <= '9') --j;  // object number
  if (j == i) return;
  const TPDFIndObj* object = FindIndObj(TextToIntDef(head.substr(j, i - j), -1));
  TPDFDictionary* dictionary = object ? pdf_cast<TPDFDictionary>(OnResolveReference(object->Number)) : nullptr;
  if (dictionary && dictionary->IndexOfKey("Linearized") >= 0) dictionary->Clear();
}

int TPDFDocument::GetEncryptionState() {
  if (!fEncryption.ValuesRead) ReadEncryptDictionary();
  if (!fEncryption.Encrypted) return 0;
  return fEncryption.V != 0 ? 1 : 2;
}

bool TPDFDocument::CanDecrypt() { return GetEncryptionState() == 1 && (fUserAccepted || fOwnerAccepted); }

std::int32_t TPDFDocument::GetKeyLength() {
  GetEncryptionState();
  return fEncryption.KeyLength;
}

int TPDFDocument::GetCryptMethod() {
  if (GetEncryptionState() != 1) return 0;
  return fEncryption.CipherKind + 1;
}

}  // namespace pvx
