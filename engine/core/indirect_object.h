// One indirect object of a whole-file document, parsed from its slice of the file (or from its object
// stream) the first time it is used, and decrypted then.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pvx {

class TPDFDocument;
class TPDFObject;
class TPDFArray;
class TPDFStructure;

class TPDFIndObj {
public:
  explicit TPDFIndObj(TPDFDocument* document) : fDocument(document) {}

  // The parsed object, parsing and decrypting it on first use; never nullptr once parsed.
  TPDFObject* GetObject();
  void Parse();
  // Parses into another structure than the document's: a save reads objects it writes and then forgets.
  void ParseInto(TPDFStructure& structure);
  // Back to unparsed, for an object parsed into a structure that is about to be cleared.
  void Forget();
  void Decrypt();
  std::string GetRawText() const;
  // Appends the object's piece of a saved file: "N G obj", its text, "endobj".
  void AppendTo(std::string& out);
  // Re-encrypts a decrypted object in place (for writing).
  void Encrypt();
  // Finds the stream data that follows a dictionary taking dictionaryLength bytes of text (the text after
  // "obj"); on success start and length locate the data in text.
  bool FindStreamData(std::string_view text, std::size_t dictionaryLength, std::size_t& start,
                      std::size_t& length);

  std::int32_t Number = 0;
  std::int32_t Generation = 0;
  bool Parsed = false;
  TPDFObject* Object = nullptr;
  std::int64_t TextOffset = 0;
  std::int64_t TextLength = 0;
  bool Decrypted = false;
  bool Compressed = false;
  std::int32_t StreamNumber = 0;
  std::int32_t StreamIndex = 0;

private:
  TPDFDocument* fDocument;
  bool fParsing = false;  // a /Length lookup may come back to this object while it is half made
};

// A decoded object stream, kept by the document once one of its objects has been read.
struct TPDFObjectStream {
  std::string Data;
  TPDFArray* Offsets = nullptr;  // the stream's header as an array of numbers, or nullptr
  std::int32_t First = 0;
  std::int32_t N = 0;
};

}  // namespace pvx
