// pdfprobe sign IN OUT --p12 FILE --password P [--file-password P] [--field NAME] [--reason R] [--location L]
// [--contact C]: signs IN into OUT with the certificate of a PKCS#12 file, in a signature field (default
// "Signature1"). Prints "done", or "error STEP" with the step that failed (prepare, output, sign), or
// "error STEP RESULT" for the steps with a result code (input, certificate).
#include <cstdio>
#include <string>
#include <utility>

#include "engine/core/pdf_signer.h"
#include "engine/core/text_strings.h"
#include "platform/os/ansi_code_page.h"
#include "platform/os/file_names.h"
#include "tools/pdfprobe/probe_commands.h"

namespace pvx::probe {

namespace {

int Failed(const std::string& step) {
  std::printf("error %s\n", step.c_str());
  return 1;
}

int CommandSign(const TArgs& args) {
  const std::string field = OptionValue(args, "--field", "Signature1");
  if (args.size() < 2 || !HasOption(args, "--p12") || field.empty()) {
    std::fprintf(stderr,
                 "usage: pdfprobe sign IN OUT --p12 FILE --password P [--file-password P] [--field NAME] "
                 "[--reason R] [--location L] [--contact C]\n");
    return 2;
  }
  TParvixSigner signer;
  if (const int result = signer.OpenInput(PathToWide(args[0]), UTF8ToWide(OptionValue(args, "--file-password"))))
    return Failed("input " + std::to_string(result));
  if (const int result = signer.OpenCertificate(PathToWide(OptionValue(args, "--p12")),
                                                UTF8ToWide(OptionValue(args, "--password"))))
    return Failed("certificate " + std::to_string(result));
  if (!signer.PrepareSignature(UTF8ToWide(field))) return Failed("prepare");
  // The signature texts are byte strings in the ANSI code page, as the engine interface hands them on.
  const std::pair<int, const char*> texts[] = {
      {TParvixSigner::kReason, "--reason"}, {TParvixSigner::kLocation, "--location"}, {TParvixSigner::kContactInfo, "--contact"}};
  for (const auto& [kind, option] : texts)
    if (HasOption(args, option)) signer.SetSignatureText(kind, WideToAnsi(UTF8ToWide(OptionValue(args, option))));
  if (!signer.WriteOutput(PathToWide(args[1]))) return Failed("output");
  if (!signer.Sign()) return Failed("sign");
  std::printf("done\n");
  return 0;
}

const TProbeCommand kSign("sign",
                          "sign IN OUT --p12 FILE --password P [--file-password P] [--field NAME] [--reason R] "
                          "[--location L] [--contact C]",
                          CommandSign);

}  // namespace

}  // namespace pvx::probe
