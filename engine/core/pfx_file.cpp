#include "engine/core/pfx_file.h"

#include <exception>

#include "engine/core/text_strings.h"
#include "engine/core/wide_file_stream.h"

namespace pvx {

namespace {

// Far above any real PKCS#12 file: a larger file is not read into memory.
constexpr std::int64_t kMaxPFXSize = 1 << 24;

}  // namespace

int TParvixPFXFile::Load(const std::u16string& fileName, const std::u16string& password) {
  Close();
  std::string data;
  try {
    const auto file = OpenWideFileStream(fileName, 0x20);
    const std::int64_t size = file->Size();
    if (size > kMaxPFXSize) return kNotPFX;
    data = file->ReadString(size);
  } catch (const std::exception&) {
    return kNotPFX;
  }
  switch (fCertificate.Import(data, WideToUTF8(password))) {
    case TPKCS12Status::Imported:
      return kLoaded;
    case TPKCS12Status::ImportFailed:
      return kImportFailed;
    case TPKCS12Status::NotPKCS12:
      return kNotPFX;
    case TPKCS12Status::NoPrivateKey:
      break;
  }
  return kNoPrivateKey;
}

std::string TParvixPFXFile::SignDigest(std::string_view digest) const { return fCertificate.SignSHA256Digest(digest); }

}  // namespace pvx
