// The image decoder against outside producers and oracles: PDFs made by img2pdf, ImageMagick and ps2pdf,
// decoded by `pdfprobe images` and compared with what pdfimages extracts; the same files with their streams
// rewritten by qpdf decode identically; every image of the shared test files decodes.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/engine/images/picture_files.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/test_support.h"

namespace pvx {
namespace {

using test::ReadFileBytes;
using test::RunCommand;
using test::ShellQuote;
using test::TTempDir;
using test::WriteFileBytes;

constexpr int kWidth = 24;
constexpr int kHeight = 18;

// A picture as 8-bit RGB, read through ImageMagick at 16 bits so that a 16-bit sample keeps its high byte.
struct TPixels {
  int Width = 0;
  int Height = 0;
  std::string RGB;
  bool operator==(const TPixels&) const = default;
};

TPixels ReadPixels(const std::string& path) {
  TPixels picture;
  const test::TCommandResult size = RunCommand("identify -format '%w %h' " + ShellQuote(path) + " 2>/dev/null");
  if (size.Status != 0 || std::sscanf(size.Output.c_str(), "%d %d", &picture.Width, &picture.Height) != 2) return {};
  const test::TCommandResult wide = RunCommand("convert " + ShellQuote(path) + " -colorspace sRGB -depth 16 -endian MSB rgb:- 2>/dev/null");
  if (wide.Output.size() != static_cast<std::size_t>(picture.Width) * picture.Height * 6) return {};
  for (std::size_t i = 0; i < wide.Output.size(); i += 2) picture.RGB += wide.Output[i];
  return picture;
}

// The largest channel difference, or 256 when the sizes differ.
int LargestDifference(const TPixels& a, const TPixels& b) {
  if (a.Width != b.Width || a.Height != b.Height || a.RGB.size() != b.RGB.size() || a.RGB.empty()) return 256;
  int largest = 0;
  for (std::size_t i = 0; i < a.RGB.size(); ++i)
    largest = std::max(largest, std::abs(static_cast<unsigned char>(a.RGB[i]) - static_cast<unsigned char>(b.RGB[i])));
  return largest;
}

std::string Hex(const std::string& bytes) {
  static const char* kDigits = "0123456789abcdef";
  std::string text = "<";
  for (unsigned char byte : bytes) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text + ">";
}

// Samples of the ps2pdf images: value(x, y, component).
template <class TValue>
std::string Samples(int components, TValue value) {
  std::string bytes;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      for (int c = 0; c < components; ++c) bytes += static_cast<char>(value(x, y, c) & 0xFF);
  return bytes;
}

std::string RGBSamples() {
  return Samples(3, [](int x, int y, int c) { return c == 0 ? x * 10 : c == 1 ? y * 14 : (x + y) * 7; });
}

std::string ImageDict(const std::string& extra, int width, int height, int bits, const std::string& decode,
                      const std::string& data) {
  const std::string size = std::to_string(width) + " " + std::to_string(height);
  return "<< /ImageType 1 /Width " + std::to_string(width) + " /Height " + std::to_string(height) +
         " /BitsPerComponent " + std::to_string(bits) + " /Decode " + decode + " /ImageMatrix [" +
         std::to_string(width) + " 0 0 -" + std::to_string(height) + " 0 " + std::to_string(height) +
         "] /DataSource " + Hex(data) + " " + extra + " >>";
}

// One made file and how its images are judged.
struct TMadeFile {
  std::string Name;
  std::string Path;
  // Largest channel difference allowed against the oracle: 0 for lossless data.
  int Tolerance = 0;
  // Instead of pdfimages (which misreads inline images with predictors): the expected picture of each
  // listed image, by number.
  std::map<int, TPixels> Expected;
  // An oracle of its own for an image: the picture the source file converts to with ImageMagick.
  std::string ConvertedSource;
};

// The images of the acceptance corpus, made once per test program.
class TCorpus {
public:
  TCorpus() {
    Ready = test::HaveTools("img2pdf convert identify compare ps2pdf pdfimages qpdf opj_compress");
    if (Ready) Make();
  }

