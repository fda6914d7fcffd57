// File names at the boundary between the engine's UTF-16 names and the UTF-8 paths of the file system.
#pragma once

#include <string>

namespace pvx {

// The UTF-8 path of a UTF-16 name. False, with path left empty, when the name cannot name a file:
// a lone surrogate, or a NUL character (which would silently cut the path short).
bool WideToPath(const std::u16string& name, std::string& path);

// The UTF-16 name of a path; bytes that are not UTF-8 become U+FFFD, one for each maximal ill-formed part.
std::u16string PathToWide(const std::string& path);

// The folder for temporary files: $TMPDIR or /tmp, always ending in "/".
std::string TempFolder();

}  // namespace pvx
