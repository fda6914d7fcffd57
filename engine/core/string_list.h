// The engine's string list: byte strings, each with an attached object that the list never owns,
// kept in insertion order or sorted. Comparison is ordinal; the plain list folds ASCII case.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/tobject.h"
#include "platform/os/stream.h"

namespace pvx {

struct TParvixStringItem {
  std::string FString;
  TObject* FObject = nullptr;
};

class TParvixStringList : public TObject {
public:
  TParvixStringList() = default;

  // Appends (unsorted) or inserts at the sorted position; a sorted list that already holds an equal
  // string keeps it and its object and returns its index.
  std::int32_t Add(std::string_view text) { return AddObject(text, nullptr); }
  std::int32_t AddObject(std::string_view text, TObject* object);
  void AddStrings(const TParvixStringList& other);
  // index runs 0..Count (Count appends); other indexes are ignored. A sorted list is not re-sorted.
  void Insert(std::int32_t index, std::string_view text) { InsertObject(index, text, nullptr); }
  void InsertObject(std::int32_t index, std::string_view text, TObject* object);
  void Delete(std::int32_t index);
  void Clear();

  std::int32_t Count() const { return static_cast<std::int32_t>(fItems.size()); }
  // The string of an item; empty when the index is out of range.
  const std::string& Get(std::int32_t index) const;
  TObject* GetObject(std::int32_t index) const;
  void Put(std::int32_t index, std::string_view text);
  void PutObject(std::int32_t index, TObject* object);

  std::int32_t IndexOf(std::string_view text) const;
  std::int32_t IndexOfObject(const TObject* object) const;
  // Finds the first "name=value" item whose name compares equal.
  std::int32_t IndexOfName(std::string_view name) const;
  std::string GetValue(std::string_view name) const;
  // Binary search of a sorted list: index is the equal item's when found, else where text would go.
  bool Find(std::string_view text, std::int32_t& index) const;
  int CompareStrings(std::string_view a, std::string_view b) const;

  void Sort();
  bool Sorted() const { return fSorted; }
  // Switching on sorts the items first.
  void SetSorted(bool sorted);
  bool CaseSensitive() const { return fCaseSensitive; }

  // Every string followed by CR LF. Throws std::runtime_error when the stream refuses the bytes.
  void SaveToStream(TStream& stream) const;
  std::string GetText() const;
  // Replaces the items by the lines of text (ended by CR, LF or CR LF; a NUL ends the text).
  void SetText(std::string_view text);

protected:
  explicit TParvixStringList(bool caseSensitive) : fCaseSensitive(caseSensitive) {}

private:
  std::vector<TParvixStringItem> fItems;
  bool fSorted = false;
  bool fCaseSensitive = false;
};

class TParvixCaseSensitiveStringList : public TParvixStringList {
public:
  TParvixCaseSensitiveStringList() : TParvixStringList(true) {}
};

}  // namespace pvx