  bool Ready = false;
  std::vector<TMadeFile> Files;

private:
  std::string In(const std::string& name) const { return fFolder.File(name); }

  bool Run(const std::string& command) { return RunCommand(command + " >/dev/null 2>&1").Status == 0; }

  void Add(const std::string& name, int tolerance, const std::string& converted = {}) {
    Files.push_back({name, In(name), tolerance, {}, converted});
  }

  void FromPicture(const std::string& picture, const std::string& pdf, int tolerance,
                   const std::string& converted = {}) {
    if (Run("img2pdf " + ShellQuote(In(picture)) + " -o " + ShellQuote(In(pdf)))) Add(pdf, tolerance, converted);
  }

  bool PostScript(const std::string& name, const std::string& painting, const std::string& options = {}) {
    WriteFileBytes(In(name + ".ps"), "%!PS\n<< /PageSize [200 100] >> setpagedevice\n" + painting + "\nshowpage\n");
    // Lossless filters and no downsampling, so that the images stay as the program painted them.
    return Run("ps2pdf -dAutoFilterColorImages=false -dColorImageFilter=/FlateEncode -dAutoFilterGrayImages=false "
               "-dGrayImageFilter=/FlateEncode -dDownsampleColorImages=false -dDownsampleGrayImages=false "
               "-dDownsampleMonoImages=false " +
               options + " " + ShellQuote(In(name + ".ps")) + " " + ShellQuote(In(name + ".pdf")));
  }

