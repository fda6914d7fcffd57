// libFuzzer target: PKCS#12 data imported with the password the seeds use and with none, and a digest
// signed with what imported.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/crypto/pkcs12_credential.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (const std::string_view password : {"secret", ""}) {
    pvx::TPKCS12Credential credential;
    if (credential.Import(bytes, password) == pvx::TPKCS12Status::Imported) credential.SignSHA256Digest(std::string_view("0123456789abcdef0123456789abcdef"));
  }
  return 0;
}
