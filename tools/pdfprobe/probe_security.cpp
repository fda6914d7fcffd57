// pdfprobe security FILE [--password P]: the direct-access security items 0 to 13 of FILE, one a line as
// "item N: CODE", then the handler's revision, key length in bits and permission word.
#include <cstdio>
#include <memory>

#include "engine/core/direct_access_info.h"
#include "engine/core/text_strings.h"
#include "engine/core/wide_file_stream.h"
#include "platform/os/file_names.h"
#include "tools/pdfprobe/probe_commands.h"

namespace pvx::probe {

namespace {

int CommandSecurity(const TArgs& args) {
  if (args.empty()) {
    std::fprintf(stderr, "usage: pdfprobe security FILE [--password P]\n");
    return 2;
  }
  std::unique_ptr<TParvixWideFileStream> file;
  try {
    file = OpenWideFileStream(PathToWide(args[0]), 0);
  } catch (const EFCreateError&) {
    std::fprintf(stderr, "cannot read %s\n", args[0].c_str());
    return 1;
  }
  TSmartPDFReader reader(*file);
  if (reader.Status() != TSmartPDFReader::kLoaded) {
    std::printf("status: %d\n", reader.Status());
    return 1;
  }
  TSmartPDFInfo info(reader, UTF8ToWide(OptionValue(args, "--password")));
  for (int item = 0; item <= 13; ++item) std::printf("item %d: %s\n", item, info.GetSecurityValue(item).c_str());
  const TSmartPDFEncryption& encryption = info.Crypt().Encryption();
  std::printf("revision: %d\nkey bits: %d\npermissions: %d\n", encryption.R, encryption.KeyLength,
              info.Crypt().PermissionWord());
  return 0;
}

const TProbeCommand kSecurity("security", "security FILE [--password P]", CommandSecurity);

}  // namespace

}  // namespace pvx::probe