  void Make() {
    const std::string base = In("base.png");
    Run("convert -seed 7 -size 61x37 plasma: " + ShellQuote(base));
    const auto picture = [&](const std::string& name, const std::string& options) {
      return Run("convert " + ShellQuote(base) + " " + options + " " + ShellQuote(In(name)));
    };
    // img2pdf: JPEG in three colour spaces, JPEG 2000, PNG with predictors, palettes and every gray depth.
    picture("rgb.jpg", "-depth 8 -quality 90");
    picture("gray.jpg", "-colorspace Gray -quality 90");
    picture("cmyk.jpg", "-colorspace CMYK -quality 90");
    picture("rgb.ppm", "-depth 8");
    Run("opj_compress -i " + ShellQuote(In("rgb.ppm")) + " -o " + ShellQuote(In("rgb.jp2")));
    picture("rgb8.png", "-depth 8");
    picture("rgb16.png", "-depth 16");
    for (const char* depth : {"1", "2", "4", "8", "16"})
      picture(std::string("gray") + depth + ".png", std::string("-colorspace Gray -depth ") + depth);
    picture("palette2.png", "-colors 2 -type Palette");
    picture("palette13.png", "-colors 13 -type Palette");
    picture("palette200.png", "-colors 200 -type Palette");
    FromPicture("rgb.jpg", "rgb-jpeg.pdf", 2);
    FromPicture("gray.jpg", "gray-jpeg.pdf", 2);
    // pdfimages converts CMYK with a colour model of its own: the oracle is the JPEG converted plainly.
    FromPicture("cmyk.jpg", "cmyk-jpeg.pdf", 2, "cmyk.jpg");
    FromPicture("rgb.jp2", "rgb-jpx.pdf", 2);
    for (const char* name : {"rgb8", "gray1", "gray2", "gray4", "gray8", "palette2", "palette13", "palette200"})
      FromPicture(std::string(name) + ".png", std::string(name) + "-png.pdf", 0);
    // pdfimages rounds 16-bit samples to 8 bits and wraps 65535 round to 0: the oracle is the PNG itself.
    for (const char* name : {"rgb16", "gray16"})
      FromPicture(std::string(name) + ".png", std::string(name) + "-png.pdf", 0, std::string(name) + ".png");

    // ImageMagick: a soft mask. Its policy refuses the PDF coder by that name, not its EPDF twin.
    if (Run("convert -size 40x30 gradient:red-blue \\( -size 40x30 radial-gradient:white-black \\) -alpha off "
            "-compose CopyOpacity -composite " +
            ShellQuote(In("alpha.png"))) &&
        Run("convert " + ShellQuote(In("alpha.png")) + " EPDF:" + ShellQuote(In("softmask-magick.pdf"))))
      Add("softmask-magick.pdf", 0);

    // ps2pdf: stencil masks, mask streams, colour keys, Separation and DeviceN, inline images.
    const std::string place = "10 10 translate 120 80 scale ";
    if (PostScript("stencil", place + "1 0 0 setrgbcolor 16 12 true [16 0 0 -12 0 12] {" +
                                  Hex("\xF0\x0F\x0F\xF0\x3C\x3C\xC3\xC3\xAA\xAA\x55\x55\xFF\xFF\x00\x00\xF0\xF0\x0F"
                                      "\x0F\x80\x01\x7F\xFE") +
                                  "} imagemask"))
      Add("stencil.pdf", 0);
    std::string maskBits;
    for (int y = 0; y < kHeight; ++y)
      for (int byte = 0; byte < (kWidth + 7) / 8; ++byte) {
        int value = 0;
        for (int bit = 0; bit < 8; ++bit) value = value * 2 + (((byte * 8 + bit) / 4 + y / 3) % 2);
        maskBits += static_cast<char>(value);
      }
    if (PostScript("masked", place + "/DeviceRGB setcolorspace << /ImageType 3 /InterleaveType 3 /DataDict " +
                                 ImageDict("", kWidth, kHeight, 8, "[0 1 0 1 0 1]", RGBSamples()) + " /MaskDict " +
                                 ImageDict("", kWidth, kHeight, 1, "[0 1]", maskBits) + " >> image"))
      Add("masked.pdf", 0);
    if (PostScript("colorkey", place + "/DeviceRGB setcolorspace " +
                                   ImageDict("/MaskColor [0 100 0 255 0 255]", kWidth, kHeight, 8, "[0 1 0 1 0 1]",
                                             RGBSamples())
                                       .replace(3, 12, "/ImageType 4") +
                                   " image"))
      Add("colorkey.pdf", 0);
    const std::string tints = Samples(1, [](int x, int y, int) { return x * 11 + y * 5; });
    if (PostScript("separation", place + "[/Separation /Spot /DeviceRGB {dup 0.3 mul exch dup 0.9 mul exch 1 exch sub}] "
                                         "setcolorspace " +
                                     ImageDict("", kWidth, kHeight, 8, "[0 1]", tints) + " image"))
      Add("separation.pdf", 1);
    const std::string pairs = Samples(2, [](int x, int y, int c) { return x * 11 + c * 60 + y * 3; });
    if (PostScript("devicen", place + "[/DeviceN [/Spot1 /Spot2] /DeviceRGB {exch dup 0.5 mul 3 -1 roll}] "
                                      "setcolorspace " +
                                  ImageDict("", kWidth, kHeight, 8, "[0 1 0 1]", pairs) + " image"))
      Add("devicen.pdf", 1);

    // Small images are written inline; pdfimages misreads those whose data has a predictor, so the oracle
    // is the samples painted.
    const std::string small = Samples(1, [](int x, int, int) { return x * 30; }).substr(0, 24);
    std::string smallRGB;
    for (int i = 0; i < 72; ++i) smallRGB += static_cast<char>(i * 37);
    const std::string inlinePainting = "10 10 translate 60 40 scale /DeviceRGB setcolorspace " +
                                       ImageDict("", 6, 4, 8, "[0 1 0 1 0 1]", smallRGB) +
                                       " image 1.2 0 translate /DeviceGray setcolorspace " +
                                       ImageDict("", 6, 4, 8, "[0 1]", small) + " image";
    TPixels rgbPixels{6, 4, smallRGB}, grayPixels{6, 4, {}};
    for (char level : small) grayPixels.RGB += std::string(3, level);
    for (const auto& [name, options] : {std::pair<std::string, std::string>{"inline-binary", ""},
                                        {"inline-ascii85", "-dASCII85EncodePages=true"}}) {
      if (!PostScript(name, inlinePainting, options)) continue;
      Add(name + ".pdf", 0);
      Files.back().Expected = {{0, rgbPixels}, {1, grayPixels}};
    }
  }

