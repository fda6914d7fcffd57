// Short unique ids for the names of new resources.
#pragma once

#include <string>

namespace pvx {

// 8 lower-case hexadecimal digits: the start of the MD5 digest of 16 bytes from the operating system's
// random source (a new GUID) followed by the current local date-time as text.
std::string NewUniqueID();

}  // namespace pvx
