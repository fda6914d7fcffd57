// Truncated and bit-flipped copies of every kind of picture input: each decodes to something or fails
// cleanly; under the sanitizers nothing reads out of bounds, aborts or hangs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/images/jpeg2000_bitmap.h"
#include "engine/images/jpeg_image.h"
#include "tests/engine/images/picture_files.h"

namespace pvx {
namespace {

struct TInput {
  std::string Name;
  std::string Bytes;
};

// Files made from one picture by the commands (see test::MakeWith), when their tools are installed.
std::vector<TInput> Inputs(const std::string& tools, const std::vector<std::pair<std::string, std::string>>& commands,
                           const test::TTempDir& folder) {
  std::vector<TInput> inputs;
  if (!test::HaveTools(tools)) return inputs;
  const std::string source = folder.File("source.ppm");
  test::WriteFileBytes(source, test::PPMBytes(test::PatternBitmap(48, 40)));
  for (const auto& [name, command] : commands) inputs.push_back({name, test::MakeWith(command, source, folder.File(name))});
  return inputs;
}

TEST(CodecRobustness, DamagedJPEGFiles) {
  test::TTempDir folder;
  std::vector<TInput> inputs = Inputs("convert", {{"progressive.jpg", "convert $IN -interlace JPEG $OUT"},
                                                  {"ycck.jpg", "convert $IN -colorspace CMYK $OUT"},
                                                  {"gray.jpg", "convert $IN -colorspace gray $OUT"}},
                                      folder);
  TPDFJPEGImage encoder;
  encoder.AssignBitmap(test::PatternBitmap(48, 40));
  inputs.push_back({"ours.jpg", test::StreamBytes([&](TStream& stream) { encoder.SaveToStream(stream); })});
  for (const TInput& input : inputs) {
    SCOPED_TRACE(input.Name);
    int decoded = 0;
    for (const std::string& copy : test::DamagedCopies(input.Bytes)) {
      TPDFJPEGImage image;
      TByteViewStream stream(copy);
      image.LoadFromStream(stream);
      TBitmap bitmap;
      if (image.AssignTo(bitmap)) {
        ++decoded;
        EXPECT_FALSE(bitmap.Empty());
      }
      // The decode-mode path decodes afresh.
      image.Decode();
    }
    // libjpeg makes the most of damaged scans: many copies still give a picture.
    EXPECT_GT(decoded, 0);
  }
}

TEST(CodecRobustness, DamagedJPEG2000Files) {
  test::TTempDir folder;
  std::vector<TInput> inputs = Inputs("opj_compress", {{"lossless.j2k", "opj_compress -i $IN -o $OUT"},
                                                       {"lossy.jp2", "opj_compress -i $IN -o $OUT -r 20"}},
                                      folder);
  TJpeg2000Bitmap ours;
  static_cast<TBitmap&>(ours) = test::PatternBitmap(48, 40);
  inputs.push_back({"ours.jp2", test::StreamBytes([&](TStream& stream) { ours.SaveToStream(stream); })});
  for (const TInput& input : inputs) {
    SCOPED_TRACE(input.Name);
    for (const std::string& copy : test::DamagedCopies(input.Bytes)) {
      TMemoryStream stream(copy);
      TJpeg2000Bitmap bitmap;
      try {
        bitmap.LoadFromStream(stream);
        EXPECT_GT(std::int64_t{bitmap.Width()} * bitmap.Height(), 0);
      } catch (const EJpeg2000Error&) {
      }
      EXPECT_LE(stream.Position(), static_cast<std::int64_t>(copy.size()));
    }
  }
}

}  // namespace
}  // namespace pvx