  TTempDir fFolder;
};

TCorpus& Corpus() {
  static TCorpus corpus;
  return corpus;
}

// One line of the probe's listing.
struct TListed {
  int Number = 0;
  int Width = 0;
  int Height = 0;
  std::string ColorSpace;
  int Bits = 0;
  int MaskKind = 0;
  int MaskNumber = -1;
  bool Failed = false;
};

struct TProbeRun {
  int Status = -1;
  std::vector<TListed> Images;
};

TProbeRun ProbeImages(const std::string& pdf, int page, const std::string& folder, const std::string& password = {}) {
  std::string command = std::string(PVX_PDFPROBE) + " images " + ShellQuote(pdf) + " --page " + std::to_string(page) +
                        " " + ShellQuote(folder);
  if (!password.empty()) command += " --password " + ShellQuote(password);
  const test::TCommandResult result = RunCommand(command + " 2>/dev/null");
  TProbeRun run{result.Status, {}};
  std::istringstream lines(result.Output);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    TListed listed;
    words >> listed.Number >> listed.Width >> listed.Height >> listed.ColorSpace >> listed.Bits >> listed.MaskKind;
    for (std::string word; words >> word;) {
      if (word == "mask") words >> listed.MaskNumber;
      else if (word == "failed") listed.Failed = true;
    }
    run.Images.push_back(listed);
  }
  return run;
}

std::string Numbered(const std::string& folder, const std::string& stem, int number, const std::string& ending) {
  char name[16];
  std::snprintf(name, sizeof name, "%03d", number);
  return folder + "/" + stem + "-" + name + ending;
}

// The numbers pdfimages gives a page's files, by the count of lines of its listing for that page.
int PdfimagesCount(const std::string& pdf, int page, const std::string& password = {}) {
  const std::string options = password.empty() ? "" : " -upw " + ShellQuote(password);
  const test::TCommandResult list =
      RunCommand("pdfimages -list -f " + std::to_string(page) + " -l " + std::to_string(page) + options + " " +
                 ShellQuote(pdf) + " 2>/dev/null | tail -n +3");
  int count = 0;
  for (char c : list.Output) count += c == '\n';
  return count;
}

// Every file pdfimages -png writes for the page equals the probe's file of the same number.
void ExpectMatchesPdfimages(const std::string& pdf, int page, const std::string& password, int tolerance,
                            const std::map<int, TPixels>& expected = {}, const std::string& convertedSource = {}) {
  TTempDir folder;
  const TProbeRun run = ProbeImages(pdf, page, folder.Path(), password);
  EXPECT_EQ(run.Status, 0);
  std::string options = " -f " + std::to_string(page) + " -l " + std::to_string(page);
  if (!password.empty()) options += " -upw " + ShellQuote(password);
  ASSERT_EQ(RunCommand("pdfimages -png" + options + " " + ShellQuote(pdf) + " " + ShellQuote(folder.File("ref")) +
                       " 2>/dev/null")
                .Status,
            0);
  const int count = PdfimagesCount(pdf, page, password);
  int listed = 0;
  for (const TListed& image : run.Images) listed += image.MaskNumber >= 0 ? 2 : 1;
  EXPECT_EQ(listed, count);
  for (int number = 0; number < count; ++number) {
    SCOPED_TRACE("image " + std::to_string(number));
    const TPixels ours = ReadPixels(Numbered(folder.Path(), "img", number, ".bmp"));
    TPixels oracle;
    if (const auto known = expected.find(number); known != expected.end()) oracle = known->second;
    else if (!convertedSource.empty()) oracle = ReadPixels(convertedSource);
    else oracle = ReadPixels(Numbered(folder.Path(), "ref", number, ".png"));
    ASSERT_GT(oracle.Width, 0);
    EXPECT_LE(LargestDifference(ours, oracle), tolerance);
  }
}

TEST(ImageAcceptance, EveryImageEqualsWhatPdfimagesExtracts) {
  TCorpus& corpus = Corpus();
  if (!corpus.Ready) GTEST_SKIP() << "needs img2pdf, ImageMagick, ps2pdf, poppler-utils, qpdf and opj_compress";
  // Every producer's file was made.
  EXPECT_EQ(corpus.Files.size(), 22u);
  for (const TMadeFile& file : corpus.Files) {
    SCOPED_TRACE(file.Name);
    ExpectMatchesPdfimages(file.Path, 1, {}, file.Tolerance, file.Expected,
                           file.ConvertedSource.empty() ? "" : file.Path.substr(0, file.Path.rfind('/') + 1) +
                                                                   file.ConvertedSource);
  }
}

TEST(ImageAcceptance, MasksAreDrawnOverWhite) {
  TCorpus& corpus = Corpus();
  if (!corpus.Ready) GTEST_SKIP() << "needs the outside producers";
  const auto find = [&](const std::string& name) -> const TMadeFile* {
    for (const TMadeFile& file : corpus.Files)
      if (file.Name == name) return &file;
    return nullptr;
  };
  const std::string rgb = RGBSamples();
  struct TCase {
    const char* Name;
    int MaskKind;
    // Whether the image shows at pixel (x, y); elsewhere the drawing is white.
    std::function<bool(int, int)> Shows;
  } cases[] = {
      // The key [0 100 0 255 0 255] leaves out the pixels whose red sample is at most 100.
      {"colorkey.pdf", 2, [](int x, int) { return x * 10 > 100; }},
      // The mask's 1 samples (the odd squares) mask the image out.
      {"masked.pdf", 2, [](int x, int y) { return (x / 4 + y / 3) % 2 == 0; }},
  };
  for (const TCase& item : cases) {
    SCOPED_TRACE(item.Name);
    const TMadeFile* file = find(item.Name);
    ASSERT_NE(file, nullptr);
    TTempDir folder;
    const TProbeRun run = ProbeImages(file->Path, 1, folder.Path());
    ASSERT_EQ(run.Images.size(), 1u);
    EXPECT_EQ(run.Images[0].MaskKind, item.MaskKind);
    const TPixels drawn = ReadPixels(Numbered(folder.Path(), "img", 0, "-drawn.bmp"));
    ASSERT_EQ(drawn.Width, kWidth);
    int wrong = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const std::string pixel = drawn.RGB.substr((static_cast<std::size_t>(y) * kWidth + x) * 3, 3);
        const std::string expected =
            item.Shows(x, y) ? rgb.substr((static_cast<std::size_t>(y) * kWidth + x) * 3, 3) : std::string(3, '\xFF');
        wrong += pixel != expected;
      }
    EXPECT_EQ(wrong, 0);
  }
  // A stencil drawn in black over white shows its painted samples black: the picture pdfimages extracts.
  const TMadeFile* stencil = find("stencil.pdf");
  ASSERT_NE(stencil, nullptr);
  TTempDir folder;
  ASSERT_EQ(ProbeImages(stencil->Path, 1, folder.Path()).Status, 0);
  EXPECT_EQ(ReadPixels(Numbered(folder.Path(), "img", 0, "-drawn.bmp")),
            ReadPixels(Numbered(folder.Path(), "img", 0, ".bmp")));
}

