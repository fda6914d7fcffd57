// Bytes from the operating system's random source, for keys, salts, IVs and unique ids.
#pragma once

#include <cstddef>
#include <string>

namespace pvx {

// count bytes from getrandom. Throws std::system_error when the source fails: a key must never fall back
// to anything weaker.
std::string RandomBytes(std::size_t count);

}  // namespace pvx
