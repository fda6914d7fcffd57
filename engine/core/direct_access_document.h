// The editing layer over a file read by direct access: a short list of changed and new objects that wins
// over what the file holds, page lookup through the page tree, the selection of pages with the set of
// objects they need, inherited page attributes made explicit, joining of page trees, forms and outlines
// for merging, and the changed objects written as an incremental update.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/acroform.h"
#include "engine/core/direct_access_reader.h"
#include "engine/core/number_lists.h"
#include "engine/core/page_range.h"
#include "engine/core/page_tree_walk.h"
#include "engine/core/pdf_structure.h"
#include "engine/core/tobject.h"

namespace pvx {

class TSmartPDFInfo;
class TSmartPDFWriter;

class TSmartPDFDocument : public TObject {
public:
  // Reads the catalogue, the document information, the root of the page tree and the form. The reader
  // must outlive the document.
  explicit TSmartPDFDocument(TSmartPDFReader& reader);
  ~TSmartPDFDocument() override;
  TSmartPDFDocument(const TSmartPDFDocument&) = delete;
  TSmartPDFDocument& operator=(const TSmartPDFDocument&) = delete;

  // The encryption of the file, for the operations that decrypt or encrypt; not owned. Without it, objects
  // are read and written as the file stores them.
  void SetInformation(TSmartPDFInfo* information);
  // The structure into which LookupObject parses, set by a page-text extraction for its run; not owned.
  void SetTemporaryStructure(TPDFStructure* structure) { fTemporary = structure; }

  // Registers (or replaces) the object every lookup of number gives; returns its index in the list.
  std::int32_t SetChangedObject(std::int32_t number, TPDFObject* object);
  // Registers object under a new number above every other; returns a reference to it.
  TPDFIndRef* AddNewObject(TPDFObject* object);
  std::int32_t MaxObjectNumber() const;
  // Number stands for an object of the file (in use or free) or one registered here.
  bool Lists(std::int32_t number) { return fChangedIndex.count(number) || fReader.Lists(number); }
  // The pages the tree lists through /Kids, counted by one walk when first asked for (/Count is not
  // believed); a page listed twice counts twice. 1 without a pages dictionary. Counting changes nothing.
  std::int32_t PageCount();
  // Lists the pages for FindPageRef by one walk of the tree, unless they were listed before. A page written
  // straight into a /Kids array becomes an object of its own here, numbered above every other, so that it
  // can be looked up, selected and written like any page: whoever takes numbers from MaxObjectNumber for
  // objects of its own numbers the pages first.
  void NumberPages();
  std::int32_t GetGeneration(std::int32_t number) const { return fReader.GetGeneration(number); }

  // A changed object, else the file's: parsed fresh into structure, or through the reader's cache.
  TPDFObject* GetObject(std::int32_t number, TPDFStructure* structure);
  TPDFDictionary* ResolveDictionary(const TPDFIndRef* reference);
  // The object a reference stands for (through GetObject, into the reader's cache); any other object itself.
  TPDFObject* Resolve(TPDFObject* object);
  // The value of key (not resolved) in the dictionary or the nearest ancestor that has it.
  TPDFObject* FindInheritedKey(TPDFDictionary* dictionary, std::string_view key);
  // The same search from a page, a reference found resolved.
  TPDFObject* GetPageAttribute(const TPDFIndRef* pageRef, std::string_view key);
  double PageHeight(const TPDFIndRef* pageRef);

  // Page n (1-based) of the list NumberPages made (made now when it was not), as a new reference of the
  // document's structure, or nullptr.
  TPDFIndRef* FindPageRef(std::int32_t n);
  // The engine interface's name for the same lookup.
  TPDFIndRef* GetPageRef(std::int32_t n) { return FindPageRef(n); }

  // Keeps only the listed pages, in list order, as the kids of the root (a page listed again becomes a
  // copy of its own), with the attributes they inherited made explicit, their labels, and of the outline
  // and the named destinations what leads to them; then collects every object reachable from the catalogue, the
  // document information and the encryption dictionary.
  void SelectPages(const TParvixPageList& pages);
  std::int32_t NeededObjectCount() const { return static_cast<std::int32_t>(fNeeded.size()); }
  // The i-th collected object number, 1-based.
  std::int32_t NeededObject(std::int32_t i) const;

  // For the second file of a merge: every page gets its MediaBox, CropBox and Rotate written into it, so
  // that it keeps them under another root.
  void FixPageAttributes();
  // The root of the page tree gets a /Parent (the other file's root).
  void SetPagesParent(std::int32_t number, std::int32_t generation);
  // The root of the page tree gets one more kid holding count pages; false when the root has no /Kids (a
  // /Pages that is a page). This file's pages are numbered before: a later walk would take the other file's
  // kid for one of its own.
  bool AppendKid(std::int32_t number, std::int32_t generation, std::int32_t count);
  TPDFArray* GetRootKids();

