// A whole PDF file held in memory: loading (cross-reference data, indirect objects parsed on demand),
// the standard security handler, and the queries on its state.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/encryption_values.h"
#include "engine/core/acroform.h"
#include "engine/core/indirect_object.h"
#include "engine/core/number_lists.h"
#include "engine/core/object_headers.h"
#include "engine/core/ocg_states.h"
#include "engine/core/page_tree.h"
#include "engine/core/pdf_structure.h"
#include "engine/core/security_algorithms.h"
#include "platform/os/mapped_file.h"
#include "platform/os/stream.h"

namespace pvx {

class TPDFFont;

// One in-use cross-reference entry.
struct TPDFXRefItem {
  std::int32_t Number = 0;
  std::int32_t Generation = 0;
  std::int64_t Offset = 0;
  bool InUse = true;
  std::int32_t StreamNumber = 0;
  std::int32_t StreamIndex = 0;
  bool Compressed = false;
};

// Permission set A and set B.
enum : std::uint8_t { kPermitPrint = 1, kPermitCopy = 2, kPermitModify = 4, kPermitAnnotate = 8 };
enum : std::uint8_t { kPermitFillIn = 1, kPermitAccessibility = 2, kPermitAssemble = 4, kPermitHighQualityPrint = 8 };

class TPDFDocument {
public:
  // Load results.
  enum : int { kLoaded = 0, kPasswordNotAccepted = 1, kNotAPDF = 2 };
  // Why the last load gave kNotAPDF: the bytes hold no PDF header; a header but no cross-reference data
  // or trailer leading to the objects (a file cut short); a catalogue leading to no page; or the bytes
  // could not be read or held.
  enum class TLoadFault { None, NotAPDF, DamagedXRef, NoPages, Unreadable };

  TPDFDocument();
  ~TPDFDocument();
  TPDFDocument(const TPDFDocument&) = delete;
  TPDFDocument& operator=(const TPDFDocument&) = delete;

  int LoadFromStream(TStream& stream, const std::u16string& password);
  int LoadFromString(std::string bytes, const std::u16string& password);
  // The same over a mapped file, which the document keeps until it is cleared: the file's bytes are read
  // where the kernel keeps them instead of being copied whole into memory.
  int LoadFromFile(std::unique_ptr<TMappedFile> file, const std::u16string& password);
  int ParseFile(const std::u16string& password);
  // The same when the cross-reference data failed: it is rebuilt from the objects' headers and trailers.
  int ParseRebuiltFile(const std::u16string& password);
  bool CheckHeader();
  bool LoadXRef();
  bool RebuildXRef();
  void BuildObjectList();
  void RebuildNumberIndex();
  void Clear();

  TPDFIndObj* FindIndObj(std::int32_t number) const;
  TPDFObject* OnResolveReference(std::int32_t number);
  // An object the cross-reference data lost (no entry, a free one, a garbled one): the first time one is
  // asked for, every object the rebuild finds and the entries do not list joins the document.
  TPDFIndObj* FindLostObject(std::int32_t number);
  // A reference met where every object the document reaches must be listed (a save, a change of encryption):
  // a number the list lacks is looked for among the lost objects.
  void ReachObject(std::int32_t number);
  // ReachObject for each reference object holds, at any depth.
  void ReachReferencesOf(const TPDFObject* object);
  void OnNewIndirectObject(TPDFObject* object, std::int32_t& number, std::int32_t& generation);
  TPDFIndObj* AddIndirectObject(TPDFObject* object);
  // The number a new object gets: one past the highest in use up to kMaxObjectNumber.
  std::int32_t NewObjectNumber() const;
  // The raw text of an object: its slice of the file, or its entry of an object stream.
  std::string GetObjectText(const TPDFIndObj& object);
  // The slice of the file that holds an object not in an object stream; valid while the document is loaded.
  std::string_view FileText(const TPDFIndObj& object);

