// Rebuilding lost cross-reference data from the objects themselves: every "N G obj" header of the file,
// the objects of the object streams among them, and the trailers (or the catalogue when no trailer
// survives). What is found goes to the owner through the same events as the sections of a sound file.
#include <algorithm>
#include <unordered_set>

#include "engine/core/flate.h"
#include "engine/core/pdf_structure.h"
#include "engine/core/stream_bounds.h"
#include "engine/core/xref_reader.h"

namespace pvx {

namespace {

// How much of an object's text is looked at to tell an object stream, a cross-reference stream or a
// catalogue: their /Type stands near the start of the dictionary.
constexpr std::int64_t kTypeWindow = 4096;
constexpr std::int64_t kTrailerWindow = 2048;

// A trailer candidate: where it stands in the file and its dictionary, serialised.
struct TTrailerFound {
  std::int64_t Position = 0;
  std::string Text;
  bool HasRoot = false;
};

// Every position of needle in the stream, read in pieces that overlap by the needle's length.
std::vector<std::int64_t> FindEvery(TPDFXRefReader& reader, std::string_view needle) {
  constexpr std::int64_t kPiece = 1 << 20;
  const auto overlap = static_cast<std::int64_t>(needle.size()) - 1;
  std::vector<std::int64_t> found;
  for (std::int64_t start = 0;; start += kPiece - overlap) {
    const std::string piece = reader.ReadAt(start, kPiece);
    for (std::size_t at = piece.find(needle); at != std::string::npos; at = piece.find(needle, at + 1))
      if (found.empty() || start + static_cast<std::int64_t>(at) > found.back())
        found.push_back(start + static_cast<std::int64_t>(at));
    if (static_cast<std::int64_t>(piece.size()) < kPiece) return found;
  }
}

void AddTrailer(std::vector<TTrailerFound>& trailers, std::int64_t position, const TPDFDictionary& dictionary) {
  trailers.push_back({position, dictionary.SaveToString(), dictionary.GetValue("Root") != nullptr});
}

}  // namespace

bool TPDFXRefReader::Rebuild(TObjectHeaderIndex& index) {
  SetBase(0);
  const std::vector<TObjectHeader>& headers = index.Headers(fStream);

  // Newest definitions first, since the owner keeps the first entry of each number; older definitions
  // still bound the text of their neighbours.
  std::unordered_set<std::int32_t> defined;
  std::vector<std::size_t> objectStreams;  // newest first
  std::vector<TTrailerFound> trailers;
  std::optional<std::size_t> catalog;
  TPDFStructure scratch;
  for (std::size_t i = headers.size(); i-- > 0;) {
    const TObjectHeader& header = headers[i];
    if (header.Number < 1) continue;
    ReportEntry(header.Number, static_cast<std::int64_t>(header.Start), 'n', header.Generation);
    if (!defined.insert(header.Number).second) continue;
    const auto start = static_cast<std::int64_t>(header.End);
    const std::string head = ReadAt(start, std::min(index.TextEnd(i) - start, kTypeWindow));
    if (head.find("/ObjStm") != std::string::npos) objectStreams.push_back(i);
    if (!catalog && head.find("/Catalog") != std::string::npos) catalog = i;
    // A cross-reference stream's dictionary serves as a trailer, as in a sound file.
    if (head.find("/XRef") != std::string::npos) {
      scratch.Clear();
      const TPDFDictionary* dictionary = pdf_cast<TPDFDictionary>(scratch.ParseObject(head));
      if (dictionary && dictionary->GetTypeName() == "XRef") AddTrailer(trailers, start, *dictionary);
    }
  }

  // Objects of the object streams, after every object that stands on its own: those win. All of them
  // together decode to no more than one stream may.
  std::int64_t budget = kMaxDecodedSize;
  for (const std::size_t i : objectStreams) {
    if (budget <= 0) break;
    const TObjectHeader& header = headers[i];
    const auto start = static_cast<std::int64_t>(header.End);
    const std::string text = ReadAt(start, index.TextEnd(i) - start);
    scratch.Clear();
    std::size_t consumed = 0;
    TPDFDictionary* dictionary = pdf_cast<TPDFDictionary>(scratch.ParseObjectAt(text, consumed));
    if (!dictionary) continue;
    // The file's objects are not known yet: only a direct /Length counts.
    const std::optional<TStreamBounds> bounds = FindStreamBounds(text, consumed, [&]() -> std::optional<std::int64_t> {
      const TPDFNumeric* length = pdf_cast<TPDFNumeric>(dictionary->GetValue("Length"));
      return length ? std::optional(length->GetInteger()) : std::nullopt;
    });
    if (!bounds) continue;
    const TPDFNumeric* first = pdf_cast<TPDFNumeric>(dictionary->GetValue("First"));
    const TPDFNumeric* n = pdf_cast<TPDFNumeric>(dictionary->GetValue("N"));
    if (!first || !n || first->GetInteger() <= 0) continue;
    const std::string data =
        scratch.NewStreamFrom(text.substr(bounds->Start, bounds->Length), dictionary)->GetDecodedData(budget);
    budget -= static_cast<std::int64_t>(data.size()) + 1;
    if (first->GetInteger() > static_cast<std::int64_t>(data.size())) continue;
    const TPDFArray* pairs = pdf_cast<TPDFArray>(
        scratch.ParseObject("[ " + data.substr(0, static_cast<std::size_t>(first->GetInteger())) + " ]"));
    const std::int64_t count = pairs ? std::min<std::int64_t>(n->GetInteger(), pairs->Count() / 2) : 0;
    for (std::int32_t k = 0; k < count; ++k) {
      const TPDFNumeric* number = pdf_cast<TPDFNumeric>(pairs->GetItem(2 * k));
      if (number && number->GetInteger() >= 1 && number->GetInteger() <= INT32_MAX)
        ReportEntry(static_cast<std::int32_t>(number->GetInteger()), header.Number, 'c', k);
    }
  }

  // Trailers: each dictionary after a "trailer" keyword, read no further than the next keyword so that a
  // file of nothing but keywords costs no more than its length.
  const std::vector<std::int64_t> keywords = FindEvery(*this, "trailer");
  for (std::size_t k = 0; k < keywords.size(); ++k) {
    const std::int64_t start = keywords[k] + 7;
    const std::int64_t end = k + 1 < keywords.size() ? keywords[k + 1] : fSize;
    scratch.Clear();
    const std::string text = ReadAt(start, std::min(end - start, kTrailerWindow));
    if (const TPDFDictionary* dictionary = pdf_cast<TPDFDictionary>(scratch.ParseObject(text)))
      AddTrailer(trailers, start, *dictionary);
  }

  // The newest trailer that names the catalogue goes first, the others after it, newest first. Without
  // one, the catalogue found among the objects becomes the /Root of the newest trailer (or of a new one).
  std::stable_sort(trailers.begin(), trailers.end(), [](const TTrailerFound& a, const TTrailerFound& b) {
    if (a.HasRoot != b.HasRoot) return a.HasRoot;
    return a.Position > b.Position;
  });
  if ((trailers.empty() || !trailers.front().HasRoot) && catalog) {
    scratch.Clear();
    TPDFDictionary* dictionary = trailers.empty() ? scratch.NewDictionary()
                                                  : pdf_cast<TPDFDictionary>(scratch.ParseObject(trailers.front().Text));
    const TObjectHeader& header = headers[*catalog];
    dictionary->SetValue("Root", scratch.NewIndRef(header.Number, header.Generation));
    trailers.insert(trailers.begin(), {0, dictionary->SaveToString(), true});
  }
  if (OnTrailer)
    for (const TTrailerFound& trailer : trailers) OnTrailer(trailer.Text);
  return !defined.empty() && !trailers.empty() && trailers.front().HasRoot;
}

}  // namespace pvx
