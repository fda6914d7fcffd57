#include "engine/core/xref_reader.h"

#include <algorithm>
#include <vector>

#include "engine/core/object_headers.h"
#include "engine/core/pdf_chars.h"
#include "engine/core/pdf_numbers.h"
#include "engine/core/pdf_structure.h"

namespace pvx {

namespace {

constexpr std::int64_t kSearchWindow = 1024;
constexpr std::int64_t kTrailerWindow = 2048;
constexpr std::int64_t kStreamWindow = 20480;
// Far more sections than any real file has; a file that chains more is not read further.
constexpr std::size_t kMaxSections = 100000;

std::string_view Trim(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= 32) text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 32) text.remove_suffix(1);
  return text;
}

// A field of a cross-reference stream entry, big-endian. Width 0 reads 0; widths above 8 read 0 and do not
// move the cursor.
std::int64_t ReadField(std::string_view data, std::size_t& cursor, std::int64_t width) {
  if (width <= 0 || width > 8) return 0;
  std::uint64_t value = 0;
  for (std::int64_t i = 0; i < width; ++i) value = (value << 8) | static_cast<unsigned char>(data[cursor++]);
  return static_cast<std::int64_t>(value & 0x7FFFFFFFFFFFFFFF);
}

std::int64_t NumberOr(const TPDFObject* object, std::int64_t fallback) {
  const TPDFNumeric* number = pdf_cast<TPDFNumeric>(object);
  return number ? number->GetInteger() : fallback;
}

}  // namespace

TPDFXRefReader::TPDFXRefReader(TStream& stream) : fStream(stream), fSize(stream.Size()) {}

void TPDFXRefReader::SetBase(std::int64_t base) {
  fBase = std::clamp<std::int64_t>(base, 0, fStream.Size());
  fSize = fStream.Size() - fBase;
  fVisited.clear();
}

std::string TPDFXRefReader::ReadAt(std::int64_t offset, std::int64_t count) {
  offset = std::max<std::int64_t>(offset, 0);
  count = std::min(count, fSize - offset);
  if (count <= 0) return {};
  // The size is known: one seek and one read, where the stream's own ReadString asks for it again (every
  // object of a direct-access read comes through here).
  std::string bytes(static_cast<std::size_t>(count), '\0');
  fStream.SetPosition(fBase + offset);
  bytes.resize(static_cast<std::size_t>(std::max<std::int64_t>(0, fStream.Read(bytes.data(), count))));
  return bytes;
}

std::int64_t TPDFXRefReader::FindLastBefore(std::string_view needle, std::int64_t end) {
  const std::int64_t overlap = static_cast<std::int64_t>(needle.size()) - 1;
  for (std::int64_t windowEnd = std::min(end, fSize); windowEnd > overlap;) {
    const std::int64_t windowStart = std::max<std::int64_t>(0, windowEnd - kSearchWindow);
    const std::string window = ReadAt(windowStart, windowEnd - windowStart);
    const std::size_t found = window.rfind(needle);
    if (found != std::string::npos) return windowStart + static_cast<std::int64_t>(found);
    if (windowStart == 0) break;
    windowEnd = windowStart + overlap;
  }
  return -1;
}

std::int64_t TPDFXRefReader::FindFirstFrom(std::string_view needle, std::int64_t start) {
  const std::int64_t overlap = static_cast<std::int64_t>(needle.size()) - 1;
  for (std::int64_t windowStart = std::max<std::int64_t>(start, 0); windowStart < fSize;) {
    const std::string window = ReadAt(windowStart, kSearchWindow * 16);
    const std::size_t found = window.find(needle);
    if (found != std::string::npos) return windowStart + static_cast<std::int64_t>(found);
    if (windowStart + static_cast<std::int64_t>(window.size()) >= fSize) break;
    windowStart += static_cast<std::int64_t>(window.size()) - overlap;
  }
  return -1;
}

