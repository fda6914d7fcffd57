// The ASCII filters of stream data: ASCII85 in both directions and ASCIIHex decoding.
#pragma once

#include <string>
#include <string_view>

#include "platform/os/stream.h"

namespace pvx {

// ASCII85 decoding. Characters outside the alphabet are skipped, a leading "<~" is allowed; text without the
// "~>" end marker gives empty bytes.
std::string ASCII85DecodeText(std::string_view text);

// Writes the ASCII85 encoding of the whole source (read from its start) to the target: lines of a little
// over 70 characters ended by CR LF, closed by "~>". A failed write throws std::runtime_error.
void ASCII85EncodeStream(TStream& source, TStream& target);

// ASCII85EncodeStream from and into memory.
std::string ASCII85EncodeText(std::string_view bytes);

// The bytes of hexadecimal text given with its "<" and ">"; other characters are skipped, an odd digit
// count is completed with "0", and a pair that is not hexadecimal gives 0. Without the brackets: empty.
std::string ASCIIHexDecodeText(std::string_view text);

}  // namespace pvx
