#include "tools/pdfprobe/document_loader.h"

#include <cstdio>

#include "engine/core/text_strings.h"

namespace pvx::probe {

int LoadDocument(const std::string& path, const TArgs& args, TPDFDocument& document) {
  std::string bytes;
  if (!ReadWholeFile(path, bytes)) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    return -1;
  }
  return document.LoadFromString(std::move(bytes), UTF8ToWide(OptionValue(args, "--password")));
}

}  // namespace pvx::probe