  TPDFDictionary* GetCatalog();
  TPDFDictionary* GetPagesRoot();
  TPDFPageTree& PageTree() { return *fPageTree; }
  std::int32_t PageCount() const { return fPageTree->PageCount(); }
  // The page number of a page reference, by a search over the page references (0 when none matches).
  std::int32_t PageNumberOfReference(TPDFIndRef* ref);

  // Saving: the whole file rewritten with one cross-reference table (document_saving.cpp).
  bool SaveToStream(TStream& stream);
  // Written to a temporary file beside the target and renamed over it only on success.
  bool SaveToFile(const std::u16string& fileName);
  std::string SaveToString();
  // Why the last save failed (an object that cannot be written, the system's reason for a file); empty after
  // one that succeeded.
  const std::string& SaveError() const { return fSaveError; }
  void SetVersion(std::string version) { fVersion = std::move(version); }
  // Raises the version to a two-digit "x.y" version above the current one.
  void RaiseVersion(std::string_view version);
  bool RemoveEncryption();
  void ParseAllObjects();

  // Editing (document_editing.cpp): a new document, Info in step with the XMP packet, catalogue entries,
  // destinations, outlines, optional content and the document's fonts.
  bool NewDocument();
  TPDFIndRef* AddObjectRef(TPDFObject* object);
  TPDFDictionary* GetInfoDictionary();
  std::string GetInfoBytes(std::string_view key);
  std::u16string GetInfoText(std::string_view key);
  void SetInfoBytes(std::string_view key, std::string bytes);
  void SetInfo(std::string_view key, const std::u16string& text);
  void DeleteInfoKey(std::string_view key);
  std::string GetMetadata();
  void SetMetadata(std::string_view bytes);
  std::string ListCustomInfoKeys();
  std::string ListCustomCatalogKeys();
  bool SetPageMode(int index);
  int GetPageMode();
  bool SetPageLayout(int index);
  int GetPageLayout();
  bool SetViewerPreferenceFlag(std::string_view key, bool value);
  bool SetViewerPreferenceName(std::string_view key, std::string_view name);
  bool SetViewerPreferenceNumber(std::string_view key, std::int32_t value);
  TPDFObject* GetViewerPreference(std::string_view key);
  TPDFArray* MakeDestination(TPDFIndRef* pageRef, std::int32_t zoom, int kind, double left, double top, double right,
                             double bottom, bool makeIndirect);
  bool SetOpenAction(std::int32_t page, std::int32_t zoom, int kind, double left, double top, double right,
                     double bottom);
  TPDFArray* GetOpenActionDest();
  TPDFDictionary* GetNamesTree(std::string_view key);
  TPDFObject* FindNamedDest(std::string_view name);
  TPDFIndRef* GetOutlinesRoot();
  // The whole tree, each item before its children.
  std::int32_t OutlineCount();
  TPDFObject* GetOutline(std::int32_t index);
  // The items of the outline's first level, in order; a document without outlines has none (and gets no
  // outline root by asking).
  std::vector<TPDFIndRef*> TopLevelOutlines();
  std::u16string GetOutlineTitle(TPDFObject* item);
  TPDFObject* GetOutlineDest(TPDFObject* item);
  TPDFDictionary* GetOutlineAction(TPDFObject* item);
  std::int32_t OCGCount();
  TPDFIndRef* GetOCG(std::int32_t index);
  bool IsOCGVisible(const TPDFIndRef* ocg);
  void GetOCGStates(TPVXOCGStateList& states);
  TPDFFont* AddStandardFont(int index);
  std::int32_t FindFonts();
  std::int32_t FontCount() const { return static_cast<std::int32_t>(fFonts.size()); }
  TPDFFont* GetFont(std::int32_t index) const;
  bool HasFont(const TPDFFont* font) const;