std::int64_t TPDFXRefReader::FindStartXRef() {
  // The end marker; a file cut inside its last "%%EOF" still counts from that marker.
  std::int64_t marker = -1;
  const std::string tail = ReadAt(fSize - 10, 10);
  const std::size_t partial = tail.find("%%E");
  if (partial != std::string::npos && tail.compare(partial, 5, "%%EOF") != 0)
    marker = fSize - static_cast<std::int64_t>(tail.size()) + static_cast<std::int64_t>(tail.rfind("%%E"));
  else
    marker = FindLastBefore("%%EOF", fSize);
  if (marker < 0) return 0;

  const std::int64_t keyword = FindLastBefore("startxref", marker);
  if (keyword < 0) return 0;
  const std::int64_t numbersStart = keyword + 9;
  const std::string numbers = ReadAt(numbersStart, marker - numbersStart);

  std::int64_t result = 0;
  std::size_t lineStart = 0;
  while (lineStart <= numbers.size()) {
    std::size_t lineEnd = numbers.find_first_of(std::string_view("\r\n\0", 3), lineStart);
    if (lineEnd == std::string::npos) lineEnd = numbers.size();
    std::string_view line = Trim(std::string_view(numbers).substr(lineStart, lineEnd - lineStart));
    line = Trim(line.substr(0, line.find('%')));
    const std::int64_t value = TextToInt64Def(line, 0);
    if (value > 0) result = value;
    lineStart = lineEnd + 1;
  }
  return result;
}

bool TPDFXRefReader::ReadSection(std::int64_t offset) {
  // A section already read ends the walk: /Prev and /XRefStm chains may loop.
  if (!fVisited.insert(offset).second) return true;
  if (fVisited.size() > kMaxSections) return false;
  if (OnSection) OnSection(offset);

  // Producers miss the section a little: the offset may fall on the white space before it.
  std::int64_t start = offset;
  for (const std::string gap = ReadAt(offset, 64); start - offset < static_cast<std::int64_t>(gap.size()) &&
                                                    IsPDFWhiteSpace(static_cast<unsigned char>(gap[start - offset]));)
    ++start;
  const std::string at = ReadAt(start, 24);
  if (at.starts_with("xref") && (at.size() == 4 || IsPDFWhiteSpace(static_cast<unsigned char>(at[4]))))
    return Finish(offset, ReadXRefTable(start + 4));
  if (const std::optional<TObjectHeader> header = ObjectHeaderAt(at, 0))
    return Finish(offset, ReadXRefStream(start + static_cast<std::int64_t>(header->End)));

  // Otherwise the keywords near the offset tell; nine bytes more in front show an "xref" that ends a
  // "startxref" even when the window starts inside it.
  const std::int64_t window = std::max<std::int64_t>(0, offset - 10);
  const std::int64_t lookBack = std::min<std::int64_t>(window, 9);
  const std::string head = ReadAt(window - lookBack, 40 + lookBack);
  const auto inWindow = [&](std::size_t found) {
    return found == std::string::npos ? found : found - static_cast<std::size_t>(lookBack);
  };
  std::size_t x = head.find("xref", static_cast<std::size_t>(lookBack));
  while (x != std::string::npos && x >= 5 && head.compare(x - 5, 5, "start") == 0) x = head.find("xref", x + 4);
  x = inWindow(x);
  const std::size_t o = inWindow(head.find(" obj", static_cast<std::size_t>(lookBack)));

  bool result = false;
  if (x == std::string::npos && o != std::string::npos)
    result = ReadXRefStream(window + static_cast<std::int64_t>(o) + 4);
  else if (x != std::string::npos && (o == std::string::npos || o > x))
    result = ReadXRefTable(window + static_cast<std::int64_t>(x) + 4);
  return Finish(offset, result);
}

bool TPDFXRefReader::Finish(std::int64_t offset, bool result) {
  if (!result && OnSection) OnSection(-offset);
  return result;
}

void TPDFXRefReader::ReportEntry(std::int32_t number, std::int64_t value1, char type, std::int32_t value2) {
  if (OnEntry) OnEntry(number, value1, type, value2);
}

std::int64_t TPDFXRefReader::SkipWhiteSpaceAndComments(std::int64_t position) {
  // Most tables have nothing to skip: a short look suffices, and a long comment takes more looks.
  constexpr std::int64_t kLook = 64;
  bool inComment = false;
  for (;;) {
    const std::string window = ReadAt(position, kLook);
    if (window.empty()) return position;
    for (const char c : window) {
      if (inComment)
        inComment = c != '\r' && c != '\n';
      else if (c == '%')
        inComment = true;
      else if (!IsPDFWhiteSpace(static_cast<unsigned char>(c)))
        return position;
      ++position;
    }
  }
}