TEST(ImageAcceptance, RewrittenStreamsDecodeIdentically) {
  TCorpus& corpus = Corpus();
  if (!corpus.Ready) GTEST_SKIP() << "needs the outside producers";
  for (const TMadeFile& file : corpus.Files) {
    SCOPED_TRACE(file.Name);
    TTempDir folder;
    const std::string original = folder.File("original");
    RunCommand("mkdir " + ShellQuote(original));
    ASSERT_EQ(ProbeImages(file.Path, 1, original).Status, 0);
    const std::string files = RunCommand("ls " + ShellQuote(original)).Output;
    ASSERT_FALSE(files.empty());
    for (const char* rewrite : {"--stream-data=uncompress", "--compress-streams=y --recompress-flate",
                                "--encrypt user1 owner1 256 --"}) {
      SCOPED_TRACE(rewrite);
      const std::string copy = folder.File("copy.pdf");
      ASSERT_LE(RunCommand(std::string("qpdf ") + rewrite + " " + ShellQuote(file.Path) + " " + ShellQuote(copy) +
                           " >/dev/null 2>&1")
                    .Status,
                3);
      TTempDir out;
      ASSERT_EQ(ProbeImages(copy, 1, out.Path(), "user1").Status, 0);
      EXPECT_EQ(RunCommand("ls " + ShellQuote(out.Path())).Output, files);
      EXPECT_EQ(RunCommand("diff -r " + ShellQuote(original) + " " + ShellQuote(out.Path())).Status, 0);
    }
  }
}

