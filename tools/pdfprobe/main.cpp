#include <cstdio>
#include <cstring>
#include <string_view>

#include "tools/pdfprobe/probe_commands.h"

namespace {

struct TCommand {
  const char* Name;
  const char* Usage;
  int (*Run)(const pvx::probe::TArgs&);
};

constexpr TCommand kCommands[] = {
    {"parse", "parse FILE", pvx::probe::CommandParse},
};

int Usage() {
  std::fprintf(stderr, "usage:\n");
  for (const TCommand& command : kCommands) std::fprintf(stderr, "  pdfprobe %s\n", command.Usage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  for (const TCommand& command : kCommands) {
    if (std::strcmp(argv[1], command.Name) != 0) continue;
    return command.Run(pvx::probe::TArgs(argv + 2, argv + argc));
  }
  return Usage();
}
