#include "engine/core/unique_id.h"

#include "engine/core/md5.h"
#include "engine/core/pdf_dates.h"
#include "engine/core/pdf_numbers.h"
#include "platform/crypto/random_bytes.h"

namespace pvx {

std::string NewUniqueID() {
  constexpr std::size_t kGuidSize = 16;
  return DigestToHex(MD5OfBytes(RandomBytes(kGuidSize) + FloatToText(NowDateTime()))).substr(0, 8);
}

}  // namespace pvx