bool TPDFXRefReader::ReadXRefTable(std::int64_t position) {
  for (;;) {
    // Subsection header: first number and count. Comment lines before it are no part of the table, as
    // every other reader takes them.
    position = SkipWhiteSpaceAndComments(position);
    const std::string header = ReadAt(position, 20);
    if (header.substr(0, 3).find('%') != std::string::npos || header.find("trailer") != std::string::npos) break;
    std::size_t i = 0;
    auto skipToDigit = [&] {
      while (i < header.size() && !IsDigitChar(static_cast<unsigned char>(header[i]))) ++i;
    };
    auto digits = [&] {
      const std::size_t start = i;
      while (i < header.size() && IsDigitChar(static_cast<unsigned char>(header[i]))) ++i;
      return std::string_view(header).substr(start, i - start);
    };
    skipToDigit();
    const std::int32_t first = TextToIntDef(digits(), -1);
    skipToDigit();
    const std::int64_t count = TextToInt64Def(digits(), 0);
    if (i < header.size()) ++i;
    skipToDigit();
    if (first < 0 || count <= 0) break;
    position += static_cast<std::int64_t>(i);

    // Entries of an offset, a generation and a type byte, each on its own line: 18 bytes and an end of line
    // as written, but also with other white space, short numbers or words after the type. A count larger
    // than the file ends with the file.
    const std::int64_t available = std::max<std::int64_t>(0, fSize - position);
    const std::int64_t wanted = std::min(count, available / 18 + 1);
    std::string entries = ReadAt(position, wanted * 20 + kTrailerWindow);
    std::size_t q = 0;
    auto skip = [&](auto&& inSet) {
      for (;;) {
        while (q < entries.size() && inSet(static_cast<unsigned char>(entries[q]))) ++q;
        if (q < entries.size()) return;
        const std::string more = ReadAt(position + static_cast<std::int64_t>(entries.size()), kTrailerWindow);
        if (more.empty()) return;
        entries += more;
      }
    };
    auto field = [&](std::size_t maxDigits) {
      skip([](unsigned char c) { return c == ' ' || c == '\t'; });
      const std::size_t start = q;
      skip([&](unsigned char c) { return IsDigitChar(c) && q - start < maxDigits; });
      return std::string_view(entries).substr(start, q - start);
    };
    struct TRow {
      std::int64_t Offset = 0;
      std::int32_t Generation = 0;
      char Type = 0;  // 0 for a garbled row, which stands for its number but tells nothing
    };
    std::vector<TRow> rows;
    while (static_cast<std::int64_t>(rows.size()) < wanted) {
      skip([](unsigned char c) { return IsPDFWhiteSpace(c); });
      if (q >= entries.size() || entries.compare(q, 7, "trailer") == 0) break;
      // A comment line between rows stands for no object: the rows after it keep their numbers.
      if (entries[q] == '%') {
        skip([](unsigned char c) { return c != '\r' && c != '\n'; });
        continue;
      }
      const std::string_view offsetDigits = field(20);
      const std::string_view generationDigits = field(10);
      skip([](unsigned char c) { return c == ' ' || c == '\t'; });
      TRow& row = rows.emplace_back();
      if (!offsetDigits.empty() && !generationDigits.empty() && q < entries.size())
        row = {TextToInt64Def(offsetDigits, 0), TextToIntDef(generationDigits, 0), entries[q++]};
      // Whatever else the line holds is no entry.
      skip([](unsigned char c) { return c != '\r' && c != '\n'; });
    }
    // A subsection numbered from 1 whose first row is the head of the free list: its rows belong one number
    // lower, as the row after the head shows when it opens object 1.
    std::int64_t number = first;
    if (first == 1 && rows.size() > 1 && rows[0].Type == 'f' && rows[0].Offset == 0 && rows[1].Type == 'n') {
      const std::optional<TObjectHeader> one = ObjectHeaderAt(ReadAt(rows[1].Offset, 32), 0);
      if (one && one->Number == 1) number = 0;
    }
    for (const TRow& row : rows) {
      if (number > INT32_MAX) break;
      if (row.Type) ReportEntry(static_cast<std::int32_t>(number), row.Offset, row.Type, row.Generation);
      ++number;
    }
    skip([](unsigned char c) { return IsPDFWhiteSpace(c); });
    position += static_cast<std::int64_t>(q);
    if (position >= fSize) break;
  }

  const std::int64_t keyword = FindFirstFrom("trailer", position);
  if (keyword < 0) return false;
  std::string text = ReadAt(keyword, kTrailerWindow);
  text.erase(0, 7);
  if (text.find("<<") == std::string::npos || text.find(">>") == std::string::npos) return false;
  TPDFStructure scratch;
  const TPDFDictionary* trailer = pdf_cast<TPDFDictionary>(scratch.ParseObject(text));
  if (!trailer) return false;
  if (OnTrailer) OnTrailer(trailer->SaveToString());

  if (const TPDFNumeric* hybrid = pdf_cast<TPDFNumeric>(trailer->GetValue("XRefStm"))) {
    HasXRefStm = true;
    ReadSection(hybrid->GetInteger());
  }
  if (const TPDFNumeric* prev = pdf_cast<TPDFNumeric>(trailer->GetValue("Prev"))) return ReadSection(prev->GetInteger());
  return true;
}

