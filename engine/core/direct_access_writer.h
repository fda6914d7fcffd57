// Writing a PDF file, or an update appended to one, object by object onto a stream: the header, numbered
// objects given as text, then one cross-reference table or stream with the trailer, "startxref" and the
// end marker. Where each object went is remembered, so the cross-reference section needs no second pass.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/tobject.h"
#include "platform/os/stream.h"

namespace pvx {

class TPDFDictionary;

class TSmartPDFWriter : public TObject {
public:
  // Writes from the stream's current position on. The stream stays the caller's. Write errors of the
  // stream propagate as exceptions.
  explicit TSmartPDFWriter(TStream& stream);
  TSmartPDFWriter(const TSmartPDFWriter&) = delete;
  TSmartPDFWriter& operator=(const TSmartPDFWriter&) = delete;

  void WriteHeader(std::string_view version);
  // Writes "N G obj", the text (an object in PDF syntax) and "endobj".
  void WriteObject(std::int32_t number, std::int32_t generation, std::string_view text);
  // Stream position of the first object written under number, 0 when none.
  std::int64_t ObjectPosition(std::int32_t number) const;
  // Byte length of that object as written, 0 when none.
  std::int64_t ObjectLength(std::int32_t number) const;

  // base is added to every offset written: 0 for a whole file, the length of the file being updated for
  // an update written apart and appended to it. A full table lists every number up to the highest written
  // (unwritten numbers chained as free entries) and sets the trailer's /Size; otherwise only the written
  // numbers are listed in runs, after the free head of object 0, and the caller sets /Size.
  void WriteXRefTable(TPDFDictionary* trailer, std::int64_t base, bool full);
  // The trailer becomes the dictionary of a cross-reference stream numbered by its /Size (raised by one).
  void WriteXRefStream(TPDFDictionary* trailer, std::int64_t base);

private:
  struct TRecord {
    std::int32_t Number;
    std::int32_t Generation;
    std::int64_t Position;
    std::int64_t Length;
  };

  void Write(std::string_view bytes);
  void Flush();
  void WriteTrailerEnd(std::int64_t startXRef);
  // The recorded numbers, ascending, each once with its first record.
  std::vector<const TRecord*> SortedRecords() const;

  TStream& fStream;
  std::int64_t fPosition;  // where the next byte goes
  std::string fBuffer;     // written bytes not yet handed to the stream
  std::vector<TRecord> fRecords;
  std::unordered_map<std::int32_t, std::size_t> fFirstRecord;
};

}  // namespace pvx
