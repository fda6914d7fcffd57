// Signing a file with a certificate from a PKCS#12 file: the steps of the document core's signer in their
// order, each failure turned into a result code.
#include "engine/api/parvix.h"
#include "engine/core/pdf_signer.h"
#include "engine/core/text_strings.h"

namespace pvx {

std::int32_t TParvix::SignFile(const std::u16string& inputFileName, const std::u16string& inputPassword,
                               const std::u16string& signatureFieldName, const std::u16string& outputFileName,
                               const std::u16string& pfxFileName, const std::u16string& pfxPassword,
                               const std::u16string& reason, const std::u16string& location,
                               const std::u16string& contactInfo) {
  if (signatureFieldName.empty()) return kSignNoFieldName;
  TParvixSigner signer;
  switch (signer.OpenInput(inputFileName, inputPassword)) {
    case TParvixSigner::kOpened: break;
    case TParvixSigner::kFileMissing: return kSignInputMissing;
    case TParvixSigner::kFileUnreadable: return kSignInputUnreadable;
    case TParvixSigner::kNotUsablePDF: return kSignInputNotOpened;
    default: return kSignOtherFailure;
  }
  switch (signer.OpenCertificate(pfxFileName, pfxPassword) & 0x7F) {
    case TParvixPFXFile::kLoaded: break;
    case TParvixSigner::kFileMissing: return kSignCertificateMissing;
    case TParvixSigner::kFileUnreadable: return kSignCertificateUnreadable;
    case TParvixPFXFile::kImportFailed: return kSignCertificateImportFailed;
    case TParvixPFXFile::kNotPFX: return kSignNotPKCS12;
    case TParvixPFXFile::kNoPrivateKey: return kSignNoPrivateKey;
    default: return kSignOtherFailure;
  }
  // A name that belongs to a field of another kind, or a key that cannot sign, leaves nothing to write.
  if (!signer.PrepareSignature(signatureFieldName)) return kSignNotApplied;
  // As PDF text strings, so that every character reaches other readers as it was typed.
  signer.SetSignatureText(TParvixSigner::kReason, WideToPDFTextString(reason));
  signer.SetSignatureText(TParvixSigner::kLocation, WideToPDFTextString(location));
  signer.SetSignatureText(TParvixSigner::kContactInfo, WideToPDFTextString(contactInfo));
  if (!signer.WriteOutput(outputFileName)) return kSignOutputNotWritten;
  return signer.Sign() ? kSignDone : kSignNotApplied;
}

}  // namespace pvx
