// Saving a whole-file document: every object rewritten with one cross-reference table, encrypted on the fly
// when the document is encrypted; and the removal of encryption before a plain save.
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <stdexcept>
#include <vector>

#include "engine/core/object_references.h"
#include "engine/core/pdf_document.h"
#include "platform/os/file_names.h"
#include "platform/os/file_stream.h"

namespace pvx {

namespace {

// Bytes for a stream, handed over in pieces: one write per object would cost a system call each, and a
// piece far larger than the disk's cache line of work only raises the peak memory of a save.
class TBufferedOutput {
public:
  explicit TBufferedOutput(TStream& stream) : fStream(stream), fStart(stream.Position()) {}

  void Write(std::string_view bytes) {
    Append([bytes](std::string& out) { out += bytes; });
  }
  // Lets write append straight to the pending bytes.
  template <class TWrite>
  void Append(TWrite&& write) {
    const std::size_t before = fBuffer.size();
    write(fBuffer);
    fWritten += static_cast<std::int64_t>(fBuffer.size() - before);
    if (fBuffer.size() >= kPiece) Flush();
  }
  void Flush() {
    fStream.WriteString(fBuffer);
    fBuffer.clear();
  }
  std::int64_t Position() const { return fStart + fWritten; }

private:
  static constexpr std::size_t kPiece = 64 << 10;
  TStream& fStream;
  std::int64_t fStart;
  std::int64_t fWritten = 0;
  std::string fBuffer;
};

// An object read only to be written lives in a structure of its own, emptied as soon as it is written, so
// that a save of a document nobody has read holds one object at a time instead of the whole file's.
class TTransientObject {
public:
  TTransientObject(TPDFIndObj& object, TPDFStructure& scratch) : fObject(object), fScratch(scratch) {
    fTransient = !object.Parsed;
    if (!fTransient) return;
    try {
      object.ParseInto(scratch);
    } catch (...) {
      // Nothing may keep pointing into the scratch structure.
      object.Forget();
      scratch.Clear();
      throw;
    }
  }
  ~TTransientObject() {
    if (!fTransient) return;
    fObject.Forget();
    fScratch.Clear();
  }
  TTransientObject(const TTransientObject&) = delete;
  TTransientObject& operator=(const TTransientObject&) = delete;
  bool IsTransient() const { return fTransient; }

private:
  TPDFIndObj& fObject;
  TPDFStructure& fScratch;
  bool fTransient = false;
};

// The object streams that a save reads only to write their objects: read into a structure of their own and
// forgotten, with their decoded data, when the save ends. They are kept until then because their objects
// need not come in the streams' order.
class TTransientObjectStreams {
public:
  TTransientObjectStreams(TPDFDocument& document, std::map<std::int32_t, std::unique_ptr<TPDFObjectStream>>& cache)
      : fDocument(document), fCache(cache) {}
  ~TTransientObjectStreams() {
    for (TPDFIndObj* stream : fStreams) {
      fCache.erase(stream->Number);
      stream->Forget();
    }
  }
  TTransientObjectStreams(const TTransientObjectStreams&) = delete;
  TTransientObjectStreams& operator=(const TTransientObjectStreams&) = delete;

