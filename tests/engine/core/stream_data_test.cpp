// The filter chain of streams, against independent producers and consumers: Ghostscript's encoding filters
// make the data, and qpdf decodes the same streams of the same file.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/flate.h"
#include "engine/core/pdf_structure.h"
#include "tests/support/ghostscript_filter.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/test_support.h"

namespace pvx {
namespace {

// Rows of a 7-pixel-wide RGB picture with gradients and edges, so that every predictor has work to do.
std::string PictureBytes() {
  std::string bytes;
  for (int y = 0; y < 700; ++y)
    for (int x = 0; x < 7; ++x) {
      bytes += static_cast<char>((x * 37 + y * 3) & 0xFF);
      bytes += static_cast<char>(y % 50 < 25 ? 200 : 10);
      bytes += static_cast<char>(static_cast<int>(127 + 120 * std::sin((x + y) * 0.3)));
    }
  return bytes;
}

struct FilterCase {
  const char* name;
  const char* encoders;     // Ghostscript filters, the one applied last first (inner ones close their targets)
  const char* entries;      // the stream dictionary's filter entries
  bool qpdfReadsIt;         // qpdf decodes this chain itself
};

const FilterCase kCases[] = {
    {"flate", "/FlateEncode filter", "/Filter /FlateDecode", true},
    {"flate-png-none", "<< /Predictor 10 /Colors 3 /Columns 7 >> /FlateEncode filter",
     "/Filter /FlateDecode /DecodeParms << /Predictor 10 /Colors 3 /Columns 7 >>", true},
    {"flate-png-sub", "<< /Predictor 11 /Colors 3 /Columns 7 >> /FlateEncode filter",
     "/Filter /FlateDecode /DecodeParms << /Predictor 11 /Colors 3 /Columns 7 >>", true},
    {"flate-png-up", "<< /Predictor 12 /Colors 3 /Columns 7 >> /FlateEncode filter",
     "/Filter /FlateDecode /DecodeParms << /Predictor 12 /Colors 3 /Columns 7 >>", true},
    {"flate-png-average", "<< /Predictor 13 /Colors 3 /Columns 7 >> /FlateEncode filter",
     "/Filter /FlateDecode /DecodeParms << /Predictor 13 /Colors 3 /Columns 7 >>", true},
    {"flate-png-paeth", "<< /Predictor 14 /Colors 3 /Columns 7 >> /FlateEncode filter",
     "/Filter /FlateDecode /DecodeParms << /Predictor 14 /Colors 3 /Columns 7 >>", true},
    {"flate-png-optimum", "<< /Predictor 15 /Colors 3 /Columns 7 >> /FlateEncode filter",
     "/Filter /FlateDecode /DecodeParms << /Predictor 15 /Colors 3 /Columns 7 >>", true},
    {"flate-tiff", "<< /Predictor 2 /Colors 3 /Columns 7 >> /FlateEncode filter",
     "/Filter [ /FlateDecode ] /DecodeParms [ << /Predictor 2 /Colors 3 /Columns 7 >> ]", true},
    {"flate-abbreviated-parms", "<< /Predictor 12 /Colors 3 /Columns 7 >> /FlateEncode filter",
     "/Filter /Fl /DP << /Predictor 12 /Colors 3 /Columns 7 >>", false},
    {"lzw-early-change", "/LZWEncode filter", "/Filter /LZWDecode", true},
    {"lzw-no-early-change", "<< /EarlyChange 0 >> /LZWEncode filter",
     "/Filter /LZWDecode /DecodeParms << /EarlyChange 0 >>", true},
    {"lzw-tiff", "<< /Predictor 2 /Colors 3 /Columns 7 >> /LZWEncode filter",
     "/Filter /LZWDecode /DecodeParms << /Predictor 2 /Colors 3 /Columns 7 >>", true},
    {"hex", "/ASCIIHexEncode filter", "/Filter /ASCIIHexDecode", true},
    {"a85-flate", "/ASCII85Encode filter << /CloseTarget true >> /FlateEncode filter", "/Filter [ /ASCII85Decode /FlateDecode ]", true},
    {"hex-lzw", "/ASCIIHexEncode filter << /CloseTarget true >> /LZWEncode filter",
     "/Filter [ /ASCIIHexDecode /LZWDecode ] /DecodeParms [ null << /EarlyChange 1 >> ]", true},
};

void PrintTo(const FilterCase& c, std::ostream* out) { *out << c.name; }

class StreamFilterChains : public ::testing::TestWithParam<FilterCase> {};

TEST_P(StreamFilterChains, DecodeAsQpdfDoesAndGiveBackTheOriginal) {
  const FilterCase& c = GetParam();
  const std::string original = PictureBytes();
  const auto encoded = test::GhostscriptEncode(original, c.encoders);
  ASSERT_TRUE(encoded.has_value()) << "Ghostscript could not encode " << c.name;

  TPDFStructure structure;
  TPDFDictionary* dictionary = pdf_cast<TPDFDictionary>(structure.ParseObject(std::string("<< ") + c.entries + " >>"));
  ASSERT_NE(dictionary, nullptr);
  TPDFStream* stream = structure.NewStreamFrom(*encoded, dictionary);
  const std::string decoded = stream->GetDecodedData();
  EXPECT_EQ(decoded.size(), original.size()) << c.name;
  EXPECT_TRUE(decoded == original) << c.name;

  if (!c.qpdfReadsIt) return;
  test::TTempDir temp;
  const std::string file = temp.File("chain.pdf");
  test::WriteFileBytes(file, test::BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>",
                                             "<< /Type /Pages /Kids [] /Count 0 >>",
                                             test::StreamBody(c.entries, *encoded)}));
  const auto qpdf = test::RunCommand("qpdf --show-object=3 --filtered-stream-data " + test::ShellQuote(file));
  ASSERT_EQ(qpdf.Status, 0) << c.name;
  EXPECT_TRUE(qpdf.Output == decoded) << c.name << ": qpdf gives " << qpdf.Output.size() << " bytes";
}

