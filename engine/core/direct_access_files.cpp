#include "engine/core/direct_access_files.h"

#include <exception>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "engine/core/direct_access_document.h"
#include "engine/core/direct_access_info.h"
#include "engine/core/direct_access_writer.h"
#include "engine/core/page_range.h"
#include "engine/core/pdf_numbers.h"
#include "engine/core/wide_file_stream.h"
#include "platform/os/file_names.h"
#include "platform/os/file_stream.h"
#include "platform/os/mapped_file.h"

namespace pvx {

namespace {

// Bytes read and written at a time by a whole-file copy.
constexpr std::int64_t kCopyBlock = 1 << 16;

// Files are written at least as version 1.4, or as the newest input when that is newer: its features
// (object-level encryption strengths, transparency) come along with its objects.
std::string OutputVersion(std::initializer_list<const TSmartPDFReader*> inputs) {
  std::string version = "1.4";
  for (const TSmartPDFReader* input : inputs)
    if (!input->Version().empty() && IsNumberText(input->Version()) &&
        PDFTextToFloat(input->Version()) > PDFTextToFloat(version))
      version = input->Version();
  return version;
}

// Objects that describe the input file's own layout mean nothing in a rewritten file.
bool IsLayoutObject(const TPDFObject* object) {
  if (const TPDFStream* stream = pdf_cast<TPDFStream>(object)) {
    const std::string type = stream->Dictionary()->GetTypeName();
    return type == "XRef" || type == "ObjStm";
  }
  const TPDFDictionary* dictionary = pdf_cast<TPDFDictionary>(object);
  return dictionary && dictionary->IndexOfKey("Linearized") >= 0;
}

// How objects are numbered in the output: raised by an offset (the second file of a merge), or given the
// consecutive numbers of the objects written, with generation 0 (a page extraction, whose file would
// otherwise list every number of the input in its cross-reference table).
struct TNumbering {
  std::int32_t Offset = 0;
  const std::unordered_map<std::int32_t, std::int32_t>* Numbers = nullptr;

