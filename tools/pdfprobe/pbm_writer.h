// The PBM (P4) pictures that the decoder probes write: 1 = black.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pvx::probe {

// packedRows holds height rows of (width + 7) / 8 bytes, pixels most significant bit first. False, with a
// message on stderr, when the file cannot be written.
bool WritePBM(const std::string& path, std::int32_t width, std::int32_t height, std::string_view packedRows);

}  // namespace pvx::probe
