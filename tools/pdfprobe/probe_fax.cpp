// pdfprobe fax IN OUT.pbm --k K --columns C --rows R [--byte-align] [--black-is-1]: decodes CCITT fax data
// as the CCITTFaxDecode filter with those parameters would, and writes the picture that a DeviceGray image
// draws from it (1 = black): the coded black pixels, inverted with --black-is-1. Exits 1 when the data does
// not decode.
#include <charconv>
#include <cstdio>

#include "engine/images/ccitt_decoder.h"
#include "tools/pdfprobe/pbm_writer.h"
#include "tools/pdfprobe/probe_commands.h"

namespace pvx::probe {

namespace {

bool ParseInt(const std::string& text, std::int32_t& value) {
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, value);
  return !text.empty() && result.ec == std::errc() && result.ptr == end;
}

int CommandFax(const TArgs& args) {
  std::int32_t k = 0;
  std::int32_t columns = 0;
  std::int32_t rows = 0;
  if (args.size() < 2 || args[0].starts_with("--") || args[1].starts_with("--") ||
      !ParseInt(OptionValue(args, "--k", "0"), k) || !ParseInt(OptionValue(args, "--columns", "1728"), columns) ||
      !ParseInt(OptionValue(args, "--rows"), rows)) {
    std::fprintf(stderr, "usage: pdfprobe fax IN OUT.pbm --k K --columns C --rows R [--byte-align] [--black-is-1]\n");
    return 2;
  }
  std::string data;
  if (!ReadWholeFile(args[0], data)) {
    std::fprintf(stderr, "cannot read %s\n", args[0].c_str());
    return 1;
  }
  TPVXCCITTDecoder decoder(columns, rows, HasOption(args, "--byte-align"));
  TCCITTByteArray pixels;
  try {
    if (k < 0) {
      if (!decoder.DecodeGroup4(pixels, data)) {
        std::fprintf(stderr, "not valid Group 4 data\n");
        return 1;
      }
    } else if (k == 0) {
      decoder.DecodeModifiedHuffman(pixels, data);
    } else {
      decoder.DecodeGroup3TwoD(pixels, data);
    }
  } catch (const ECCITTError& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  if (pixels.empty() && rows > 0) {
    std::fprintf(stderr, "invalid image size\n");
    return 1;
  }
  if (HasOption(args, "--black-is-1")) {
    for (std::uint8_t& byte : pixels) byte = static_cast<std::uint8_t>(~byte);
  }
  const std::string_view packed(reinterpret_cast<const char*>(pixels.data()), pixels.size());
  return WritePBM(args[1], columns, rows, packed) ? 0 : 1;
}

const TProbeCommand kFax("fax", "fax IN OUT.pbm --k K --columns C --rows R [--byte-align] [--black-is-1]", CommandFax);

}  // namespace

}  // namespace pvx::probe