  // Writes every changed object as it would stand in the file; returns the reader's trailer, with /Size
  // and /Prev set for an update appended to the file.
  TPDFDictionary* WriteChangedObjects(TSmartPDFWriter& writer);
  // The text of object (registered or read under number) as the output stores it: an object read plain
  // out of an object stream of an encrypted file is encrypted with its own key.
  std::string ObjectTextForOutput(std::int32_t number, TPDFObject* object);

  // The decoded content of a page (every stream of /Contents joined), parsed into structure (the
  // document's own when nullptr).
  void GetPageContent(const TPDFIndRef* pageRef, TPDFStructure* structure, std::string& text);

  // The events that page-text extraction hands to its text extractor, font collection and renderer.
  TPDFObject* LookupObject(TPDFIndRef* reference);
  void DecryptStream(TPDFObject* object, const TPDFIndRef* reference);
  void EncryptStream(TPDFObject* object, const TPDFIndRef* reference);
  // The form's lookup event: through the reader's cache.
  TPDFObject* LookupFormObject(TPDFIndRef* reference);

  // Forms and outlines of a merge (form_outline_merge.cpp).
  bool HasAcroForm() const { return fAcroForm != nullptr; }
  void EnsureAcroForm();
  TPDFArray* GetFieldsArray();
  TPDFArray* GetCOArray();
  bool GetNeedAppearances();
  // Appends the other file's field and calculation-order references, raised by offset.
  void MergeAcroForm(TPDFArray* fields, TPDFArray* co, bool needAppearances, std::int32_t offset);
  bool HasOutlines();
  TPDFIndRef* GetOutlinesRef();
  TPDFDictionary* GetOutlinesDictionary();
  TPDFIndRef* GetOutlineItemRef(std::string_view key);
  TPDFDictionary* GetOutlineItemDictionary(std::string_view key);
  // The top-level outline items, first to last.
  void CollectTopOutlines(std::vector<TPDFIndRef*>& list);
  void SetOutlineParents(const std::vector<TPDFIndRef*>& list, std::int32_t number, std::int32_t generation);
  void SetOutlinesRef(const TPDFIndRef* reference, std::int32_t offset);
  // Chains the other file's top-level items after this file's (called on the first file of a merge).
  void MergeOutlines(TSmartPDFDocument& other, std::int32_t offset);
  // Joins the other file's named destinations to this file's (named_destination_merge.cpp); a name that
  // would lead elsewhere in the join is renamed in the other file, with the outline items and links that
  // use it. The join holds one form of names, so that every reader looks them up alike.
  void MergeNamedDestinations(TSmartPDFDocument& other, std::int32_t offset);
  // A destination named by an outline item, a link or a go-to action: a string (of the name tree) or a name
  // (of the catalogue's /Dests).
  struct TDestinationName {
    std::string Text;
    bool IsName = false;
  };
  // Hands every destination name that an outline item, an annotation of a page or the opening action uses
  // (/Dest, or /D of a go-to action, also of the actions chained under /Next; direct or behind a
  // reference) to visit, which answers whether it changed the name; the objects that hold what changed are
  // registered.
  using TDestinationUseVisitor = std::function<bool(TDestinationName& name)>;
  void VisitDestinationUses(const TDestinationUseVisitor& visit);

  // Form fields for signing (direct_access_fields.cpp). Names are full field names (parents' partial names
  // joined with "."), compared exactly; only the top-level fields of the form are searched.
  // The reference of the first top-level field named name, or nullptr.
  TPDFIndRef* FindField(const std::u16string& name);
  std::u16string GetFieldName(const TPDFIndRef* fieldRef);
  // The field named name exists and has /FT /Sig.
  bool IsSignatureField(const std::u16string& name);
  // A new top-level field named name, the form made when the file has none; nullptr when the form's
  // /Fields is not an array.
  TPDFIndRef* CreateField(const std::u16string& name);
  // Appends annotRef to the page's /Annots.
  void AddAnnotationToPage(const TPDFIndRef* pageRef, const TPDFIndRef* annotRef);
  // A new signature field that is its own invisible widget annotation on the page (none without pageRef).
  void AddSignatureWidget(const std::u16string& name, const TPDFIndRef* pageRef);
  // Parses valueText into a new object (encrypted with its key in an encrypted file) and makes it the /V of
  // the field named name.
  void SetFieldValue(const std::u16string& name, std::string_view valueText);
  // The object number of the field's /V reference, 0 without one.
  std::int32_t GetFieldValueNumber(const std::u16string& name);

