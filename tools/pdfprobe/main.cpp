#include <cstdio>
#include <cstring>
#include <vector>

#include "tools/pdfprobe/probe_commands.h"

namespace pvx::probe {

namespace {

struct TRegistered {
  const char* Name;
  const char* Usage;
  TCommandFunction Run;
};

std::vector<TRegistered>& Commands() {
  static std::vector<TRegistered> commands;
  return commands;
}

}  // namespace

TProbeCommand::TProbeCommand(const char* name, const char* usage, TCommandFunction run) {
  Commands().push_back({name, usage, run});
}

int Main(int argc, char** argv) {
  if (argc >= 2)
    for (const TRegistered& command : Commands())
      if (std::strcmp(argv[1], command.Name) == 0) return command.Run(TArgs(argv + 2, argv + argc));
  std::fprintf(stderr, "usage:\n");
  for (const TRegistered& command : Commands()) std::fprintf(stderr, "  pdfprobe %s\n", command.Usage);
  return 2;
}

}  // namespace pvx::probe

int main(int argc, char** argv) { return pvx::probe::Main(argc, argv); }
