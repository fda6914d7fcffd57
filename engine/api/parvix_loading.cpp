// Loading, saving, encryption and the security questions of the selected document.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iterator>

#include "engine/api/parvix.h"
#include "engine/core/pdf_dates.h"
#include "engine/core/pdf_document.h"
#include "engine/core/text_strings.h"
#include "engine/core/wide_file_stream.h"
#include "platform/os/ansi_code_page.h"
#include "platform/os/file_names.h"

namespace pvx {

namespace {

// Open mode: reading, other writers kept out.
constexpr std::uint32_t kReadDenyWrite = 0x20;

// The check byte of a permission code is its permission bits combined with this constant's low byte; it
// tells Encrypt that the code came from BuildPermissionCode.
constexpr std::int32_t kPermissionCheck = 0x0814;

// Only the constant's low byte, 0x14, takes part: bits 0x05 give 0x05 ^ 0x14 = 0x11. Bits 0 give
// 0x14, so even a code that grants nothing is not plain 0.
std::int32_t CheckByte(std::int32_t permissionBits) { return (permissionBits ^ kPermissionCheck) & 0xFF; }

std::int32_t YesNo(bool yes) { return yes ? kAnswerYes : kAnswerNo; }
std::int32_t Allowed(bool allowed) { return allowed ? kAnswerAllowed : kAnswerNotAllowed; }
// Both ends are left out because 40 and 128 have answers of their own in EncryptionLevelAnswer.
bool OtherKeyLength(std::int32_t bits) { return bits > 40 && bits < 128; }

// Why a file cannot be opened for reading, as the system says it.
std::string UnreadableReason(const std::u16string& fileName) {
  std::string path;
  if (!WideToPath(fileName, path)) return "the file name is not valid";
  struct stat info;
  int error = 0;
  // The order matters: stat reports a missing file, and a directory must be caught before the
  // trial open, since opening one read-only succeeds on POSIX systems. The open then shows missing
  // read rights, which stat does not test. If all steps pass, the text carries no reason in
  // brackets.
  if (::stat(path.c_str(), &info) != 0)
    error = errno;
  else if (S_ISDIR(info.st_mode))
    error = EISDIR;
  else if (const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC); file < 0)
    error = errno;
  else
    ::close(file);
  return "the file cannot be read" + (error ? " (" + std::string(std::strerror(error)) + ")" : std::string());
}

// The words of a load's fault.
std::string LoadFaultText(TPDFDocument::TLoadFault fault) {
  switch (fault) {
    case TPDFDocument::TLoadFault::NotAPDF: return "the file is not a PDF document";
    case TPDFDocument::TLoadFault::DamagedXRef: return "its cross-reference data is damaged or missing; the file may be incomplete";
    case TPDFDocument::TLoadFault::NoPages: return "it holds no page that can be read";
    case TPDFDocument::TLoadFault::Unreadable: return "the file cannot be read";
    case TPDFDocument::TLoadFault::None: break;
  }
  // Reached when a load failed but the document named no fault.
  return "it cannot be read as a PDF document";
}

// Without encryption the rights in queries 3 to 9 are granted and the yes-or-no questions get no.
// Query 10, the encryption level, falls to kAnswerBlank. The query numbers must stay in step with
// GetSecurityInfo.
std::int32_t UnencryptedAnswer(std::int32_t query) {
  switch (query) {
    case 0:
    case 13: return kAnswerNone;
    case 1:
    case 2:
    case 11:
    case 12: return kAnswerNo;
    case 3: return kAnswerFullyAllowed;
    default: return query >= 4 && query <= 9 ? kAnswerAllowed : kAnswerBlank;
  }
}

// The key length settles the answer except at 128 bits, where RC4 and AES both occur and the crypt
// method decides.
std::int32_t EncryptionLevelAnswer(std::int32_t bits, int cryptMethod) {
  if (bits == 40) return kAnswerRC4Bits40;
  if (bits == 128) return cryptMethod == 2 ? kAnswerAES128 : kAnswerRC4Bits128;
  if (bits == 256) return kAnswerAES256;
  return OtherKeyLength(bits) ? kAnswerRC4OtherBits : kAnswerBlank;
}

}  // namespace

std::int32_t TParvix::LoadFromFile(const std::u16string& fileName, const std::u16string& password) {
  // A file that cannot be opened leaves the last error as it was; only the words tell why.
  if (!WideFileExists(fileName)) {
    fLoadError = UnreadableReason(fileName);
    return 0;
  }
  std::unique_ptr<TParvixWideFileStream> stream;
  try {
    stream = OpenWideFileStream(fileName, kReadDenyWrite);
  } catch (...) {
    fLoadError = UnreadableReason(fileName);
    return 0;
  }
  // The stream belongs to this call and closes on return, so it can serve the load only.
  return LoadFromStream(*stream, password);
}

