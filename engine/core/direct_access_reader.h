// Reading a PDF file in place through its stream, without loading it whole: the cross-reference data of
// every section, the trailers, and objects parsed on demand from their slice of the file or from their
// object stream. The reader never decrypts; it announces the object streams it loads from an encrypted
// file, and the objects it parses, so that its owner can decrypt them.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/number_lists.h"
#include "engine/core/object_headers.h"
#include "engine/core/pdf_structure.h"
#include "engine/core/tobject.h"
#include "engine/core/xref_reader.h"
#include "platform/os/stream.h"

namespace pvx {

// One cross-reference entry per object number.
struct TSmartPDFXRefEntry {
  std::int32_t Number = 0;
  std::int64_t Value1 = 0;  // 'n': byte offset; 'f': next free number; 'c': object stream number
  std::int32_t Value2 = 0;  // 'n' and 'f': generation; 'c': index inside the object stream
  char Type = 0;            // 'n', 'f' or 'c'
  std::int32_t Section = 0;  // the section that filled it
};

class TSmartPDFReader : public TObject {
public:
  enum : std::uint8_t { kLoaded = 0, kNoHeader = 1, kNoXRef = 2 };

  // Reads the header and every cross-reference section; Status tells the outcome. The stream stays the
  // caller's and must outlive the reader.
  explicit TSmartPDFReader(TStream& stream);
  ~TSmartPDFReader() override;
  TSmartPDFReader(const TSmartPDFReader&) = delete;
  TSmartPDFReader& operator=(const TSmartPDFReader&) = delete;

  std::uint8_t Status() const { return fStatus; }
  // The header's version text ("1.4"), possibly empty.
  const std::string& Version() const { return fVersion; }
  // The newest trailer, nullptr unless the status is kLoaded.
  TPDFDictionary* Trailer() const { return fTrailer; }
  // The first trailer read (the newest), nullptr when none was.
  TPDFDictionary* FirstTrailer() const { return fTrailers.empty() ? nullptr : fTrailers.front(); }
  // The newest trailer has /Encrypt.
  bool Encrypted() const { return fEncrypted; }
  // The file's cross-reference data could not be used and was rebuilt from its objects.
  bool Repaired() const { return fRepaired; }
  // Some section read was a cross-reference stream.
  bool HasXRefStream() const { return fXRefStream; }
  // The offset named by the last "startxref".
  std::int64_t StartOffset() const { return fStartOffset; }
  // Where offset 0 of the file's sections lies in the stream: the header's position for a file with junk
  // before its header whose offsets count from the header, else 0.
  std::int64_t Base() const { return fBase; }
  TStream& Stream() const { return fStream; }
  TPDFStructure& Structure() const { return *fStructure; }

  // The highest number the cross-reference data lists, in use or free.
  std::int32_t MaxObjectNumber() const { return fMaxObjectNumber; }
  std::int32_t GetGeneration(std::int32_t number) const;
  // The cross-reference data lists number, in use or free, once the objects it lost are found.
  bool Lists(std::int32_t number);
  bool IsCompressed(std::int32_t number) const;

  // With a structure: a fresh parse into it. Without: through the cache, in the reader's own structure.
  TPDFObject* GetObject(std::int32_t number, TPDFStructure* structure);
  TPDFObject* GetCachedObject(std::int32_t number);
  TPDFObject* ParseObject(std::int32_t number, TPDFStructure* structure);
  // The object's text after its "obj" keyword; empty when the number is unknown.
  std::string GetObjectText(std::int32_t number);
  // The text of object number, entry index of an object stream; empty when the stream does not hold it.
  std::string GetObjectFromStream(std::int32_t streamNumber, std::int32_t number, std::int32_t index);

  // The value of key in the newest trailer that has it, a reference resolved through the cache;
  // nullptr unless it is a dictionary.
  TPDFDictionary* GetTrailerDictionary(std::string_view key);
  // The same search without resolving; nullptr unless the value is a reference.
  TPDFIndRef* GetTrailerRef(std::string_view key);

  // Makes the newest trailer fit a rewritten file: /Size, /Root and /Info, a new second /ID string (or a
  // new /ID), and no keys of cross-reference streams, hybrid sections or update chains.
  void PrepareTrailer();

  // Called by PrepareTrailer when it had to create the /ID.
  std::function<void(TSmartPDFReader& reader)> OnIDCreated;
  // Called when an object stream of an encrypted file is loaded, before its data is decoded.
  std::function<void(std::int32_t number, TPDFStream* stream)> OnObjectStreamLoaded;
  // Called for every object parsed from its own place in the file (not out of an object stream), before
  // anyone sees it.
  std::function<void(std::int32_t number, TPDFObject* object)> OnObjectParsed;

private:
  struct TObjectStream {
    std::string Data;  // decoded
    std::int64_t First = 0;
    std::vector<std::pair<std::int64_t, std::int64_t>> Pairs;  // (object number, offset after First)
  };

  void Open();
  bool CheckHeader();
  bool LoadXRef();
  // Reads the cross-reference data with offsets counted from base; true when the catalogue and its page
  // tree can be read.
  bool LoadXRefFrom(std::int64_t base);
  // Rebuilds the cross-reference data from the objects' headers and the trailers found in the file;
  // true when the catalogue and its page tree can be read.
  bool RebuildXRef();
  bool HasPageTree();
  // Fills, once, the entries the cross-reference data left free or lost with what a rebuild finds.
  void AddLostEntries();
  // Drops every entry, trailer and cached object; offsets count from base from now on.
  void Forget(std::int64_t base);
  void BindXRefEvents();
  void OnXRefEntry(std::int32_t number, std::int64_t value1, char type, std::int32_t value2);
  void OnXRefTrailer(const std::string& text);
  // The entry of number, nullptr when the cross-reference data does not list it.
  const TSmartPDFXRefEntry* Entry(std::int32_t number) const;
  // The type of number's entry, 0 when it has none.
  char EntryType(std::int32_t number) const;
  const TObjectStream* LoadObjectStream(std::int32_t number);

  TStream& fStream;
  std::int64_t fSize;
  TPDFXRefReader fSections;  // finds and walks the cross-reference sections; reads windows of the file
  std::string fVersion;
  std::unique_ptr<TPDFStructure> fStructure;
  TPDFDictionary* fTrailer = nullptr;
  std::uint8_t fStatus = kLoaded;
  std::int64_t fStartOffset = 0;
  std::int64_t fHeaderOffset = 0;
  std::int64_t fBase = 0;
  bool fEncrypted = false;
  bool fXRefStream = false;
  bool fRepaired = false;
  bool fLostEntriesAdded = false;
  // By number. Real files number their objects far beyond their count (and their size in bytes), so only
  // the numbers listed take room.
  std::unordered_map<std::int32_t, TSmartPDFXRefEntry> fEntries;
  std::int32_t fMaxObjectNumber = 0;
  std::int32_t fSection = 0;                // sections begun so far
  std::int32_t fHybridSection = -1;         // the table whose /XRefStm section is being read
  TSortedNumberList fKnownOffsets;
  TObjectHeaderIndex fHeaderIndex;  // where each object's header is, for entries that miss it
  std::vector<TPDFDictionary*> fTrailers;  // newest first
  std::map<std::int32_t, std::unique_ptr<TObjectStream>> fObjectStreams;
  std::vector<std::pair<std::int32_t, TPDFObject*>> fCache;  // oldest first
  std::int32_t fCacheCapacity = 100;
  std::int32_t fParseDepth = 0;
};

}  // namespace pvx
