#include "engine/core/aes_text.h"

#include "platform/crypto/random_bytes.h"

namespace pvx {
namespace {

constexpr std::size_t kBlockSize = 16;

}  // namespace

std::string AESEncryptText(std::string_view key, std::string_view data) {
  const std::string iv = RandomBytes(kBlockSize);
  const std::size_t padding = kBlockSize - data.size() % kBlockSize;
  std::string padded(data);
  padded.append(padding, static_cast<char>(padding));
  const std::string cipherText = AESCBCEncrypt(key, iv, padded);
  if (cipherText.empty()) return {};
  return iv + cipherText;
}

std::string AESDecryptText(std::string_view key, std::string_view data) {
  if (data.size() <= kBlockSize) return {};
  const std::string_view iv = data.substr(0, kBlockSize);
  std::string_view cipherText = data.substr(kBlockSize);
  cipherText.remove_suffix(cipherText.size() % kBlockSize);
  std::string plain = AESCBCDecrypt(key, iv, cipherText);
  if (plain.empty()) return {};
  const std::size_t padding = static_cast<unsigned char>(plain.back());
  if (padding >= 1 && padding <= kBlockSize) plain.resize(plain.size() - padding);
  return plain;
}

}  // namespace pvx
