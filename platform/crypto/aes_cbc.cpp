#include "platform/crypto/aes_cbc.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace pvx {
namespace {

constexpr std::size_t kBlockSize = 16;
// EVP counts bytes in int: longer data is fed in pieces, which CBC chains across as if it were one call.
constexpr std::size_t kPieceSize = std::size_t{1} << 24;

struct TCipherContextFree {
  void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};

const EVP_CIPHER* CipherForKey(std::size_t keySize) {
  switch (keySize) {
    case 16: return EVP_aes_128_cbc();
    case 24: return EVP_aes_192_cbc();
    case 32: return EVP_aes_256_cbc();
    default: return nullptr;
  }
}

std::string AESCBC(std::string_view key, std::string_view iv, std::string_view data, bool encrypt) {
  const EVP_CIPHER* cipher = CipherForKey(key.size());
  if (data.empty() || !cipher || iv.size() != kBlockSize || data.size() % kBlockSize != 0) return {};
  const std::unique_ptr<EVP_CIPHER_CTX, TCipherContextFree> context(EVP_CIPHER_CTX_new());
  if (!context ||
      EVP_CipherInit_ex(context.get(), cipher, nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                        reinterpret_cast<const unsigned char*>(iv.data()), encrypt ? 1 : 0) != 1 ||
      EVP_CIPHER_CTX_set_padding(context.get(), 0) != 1)
    return {};
  std::string output(data.size(), '\0');
  auto* out = reinterpret_cast<unsigned char*>(output.data());
  const auto* in = reinterpret_cast<const unsigned char*>(data.data());
  for (std::size_t done = 0; done < data.size();) {
    const std::size_t piece = std::min(kPieceSize, data.size() - done);
    int written = 0;
    if (EVP_CipherUpdate(context.get(), out + done, &written, in + done, static_cast<int>(piece)) != 1 ||
        static_cast<std::size_t>(written) != piece)
      return {};
    done += piece;
  }
  int tail = 0;
  if (EVP_CipherFinal_ex(context.get(), out + data.size(), &tail) != 1 || tail != 0) return {};
  return output;
}

}  // namespace

std::string AESCBCEncrypt(std::string_view key, std::string_view iv, std::string_view data) {
  return AESCBC(key, iv, data, true);
}

std::string AESCBCDecrypt(std::string_view key, std::string_view iv, std::string_view data) {
  return AESCBC(key, iv, data, false);
}

}  // namespace pvx