bool TPDFXRefReader::ReadXRefStream(std::int64_t position) {
  // Grow the window until the dictionary and the "stream" keyword after it are inside it.
  TPDFStructure scratch;
  std::string text;
  std::size_t consumed = 0;
  TPDFDictionary* dictionary = nullptr;
  for (std::int64_t length = kStreamWindow;; length = std::min(length * 2, fSize - position)) {
    text = ReadAt(position, length);
    scratch.Clear();
    dictionary = pdf_cast<TPDFDictionary>(scratch.ParseObjectAt(text, consumed));
    const bool complete = consumed < text.size() && text.find("stream", consumed) != std::string::npos;
    if (complete || position + static_cast<std::int64_t>(text.size()) >= fSize) break;
  }
  if (!dictionary) return false;
  const TPDFName* type = pdf_cast<TPDFName>(dictionary->GetValue("Type"));
  const TPDFNumeric* size = pdf_cast<TPDFNumeric>(dictionary->GetValue("Size"));
  if (!type || type->GetValue() != "XRef" || !size) return false;

  struct TPair {
    std::int64_t first, count;
  };
  std::vector<TPair> pairs;
  if (const TPDFArray* index = pdf_cast<TPDFArray>(dictionary->GetValue("Index"))) {
    for (std::int32_t i = 0; i + 1 < index->Count(); i += 2)
      pairs.push_back({NumberOr(index->GetItem(i), 0), NumberOr(index->GetItem(i + 1), 0)});
  } else {
    pairs.push_back({0, size->GetInteger()});
  }
  const std::int64_t prev = NumberOr(dictionary->GetValue("Prev"), 0);

  const TPDFArray* widths = pdf_cast<TPDFArray>(dictionary->GetValue("W"));
  const std::size_t keyword = text.find("stream", consumed);
  const TPDFNumeric* length = pdf_cast<TPDFNumeric>(dictionary->GetValue("Length"));
  if (widths && widths->Count() >= 3 && keyword != std::string::npos && length) {
    const std::int64_t w0 = NumberOr(widths->GetItem(0), 0);
    const std::int64_t w1 = NumberOr(widths->GetItem(1), 0);
    const std::int64_t w2 = NumberOr(widths->GetItem(2), 0);
    std::size_t start = keyword + 6;
    while (start < text.size() && (text[start] == 0 || text[start] == 9 || text[start] == 12 || text[start] == 32))
      ++start;
    bool hasData = false;
    if (start < text.size() && text[start] == '\r') {
      hasData = true;
      ++start;
      if (start < text.size() && text[start] == '\n') ++start;
    } else if (start < text.size() && text[start] == '\n') {
      hasData = true;
      ++start;
    }
    if (hasData) {
      const std::string raw = ReadAt(position + static_cast<std::int64_t>(start), length->GetInteger());
      TPDFStream* stream = scratch.NewStreamFrom(raw, dictionary);
      const std::string data = raw.empty() ? std::string() : stream->GetDecodedData();
      // Each field of width 1..8 moves the cursor; entries that the data does not hold are not reported.
      auto moves = [](std::int64_t w) { return w > 0 && w <= 8 ? w : 0; };
      const std::size_t entrySize = static_cast<std::size_t>(moves(w0) + moves(w1) + moves(w2));
      std::size_t cursor = 0;
      for (const TPair& pair : pairs) {
        if (entrySize == 0) break;
        for (std::int64_t k = pair.first; k < pair.first + pair.count; ++k) {
          if (cursor + entrySize > data.size() || k < 0 || k > INT32_MAX) break;
          const std::int64_t kind = w0 == 0 ? 1 : ReadField(data, cursor, w0);
          const std::int64_t value1 = ReadField(data, cursor, w1);
          const std::int64_t value2 = ReadField(data, cursor, w2);
          const std::int32_t number = static_cast<std::int32_t>(k);
          const std::int32_t second = static_cast<std::int32_t>(std::min<std::int64_t>(value2, INT32_MAX));
          switch (kind) {
            case 0: ReportEntry(number, value1, 'f', second); break;
            case 1: ReportEntry(number, value1, 'n', second); break;
            case 2: ReportEntry(number, value1, 'c', second); break;
            default: ReportEntry(number, 0, ' ', 0);
          }
        }
      }
    }
  }
  if (OnTrailer) OnTrailer(dictionary->SaveToString());
  if (prev >= 1) return ReadSection(prev);
  return true;
}

}  // namespace pvx
