#include "platform/crypto/random_bytes.h"

#include <sys/random.h>

#include <cerrno>
#include <system_error>

namespace pvx {

std::string RandomBytes(std::size_t count) {
  std::string bytes(count, '\0');
  // getrandom hands out at most 32 MiB per call and may be interrupted by a signal.
  for (std::size_t done = 0; done < count;) {
    const ssize_t got = getrandom(bytes.data() + done, count - done, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "getrandom");
    }
    done += static_cast<std::size_t>(got);
  }
  return bytes;
}

}  // namespace pvx
