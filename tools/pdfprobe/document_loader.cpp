#include "tools/pdfprobe/document_loader.h"

#include <cstdio>

#include "engine/core/text_strings.h"
#include "platform/os/mapped_file.h"

namespace pvx::probe {

int LoadDocument(const std::string& path, const TArgs& args, TPDFDocument& document) {
  // A probe command runs for one document and ends: the file is mapped rather than copied, which keeps a
  // load and save of a large file from holding it whole in memory.
  std::unique_ptr<TMappedFile> file = TMappedFile::Open(path);
  if (!file) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    return -1;
  }
  return document.LoadFromFile(std::move(file), UTF8ToWide(OptionValue(args, "--password")));
}

int SaveDocument(TPDFDocument& document, const std::string& path) {
  if (document.SaveToFile(UTF8ToWide(path))) return 0;
  std::fprintf(stderr, "cannot save %s: %s\n", path.c_str(), document.SaveError().c_str());
  return 1;
}

}  // namespace pvx::probe
