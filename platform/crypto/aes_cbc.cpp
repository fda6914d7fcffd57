#include "platform/crypto/aes_cbc.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/crypto/crypto_library.h"

namespace pvx {
namespace {

constexpr std::size_t kBlockSize = 16;
// EVP counts bytes in int: longer data is fed in pieces, which CBC chains across as if it were one call.
constexpr std::size_t kPieceSize = std::size_t{1} << 24;

using TCipherContextPointer = std::unique_ptr<EVP_CIPHER_CTX, TCryptoDeleter<&TCryptoLibrary::CipherContextFree>>;

const EVP_CIPHER* CipherForKey(const TCryptoLibrary& crypto, std::size_t keySize) {
  switch (keySize) {
    case 16: return crypto.AES128CBC();
    case 24: return crypto.AES192CBC();
    default: return crypto.AES256CBC();
  }
}

std::string AESCBC(std::string_view key, std::string_view iv, std::string_view data, bool encrypt) {
  if (data.empty() || (key.size() != 16 && key.size() != 24 && key.size() != 32) || iv.size() != kBlockSize ||
      data.size() % kBlockSize != 0)
    return {};
  const TCryptoLibrary& crypto = CryptoLibrary();
  const TCipherContextPointer context(crypto.CipherContextNew());
  if (!context ||
      crypto.CipherInit(context.get(), CipherForKey(crypto, key.size()), nullptr,
                        reinterpret_cast<const unsigned char*>(key.data()),
                        reinterpret_cast<const unsigned char*>(iv.data()), encrypt ? 1 : 0) != 1 ||
      crypto.CipherContextSetPadding(context.get(), 0) != 1)
    return {};
  std::string output(data.size(), '\0');
  auto* out = reinterpret_cast<unsigned char*>(output.data());
  const auto* in = reinterpret_cast<const unsigned char*>(data.data());
  for (std::size_t done = 0; done < data.size();) {
    const std::size_t piece = std::min(kPieceSize, data.size() - done);
    int written = 0;
    if (crypto.CipherUpdate(context.get(), out + done, &written, in + done, static_cast<int>(piece)) != 1 ||
        static_cast<std::size_t>(written) != piece)
      return {};
    done += piece;
  }
  int tail = 0;
  if (crypto.CipherFinal(context.get(), out + data.size(), &tail) != 1 || tail != 0) return {};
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
