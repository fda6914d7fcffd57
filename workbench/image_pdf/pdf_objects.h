// The image-to-PDF writer's own small object model: objects that write their PDF text themselves. It shares
// nothing with the engine, so that scanned pages can be saved without it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/os/stream.h"
#include "platform/os/temp_file_stream.h"

namespace pvx {

class TIEPDFObject {
public:
  virtual ~TIEPDFObject() = default;

  // Records the stream's position, then writes the object's text.
  virtual void Write(TStream& stream) = 0;

  // 0 until the object is registered with a document.
  std::int32_t Number = 0;
  // Where the object's text (or, once written by the file layout, its "n 0 obj" line) starts.
  std::int64_t Position = 0;
};

class TIEPDFRefObject : public TIEPDFObject {
public:
  explicit TIEPDFRefObject(std::int32_t referencedNumber) : ReferencedNumber(referencedNumber) {}
  void Write(TStream& stream) override;

  std::int32_t ReferencedNumber;
  std::int32_t Generation = 0;
};

class TIEPDFBooleanObject : public TIEPDFObject {
public:
  explicit TIEPDFBooleanObject(bool value) : Value(value) {}
  void Write(TStream& stream) override;

  bool Value;
};

class TIEPDFNumericObject : public TIEPDFObject {
public:
  explicit TIEPDFNumericObject(double value) : Value(value) {}
  void Write(TStream& stream) override;

  double Value;
};

class TIEPDFStringObject : public TIEPDFObject {
public:
  explicit TIEPDFStringObject(std::string text) : Text(std::move(text)) {}
  void Write(TStream& stream) override;

  std::string Text;
};

class TIEPDFNameObject : public TIEPDFObject {
public:
  // The name without its slash.
  explicit TIEPDFNameObject(std::string name) : Name(std::move(name)) {}
  void Write(TStream& stream) override;

  std::string Name;
};

class TIEPDFArrayObject : public TIEPDFObject {
public:
  void Write(TStream& stream) override;

  std::vector<std::unique_ptr<TIEPDFObject>> Items;
};

class TIEPDFDictionaryObject : public TIEPDFObject {
public:
  void Write(TStream& stream) override;

  // Appends the entry; keys are written as given, without escaping.
  void AddEntry(std::string key, std::unique_ptr<TIEPDFObject> value);
  // Inserts the entry before the one at index (at the end past the last).
  void InsertEntry(std::size_t index, std::string key, std::unique_ptr<TIEPDFObject> value);
  // The value of the key's first entry, or null.
  TIEPDFObject* Find(const std::string& key) const;
  // Gives the key's first entry the value in its place, or appends the entry when there is none.
  void ReplaceEntry(const std::string& key, std::unique_ptr<TIEPDFObject> value);

  std::vector<std::pair<std::string, std::unique_ptr<TIEPDFObject>>> Entries;
};

class TIEPDFStreamObject : public TIEPDFObject {
public:
  // A stream without data.
  TIEPDFStreamObject();
  // A stream holding a copy of the bytes.
  explicit TIEPDFStreamObject(std::string data);

  // Writes the dictionary with the data's /Length, then the data between "stream" and "endstream".
  void Write(TStream& stream) override;

  // Moves the data out of memory into a scratch file in the temporary folder; it is read back when the
  // object is written. Throws std::system_error when the file cannot be made or written.
  void MoveDataToTempFile();

  std::int64_t DataLength() const { return fDataLength; }
  TIEPDFDictionaryObject& Dictionary() { return *fDictionary; }

private:
  void WriteData(TStream& stream);

  std::string fData;
  std::int64_t fDataLength = 0;
  std::unique_ptr<TIEPDFDictionaryObject> fDictionary;
  std::unique_ptr<TTempFileStream> fTempFile;
};

// The objects of one document in registration order; an object's number is its place in the list, from 1.
using TIEPDFObjectList = std::vector<std::unique_ptr<TIEPDFObject>>;

}  // namespace pvx