  // A reference to an object that is not written leads nowhere: object 0 is never one.
  std::int32_t Of(std::int32_t number) const {
    if (!Numbers) return number + Offset;
    const auto found = Numbers->find(number);
    return found == Numbers->end() ? 0 : found->second;
  }
  std::int32_t GenerationOf(const TSmartPDFDocument& document, std::int32_t number) const {
    return Numbers ? 0 : document.GetGeneration(number);
  }
};

// Writes object number of the document under its number in the output, with every reference inside it
// renumbered, or "null" for an object that cannot be read. scratch receives a fresh parse and is emptied
// afterwards, so memory holds one object at a time however large the file.
void CopyObject(TSmartPDFDocument& document, TSmartPDFWriter& writer, TPDFStructure& scratch, std::int32_t number,
                const TNumbering& numbering) {
  TPDFObject* object = document.GetObject(number, &scratch);
  std::string text = "null";
  if (object && !IsLayoutObject(object)) {
    // A changed object is held in memory and must stay as it is: a copy of it is renumbered.
    if (object->Structure() != &scratch) object = scratch.ParseObject(object->SaveToString());
    for (std::int32_t i = 0; i < scratch.ObjectCount(); ++i)
      if (TPDFIndRef* reference = pdf_cast<TPDFIndRef>(scratch.GetObject(i))) {
        if (numbering.Numbers) reference->SetGeneration(0);
        reference->SetObjectNumber(numbering.Of(reference->ObjectNumber()));
      }
    text = document.ObjectTextForOutput(number, object);
  }
  writer.WriteObject(numbering.Of(number), numbering.GenerationOf(document, number), text);
  scratch.Clear();
}

// Runs a job from input files onto an output file that replaces its target only when the job succeeded.
// An input that cannot be opened goes into failedInput (when given) by its index; the system's error code
// of an output that could not be made, written or put in place into systemError (when given; 0 for none).
template <class TJob>
int RunFileJob(std::span<const std::u16string> inputs, const std::u16string& output, TJob job,
               int* failedInput = nullptr, int* systemError = nullptr) {
  if (systemError) *systemError = 0;
  // Direct access reads objects from all over a file: through a mapping each read is a copy, through a file
  // stream a seek and a read of the system each.
  std::vector<std::unique_ptr<TMappedFile>> mappings;
  std::vector<std::unique_ptr<TStream>> streams;
  for (const std::u16string& input : inputs) {
    std::string inputPath;
    std::unique_ptr<TMappedFile> mapping = WideToPath(input, inputPath) ? TMappedFile::Open(inputPath) : nullptr;
    if (mapping) {
      streams.push_back(std::make_unique<TByteViewStream>(mapping->Bytes()));
      mappings.push_back(std::move(mapping));
      continue;
    }
    try {
      streams.push_back(OpenWideFileStream(input, 0x20));
    } catch (const std::exception&) {
      if (failedInput) *failedInput = static_cast<int>(streams.size());
      return kInputUnreadable;
    }
  }
  // A file is never written over one of its own inputs, whatever name it is given by.
  std::string path;
  if (!WideToPath(output, path)) return kOutputNotWritable;
  for (const std::u16string& input : inputs) {
    std::string inputPath;
    if (WideToPath(input, inputPath) && IsSameFile(inputPath, path)) return kOutputNotWritable;
  }
  TAtomicFileWriter file(path);
  int result = kOutputNotWritable;
  if (file.IsOpen()) {
    try {
      result = job(streams, file.Stream());
    } catch (const std::exception&) {
      result = kOutputNotWritable;
    }
    if (result == kDirectAccessDone && !file.Commit()) result = kOutputNotReplaced;
  }
  if (systemError && (result == kOutputNotWritable || result == kOutputNotReplaced)) *systemError = file.Error();
  return result;
}

// One input of a merge, read as far as the catalogue, the page tree's root and the encryption. A file that
// opens without a password (one that has only an owner password) is read in the clear, as the document
// opens it: the join holds its objects without its encryption and restrictions.
struct TMergeInput {
  explicit TMergeInput(TStream& stream) : Reader(stream), Info(Reader, u"") {
    if (Info.PasswordOpens()) Info.ReadInClear();
    Document.emplace(Reader);
  }
  // The encryption is one the merge cannot read past.
  bool Locked() const { return Info.EncryptedFlag() != TSmartPDFCrypt::kNotEncrypted && !Info.PasswordOpens(); }
  // The object of the encryption dictionary, which the join leaves out; 0 for none.
  std::int32_t EncryptionObject() const { return Info.PasswordOpens() ? Info.Encryption().EncryptObjectNumber : 0; }
  TSmartPDFReader Reader;
  TSmartPDFInfo Info;
  std::optional<TSmartPDFDocument> Document;
};

// Opens an input of a merge; fault receives why the merge cannot take it: encrypted with a password it
// needs, or not a file with a page tree that direct access reads (also when reading it failed, and then
// nullptr is returned).
std::unique_ptr<TMergeInput> OpenMergeInput(TStream& stream, int& fault) {
  try {
    auto input = std::make_unique<TMergeInput>(stream);
    fault = kDirectAccessDone;
    if (input->Locked())
      fault = kEncryptedMergeInput;
    else if (input->Reader.Status() != TSmartPDFReader::kLoaded || !input->Document->Pages() ||
             !input->Document->PagesRef())
      fault = kNotReadableByDirectAccess;
    return input;
  } catch (const std::exception&) {
    fault = kNotReadableByDirectAccess;
    return nullptr;
  }
}

}  // namespace

int MergeStreams(TStream& first, TStream& second, TStream& output, int* failedInput) {
  if (failedInput) *failedInput = kNoInputAtFault;
  int faults[2] = {};
  const std::unique_ptr<TMergeInput> inputs[2] = {OpenMergeInput(first, faults[0]), OpenMergeInput(second, faults[1])};
  // An encrypted input is named before one that cannot be read.
  for (const int named : {kEncryptedMergeInput, kNotReadableByDirectAccess}) {
    for (int i = 0; i < 2; ++i) {
      if (faults[i] != named) continue;
      if (failedInput) *failedInput = i;
      return named;
    }
  }
  TSmartPDFReader& readerA = inputs[0]->Reader;
  TSmartPDFReader& readerB = inputs[1]->Reader;
  TSmartPDFDocument& a = *inputs[0]->Document;
  TSmartPDFDocument& b = *inputs[1]->Document;

  readerA.PrepareTrailer();
  readerB.PrepareTrailer();
  readerA.Trailer()->RemoveKey("Encrypt");
  TSmartPDFWriter writer(output);
  writer.WriteHeader(OutputVersion({&readerA, &readerB}));

  // Object n of the second file becomes n + offset; references from it into the first file are stored
  // less the offset, which the shift while writing gives back.
  // Pages written straight into /Kids get numbers of their own, the first file's below the offset.
  a.EnsureAcroForm();
  a.NumberPages();
  b.NumberPages();
  const std::int32_t offset = a.MaxObjectNumber();
  b.FixPageAttributes();
  b.SetPagesParent(a.PagesRef()->ObjectNumber() - offset, a.PagesRef()->Generation());
  // A first file whose /Pages is a page has no list to take the second file's pages.
  if (!a.AppendKid(b.PagesRef()->ObjectNumber() + offset, b.PagesRef()->Generation(), b.PageCount())) {
    if (failedInput) *failedInput = 0;
    return kNotReadableByDirectAccess;
  }
  if (b.HasAcroForm()) a.MergeAcroForm(b.GetFieldsArray(), b.GetCOArray(), b.GetNeedAppearances(), offset);
  if (b.HasOutlines()) {
    if (a.HasOutlines())
      a.MergeOutlines(b, offset);
    else
      a.SetOutlinesRef(b.GetOutlinesRef(), offset);
  }
  a.MergeNamedDestinations(b, offset);

  TPDFStructure scratch;
  // An encryption dictionary left behind is written as null.
  const auto copy = [&](TMergeInput& input, std::int32_t n, const TNumbering& numbering) {
    if (n == input.EncryptionObject())
      writer.WriteObject(numbering.Of(n), input.Document->GetGeneration(n), "null");
    else
      CopyObject(*input.Document, writer, scratch, n, numbering);
  };
  // Only the numbers each file lists: files may number their objects far beyond their count.
  for (std::int32_t n = 1; n <= offset; ++n)
    if (a.Lists(n)) copy(*inputs[0], n, TNumbering{});
  const std::int32_t highestB = b.MaxObjectNumber();
  for (std::int32_t n = 1; n <= highestB; ++n)
    if (b.Lists(n)) copy(*inputs[1], n, TNumbering{offset});

  TPDFDictionary* trailer = readerA.Trailer();
  trailer->SetValue("Size", trailer->Structure()->NewNumeric(static_cast<double>(offset) + highestB + 1));
  writer.WriteXRefTable(trailer, 0, false);
  return kDirectAccessDone;
}

int MergeTwoFiles(const std::u16string& first, const std::u16string& second, const std::u16string& output,
                  int* failedInput) {
  if (failedInput) *failedInput = kNoInputAtFault;
  const std::u16string inputs[] = {first, second};
  return RunFileJob(
      inputs, output,
      [failedInput](auto& streams, TStream& out) { return MergeStreams(*streams[0], *streams[1], out, failedInput); },
      failedInput);
}

int CopyWholeFile(const std::u16string& input, const std::u16string& output) {
  const std::u16string inputs[] = {input};
  return RunFileJob(inputs, output, [](auto& streams, TStream& out) {
    TStream& source = *streams[0];
    std::int64_t copied = 0;
    for (std::string block = source.ReadString(kCopyBlock); !block.empty(); block = source.ReadString(kCopyBlock)) {
      out.WriteString(block);
      copied += static_cast<std::int64_t>(block.size());
    }
    // A read that ended early would pass for the whole file.
    return copied == source.Size() ? kDirectAccessDone : kInputUnreadable;
  });
}

int ExtractPagesToStream(TStream& input, TStream& output, std::string_view pageRanges, const std::u16string& password) {
  TSmartPDFReader reader(input);
  if (reader.Status() != TSmartPDFReader::kLoaded) return kNotReadableByDirectAccess;
  TSmartPDFInfo info(reader, password);
  // The objects are copied as stored; an encrypted file's objects taken out of object streams must be
  // encrypted on their own, which needs the file key.
  if (!info.Crypt().ObjectsReadable()) return kWrongPassword;
  TSmartPDFDocument document(reader);
  document.SetInformation(&info);

  // Pages are selected by their numbers.
  document.NumberPages();
  TParvixPageList pages;
  ParsePageRange(pageRanges, 1, document.PageCount(), false, false, false, true, false, pages);
  if (pages.empty()) return kEmptyPageSelection;
  reader.PrepareTrailer();
  document.SelectPages(pages);
  // The selection leaves the root's kids as a direct array of the pages found.
  const TPDFArray* kids = document.Pages() ? pdf_cast<TPDFArray>(document.Pages()->GetValue("Kids")) : nullptr;
  if (!kids || kids->Count() == 0) return kEmptyPageSelection;

  // The objects written are numbered from 1 up. An encrypted file's objects keep their numbers: their
  // strings and streams are encrypted with keys made from them.
  std::unordered_map<std::int32_t, std::int32_t> numbers;
  TNumbering numbering;
  if (info.EncryptedFlag() != TSmartPDFCrypt::kEncrypted) {
    for (std::int32_t i = 1; i <= document.NeededObjectCount(); ++i) numbers.emplace(document.NeededObject(i), i);
    numbering.Numbers = &numbers;
    for (const char* key : {"Root", "Info"})
      if (TPDFIndRef* reference = pdf_cast<TPDFIndRef>(reader.Trailer()->GetValue(key))) {
        reference->SetObjectNumber(numbering.Of(reference->ObjectNumber()));
        reference->SetGeneration(0);
      }
  }
  TSmartPDFWriter writer(output);
  writer.WriteHeader(OutputVersion({&reader}));
  TPDFStructure scratch;
  for (std::int32_t i = 1; i <= document.NeededObjectCount(); ++i)
    CopyObject(document, writer, scratch, document.NeededObject(i), numbering);
  writer.WriteXRefTable(reader.Trailer(), 0, true);
  return kDirectAccessDone;
}

int ExtractFilePages(const std::u16string& input, const std::u16string& output, std::string_view pageRanges,
                     const std::u16string& password, int* systemError) {
  const std::u16string inputs[] = {input};
  return RunFileJob(
      inputs, output,
      [&](auto& streams, TStream& out) { return ExtractPagesToStream(*streams[0], out, pageRanges, password); },
      nullptr, systemError);
}

}  // namespace pvx
