#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/core/sha1.h"
#include "engine/core/wide_file_stream.h"
#include "tests/support/crypto_test_support.h"
#include "tests/support/test_support.h"

namespace pvx {
namespace {

using test::ToHex;

std::u16string Wide(const std::string& path) { return std::u16string(path.begin(), path.end()); }

// SHA-1 of the two ranges cut from the file by the shell, hashed by openssl.
std::string OpenSSLSHA1OfRanges(const std::string& file, std::int64_t length1, std::int64_t start2,
                                std::int64_t length2) {
  const std::string quoted = test::ShellQuote(file);
  const test::TCommandResult result = test::RunCommand(
      "{ head -c " + std::to_string(length1) + " " + quoted + "; tail -c +" + std::to_string(start2 + 1) + " " +
      quoted + " | head -c " + std::to_string(length2) + "; } | openssl dgst -sha1 -binary");
  EXPECT_EQ(result.Status, 0);
  return result.Output;
}

class SHA1OfRangesTest : public testing::Test {
protected:
  void SetUp() override { test::WriteFileBytes(fFile, test::SeededBytes(kFileSize, 11)); }

  static constexpr std::int64_t kFileSize = 50000;
  test::TTempDir fFolder;
  std::string fFile = fFolder.File("signed.pdf");
};

TEST_F(SHA1OfRangesTest, EqualsOpenSSLOverTheJoinedRanges) {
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
  for (const TRanges& r : cases) {
    const std::string digest = SHA1OfRanges(stream, r.Length1, r.Start2, r.Length2);
    EXPECT_EQ(digest.size(), 20u);
    EXPECT_EQ(ToHex(digest), ToHex(OpenSSLSHA1OfRanges(fFile, r.Length1, r.Start2, r.Length2)))
        << r.Length1 << " " << r.Start2 << " " << r.Length2;
  }
}

TEST_F(SHA1OfRangesTest, RangesOutsideTheFileGiveEmpty) {
  struct TRanges {
    std::int64_t Length1, Start2, Length2;
  };
  const TRanges cases[] = {
      {kFileSize + 1, 0, 0}, {100, kFileSize - 10, 11}, {100, kFileSize, 1}, {-1, 0, 0}, {100, -5, 10}, {100, 0, -1},
  };
  TParvixWideFileStream stream(Wide(fFile), 0);
  for (const TRanges& r : cases)
    EXPECT_EQ(SHA1OfRanges(stream, r.Length1, r.Start2, r.Length2), "")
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

TEST(SHA1OfRanges, ReadsTheSecondRangeBeyondFourGigabytes) {
  TLargeStream stream;
  const std::int64_t start2 = (std::int64_t{1} << 32) + 12345;
  std::string joined;
  for (std::int64_t p = 0; p < 1000; ++p) joined += TLargeStream::ByteAt(p);
  for (std::int64_t p = start2; p < start2 + 9000; ++p) joined += TLargeStream::ByteAt(p);
  EXPECT_EQ(ToHex(SHA1OfRanges(stream, 1000, start2, 9000)), ToHex(test::OpenSSLDigest("sha1", joined)));
}

}  // namespace
}  // namespace pvx