INSTANTIATE_TEST_SUITE_P(Ghostscript, StreamFilterChains, ::testing::ValuesIn(kCases), [](const auto& info) {
  std::string name = info.param.name;
  for (char& ch : name)
    if (ch == '-') ch = '_';
  return name;
});

TEST(StreamDataTest, ImageCodecsAndUnknownFiltersPassTheDataThrough) {
  TPDFStructure s;
  const std::string jpeg = "\xFF\xD8\xFF\xE0 pretend JPEG";
  TPDFDictionary* d = pdf_cast<TPDFDictionary>(s.ParseObject("<< /Filter [ /FlateDecode /DCTDecode ] >>"));
  EXPECT_EQ(s.NewStreamFrom(FlateCompressText(jpeg), d)->GetDecodedData(), jpeg);
  d = pdf_cast<TPDFDictionary>(s.ParseObject("<< /Filter /RunLengthDecode >>"));
  EXPECT_EQ(s.NewStreamFrom("raw", d)->GetDecodedData(), "raw");
  d = pdf_cast<TPDFDictionary>(s.ParseObject("<< /Filter 5 >>"));
  EXPECT_EQ(s.NewStreamFrom("raw", d)->GetDecodedData(), "raw");
}

TEST(StreamDataTest, FilterAndParametersResolveThroughReferences) {
  TPDFStructure s;
  TPDFObject* filter = s.ParseObject("/FlateDecode");
  TPDFObject* parms = s.ParseObject("<< /Predictor 12 /Columns 3 >>");
  s.OnLookup = [&](TPDFIndRef*, std::int32_t number, std::int32_t) -> TPDFObject* {
    return number == 5 ? filter : number == 6 ? parms : nullptr;
  };
  TPDFDictionary* d = pdf_cast<TPDFDictionary>(s.ParseObject("<< /Filter 5 0 R /DecodeParms 6 0 R >>"));
  const std::string rows("\x02\x01\x02\x03\x02\x01\x01\x01", 8);
  EXPECT_EQ(s.NewStreamFrom(FlateCompressText(rows), d)->GetDecodedData(), std::string("\x01\x02\x03\x02\x03\x04", 6));
}

TEST(StreamDataTest, DamagedDataGivesWhatDecodedBeforeTheDamage) {
  TPDFStructure s;
  std::string text;
  for (int i = 0; i < 5000; ++i) text += "line " + std::to_string(i) + "\n";
  const std::string compressed = FlateCompressText(text);
  TPDFDictionary* d = pdf_cast<TPDFDictionary>(s.ParseObject("<< /Filter /FlateDecode >>"));
  const std::string cut = s.NewStreamFrom(compressed.substr(0, compressed.size() / 2), d)->GetDecodedData();
  EXPECT_GT(cut.size(), 0u);
  EXPECT_EQ(text.compare(0, cut.size(), cut), 0);
  EXPECT_EQ(s.NewStreamFrom("not zlib at all", d)->GetDecodedData(), "");
  // A zero row length gives empty data, not a fault.
  d = pdf_cast<TPDFDictionary>(s.ParseObject("<< /Filter /FlateDecode /DecodeParms << /Predictor 2 /Columns 0 >> >>"));
  EXPECT_EQ(s.NewStreamFrom(compressed, d)->GetDecodedData(), "");
}

// Bombs: each stage of a chain stops at the limit its caller gives, the inflating ones and ASCII85's "z"
// alike, and the default limit is far below a gigabyte.
TEST(StreamDataTest, EveryStageStopsAtTheOutputLimit) {
  EXPECT_LE(kMaxDecodedSize, std::int64_t{1} << 28);
  TPDFStructure s;
  const std::string zeros(8 << 20, '\0');
  const std::string inner = FlateCompressText(zeros);
  struct TCase {
    const char* Filters;
    std::string Data;
  } cases[] = {
      {"/FlateDecode", inner},
      {"[ /FlateDecode /FlateDecode ]", FlateCompressText(inner)},
      {"/ASCII85Decode", std::string(1 << 20, 'z') + "~>"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Filters);
    TPDFDictionary* d = pdf_cast<TPDFDictionary>(s.ParseObject(std::string("<< /Filter ") + c.Filters + " >>"));
    TPDFStream* stream = s.NewStreamFrom(c.Data, d);
    EXPECT_GT(stream->GetDecodedData().size(), 1000u);
    EXPECT_EQ(stream->GetDecodedData(1000).size(), 1000u);
  }
}

}  // namespace
}  // namespace pvx