TEST(ImageProbe, WalksFormsAndInlineImagesInPaintingOrder) {
  TTempDir folder;
  const std::string pdf = folder.File("forms.pdf");
  WriteFileBytes(pdf, test::BuildPdf({
                          "<< /Type /Catalog /Pages 2 0 R >>",
                          "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] "
                          "/Resources << /XObject << /Fm 4 0 R /Im 5 0 R >> >> /Contents 6 0 R >>",
                          // A form that paints the image, an inline image and, again, itself.
                          test::StreamBody("/Type /XObject /Subtype /Form /BBox [0 0 100 100] "
                                           "/Resources << /XObject << /Im 5 0 R /Self 4 0 R >> >>",
                                           "q /Im Do Q BI /W 1 /H 1 /CS /G /BPC 8 ID \x80 EI /Self Do"),
                          test::StreamBody("/Type /XObject /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceGray "
                                           "/BitsPerComponent 8",
                                           "\x10\x20"),
                          test::StreamBody("", "(Do BI) Tj /Fm Do /Im Do"),
                      }));
  const TProbeRun run = ProbeImages(pdf, 1, folder.Path());
  EXPECT_EQ(run.Status, 0);
  std::vector<std::pair<int, int>> sizes;
  for (const TListed& image : run.Images) sizes.emplace_back(image.Width, image.Height);
  EXPECT_EQ(sizes, (std::vector<std::pair<int, int>>{{2, 1}, {1, 1}, {2, 1}}));
  EXPECT_EQ(ReadPixels(Numbered(folder.Path(), "img", 1, ".bmp")), (TPixels{1, 1, std::string(3, '\x80')}));
  EXPECT_EQ(ReadPixels(Numbered(folder.Path(), "img", 2, "-drawn.bmp")),
            (TPixels{2, 1, std::string("\x10\x10\x10\x20\x20\x20", 6)}));
  // A page that is not there.
  EXPECT_EQ(ProbeImages(pdf, 2, folder.Path()).Status, 1);
}

TEST(ImageAcceptance, EveryImageOfTheTestFilesDecodes) {
  if (!test::HaveTools("pdfimages identify convert")) GTEST_SKIP() << "needs poppler-utils and ImageMagick";
  const std::string folder = test::TestDataPath("pdf");
  const std::string names = RunCommand("ls " + ShellQuote(folder)).Output;
  std::istringstream list(names);
  int pagesWithImages = 0;
  for (std::string name; std::getline(list, name);) {
    if (!name.ends_with(".pdf")) continue;
    SCOPED_TRACE(name);
    const std::string path = folder + "/" + name;
    const std::string password =
        name.starts_with("enc-") && name != "enc-aes-256-nouser.pdf" ? std::string("user1") : std::string();
    const test::TCommandResult pages = RunCommand("pdfimages -list " +
                                                  (password.empty() ? "" : "-upw " + password + " ") +
                                                  ShellQuote(path) + " 2>/dev/null | tail -n +3 | awk '{print $1}' | sort -un");
    std::istringstream numbers(pages.Output);
    for (int page; numbers >> page;) {
      SCOPED_TRACE("page " + std::to_string(page));
      ++pagesWithImages;
      ExpectMatchesPdfimages(path, page, password, 0);
    }
  }
  EXPECT_GT(pagesWithImages, 0);
}

}  // namespace
}  // namespace pvx
