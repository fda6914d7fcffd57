// "The system's ANSI code page", fixed to Windows-1252 on every machine.
#pragma once

#include <string>
#include <string_view>

namespace pvx {

// Windows-1252 bytes of wide text; characters the code page lacks become "?".
std::string WideToAnsi(std::u16string_view text);
// Wide text of Windows-1252 bytes; the five unassigned bytes map to the same code points as Windows does.
std::u16string AnsiToWide(std::string_view bytes);

}  // namespace pvx
