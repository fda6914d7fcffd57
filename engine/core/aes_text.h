// AES encryption of the strings and streams of objects: a random IV, then the CBC ciphertext of the data
// padded to whole blocks. The raw CBC routines come from the platform layer.
#pragma once

#include <string>
#include <string_view>

#include "platform/crypto/aes_cbc.h"

namespace pvx {

// The 16-byte IV followed by AESCBCEncrypt of data padded with k bytes of value k (1 to 16), the IV drawn
// from the operating system's random source. A key that is not 16, 24 or 32 bytes long gives empty bytes.
std::string AESEncryptText(std::string_view key, std::string_view data);

// The inverse of AESEncryptText. The first 16 bytes are the IV; ciphertext bytes after the last whole block
// are ignored. The padding is removed when the last byte says 1 to 16; a larger count or 0 (damaged data)
// leaves every decrypted byte in place. 16 bytes or fewer, or a key of a wrong length, give empty bytes.
std::string AESDecryptText(std::string_view key, std::string_view data);

}  // namespace pvx
