// Signing a PDF file with a certificate from a PKCS#12 file. The signed file is the input unchanged
// followed by one incremental update that holds an invisible signature field and its signature dictionary
// (/Adobe.PPKLite, /adbe.pkcs7.detached): a detached PKCS#7 message that signs the SHA-256 digest of the two
// byte ranges around its own /Contents. The output appears only once it is signed; the input is never written.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/direct_access_document.h"
#include "engine/core/direct_access_info.h"
#include "engine/core/direct_access_reader.h"
#include "engine/core/pdf_structure.h"
#include "engine/core/pfx_file.h"
#include "engine/core/tobject.h"
#include "engine/core/wide_file_stream.h"
#include "platform/os/file_stream.h"

namespace pvx {

// True when the file opens for reading and one byte of it can be read.
bool CanReadFile(const std::u16string& fileName);

// The input file opened by direct access, the signature field and value added to it, and the output
// written as the input followed by the update.
class TParvixSignDoc : public TObject {
public:
  TParvixSignDoc() = default;
  TParvixSignDoc(const TParvixSignDoc&) = delete;
  TParvixSignDoc& operator=(const TParvixSignDoc&) = delete;

  // Opens the input for reading. False when it cannot be read by direct access, has no catalogue, or is
  // encrypted and the password opens it neither as user nor as owner (its new objects could not be
  // encrypted).
  bool Open(const std::u16string& fileName, const std::u16string& password);
  bool IsOpen() const { return fOpen; }
  bool HasSignatureField(const std::u16string& fieldName);
  // Adds a signature field with its invisible widget on the page. False when the input is not open, a field
  // of that name exists already (it would take the signature meant for the new one) or the form cannot
  // take a field.
  bool AddSignatureField(const std::u16string& fieldName, std::int32_t pageNumber);
  // Gives the field a new value object parsed from valueText: the signature dictionary.
  void SetFieldValue(const std::u16string& fieldName, std::string_view valueText);
  // Writes the input followed by the update into a new file that takes the output's name only through
  // FinishOutput, then closes the input. False when the input is not open, the output is the input file,
  // the output cannot be written or the signature value was not written.
  bool SaveAs(const std::u16string& outputFile);
  void Close();

  // The output written by SaveAs and not yet committed; nullptr without one.
  TStream* PendingOutput() { return fOutput ? &fOutput->Stream() : nullptr; }
  // Where the signature dictionary's object lies in the output, and its length in bytes.
  std::int64_t SignaturePosition() const { return fSignaturePosition; }
  std::int64_t SignatureLength() const { return fSignatureLength; }
  // Ends the pending output: with commit it takes the output file's name, else it is removed. True when
  // it was put in place.
  bool FinishOutput(bool commit);

private:
  bool WriteUpdate(TStream& output);

  // Each member uses those declared before it, and goes before them.
  std::unique_ptr<TParvixWideFileStream> fStream;
  std::unique_ptr<TSmartPDFReader> fReader;
  std::unique_ptr<TSmartPDFInfo> fInformation;
  std::unique_ptr<TSmartPDFDocument> fDocument;
  std::u16string fFileName;
  bool fOpen = false;
  std::int32_t fSignatureNumber = 0;
  std::int64_t fSignaturePosition = 0;
  std::int64_t fSignatureLength = 0;
  std::unique_ptr<TAtomicFileWriter> fOutput;
};

// Runs the steps of signing, in this order: OpenInput, OpenCertificate, PrepareSignature, SetSignatureText
// (any), WriteOutput, Sign; a caller stops at the first that fails.
class TParvixSigner : public TObject {
public:
  // Results of OpenInput; OpenCertificate gives the first two or a result of TParvixPFXFile::Load.
  enum : int { kOpened = 0, kFileMissing = 1, kFileUnreadable = 2, kNotUsablePDF = 3 };
  // Kinds of SetSignatureText.
  enum : int { kReason = 0, kLocation = 1, kContactInfo = 2 };

  TParvixSigner();
  TParvixSigner(const TParvixSigner&) = delete;
  TParvixSigner& operator=(const TParvixSigner&) = delete;

  int OpenInput(const std::u16string& fileName, const std::u16string& password);
  int OpenCertificate(const std::u16string& fileName, const std::u16string& password);
  // Takes the signature field of that name, or adds one on page 1, and builds the signature dictionary with
  // placeholders sized by a trial signature. False when the input is not open, the name belongs to a field
  // that is not a signature field, or the certificate cannot sign.
  bool PrepareSignature(const std::u16string& fieldName);
  // /Reason, /Location or /ContactInfo of the signature dictionary, as a literal string of text's bytes;
  // other kinds are ignored.
  void SetSignatureText(int kind, const std::string& text);
  // Writes the output with the placeholders, not yet under its name. False when the signature is not
  // prepared or the output cannot be written (also when it names the input file).
  bool WriteOutput(const std::u16string& outputFile);
  // Fills the byte range and the signature into the output and puts it in place. False, with no output
  // file, when no output was written, the signature cannot be made or does not fit its placeholder.
  bool Sign();

private:
  // Writes the byte range and the signature into the output's placeholders.
  bool FillSignature(TStream& output);

  TParvixSignDoc fSignDoc;
  TParvixPFXFile fCertificateFile;
  std::u16string fFieldName;
  TPDFStructure fStructure;
  TPDFDictionary* fSignatureDictionary;
  bool fPrepared = false;
};

}  // namespace pvx
