// The AES block cipher (FIPS-197) chained in CBC mode (NIST SP 800-38A) over whole 16-byte blocks, without
// padding: the security handlers pad and unpad themselves.
#pragma once

#include <string>
#include <string_view>

namespace pvx {

// CBC encryption under a 16-, 24- or 32-byte key (AES-128, -192, -256) with a 16-byte IV as the first
// chaining block. The result has the length of data. Empty data gives empty bytes without touching the key;
// so do a key or IV of any other length and data that is not a whole number of blocks. Throws ESharedLibrary
// when the cipher is needed and libcrypto cannot be loaded: an empty result would pass for data.
std::string AESCBCEncrypt(std::string_view key, std::string_view iv, std::string_view data);
// The inverse of AESCBCEncrypt, with the same rules; no padding is removed.
std::string AESCBCDecrypt(std::string_view key, std::string_view iv, std::string_view data);

}  // namespace pvx
