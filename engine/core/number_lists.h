// Number lists of the cross-reference and direct-access bookkeeping.
#pragma once

#include <bitset>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/tobject.h"

namespace pvx {

class TParvixIntegerList : public TObject {
public:
  std::int32_t Count() const { return static_cast<std::int32_t>(fValues.size()); }
  // The value at index; 0 when the index is out of range.
  std::int32_t Get(std::int32_t index) const;
  // Appends and returns the new index.
  std::int32_t Add(std::int32_t value);
  // Ascending.
  void Sort();
  // The first index holding value, or -1.
  std::int32_t IndexOf(std::int32_t value) const;

private:
  std::vector<std::int32_t> fValues;
};

// File offsets, asked for the offset that follows a given one.
class TSortedNumberList : public TObject {
public:
  // Appends without ordering; call Sort before NextAfter.
  void Add(std::int64_t value) { fValues.push_back(value); }
  void Sort();
  // The first number greater than value; the last number when none is; 0 for an empty list.
  std::int64_t NextAfter(std::int64_t value) const;

private:
  std::vector<std::int64_t> fValues;
};

// A set of non-negative numbers (object numbers) in pages of presence flags made on demand.
class TPVXSortedUniqueIntegerList : public TObject {
public:
  // Marks n present; true when it was absent. A negative n is never added.
  bool Add(std::int32_t n);
  bool Contains(std::int32_t n) const;
  void Clear() { fPages.clear(); }

private:
  static constexpr std::int32_t kPageSize = 65536;
  using TPage = std::bitset<kPageSize>;
  std::vector<std::unique_ptr<TPage>> fPages;
};

}  // namespace pvx