  TSmartPDFReader& Reader() const { return fReader; }
  TPDFStructure& Structure() const { return *fLocal; }
  TPDFDictionary* Root() const { return fRoot; }
  TPDFIndRef* RootRef() const { return fRootRef; }
  TPDFDictionary* Info() const { return fInfo; }
  TPDFIndRef* InfoRef() const { return fInfoRef; }
  TPDFDictionary* Pages() const { return fPages; }
  TPDFIndRef* PagesRef() const { return fPagesRef; }
  TPDFDictionary* AcroForm() const { return fAcroForm; }
  TPDFIndRef* AcroFormRef() const { return fAcroFormRef; }
  TPDFForm* Form() const { return fForm.get(); }

  // Percent done (0-100) of SelectPages.
  std::function<void(int percent)> OnProgress;

private:
  void ReadRoot();
  void ReadAcroForm();
  // A reference through GetObject, parsed into scratch when given; any other item itself.
  TPDFObject* ResolveTreeItem(TPDFObject* item, TPDFStructure* scratch);
  // Walks the page tree, handing every page found to visit.
  void WalkPages(const std::function<void(const TPageTreeWalk::TPageFound& found)>& visit);
  // A page written straight into a /Kids array becomes an object of its own, listed there by reference;
  // nullptr when it cannot.
  TPDFIndRef* GivePageANumber(const TPageTreeWalk::TPageFound& found);
  // A reference of the document's structure to the same object as reference (nullptr stays nullptr).
  TPDFIndRef* LocalRef(const TPDFIndRef* reference);
  // The nearest value of key up the /Parent chain; holder receives the number of the object that has it.
  // With registerParents every ancestor visited is registered as changed.
  TPDFObject* FindInherited(TPDFDictionary* dictionary, std::string_view key, bool registerParents,
                            std::int32_t* holder);
  // A copy of value made in target's structure, re-keyed from object from to object to in an encrypted file.
  TPDFObject* Transplant(const TPDFObject* value, std::int32_t from, TPDFDictionary* target, std::int32_t to);
  // Re-keys the strings of object from the key of object from to the key of object to.
  void ReKey(TPDFObject* object, std::int32_t from, std::int32_t to);
  bool CryptInUse() const;
  // Encrypts a new object held in memory (as the file would store it) with its own key.
  void EncryptNewObject(TPDFObject* object, std::int32_t number);
  // The partial name /T of a field, decrypted when the file stores it encrypted.
  std::u16string PartialFieldName(const TPDFDictionary* field, std::int32_t number);
  TPDFIndRef* DuplicatePage(const TPDFIndRef* page);
  void MakeInheritedExplicit(TPDFDictionary* page, std::int32_t number);
  // Keeps the outline items and named destinations that lead into the kept pages (listed by their numbers
  // in the file), the opening action unless it leads elsewhere, and the pages' labels
  // (direct_access_part.cpp).
  void KeepLinksIntoKeptPages(const TParvixPageList& pages);
  void Collect(std::int32_t number);
  void Progress(int percent);

  std::unique_ptr<TPDFStructure> fLocal;
  TPDFDictionary* fRoot = nullptr;
  TPDFIndRef* fRootRef = nullptr;
  TPDFDictionary* fInfo = nullptr;
  TPDFIndRef* fInfoRef = nullptr;
  TPDFDictionary* fPages = nullptr;
  TPDFIndRef* fPagesRef = nullptr;
  TPDFIndRef* fAcroFormRef = nullptr;
  TPDFDictionary* fAcroForm = nullptr;
  bool fAcroFormMoved = false;  // a direct form dictionary taken out of the catalogue, still under its key
  TSmartPDFReader& fReader;
  std::vector<std::pair<std::int32_t, TPDFObject*>> fChanged;  // registration order
  std::unordered_map<std::int32_t, std::size_t> fChangedIndex;
  std::int32_t fMaxChanged = 0;
  // The number of pages, counted when first asked for; -1 before.
  std::int32_t fPageCount = -1;
  // Page n is entry n - 1: the object number and generation of its /Kids item; made by NumberPages.
  std::vector<std::pair<std::int32_t, std::int32_t>> fPageList;
  bool fPagesNumbered = false;
  TSmartPDFInfo* fInformation = nullptr;
  TPDFStructure* fTemporary = nullptr;
  std::unique_ptr<TPDFForm> fForm;
  std::vector<std::int32_t> fNeeded;
  TPVXSortedUniqueIntegerList fNeededSet;
  TPVXSortedUniqueIntegerList fKeptPages;
};

}  // namespace pvx
