// The fax and jbig2 commands of pdfprobe, which acceptance tests and benchmarks drive.
#include <gtest/gtest.h>

#include <string>

#include "tests/engine/images/jbig2_test_files.h"
#include "tests/support/test_support.h"

namespace pvx {
namespace {

test::TCommandResult Probe(const std::string& arguments) {
  return test::RunCommand(std::string(PVX_PDFPROBE) + " " + arguments + " 2>/dev/null");
}

TEST(FaxProbe, WritesThePictureOfFaxData) {
  if (test::RunCommand("command -v qpdf >/dev/null && command -v pdfimages >/dev/null").Status != 0) {
    GTEST_SKIP() << "qpdf or pdfimages is not installed";
  }
  test::TTempDir folder;
  const std::string pdf = test::TestDataPath("pdf/img-ccitt.pdf");
  const std::string data = folder.File("image.g4");
  ASSERT_EQ(test::RunCommand("qpdf --show-object=8 --raw-stream-data " + test::ShellQuote(pdf) + " > " +
                             test::ShellQuote(data))
                .Status,
            0);
  ASSERT_EQ(test::RunCommand("pdfimages " + test::ShellQuote(pdf) + " " + test::ShellQuote(folder.File("ref"))).Status,
            0);
  const test::TBilevelPicture expected = test::ReadPBM(test::ReadFileBytes(folder.File("ref-000.pbm")));

  const std::string out = folder.File("out.pbm");
  ASSERT_EQ(
      Probe("fax " + test::ShellQuote(data) + " " + test::ShellQuote(out) + " --k -1 --columns 400 --rows 300").Status,
      0);
  EXPECT_EQ(test::ReadPBM(test::ReadFileBytes(out)), expected);
  // With BlackIs1 the coded black pixels are 1-samples, which DeviceGray draws white.
  ASSERT_EQ(Probe("fax " + test::ShellQuote(data) + " " + test::ShellQuote(out) +
                  " --k -1 --columns 400 --rows 300 --black-is-1")
                .Status,
            0);
  test::TBilevelPicture inverted = expected;
  for (std::uint8_t& pixel : inverted.Pixels) pixel ^= 1;
  EXPECT_EQ(test::ReadPBM(test::ReadFileBytes(out)), inverted);
  // Not Group 4 data of that size: an error; no rows: a usage error.
  test::WriteFileBytes(folder.File("bad.g4"), std::string("\x02\x00\x00\x00", 4));
  EXPECT_EQ(Probe("fax " + test::ShellQuote(folder.File("bad.g4")) + " " + test::ShellQuote(out) +
                  " --k -1 --columns 8 --rows 2")
                .Status,
            1);
  EXPECT_EQ(Probe("fax " + test::ShellQuote(data) + " " + test::ShellQuote(out) + " --k -1 --columns 400").Status, 2);
}

TEST(JBIG2Probe, WritesPageOneWithAndWithoutGlobals) {
  test::TTempDir folder;
  const std::string file = test::TestDataPath("jbig2/042_10.jb2");
  const test::TBilevelPicture expected = test::ReadBMP(test::ReadFileBytes(test::TestDataPath("jbig2/042.bmp")));
  const std::string out = folder.File("out.pbm");
  ASSERT_EQ(Probe("jbig2 " + test::ShellQuote(file) + " " + test::ShellQuote(out)).Status, 0);
  EXPECT_EQ(test::ReadPBM(test::ReadFileBytes(out)), expected);

  std::vector<test::TJBIG2TestSegment> dictionaries;
  std::vector<test::TJBIG2TestSegment> rest;
  for (const test::TJBIG2TestSegment& segment : test::SplitJBIG2File(test::ReadFileBytes(file))) {
    (segment.Type == 0 ? dictionaries : rest).push_back(segment);
  }
  ASSERT_FALSE(dictionaries.empty());
  test::WriteFileBytes(folder.File("globals"), test::EmbeddedJBIG2(dictionaries));
  test::WriteFileBytes(folder.File("page"), test::EmbeddedJBIG2(rest));
  ASSERT_EQ(Probe("jbig2 " + test::ShellQuote(folder.File("page")) + " --globals " +
                  test::ShellQuote(folder.File("globals")) + " " + test::ShellQuote(out))
                .Status,
            0);
  EXPECT_EQ(test::ReadPBM(test::ReadFileBytes(out)), expected);
  // Without its globals the page's text region refers to missing dictionaries.
  EXPECT_EQ(Probe("jbig2 " + test::ShellQuote(folder.File("page")) + " " + test::ShellQuote(out)).Status, 1);
  EXPECT_EQ(Probe("jbig2 " + test::ShellQuote(file)).Status, 2);
}

}  // namespace
}  // namespace pvx
