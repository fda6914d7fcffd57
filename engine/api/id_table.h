// The integer ids by which the engine interface names its documents, fonts and PDF objects to callers that
// never hold an engine pointer.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <variant>
#include <vector>

namespace pvx {

class TPDFDocument;
class TPDFFont;
class TPDFObject;

class TParvixIdTable {
public:
  // Every id carries all bits of the tag; its low 27 bits are the index into the table.
  static constexpr std::int32_t kIdTag = 0x58000000;
  static constexpr std::int32_t kIndexMask = 0x7FFFFFF;

  using TItem = std::variant<TPDFDocument*, TPDFFont*, TPDFObject*>;

  // The id of item, appended when it has none yet; 0 for nullptr. owner is the document the item lives in
  // (a document is its own owner).
  std::int32_t ObjectToID(TItem item, const TPDFDocument* owner);

  // The item an id names, with its owner; nothing for an id outside the table or of a forgotten item.
  struct TEntry {
    TItem Item;
    const TPDFDocument* Owner = nullptr;
  };
  const TEntry* Find(std::int32_t id) const;

  // A document that goes frees everything in it: its slots stay taken so that the other ids keep their
  // values, but none of its ids resolves any more.
  void ForgetDocument(const TPDFDocument* document);

private:
  std::vector<TEntry> fEntries;
  std::vector<bool> fForgotten;  // parallel to fEntries
  std::unordered_map<const void*, std::int32_t> fIndexOf;  // live items only
};

}  // namespace pvx