// The new document is filled on its own and handed over only after load reports kLoaded. A failed
// load discards it and adds nothing to the open documents.
std::int32_t TParvix::LoadDocument(const std::function<int(TPDFDocument&)>& load) {
  fLastError = kParvixNoError;
  fLoadError.clear();
  auto document = std::make_unique<TPDFDocument>();
  int result = TPDFDocument::kNotAPDF;
  // Stays Unreadable when load throws, because LoadFault is then not asked.
  TPDFDocument::TLoadFault fault = TPDFDocument::TLoadFault::Unreadable;
  try {
    result = load(*document);
    fault = document->LoadFault();
  } catch (...) {
    result = TPDFDocument::kNotAPDF;
  }
  if (result != TPDFDocument::kLoaded) {
    // A refused password has its own code; the other failures share kParvixInputUnreadable, and
    // only fLoadError tells them apart.
    fLastError = result == TPDFDocument::kPasswordNotAccepted ? kParvixWrongPassword : kParvixInputUnreadable;
    fLoadError = result == TPDFDocument::kPasswordNotAccepted ? "the password was not accepted" : LoadFaultText(fault);
    return 0;
  }
  AddDocument(std::move(document));
  return 1;
}

std::int32_t TParvix::LoadFromStream(TStream& stream, const std::u16string& password) {
  return LoadDocument([&](TPDFDocument& document) { return document.LoadFromStream(stream, password); });
}

std::int32_t TParvix::LoadFromString(std::string data, const std::u16string& password) {
  // Moving the data out is sound only because LoadDocument calls load once.
  return LoadDocument([&](TPDFDocument& document) { return document.LoadFromString(std::move(data), password); });
}

// Changes the open document and not just the saved bytes, so the new date stays even when the save
// that follows fails.
void TParvix::StampModDate() { fDocument->SetInfo("ModDate", AnsiToWide(PDFDateNow())); }

std::int32_t TParvix::SaveToFile(const std::u16string& fileName) {
  fLastError = kParvixNoError;
  fSaveError.clear();
  bool saved = false;
  try {
    StampModDate();
    saved = fDocument->SaveToFile(fileName);
    // Taken after a successful save too, so the text comes from the document whenever nothing was
    // thrown.
    fSaveError = fDocument->SaveError();
  } catch (const std::exception& error) {
    fSaveError = error.what();
  } catch (...) {
    fSaveError = "the document could not be written";
  }
  if (!saved) fLastError = kParvixOutputNotWritable;
  return saved ? 1 : 0;
}

// A failure shows as an empty string with the reason in fSaveError; fLastError stays
// kParvixNoError, unlike in SaveToFile.
std::string TParvix::SaveToString() {
  fLastError = kParvixNoError;
  fSaveError.clear();
  try {
    StampModDate();
    std::string bytes = fDocument->SaveToString();
    fSaveError = fDocument->SaveError();
    return bytes;
  } catch (const std::exception& error) {
    fSaveError = error.what();
  } catch (...) {
    fSaveError = "the document could not be written";
  }
  return {};
}

std::int32_t TParvix::BuildPermissionCode(std::int32_t print, std::int32_t copy, std::int32_t change,
                                          std::int32_t annotate, std::int32_t fillForms, std::int32_t accessibility,
                                          std::int32_t assemble, std::int32_t highQualityPrint) {
  // The position here is the bit of each right, from print at bit 0 to highQualityPrint at bit 7.
  // Encrypt splits the byte after the fourth, so the order must not change.
  const std::int32_t grants[] = {print, copy, change, annotate, fillForms, accessibility, assemble, highQualityPrint};
  std::int32_t bits = 0;
  // Only the value 1 grants a right; 2 or -1 counts as not granted.
  for (std::size_t i = 0; i < std::size(grants); ++i)
    if (grants[i] == 1) bits |= 1 << i;
  // The shift binds tighter than the OR, which puts the check byte in bits 16 to 23. Granting
  // print and change gives bits 0x05, check byte 0x11 and the code 0x110005.
  return bits | CheckByte(bits) << 16;
}

