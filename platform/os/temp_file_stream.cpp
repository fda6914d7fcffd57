/*
 * Creates a uniquely named file, unlinks it while it is open and passes the descriptor to the file
 * stream.
 */
#include "platform/os/temp_file_stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "platform/os/file_names.h"

namespace pvx {

namespace {

int MakeScratchFile(std::string_view prefix) {
  std::string pattern = TempFolder() + std::string(prefix) + "XXXXXX";
  // mkostemp overwrites the six X's in place, so the pattern must be writable and end with them.
  const int handle = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (handle < 0) throw std::system_error(errno, std::generic_category(), "temporary file in " + TempFolder());
  ::unlink(pattern.c_str());
  return handle;
}

}  // namespace

TTempFileStream::TTempFileStream(std::string_view prefix) : TFileStream(MakeScratchFile(prefix)) {}

}  // namespace pvx
