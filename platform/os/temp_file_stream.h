// A scratch file in the temporary folder that exists only as long as its stream: its name is removed at
// once, so that nothing is left behind, even when the program ends abruptly.
#pragma once

#include <string_view>

#include "platform/os/file_stream.h"

namespace pvx {

class TTempFileStream : public TFileStream {
public:
  // Makes a new file whose name begins with the prefix; throws std::system_error when it cannot.
  explicit TTempFileStream(std::string_view prefix);
};

}  // namespace pvx