  // Page copying and page queries (page_copying.cpp).
  bool CopyPagesFrom(TPDFDocument& source, std::string_view rangeText);
  void CopyDictionaryEntries(TPDFDocument& source, const TPDFDictionary* from, TPDFDictionary* to);
  // The text of one object of source (given as text) as it reads in this document during a copy: what its
  // references reach is copied, a copied page is referred to by its copy, a page left out by null.
  std::string CopyObjectText(TPDFDocument& source, std::string_view text);
  // The document's own list of page objects, which nothing fills: its count and item index (nullptr
  // outside it).
  std::int32_t PageListCount() const { return static_cast<std::int32_t>(fPageList.size()); }
  TPDFObject* GetPageListItem(std::int32_t index) const {
    return index >= 0 && index < PageListCount() ? fPageList[static_cast<std::size_t>(index)] : nullptr;
  }
  std::int32_t GetPageRotation();
  std::int32_t PagesBefore(TPDFIndRef* pageRef);
  bool LoadForm();
  void EnsureAcroForm();
  TPDFForm* Form() const { return fForm.get(); }

  // 0 not encrypted, 1 encrypted with a supported standard handler, 2 encrypted otherwise.
  int GetEncryptionState();
  bool CanDecrypt();
  bool IsEncrypted() { return GetEncryptionState() == 1; }
  bool HasOpenPassword() { return IsEncrypted() && !fEmptyUserPassword; }
  std::int32_t GetKeyLength();
  // 0 none, 1 RC4, 2 AES-128, 3 AES-256.
  int GetCryptMethod();

  // The standard security handler (standard_security.cpp).
  void ReadEncryptDictionary();
  void SetPermissionValue(std::int32_t p);
  bool CheckPassword(const std::u16string& password);
  bool CheckUserPassword(const std::u16string& password);
  bool CheckOwnerPassword(const std::u16string& password);
  std::string GetObjectKey(std::int32_t number, std::int32_t generation);
  void DecryptObject(const std::string& key, TPDFObject* object);
  void CryptObject(const std::string& key, TPDFObject* object);
  // Strength 0 RC4 40 bits, 1 RC4 128 bits, 2 AES-128, 3 AES-256; the document is encrypted when saved.
  bool Encrypt(const std::string& ownerPassword, const std::string& userPassword, int strength,
               std::uint8_t permissionsA, std::uint8_t permissionsB);
  // The trailer's /ID, made when there is none.
  TPDFArray* EnsureID();
  // 0 RC4 40 bits, 1 RC4 128 bits, 2 AES-128, 3 AES-256, 5 RC4 of 41 to 127 bits.
  int Strength();
  std::int32_t PermissionWord() const { return fPermissionWord; }

  TPDFStructure& Structure() { return *fStructure; }
  TPDFDictionary* Trailer() const { return fTrailer; }
  const std::string& Version() const { return fVersion; }
  std::string_view FileBytes() const { return fFileBytes; }
  // The file's cross-reference data could not be used and was rebuilt from its objects.
  bool Repaired() const { return fRepaired; }
  TLoadFault LoadFault() const { return fLoadFault; }
  std::int32_t ObjectCount() const { return static_cast<std::int32_t>(fObjects.size()); }
  TPDFIndObj* IndObj(std::int32_t index) const { return fObjects[static_cast<std::size_t>(index)].get(); }
  const TPDFEncryption& Encryption() const { return fEncryption; }
  bool UserAccepted() const { return fUserAccepted; }
  bool OwnerAccepted() const { return fOwnerAccepted; }

private:
  friend class TPDFIndObj;

