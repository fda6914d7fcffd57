#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

#include "engine/core/range_digest.h"
#include "engine/core/sha1.h"
#include "engine/core/sha2.h"
#include "engine/core/wide_file_stream.h"
#include "tests/support/crypto_test_support.h"
#include "tests/support/test_support.h"

namespace pvx {
namespace {

using test::ToHex;

std::u16string Wide(const std::string& path) { return std::u16string(path.begin(), path.end()); }

// The digest of the two ranges cut from the file by the shell, hashed by openssl.
std::string OpenSSLDigestOfRanges(const std::string& algorithm, const std::string& file, std::int64_t length1,
                                  std::int64_t start2, std::int64_t length2) {
  const std::string quoted = test::ShellQuote(file);
  const test::TCommandResult result = test::RunCommand(
      "{ head -c " + std::to_string(length1) + " " + quoted + "; tail -c +" + std::to_string(start2 + 1) + " " +
      quoted + " | head -c " + std::to_string(length2) + "; } | openssl dgst -" + algorithm + " -binary");
  EXPECT_EQ(result.Status, 0);
  return result.Output;
}

class DigestOfRangesTest : public testing::Test {
protected:
  void SetUp() override { test::WriteFileBytes(fFile, test::SeededBytes(kFileSize, 11)); }

  static constexpr std::int64_t kFileSize = 50000;
  test::TTempDir fFolder;
  std::string fFile = fFolder.File("signed.pdf");
};

TEST_F(DigestOfRangesTest, EqualsOpenSSLOverTheJoinedRanges) {
  struct TRanges {
    std::int64_t Length1, Start2, Length2;
  };
  const TRanges cases[] = {
      {0, 0, 0},              {1, 49999, 1},      {100, 200, 300},
      {8000, 8000, 8000},     {8001, 20000, 16001}, {20000, 30000, 20000},
      {50000, 50000, 0},      {10, 0, 50000},     {30000, 10, 100},  // ranges may overlap or come in any order
      {1234, 99999999, 0},    // an empty second range is not looked for
  };
  TParvixWideFileStream stream(Wide(fFile), 0);
  TDCP_sha1 sha1;
  TDCP_sha256 sha256;
  const std::pair<TDCP_hash*, const char*> kHashes[] = {{&sha1, "sha1"}, {&sha256, "sha256"}};
  for (const auto& [hash, algorithm] : kHashes) {
    for (const TRanges& r : cases) {
      EXPECT_EQ(ToHex(DigestOfRanges(*hash, stream, r.Length1, r.Start2, r.Length2)),
                ToHex(OpenSSLDigestOfRanges(algorithm, fFile, r.Length1, r.Start2, r.Length2)))
          << algorithm << " " << r.Length1 << " " << r.Start2 << " " << r.Length2;
    }
  }
}

TEST_F(DigestOfRangesTest, RangesOutsideTheFileGiveEmpty) {
  struct TRanges {
    std::int64_t Length1, Start2, Length2;
  };
  const TRanges cases[] = {
      {kFileSize + 1, 0, 0}, {100, kFileSize - 10, 11}, {100, kFileSize, 1}, {-1, 0, 0}, {100, -5, 10}, {100, 0, -1},
  };
  TParvixWideFileStream stream(Wide(fFile), 0);
  TDCP_sha256 hash;
  for (const TRanges& r : cases)
    EXPECT_EQ(DigestOfRanges(hash, stream, r.Length1, r.Start2, r.Length2), "")
        << r.Length1 << " " << r.Start2 << " " << r.Length2;
}

// A read-only stream of 5 GiB whose byte at each position is made from the position's low and high words,
// so that reading at the wrong 4 GiB page gives other bytes.
class TLargeStream : public TStream {
public:
  static constexpr std::int64_t kSize = std::int64_t{5} << 30;

  static char ByteAt(std::int64_t position) {
    return static_cast<char>((position * 7) ^ (position >> 32) * 101);
  }
  std::int64_t Read(void* buffer, std::int64_t count) override {
    const std::int64_t n = std::max<std::int64_t>(0, std::min(count, kSize - fPosition));
    for (std::int64_t i = 0; i < n; ++i) static_cast<char*>(buffer)[i] = ByteAt(fPosition + i);
    fPosition += n;
    return n;
  }
  std::int64_t Write(const void*, std::int64_t) override { return 0; }
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override {
    const std::int64_t base = origin == TSeekOrigin::Beginning ? 0 : origin == TSeekOrigin::Current ? fPosition : kSize;
    if (base + offset < 0) return -1;
    return fPosition = base + offset;
  }
  void SetSize(std::int64_t) override {}

private:
  std::int64_t fPosition = 0;
};

TEST(DigestOfRanges, ReadsTheSecondRangeBeyondFourGigabytes) {
  TLargeStream stream;
  const std::int64_t start2 = (std::int64_t{1} << 32) + 12345;
  std::string joined;
  for (std::int64_t p = 0; p < 1000; ++p) joined += TLargeStream::ByteAt(p);
  for (std::int64_t p = start2; p < start2 + 9000; ++p) joined += TLargeStream::ByteAt(p);
  TDCP_sha256 hash;
  EXPECT_EQ(ToHex(DigestOfRanges(hash, stream, 1000, start2, 9000)), ToHex(test::OpenSSLDigest("sha256", joined)));
}

}  // namespace
}  // namespace pvx