std::int32_t TParvix::Encrypt(const std::u16string& ownerPassword, const std::u16string& userPassword,
                              std::int32_t strength, std::int32_t permissions) {
  fLastError = kParvixNoError;
  // The three tests come before the first change, so a refused call leaves the document as it was.
  if (EncryptionStatus() != 0) {
    fLastError = kParvixAlreadyEncrypted;
    return 0;
  }
  if (strength < 0 || strength > 3) {
    fLastError = kParvixBadStrength;
    return 0;
  }
  const std::int32_t bits = permissions & 0xFF;
  // Code 0x110005 passes, as 0x05 calls for 0x11. A bare 0x05 has 0 in the check byte and is
  // refused.
  if (((permissions >> 16) & 0xFF) != CheckByte(bits)) {
    fLastError = kParvixBadPermissionCode;
    return 0;
  }
  if (strength == 2) fDocument->RaiseVersion("1.6");
  if (strength == 3) fDocument->RaiseVersion("1.7");
  // AES-256 passwords are Unicode (UTF-8, as other readers take them); the older handlers use bytes of the
  // ANSI code page.
  auto bytes = [strength](const std::u16string& password) {
    return strength == 3 ? WideToUTF8(password) : WideToAnsi(password);
  };
  bool encrypted = false;
  try {
    // Readers expect a file identifier beside every encryption dictionary, also where the key does not
    // depend on it.
    fDocument->EnsureID();
    // The permission byte goes over in halves: the first four rights as they are, the last four
    // shifted down, so fillForms, bit 4, arrives as bit 0 of the second half.
    encrypted = fDocument->Encrypt(bytes(ownerPassword), bytes(userPassword), strength,
                                   static_cast<std::uint8_t>(bits & 0xF), static_cast<std::uint8_t>(bits >> 4));
  } catch (...) {
    encrypted = false;
  }
  if (!encrypted) {
    fLastError = kParvixEncryptionFailed;
    return 0;
  }
  return 1;
}

std::int32_t TParvix::Decrypt() {
  if (!fDocument->RemoveEncryption()) return 0;
  SelectPage(SelectedPage());
  return 1;
}

std::int32_t TParvix::EncryptionStatus() { return fDocument->GetEncryptionState(); }

std::int32_t TParvix::IsLinearized() {
  fLastError = kParvixNoError;
  // A linearized PDF has its parameter dictionary within the first 1024 bytes, so the search ends
  // there. Shorter data is searched whole, since substr cuts the length to what there is.
  const std::string_view head = std::string_view(fDocument->FileBytes()).substr(0, 1024);
  return head.find("/Linearized") != std::string_view::npos ? 1 : 0;
}

std::int32_t TParvix::IsRepaired() {
  fLastError = kParvixNoError;
  return fDocument->Repaired() ? 1 : 0;
}

// State 0 has fixed answers, and a state other than 0 or 1 gets kAnswerUnknown for every query.
// Key length and permissions are read only past both checks.
std::int32_t TParvix::GetSecurityInfo(std::int32_t query) {
  fLastError = kParvixNoError;
  TPDFDocument& document = *fDocument;
  const int state = document.GetEncryptionState();
  if (state == 0) return UnencryptedAnswer(query);
  if (state != 1) return kAnswerUnknown;

  const std::int32_t bits = document.GetKeyLength();
  const auto p = static_cast<std::uint32_t>(document.PermissionWord());
  const bool rc4Bits40 = bits == 40;
  switch (query) {
    case 0: return kAnswerStandard;
    case 1: return YesNo(document.HasOpenPassword());
    case 2: return kAnswerYes;
    case 3:
      // Bit 4 permits printing and bit 2048 full quality. With a 128-bit key, 4 without 2048 means
      // low resolution; with a 40-bit key 2048 is not looked at, and 4 alone means fully allowed.
      if (!(p & 4)) return kAnswerNotAllowed;
      return rc4Bits40 || (p & 2048) ? kAnswerFullyAllowed : kAnswerLowResolution;
    case 4: return Allowed(p & 8);
    case 5: return Allowed(p & 16);
    case 6: return Allowed(p & 32);
    // 40-bit RC4 has no bits of its own for these: they are never granted there.
    case 7: return Allowed(!rc4Bits40 && (p & 256));
    case 8: return Allowed(!rc4Bits40 && (p & 512));
    case 9: return Allowed(!rc4Bits40 && (p & 1024));
    case 10: return EncryptionLevelAnswer(bits, document.GetCryptMethod());
    case 11: return YesNo(document.UserAccepted());
    case 12: return YesNo(document.OwnerAccepted());
    // Answers with the key length itself: a 64-bit key gives 64. Lengths 40, 128 and 256 give
    // kAnswerNone, as query 10 already names them.
    case 13: return OtherKeyLength(bits) ? bits : kAnswerNone;
    default: return kAnswerBlank;
  }
}

}  // namespace pvx
