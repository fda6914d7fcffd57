#include "engine/core/direct_access_writer.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/pdf_structure.h"

namespace pvx {

namespace {

// Bytes gathered before they go to the stream in one write.
constexpr std::size_t kBufferSize = 1 << 20;

std::string TableEntry(std::int64_t value, std::int32_t generation, char type) {
  char entry[40];
  std::snprintf(entry, sizeof entry, "%010lld %05d %c \n", static_cast<long long>(value), generation, type);
  return entry;
}

void AppendBigEndian(std::string& out, std::int64_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>((static_cast<std::uint64_t>(value) >> (8 * i)) & 0xFF);
}

// Bytes needed to hold value, at least one.
int ByteWidth(std::int64_t value) {
  int width = 1;
  while (width < 8 && (static_cast<std::uint64_t>(value) >> (8 * width)) != 0) ++width;
  return width;
}

}  // namespace

TSmartPDFWriter::TSmartPDFWriter(TStream& stream) : fStream(stream), fPosition(stream.Position()) {}

void TSmartPDFWriter::Write(std::string_view bytes) {
  if (fBuffer.size() + bytes.size() > kBufferSize) Flush();
  // Large pieces (stream data) go straight to the stream instead of through the buffer.
  if (bytes.size() > kBufferSize)
    fStream.WriteString(bytes);
  else
    fBuffer += bytes;
  fPosition += static_cast<std::int64_t>(bytes.size());
}

void TSmartPDFWriter::Flush() {
  if (fBuffer.empty()) return;
  fStream.WriteString(fBuffer);
  fBuffer.clear();
}

void TSmartPDFWriter::WriteHeader(std::string_view version) {
  Write("%PDF-");
  Write(version);
  Write("\n%\xE2\xE3\xCF\xD3\n");
}

void TSmartPDFWriter::WriteObject(std::int32_t number, std::int32_t generation, std::string_view text) {
  const std::int64_t position = fPosition;
  Write(std::to_string(number) + " " + std::to_string(generation) + " obj\n");
  Write(text);
  if (text.empty() || text.back() != '\n') Write("\n");
  Write("endobj\n");
  fFirstRecord.emplace(number, fRecords.size());
  fRecords.push_back({number, generation, position, fPosition - position});
}

std::int64_t TSmartPDFWriter::ObjectPosition(std::int32_t number) const {
  const auto found = fFirstRecord.find(number);
  return found == fFirstRecord.end() ? 0 : fRecords[found->second].Position;
}

std::int64_t TSmartPDFWriter::ObjectLength(std::int32_t number) const {
  const auto found = fFirstRecord.find(number);
  return found == fFirstRecord.end() ? 0 : fRecords[found->second].Length;
}

std::vector<const TSmartPDFWriter::TRecord*> TSmartPDFWriter::SortedRecords() const {
  std::vector<const TRecord*> records;
  records.reserve(fFirstRecord.size());
  for (const auto& [number, index] : fFirstRecord) records.push_back(&fRecords[index]);
  std::sort(records.begin(), records.end(), [](const TRecord* a, const TRecord* b) { return a->Number < b->Number; });
  return records;
}

void TSmartPDFWriter::WriteTrailerEnd(std::int64_t startXRef) {
  Write("startxref\n" + std::to_string(startXRef) + "\n%%EOF\n");
  Flush();
}

void TSmartPDFWriter::WriteXRefTable(TPDFDictionary* trailer, std::int64_t base, bool full) {
  const std::int64_t startXRef = fPosition + base;
  Write("xref\n");
  const std::vector<const TRecord*> records = SortedRecords();
  const std::int32_t highest = records.empty() ? 0 : std::max(records.back()->Number, 0);
  if (full) {
    std::vector<const TRecord*> byNumber(static_cast<std::size_t>(highest) + 1, nullptr);
    for (const TRecord* record : records)
      if (record->Number >= 0) byNumber[static_cast<std::size_t>(record->Number)] = record;
    // Free entries chain from object 0 through every unwritten number, so each names the next one above.
    std::vector<std::int32_t> nextFree(byNumber.size(), 0);
    std::int32_t next = 0;
    for (std::int32_t n = highest; n >= 0; --n) {
      nextFree[static_cast<std::size_t>(n)] = next;
      if (!byNumber[static_cast<std::size_t>(n)] && n != 0) next = n;
    }
    Write("0 " + std::to_string(highest + 1) + "\n");
    for (std::int32_t n = 0; n <= highest; ++n) {
      const TRecord* record = byNumber[static_cast<std::size_t>(n)];
      if (record && n != 0)
        Write(TableEntry(record->Position + base, record->Generation, 'n'));
      else
        Write(TableEntry(nextFree[static_cast<std::size_t>(n)], n == 0 ? 65535 : 1, 'f'));
    }
    trailer->SetValue("Size", trailer->Structure()->NewNumeric(highest + 1.0));
  } else {
    // Runs of consecutive numbers; the first starts at 0 with the free head.
    std::vector<const TRecord*> entries;
    entries.push_back(nullptr);
    for (const TRecord* record : records)
      if (record->Number > 0) entries.push_back(record);
    std::size_t i = 0;
    while (i < entries.size()) {
      const std::int32_t first = entries[i] ? entries[i]->Number : 0;
      std::size_t j = i + 1;
      while (j < entries.size() && entries[j]->Number == first + static_cast<std::int32_t>(j - i)) ++j;
      Write(std::to_string(first) + " " + std::to_string(j - i) + "\n");
      for (std::size_t k = i; k < j; ++k)
        Write(entries[k] ? TableEntry(entries[k]->Position + base, entries[k]->Generation, 'n')
                         : TableEntry(0, 65535, 'f'));
      i = j;
    }
  }
  Write("trailer\n");
  std::string text = trailer->SaveToString();
  if (text.empty() || text.back() != '\n') text += '\n';
  Write(text);
  WriteTrailerEnd(startXRef);
}

void TSmartPDFWriter::WriteXRefStream(TPDFDictionary* trailer, std::int64_t base) {
  TPDFStructure& s = *trailer->Structure();
  const std::int64_t startXRef = fPosition + base;
  const std::vector<const TRecord*> records = SortedRecords();
  std::int32_t number = records.empty() ? 1 : std::max(records.back()->Number, 0) + 1;
  if (const TPDFNumeric* size = pdf_cast<TPDFNumeric>(trailer->GetValue("Size")))
    number = static_cast<std::int32_t>(std::clamp<std::int64_t>(size->GetInteger(), 1, INT32_MAX - 1));
  trailer->SetValue("Size", s.NewNumeric(number + 1.0));

  // The stream lists itself, at the position where it is about to be written, which is also the
  // largest offset: the offset field is made wide enough for it.
  struct TEntry {
    std::int32_t Number;
    std::int64_t Offset;
    std::int32_t Generation;
  };
  std::vector<TEntry> entries;
  for (const TRecord* record : records)
    if (record->Number > 0 && record->Number != number)
      entries.push_back({record->Number, record->Position + base, record->Generation});
  entries.push_back({number, startXRef, 0});
  std::sort(entries.begin(), entries.end(), [](const TEntry& a, const TEntry& b) { return a.Number < b.Number; });
  const int offsetWidth = ByteWidth(startXRef);

  std::string data;
  std::string index;
  for (std::size_t i = 0; i < entries.size();) {
    std::size_t j = i + 1;
    while (j < entries.size() && entries[j].Number == entries[i].Number + static_cast<std::int32_t>(j - i)) ++j;
    index += std::to_string(entries[i].Number) + " " + std::to_string(j - i) + " ";
    for (std::size_t k = i; k < j; ++k) {
      data += '\x01';
      AppendBigEndian(data, entries[k].Offset, offsetWidth);
      AppendBigEndian(data, std::clamp(entries[k].Generation, 0, 65535), 2);
    }
    i = j;
  }
  trailer->SetValue("Type", s.NewName("XRef"));
  trailer->SetValue("Index", s.ParseObject("[ " + index + "]"));
  trailer->SetValue("W", s.ParseObject("[ 1 " + std::to_string(offsetWidth) + " 2 ]"));
  trailer->SetValue("Length", s.NewNumeric(static_cast<double>(data.size())));
  WriteObject(number, 0, trailer->SaveToString() + "stream\n" + data + "\nendstream");
  WriteTrailerEnd(startXRef);
}

}  // namespace pvx