  // Reads the stream that holds object, when it is in one that nothing has read yet.
  void Prepare(const TPDFIndObj& object) {
    if (!object.Compressed || object.Parsed) return;
    TPDFIndObj* stream = fDocument.FindIndObj(object.StreamNumber);
    if (!stream || stream->Parsed) return;
    // Listed first, so that it is forgotten even when reading it fails.
    fStreams.push_back(stream);
    stream->ParseInto(fScratch);
  }

private:
  TPDFDocument& fDocument;
  std::map<std::int32_t, std::unique_ptr<TPDFObjectStream>>& fCache;
  TPDFStructure fScratch;
  std::vector<TPDFIndObj*> fStreams;
};

}  // namespace

void TPDFIndObj::AppendTo(std::string& out) {
  TPDFObject* object = Parsed ? Object : GetObject();
  out += std::to_string(Number);
  out += ' ';
  out += std::to_string(Generation);
  out += " obj\n";
  object->AppendTo(out);
  if (out.back() != '\n') out += '\n';
  out += "endobj\n";
}

void TPDFIndObj::Encrypt() {
  if (!Decrypted) return;
  // Objects without a key (the encryption dictionary's values) were never decrypted either.
  const std::string key = fDocument->GetObjectKey(Number, Generation);
  if (!key.empty()) fDocument->CryptObject(key, Object);
  Decrypted = false;
}

bool TPDFDocument::SaveToStream(TStream& stream) {
  WritePendingXMP();
  fSaveError.clear();
  const std::int32_t selected = fPageTree->SelectedPageNumber();
  bool result = true;
  try {
    // Output collects in large pieces: one write per object would cost a system call each.
    TBufferedOutput output(stream);
    output.Write("%PDF-" + fVersion + "\n%\xE2\xE3\xCF\xD3\n");

    std::int32_t highest = 0;
    std::set<std::int32_t> dropped;  // object streams: their objects are written as ordinary objects
    for (const auto& object : fObjects) {
      if (object->Number <= kMaxObjectNumber) highest = std::max(highest, object->Number);
      if (object->Compressed) dropped.insert(object->StreamNumber);
    }
    struct TEntry {
      std::int64_t Offset = 0;
      std::int32_t Generation = 0;
      bool InUse = false;
    };
    // The table covers every number up to the highest.
    std::vector<TEntry> entries(static_cast<std::size_t>(highest) + 1);
    entries[0].Generation = 65535;

    // Whatever the trailer and the written objects refer to is written too. An object the cross-reference
    // data lost is found by its header (the file is searched once) and joins the list behind the others; a
    // reference to an object the file does not hold at all stays a reference to nothing, as it reads.
    // Numbers beyond the format's limit of indirect objects cannot be written: the objects so numbered are
    // left out, which nothing notices unless something refers to them.
    std::set<std::int32_t> referredBeyond;
    std::vector<std::int32_t> leftOut;
    const auto reach = [this, &referredBeyond](std::int32_t number) {
      if (number > kMaxObjectNumber)
        referredBeyond.insert(number);
      else
        ReachObject(number);
    };
    VisitReferences(fTrailer, reach);

    const bool encrypted = GetEncryptionState() == 1;
    const TPDFIndRef* encryptReference = pdf_cast<TPDFIndRef>(fTrailer->GetValue("Encrypt"));
    TPDFStructure scratch;
    TTransientObjectStreams streams(*this, fObjectStreams);
    // Lost objects join the list behind the ones being written.
    for (std::size_t i = 0; i < fObjects.size(); ++i) {
      TPDFIndObj* object = fObjects[i].get();
      if (dropped.count(object->Number) || object->Number < 0) continue;
      if (object->Number > kMaxObjectNumber) {
        leftOut.push_back(object->Number);
        continue;
      }
      if (static_cast<std::size_t>(object->Number) >= entries.size())
        entries.resize(static_cast<std::size_t>(object->Number) + 1);
      TEntry& entry = entries[static_cast<std::size_t>(object->Number)];
      entry.Offset = output.Position();
      entry.Generation = std::max(object->Generation, 0);
      entry.InUse = true;
      streams.Prepare(*object);
      const TTransientObject read(*object, scratch);
      VisitReferences(object->GetObject(), reach);
      const auto write = [&object](std::string& out) { object->AppendTo(out); };
      if (encrypted && !(encryptReference && encryptReference->ObjectNumber() == object->Number)) {
        // Objects in memory stay in clear text: encrypted for writing, decrypted again right after (one
        // read only for this save is forgotten instead).
        object->Encrypt();
        try {
          output.Append(write);
        } catch (...) {
          if (!read.IsTransient()) object->Decrypt();
          throw;
        }
        if (!read.IsTransient()) object->Decrypt();
      } else {
        output.Append(write);
      }
    }
    for (const std::int32_t number : leftOut)
      if (referredBeyond.count(number))
        throw std::length_error("the document refers to object " + std::to_string(number) + ", numbered beyond " +
                                std::to_string(kMaxObjectNumber) + ", the highest object number PDF readers take");

    const std::int64_t xref = output.Position();
    output.Write("xref\n0 " + std::to_string(entries.size()) + "\n");
    char line[32];
    for (const TEntry& entry : entries) {
      const int length =
          std::snprintf(line, sizeof line, "%010lld %05d %c \n", static_cast<long long>(entry.InUse ? entry.Offset : 0),
                        entry.InUse || &entry == &entries[0] ? entry.Generation : 0, entry.InUse ? 'n' : 'f');
      output.Write(std::string_view(line, static_cast<std::size_t>(length)));
    }
    fTrailer->RemoveKey("XRefStm");
    // /Size must cover the table, whatever the loaded file claimed.
    fTrailer->SetValue("Size", fStructure->NewNumeric(static_cast<double>(entries.size())));
    output.Write("trailer\n" + fTrailer->SaveToString() + "startxref\n" + std::to_string(xref) + "\n%%EOF\n");
    output.Flush();
  } catch (const std::bad_alloc&) {
    fSaveError = "there is not enough memory";
    result = false;
  } catch (const std::exception& error) {
    fSaveError = error.what();
    result = false;
  }
  fPageTree->SelectPage(selected);
  return result;
}

bool TPDFDocument::SaveToFile(const std::u16string& fileName) {
  std::string path;
  if (!WideToPath(fileName, path)) {
    fSaveError = "the file name cannot be used here";
    return false;
  }
  TAtomicFileWriter writer(path);
  const auto failed = [&writer, this](const char* reason) {
    fSaveError = writer.Error() != 0 ? std::strerror(writer.Error()) : reason;
    return false;
  };
  if (!writer.IsOpen()) return failed("the file cannot be created");
  // A full disk is told as such, whatever the save made of the writes that fell short.
  if (!SaveToStream(writer.Stream())) return writer.Error() != 0 ? failed("") : false;
  return writer.Commit() || failed("the file cannot be renamed into place");
}

std::string TPDFDocument::SaveToString() {
  TMemoryStream stream;
  return SaveToStream(stream) ? stream.TakeData() : std::string();
}

void TPDFDocument::RaiseVersion(std::string_view version) {
  auto digits = [](std::string_view text) {
    if (text.size() != 3 || text[1] != '.' || !std::isdigit(static_cast<unsigned char>(text[0])) ||
        !std::isdigit(static_cast<unsigned char>(text[2])))
      return -1;
    return (text[0] - '0') * 10 + (text[2] - '0');
  };
  const int wanted = digits(version);
  if (wanted >= 0 && wanted > digits(fVersion)) fVersion = std::string(version);
}

void TPDFDocument::ParseAllObjects() {
  // What the objects refer to and the cross-reference data lost joins the list behind them, read while the
  // file's key still reads it.
  ReachReferencesOf(fTrailer);
  for (std::size_t i = 0; i < fObjects.size(); ++i) {
    TPDFIndObj* object = fObjects[i].get();
    if (object->Compressed) continue;
    try {
      ReachReferencesOf(object->GetObject());
    } catch (const std::exception&) {
      // One damaged object does not stop the others.
    }
  }
  for (const auto& object : fObjects) object->Decrypted = false;
}

bool TPDFDocument::RemoveEncryption() {
  WritePendingXMP();
  if (GetEncryptionState() != 1 || (!fUserAccepted && !fOwnerAccepted)) return false;
  ParseAllObjects();
  TPDFObject* encrypt = fTrailer->GetValue("Encrypt");
  fTrailer->RemoveKey("Encrypt");
  if (TPDFIndRef* reference = pdf_cast<TPDFIndRef>(encrypt)) {
    const std::int32_t number = reference->ObjectNumber();
    reference->Release();
    if (TPDFIndObj* object = FindIndObj(number); object && pdf_cast<TPDFDictionary>(object->Object)) {
      std::erase_if(fObjects, [object](const std::unique_ptr<TPDFIndObj>& item) { return item.get() == object; });
      RebuildNumberIndex();
    }
  }
  fEncryption.ValuesRead = false;
  return true;
}

}  // namespace pvx
