#include "engine/core/pdf_signer.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "engine/core/direct_access_writer.h"
#include "engine/core/pdf_dates.h"
#include "engine/core/range_digest.h"
#include "engine/core/sha2.h"
#include "platform/os/file_names.h"

namespace pvx {

namespace {

// Files are opened for reading while others may not write them.
constexpr std::uint32_t kReadDenyWrite = 0x20;
// Bytes copied from the input to the output at a time.
constexpr std::int64_t kCopyChunk = 1 << 20;
// The digest whose trial signature tells how long a signature is: as long as a SHA-256 digest.
constexpr std::string_view kTrialDigest = "12345678901234567890123456789012";
// Room in /Contents beyond the trial signature, in bytes.
constexpr std::size_t kContentsReserve = 256;
// Hexadecimal digits held for the four /ByteRange numbers.
constexpr std::size_t kByteRangeDigits = 200;

// Whether the input ends its last line; if not, the update's first object would trail in that line, the
// "%%EOF" comment, where a reader that scans the file would not see it.
bool EndsWithLineBreak(TStream& stream, std::int64_t size) {
  if (size <= 0) return true;
  stream.SetPosition(size - 1);
  const std::string last = stream.ReadString(1);
  return last == "\n" || last == "\r";
}

void CopyStream(TStream& from, TStream& to) {
  const std::int64_t size = from.Size();
  from.SetPosition(0);
  for (std::int64_t done = 0; done < size;) {
    const std::string chunk = from.ReadString(std::min(kCopyChunk, size - done));
    if (chunk.empty()) throw std::runtime_error("input cannot be read");
    to.WriteString(chunk);
    done += static_cast<std::int64_t>(chunk.size());
  }
}

// A placeholder in the signature object's text: the first "<" after the key and the first ">" after it.
struct TPlaceholder {
  std::size_t Open = std::string::npos;
  std::size_t Close = std::string::npos;
  bool Found() const { return Close != std::string::npos; }
  std::size_t Length() const { return Close - Open + 1; }
};

TPlaceholder FindPlaceholder(const std::string& text, std::string_view key) {
  TPlaceholder placeholder;
  const std::size_t at = text.find(key);
  if (at == std::string::npos) return placeholder;
  placeholder.Open = text.find('<', at);
  if (placeholder.Open != std::string::npos) placeholder.Close = text.find('>', placeholder.Open);
  return placeholder;
}

}  // namespace

bool CanReadFile(const std::u16string& fileName) {
  try {
    const auto file = OpenWideFileStream(fileName, kReadDenyWrite);
    char byte;
    return file->Read(&byte, 1) == 1;
  } catch (const std::exception&) {
    return false;
  }
}

void TParvixSignDoc::Close() {
  fOpen = false;
  // The document uses the information; both use the reader, which reads the stream.
  fDocument.reset();
  fInformation.reset();
  fReader.reset();
  fStream.reset();
}

bool TParvixSignDoc::Open(const std::u16string& fileName, const std::u16string& password) {
  Close();
  fOutput.reset();
  try {
    fStream = OpenWideFileStream(fileName, kReadDenyWrite);
    fReader = std::make_unique<TSmartPDFReader>(*fStream);
    if (fReader->Status() == TSmartPDFReader::kLoaded) {
      // The information first: it decrypts the object streams that the document's first reads load.
      fInformation = std::make_unique<TSmartPDFInfo>(*fReader, password);
      fDocument = std::make_unique<TSmartPDFDocument>(*fReader);
      fOpen = fDocument->Root() && fDocument->RootRef() && fInformation->Crypt().ObjectsReadable();
    }
  } catch (const std::exception&) {
    fOpen = false;
  }
  if (!fOpen) {
    Close();
    return false;
  }
  fDocument->SetInformation(fInformation.get());
  fFileName = fileName;
  fSignatureNumber = 0;
  return true;
}

bool TParvixSignDoc::HasSignatureField(const std::u16string& fieldName) {
  return fOpen && fDocument->IsSignatureField(fieldName);
}

bool TParvixSignDoc::AddSignatureField(const std::u16string& fieldName, std::int32_t pageNumber) {
  if (!fOpen || fDocument->FindField(fieldName)) return false;
  fDocument->AddSignatureWidget(fieldName, fDocument->GetPageRef(pageNumber));
  return fDocument->IsSignatureField(fieldName);
}

void TParvixSignDoc::SetFieldValue(const std::u16string& fieldName, std::string_view valueText) {
  if (!fOpen) return;
  fDocument->SetFieldValue(fieldName, valueText);
  fSignatureNumber = fDocument->GetFieldValueNumber(fieldName);
}

bool TParvixSignDoc::WriteUpdate(TStream& output) {
  const std::int64_t base = fStream->Size();
  fReader->PrepareTrailer();
  TMemoryStream update;
  if (!EndsWithLineBreak(*fStream, base)) update.WriteString("\n");
  TSmartPDFWriter writer(update);
  TPDFDictionary* trailer = fDocument->WriteChangedObjects(writer);
  if (!trailer) return false;
  // The update's offsets count as the file's own do: from the header when junk before it is not counted.
  const std::int64_t offsetBase = base - fReader->Base();
  if (fReader->HasXRefStream())
    writer.WriteXRefStream(trailer, offsetBase);
  else
    writer.WriteXRefTable(trailer, offsetBase, false);
  fSignatureLength = fSignatureNumber > 0 ? writer.ObjectLength(fSignatureNumber) : 0;
  if (fSignatureLength <= 0) return false;
  fSignaturePosition = base + writer.ObjectPosition(fSignatureNumber);
  output.SetPosition(base);
  output.WriteString(update.Data());
  return true;
}

bool TParvixSignDoc::SaveAs(const std::u16string& outputFile) {
  if (!fOpen) return false;
  std::string inputPath, outputPath;
  if (!WideToPath(fFileName, inputPath) || !WideToPath(outputFile, outputPath)) return false;
  // The input is never written, whatever name it is given by.
  if (IsSameFile(inputPath, outputPath)) return false;
  auto output = std::make_unique<TAtomicFileWriter>(outputPath);
  if (!output->IsOpen()) return false;
  try {
    CopyStream(*fStream, output->Stream());
    if (!WriteUpdate(output->Stream())) return false;
  } catch (const std::exception&) {
    return false;
  }
  Close();
  fOutput = std::move(output);
  return true;
}

bool TParvixSignDoc::FinishOutput(bool commit) {
  const bool committed = commit && fOutput && fOutput->Commit();
  fOutput.reset();
  return committed;
}

TParvixSigner::TParvixSigner() : fSignatureDictionary(fStructure.NewDictionary()) {}

int TParvixSigner::OpenInput(const std::u16string& fileName, const std::u16string& password) {
  if (!WideFileExists(fileName)) return kFileMissing;
  if (!CanReadFile(fileName)) return kFileUnreadable;
  return fSignDoc.Open(fileName, password) ? kOpened : kNotUsablePDF;
}

int TParvixSigner::OpenCertificate(const std::u16string& fileName, const std::u16string& password) {
  if (!WideFileExists(fileName)) return kFileMissing;
  if (!CanReadFile(fileName)) return kFileUnreadable;
  return fCertificateFile.Load(fileName, password);
}

bool TParvixSigner::PrepareSignature(const std::u16string& fieldName) {
  fPrepared = false;
  if (!fSignDoc.HasSignatureField(fieldName) && !fSignDoc.AddSignatureField(fieldName, 1)) return false;
  fFieldName = fieldName;
  // The signature made later is as long as this trial one: same key, same certificate, same digest size.
  const std::string trial = fCertificateFile.SignDigest(kTrialDigest);
  if (trial.empty()) return false;

  TPDFStructure& s = fStructure;
  TPDFDictionary* d = fSignatureDictionary;
  d->Clear();
  d->SetValue("Type", s.NewName("Sig"));
  d->SetValue("Filter", s.NewName("Adobe.PPKLite"));
  // A detached message over a SHA-256 digest: SHA-1, which the older adbe.pkcs7.sha1 form signs, is broken
  // for signatures and refused by stricter validators.
  d->SetValue("SubFilter", s.NewName("adbe.pkcs7.detached"));
  d->SetValue("Contents", s.ParseObject("<" + std::string(2 * (trial.size() + kContentsReserve), '0') + ">"));
  d->SetValue("ByteRange", s.ParseObject("[ <" + std::string(kByteRangeDigits, '0') + "> ]"));
  d->SetValue("M", s.NewString(PDFDateNow(), TPDFString::kLiteral));
  fPrepared = true;
  return true;
}

void TParvixSigner::SetSignatureText(int kind, const std::string& text) {
  static constexpr const char* kKeys[] = {"Reason", "Location", "ContactInfo"};
  if (kind < kReason || kind > kContactInfo) return;
  fSignatureDictionary->SetValue(kKeys[kind], fStructure.NewString(text, TPDFString::kLiteral));
}

bool TParvixSigner::WriteOutput(const std::u16string& outputFile) {
  if (!fPrepared || !fSignDoc.IsOpen()) return false;
  fSignDoc.SetFieldValue(fFieldName, fSignatureDictionary->SaveToString());
  return fSignDoc.SaveAs(outputFile);
}

bool TParvixSigner::Sign() {
  TStream* output = fSignDoc.PendingOutput();
  return output && fSignDoc.FinishOutput(FillSignature(*output));
}

bool TParvixSigner::FillSignature(TStream& output) {
  try {
    const std::int64_t position = fSignDoc.SignaturePosition();
    output.SetPosition(position);
    std::string text = output.ReadString(fSignDoc.SignatureLength());
    const TPlaceholder contents = FindPlaceholder(text, "/Contents");
    const TPlaceholder byteRange = FindPlaceholder(text, "/ByteRange");
    if (static_cast<std::int64_t>(text.size()) != fSignDoc.SignatureLength() || !contents.Found() ||
        !byteRange.Found())
      return false;

    // Everything but the /Contents string with its angle brackets is signed.
    const std::int64_t range1Length = position + static_cast<std::int64_t>(contents.Open);
    const std::int64_t range2Start = position + static_cast<std::int64_t>(contents.Close) + 1;
    const std::int64_t range2Length = output.Size() - range2Start;
    std::string numbers = "0 " + std::to_string(range1Length) + " " + std::to_string(range2Start) + " " +
                          std::to_string(range2Length);
    if (numbers.size() > byteRange.Length()) return false;
    numbers.resize(byteRange.Length(), ' ');
    text.replace(byteRange.Open, byteRange.Length(), numbers);
    output.SetPosition(position);
    output.WriteString(text);

    TDCP_sha256 hash;
    const std::string digest = DigestOfRanges(hash, output, range1Length, range2Start, range2Length);
    const std::string signature = digest.empty() ? std::string() : fCertificateFile.SignDigest(digest);
    // Upper-case hexadecimal digits, as the serialiser writes a string.
    const std::string written = fStructure.NewString(signature, TPDFString::kHexadecimal)->SaveToString();
    const std::string_view hex = std::string_view(written).substr(1, written.size() - 2);
    // A signature that was not made, or that would not fit whole, is no signature.
    if (signature.empty() || hex.size() > contents.Length() - 2) return false;
    text.replace(contents.Open + 1, hex.size(), hex);
    output.SetPosition(position);
    output.WriteString(text);
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

}  // namespace pvx
