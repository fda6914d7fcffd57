// pdfprobe jbig2 IN [--globals G] OUT.pbm: decodes page 1 of JBIG2 data (a stand-alone file, or a PDF
// stream's data with its JBIG2Globals) and writes it as a PBM picture (1 = black). Exits 1 when the data does
// not decode.
#include <cstdio>

#include "engine/images/jbig2_decoder.h"
#include "engine/images/jbig2_error.h"
#include "tools/pdfprobe/pbm_writer.h"
#include "tools/pdfprobe/probe_commands.h"

namespace pvx::probe {

namespace {

int CommandJBIG2(const TArgs& args) {
  TArgs files;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--globals") {
      ++i;
    } else {
      files.push_back(args[i]);
    }
  }
  const bool globalsGiven = HasOption(args, "--globals");
  const std::string globalsPath = OptionValue(args, "--globals");
  if (files.size() != 2 || (globalsGiven && globalsPath.empty())) {
    std::fprintf(stderr, "usage: pdfprobe jbig2 IN [--globals G] OUT.pbm\n");
    return 2;
  }
  std::string data;
  std::string globals;
  if (!ReadWholeFile(files[0], data) || (globalsGiven && !ReadWholeFile(globalsPath, globals))) {
    std::fprintf(stderr, "cannot read the input\n");
    return 1;
  }
  TPVXJBIG2Decoder decoder;
  try {
    if (!decoder.Decode(data, globals)) {
      std::fprintf(stderr, "no page to decode\n");
      return 1;
    }
  } catch (const EJBIG2Error& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  const std::size_t stride = (static_cast<std::size_t>(decoder.Width()) + 7) / 8;
  std::string packed(stride * static_cast<std::size_t>(decoder.Height()), '\0');
  TJBIG2ByteArray row;
  for (std::int32_t y = 0; y < decoder.Height(); ++y) {
    decoder.GetScanline(y, row);
    for (std::int32_t x = 0; x < decoder.Width(); ++x) {
      if (row[x] != 0) packed[y * stride + (x >> 3)] |= static_cast<char>(0x80 >> (x & 7));
    }
  }
  return WritePBM(files[1], decoder.Width(), decoder.Height(), packed) ? 0 : 1;
}

const TProbeCommand kJBIG2("jbig2", "jbig2 IN [--globals G] OUT.pbm", CommandJBIG2);

}  // namespace

}  // namespace pvx::probe
