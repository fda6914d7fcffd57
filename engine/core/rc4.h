// The RC4 stream cipher of the standard security handler.
#pragma once

#include <string>
#include <string_view>

namespace pvx {

// RC4 of data under key: encryption, which is also decryption. The result has the length of data; an
// empty key (which has no key schedule) gives empty bytes rather than the data in the clear.
std::string RC4Crypt(std::string_view key, std::string_view data);

}  // namespace pvx
