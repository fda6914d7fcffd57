// Finding and walking the cross-reference sections of a PDF file: classic tables, cross-reference streams,
// hybrid files and the /Prev chain of incremental updates. The reader keeps nothing: everything it finds
// goes to its owner through the events, newest section first, its entries before its trailer, then a
// hybrid stream, then the previous section.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>

#include "engine/core/object_headers.h"
#include "platform/os/stream.h"

namespace pvx {

class TPDFXRefReader {
public:
  // type 'n': value1 = byte offset, value2 = generation; 'c': value1 = object stream number, value2 = index
  // in it; 'f': the free entry's fields; ' ': an unknown stream entry type, values 0. A table entry with
  // another type byte passes that byte on.
  using TEntryEvent = std::function<void(std::int32_t number, std::int64_t value1, char type, std::int32_t value2)>;
  // The serialised trailer dictionary of a table, or the dictionary of a cross-reference stream.
  using TTrailerEvent = std::function<void(const std::string& text)>;
  // The offset of each section when its reading begins, its negation when reading it failed.
  using TSectionEvent = std::function<void(std::int64_t offset)>;

  explicit TPDFXRefReader(TStream& stream);

  // The offset written after the last "startxref" of the file, 0 when there is none.
  std::int64_t FindStartXRef();
  // Reads as if the stream began at base: a file with junk before its header may count its offsets from
  // the header. Sections read so far are forgotten.
  void SetBase(std::int64_t base);
  // Up to count bytes from offset (a negative offset counts as 0).
  std::string ReadAt(std::int64_t offset, std::int64_t count);
  // Reads the section at offset and every section it links to; true when the whole /Prev chain was read.
  bool ReadSection(std::int64_t offset);
  // The two section readers: at the offset just after "xref", respectively just after " obj".
  bool ReadXRefTable(std::int64_t position);
  bool ReadXRefStream(std::int64_t position);
  // For a file whose cross-reference data is lost: reports an in-use entry for every object header of the
  // file (the last definition of a number first), an entry for every object of the object streams among
  // them, and the trailers found (the newest that names the catalogue first; when none does, one made to
  // name the catalogue object). Offsets count from the stream's start. True when objects and a trailer
  // with /Root were found. Time and memory grow with the file, never beyond.
  bool Rebuild(TObjectHeaderIndex& index);
  // Offset of the first occurrence of needle at or after start, -1 when none.
  std::int64_t FindFirstFrom(std::string_view needle, std::int64_t start);

  TEntryEvent OnEntry;
  TTrailerEvent OnTrailer;
  TSectionEvent OnSection;
  bool HasXRefStm = false;

private:
  // Reports a failed section; gives result back.
  bool Finish(std::int64_t offset, bool result);
  // Offset of the last occurrence of needle that ends at or before end, -1 when none; reads backwards in
  // overlapping windows.
  std::int64_t FindLastBefore(std::string_view needle, std::int64_t end);

  void ReportEntry(std::int32_t number, std::int64_t value1, char type, std::int32_t value2);
  // The first position at or after position that is neither white space nor inside a comment.
  std::int64_t SkipWhiteSpaceAndComments(std::int64_t position);

  TStream& fStream;
  std::int64_t fBase = 0;
  std::int64_t fSize;
  std::set<std::int64_t> fVisited;  // sections read so far: a /Prev or /XRefStm loop ends the walk
};

}  // namespace pvx
