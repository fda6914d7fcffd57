// pdfprobe text FILE [--mode M] [--password P]: the text of every page as the engine interface extracts it
// by direct access (mode 0 running text by default), each page ended by a form feed as pdftotext ends them.
#include <cstdio>
#include <stdexcept>

#include "engine/core/direct_access_document.h"
#include "engine/core/direct_access_info.h"
#include "engine/core/direct_access_reader.h"
#include "engine/core/text_strings.h"
#include "engine/fonts/font_collection.h"
#include "engine/render/page_text.h"
#include "tools/pdfprobe/probe_commands.h"

namespace pvx::probe {

namespace {

int CommandText(const TArgs& args) {
  std::string bytes;
  if (args.empty() || !ReadWholeFile(args[0], bytes)) {
    std::fprintf(stderr, "usage: pdfprobe text FILE [--mode M] [--password P]\n");
    return 2;
  }
  TByteViewStream stream(bytes);
  TSmartPDFReader reader(stream);
  if (reader.Status() != TSmartPDFReader::kLoaded) {
    std::fprintf(stderr, "not readable by direct access\n");
    return 1;
  }
  TSmartPDFInfo information(reader, UTF8ToWide(OptionValue(args, "--password")));
  TSmartPDFDocument document(reader);
  document.SetInformation(&information);
  const std::int32_t mode = std::stoi(OptionValue(args, "--mode", "0"));
  TPDFFontCollection fonts;
  for (std::int32_t page = 1; page <= document.PageCount(); ++page) {
    std::u16string text;
    if (TPDFIndRef* pageRef = document.FindPageRef(page)) {
      try {
        ExtractPageText(document, fonts, pageRef, mode, TPDFTextOptions(), text);
      } catch (const std::exception& error) {
        std::fprintf(stderr, "page %d: %s\n", page, error.what());
      }
    }
    const std::string utf8 = WideToUTF8(text);
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
    std::fputs("\n\f", stdout);
  }
  return 0;
}

const TProbeCommand kText("text", "text FILE [--mode M] [--password P]", CommandText);

}  // namespace

}  // namespace pvx::probe