  // Parses the file bytes already held, with the retries for junk before the header and for broken
  // cross-reference data.
  int ParseHeldBytes(const std::u16string& password);
  // Clear, but the file bytes are kept.
  void ClearObjects();
  void WritePendingXMP();
  void CarryInfoIntoXMP(std::string_view key, const std::u16string& text);
  // Notes that length bytes of the file were read; a mapped file gives its pages back now and then, so a
  // pass over the whole file (the object list, a save) never holds it all in memory.
  void NoteFileRead(std::int64_t length);
  // Reads the cross-reference sections, or rebuilds them from the file's objects, and lists the objects.
  bool ReadXRef(bool rebuild);
  // Checks the password, finds the pages and makes the page tree over them.
  int OpenCatalog(const std::u16string& password);
  void OnXRefEntry(std::int32_t number, std::int64_t value1, char type, std::int32_t value2);
  void OnXRefTrailer(const std::string& text);
  void OnXRefSection(std::int64_t offset);
  void EmptyLinearizationDictionary();
  void ResetPageTree(TPDFDictionary* root);
  const TPDFObjectStream* ObjectStream(std::int32_t number);
  // Whether the object's text opens with its own header; when it does not, the object moves to its header
  // elsewhere in the file. False when the file holds no such header: the object is missing.
  bool LocateObjectText(TPDFIndObj& object);
  bool HeaderMatches(std::int64_t offset, std::int32_t number, std::int32_t generation);
  TPDFObject* CopyObject(TPDFDocument& source, const TPDFObject* object, int depth);
  void CopyQueuedObjects(TPDFDocument& source);
  std::string NewFontName() const;
  void SetViewerPreference(std::string_view key, TPDFObject* value);
  std::string FirstID() const;

  std::string_view fFileBytes;  // over fOwnedBytes or fMappedFile
  std::string fOwnedBytes;
  std::unique_ptr<TMappedFile> fMappedFile;
  std::int64_t fFileReadSinceDrop = 0;
  bool fRepaired = false;
  TLoadFault fLoadFault = TLoadFault::None;
  // The last parse found a catalogue but no page under it.
  bool fNoPages = false;
  bool fLostObjectsAdded = false;
  std::string fSaveError;
  std::string fVersion;
  std::unique_ptr<TPDFStructure> fStructure;
  TPDFDictionary* fTrailer = nullptr;
  std::vector<TPDFXRefItem> fItems;
  TPVXSortedUniqueIntegerList fSeenNumbers;
  std::vector<std::int64_t> fSectionStarts;
  TObjectHeaderIndex fHeaderIndex;
  std::vector<std::unique_ptr<TPDFIndObj>> fObjects;
  std::vector<std::pair<std::int32_t, std::int32_t>> fNumberIndex;  // (object number, position in fObjects)
  std::map<std::int32_t, std::unique_ptr<TPDFObjectStream>> fObjectStreams;
  std::unique_ptr<TPDFPageTree> fPageTree;
  // Info changes not yet carried into the XMP packet. Building the packet loads the XML library, which a
  // document that is never read or saved (the interface's blank one) should not pay for; anything that reads
  // the catalogue, adds an object, saves or changes encryption carries them first, in their order.
  std::vector<std::pair<std::string, std::u16string>> fPendingXMP;
  std::vector<std::unique_ptr<TPDFFont>> fFonts;
  std::unique_ptr<TPDFForm> fForm;
  std::vector<TPDFObject*> fPageList;  // objects of the structure
  bool fFormLoaded = false;
  // During a page copy: source object numbers and the numbers of their copies; pages left out.
  std::map<std::int32_t, std::int32_t> fCopyMap;
  std::set<std::int32_t> fSkippedPages;
  std::deque<std::pair<std::int32_t, std::int32_t>> fCopyQueue;  // copies numbered, not yet made
  int fResolveDepth = 0;

  // Security state.
  TPDFEncryption fEncryption;
  std::u16string fAcceptedPassword;
  bool fUserAccepted = false;
  bool fOwnerAccepted = false;
  bool fEmptyUserPassword = false;
  std::string fFileKey;
  std::string fWorkingKey;
  std::int32_t fPermissionWord = 0;
  bool fShortPermissionWord = false;
  std::uint8_t fPermissionsA = 0;
  std::uint8_t fPermissionsB = 0;
};

}  // namespace pvx
