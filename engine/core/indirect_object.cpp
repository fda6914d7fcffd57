#include "engine/core/indirect_object.h"

#include <algorithm>

#include "engine/core/object_stream_kind.h"
#include "engine/core/pdf_chars.h"
#include "engine/core/pdf_document.h"
#include "engine/core/pdf_numbers.h"
#include "engine/core/stream_bounds.h"

namespace pvx {

namespace {

// Reads a run of digits and points after skipping other bytes; empty when fewer than two bytes remain.
std::string_view ReadNumberText(std::string_view text, std::size_t& position) {
  while (position < text.size() && !IsDigitChar(static_cast<unsigned char>(text[position])) && text[position] != '.')
    ++position;
  if (position + 2 > text.size()) return {};
  const std::size_t start = position;
  while (position < text.size() && (IsDigitChar(static_cast<unsigned char>(text[position])) || text[position] == '.'))
    ++position;
  return text.substr(start, position - start);
}

}  // namespace

std::string_view TPDFDocument::FileText(const TPDFIndObj& object) {
  if (object.TextOffset <= 0 || object.TextOffset >= static_cast<std::int64_t>(fFileBytes.size())) return {};
  NoteFileRead(object.TextLength);
  return fFileBytes.substr(static_cast<std::size_t>(object.TextOffset), static_cast<std::size_t>(object.TextLength));
}

std::string TPDFDocument::GetObjectText(const TPDFIndObj& object) {
  if (!object.Compressed) return std::string(FileText(object));
  const std::string header = std::to_string(object.Number) + " " + std::to_string(object.Generation) + " obj\r";
  const std::string fallback = header + "null\rendobj";
  const TPDFObjectStream* stream = ObjectStream(object.StreamNumber);
  if (!stream || stream->First <= 0 || stream->N <= 0 || !stream->Offsets) return fallback;
  if (stream->Offsets->Count() < 2 * stream->N) return fallback;
  const auto names = [&](std::int32_t index) {
    const TPDFNumeric* number = pdf_cast<TPDFNumeric>(stream->Offsets->GetItem(2 * index));
    return number && number->GetValue() == object.Number;
  };
  // The stream's own list of numbers decides: an entry whose index names another object finds its object
  // by number instead.
  std::int32_t i = object.StreamIndex;
  if (i < 0 || i >= stream->N || !names(i))
    for (i = 0; i < stream->N && !names(i); ++i) {
    }
  if (i >= stream->N) return fallback;
  const TPDFNumeric* start = pdf_cast<TPDFNumeric>(stream->Offsets->GetItem(2 * i + 1));
  if (!start) return fallback;
  // The object runs from its start to the next object's start, or to the end of the data.
  const std::int64_t dataSize = static_cast<std::int64_t>(stream->Data.size());
  const std::int64_t from = stream->First + start->GetInteger();
  std::int64_t to = dataSize;
  if (i < stream->N - 1)
    if (const TPDFNumeric* next = pdf_cast<TPDFNumeric>(stream->Offsets->GetItem(2 * i + 3)))
      to = stream->First + next->GetInteger();
  if (from < stream->First || from > dataSize) return fallback;
  to = std::clamp(to, from, dataSize);
  return header + stream->Data.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
}

const TPDFObjectStream* TPDFDocument::ObjectStream(std::int32_t number) {
  const auto cached = fObjectStreams.find(number);
  if (cached != fObjectStreams.end()) return cached->second.get();
  const TPDFStream* stream = pdf_cast<TPDFStream>(OnResolveReference(number));
  if (!stream || !IsObjectStream(*stream)) return nullptr;
  auto record = std::make_unique<TPDFObjectStream>();
  const TPDFNumeric* first = pdf_cast<TPDFNumeric>(stream->Dictionary()->GetValue("First"));
  const TPDFNumeric* n = pdf_cast<TPDFNumeric>(stream->Dictionary()->GetValue("N"));
  record->Data = stream->GetDecodedData();
  const std::int64_t dataSize = static_cast<std::int64_t>(record->Data.size());
  // /First and /N must fit the data: each object takes at least two numbers of the header.
  record->First = first ? static_cast<std::int32_t>(std::clamp<std::int64_t>(first->GetInteger(), 0, dataSize)) : 0;
  record->N = n ? static_cast<std::int32_t>(std::clamp<std::int64_t>(n->GetInteger(), 0, record->First / 2 + 1)) : 0;
  // The header lives as long as the stream: in the structure the stream was read into.
  record->Offsets = pdf_cast<TPDFArray>(
      stream->Structure()->ParseObject("[ " + record->Data.substr(0, static_cast<std::size_t>(record->First)) + " ]"));
  return fObjectStreams.emplace(number, std::move(record)).first->second.get();
}

std::string TPDFIndObj::GetRawText() const { return fDocument->GetObjectText(*this); }

TPDFObject* TPDFIndObj::GetObject() {
  if (!Parsed) Parse();
  Decrypt();
  return Object;
}

void TPDFIndObj::Parse() { ParseInto(fDocument->Structure()); }

void TPDFIndObj::Forget() {
  Parsed = false;
  Decrypted = false;
  Object = nullptr;
}

void TPDFIndObj::ParseInto(TPDFStructure& structure) {
  Parsed = true;
  // A file's object is parsed where the file's bytes are, one from an object stream from its own text.
  std::string compressedText;
  std::string_view view;
  if (Compressed) {
    compressedText = GetRawText();
    view = compressedText;
    Decrypted = true;  // its object stream was decrypted as a whole
  } else if (fDocument->LocateObjectText(*this)) {
    view = fDocument->FileText(*this);
  }

  std::size_t position = 0;
  const std::int32_t number = TextToIntDef(ReadNumberText(view, position), -1);
  const std::int32_t generation = TextToIntDef(ReadNumberText(view, position), -1);

  TPDFObject* result = nullptr;
  if (number == Number && generation == Generation) {
    while (position < view.size() && IsPDFWhiteSpace(static_cast<unsigned char>(view[position]))) ++position;
    const std::string_view rest = view.substr(position);
    std::size_t keywordLength = 0;
    if (rest.starts_with("obj(") || rest.starts_with("obj<<") || rest.starts_with("obj[") || rest.starts_with("obj/")) {
      keywordLength = 3;
    } else {
      while (keywordLength < rest.size() && !IsPDFWhiteSpace(static_cast<unsigned char>(rest[keywordLength])))
        ++keywordLength;
    }
    if (rest.substr(0, keywordLength) == "obj") {
      std::size_t body = keywordLength;
      while (body < rest.size() && IsPDFWhiteSpace(static_cast<unsigned char>(rest[body]))) ++body;
      const std::string_view content = rest.substr(body);
      std::size_t consumed = 0;
      result = structure.ParseObjectAt(content, consumed);
      // Set now so that a /Length that refers back to this object finds it unfinished, not parsed twice.
      Object = result;
      std::size_t start = 0, length = 0;
      fParsing = true;
      const bool hasData = pdf_cast<TPDFDictionary>(result) && FindStreamData(content, consumed, start, length);
      fParsing = false;
      if (hasData) {
        TPDFStream* stream = structure.NewStreamFrom({}, pdf_cast<TPDFDictionary>(result));
        stream->SetRawData(std::string(content.substr(start, length)));
        result = stream;
      }
    }
  }
  if (!result) result = structure.NewNull();
  result->SetIndirect(number, generation);
  Object = result;
}

bool TPDFIndObj::FindStreamData(std::string_view text, std::size_t dictionaryLength, std::size_t& start,
                                std::size_t& length) {
  const std::optional<TStreamBounds> bounds =
      FindStreamBounds(text, dictionaryLength, [this]() -> std::optional<std::int64_t> {
        const TPDFDictionary* dictionary = pdf_cast<TPDFDictionary>(Object);
        TPDFObject* length = dictionary ? dictionary->GetValue("Length") : nullptr;
        if (const TPDFIndRef* reference = pdf_cast<TPDFIndRef>(length))
          length = fDocument->OnResolveReference(reference->ObjectNumber());
        const TPDFNumeric* number = pdf_cast<TPDFNumeric>(length);
        return number ? std::optional(number->GetInteger()) : std::nullopt;
      });
  if (!bounds) return false;
  start = bounds->Start;
  length = bounds->Length;
  return true;
}

void TPDFIndObj::Decrypt() {
  if (!Parsed || fParsing || Decrypted || !fDocument->CanDecrypt()) return;
  Decrypted = true;
  const std::string key = fDocument->GetObjectKey(Number, Generation);
  if (!key.empty()) fDocument->DecryptObject(key, Object);
}

}  // namespace pvx
