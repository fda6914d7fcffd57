// pdfprobe parse FILE [--dump]: finds every "N G obj ... endobj" by scanning and parses each object.
// With --dump it also prints each object as the engine writes it: "obj N G LENGTH", LF, the text, LF.
#include <charconv>
#include <cstdio>

#include "engine/core/pdf_chars.h"
#include "engine/core/pdf_structure.h"
#include "tools/pdfprobe/probe_commands.h"

namespace pvx::probe {

namespace {

// True when the bytes before position (where "obj" starts) read "N G ".
// numbersStart receives where "N" starts.
bool PrecededByNumbers(const std::string& text, std::size_t position, std::size_t& numbersStart) {
  std::size_t i = position;
  for (int number = 0; number < 2; ++number) {
    if (i == 0 || !IsPDFWhiteSpace(static_cast<unsigned char>(text[i - 1]))) return false;
    while (i > 0 && IsPDFWhiteSpace(static_cast<unsigned char>(text[i - 1]))) --i;
    const std::size_t end = i;
    while (i > 0 && IsDigitChar(static_cast<unsigned char>(text[i - 1]))) --i;
    if (i == end) return false;
  }
  numbersStart = i;
  return true;
}

}  // namespace

namespace {

int CommandParse(const TArgs& args) {
  const bool dump = args.size() == 2 && args[1] == "--dump";
  if (args.size() != 1 && !dump) {
    std::fprintf(stderr, "usage: pdfprobe parse FILE [--dump]\n");
    return 2;
  }
  std::string text;
  if (!ReadWholeFile(args[0], text)) {
    std::fprintf(stderr, "cannot read %s\n", args[0].c_str());
    return 1;
  }
  long objects = 0;
  long failed = 0;
  std::size_t position = 0;
  while ((position = text.find("obj", position)) != std::string::npos) {
    const std::size_t bodyStart = position + 3;
    std::size_t numbersStart = position;
    const bool isKeyword = PrecededByNumbers(text, position, numbersStart) &&
                           (bodyStart >= text.size() || IsPDFWhiteSpace(static_cast<unsigned char>(text[bodyStart])) ||
                            IsPDFDelimiter(static_cast<unsigned char>(text[bodyStart])));
    position = bodyStart;
    if (!isKeyword) continue;
    std::size_t bodyEnd = text.find("endobj", bodyStart);
    if (bodyEnd == std::string::npos) bodyEnd = text.size();
    const std::string_view body(text.data() + bodyStart, bodyEnd - bodyStart);
    TPDFStructure structure;
    const TPDFObject* object = structure.ParseObject(body);
    ++objects;
    if (object->Kind() == TPDFObjectKind::Null) {
      // An object that is literally null parsed correctly.
      std::size_t start = 0;
      while (start < body.size() && IsPDFWhiteSpace(static_cast<unsigned char>(body[start]))) ++start;
      if (body.substr(start, 4) != "null") ++failed;
    }
    if (dump) {
      long number = 0, generation = 0;
      const char* cursor = text.data() + numbersStart;
      cursor = std::from_chars(cursor, text.data() + position, number).ptr;
      while (IsPDFWhiteSpace(static_cast<unsigned char>(*cursor))) ++cursor;
      std::from_chars(cursor, text.data() + position, generation);
      const std::string written = object->SaveToString();
      std::printf("obj %ld %ld %zu\n", number, generation, written.size());
      std::fwrite(written.data(), 1, written.size(), stdout);
      std::printf("\n");
    }
    position = bodyEnd;
  }
  if (!dump) std::printf("objects: %ld failed: %ld\n", objects, failed);
  return 0;
}

const TProbeCommand kParse("parse", "parse FILE [--dump]", CommandParse);

}  // namespace

}  // namespace pvx::probe
