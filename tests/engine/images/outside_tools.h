// Outside producers and oracles for the colour tests: the objects of a real PDF as qpdf spells them out,
// pages painted by pdftoppm, and the check that a tool is installed.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <charconv>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object_events.h"
#include "engine/core/pdf_structure.h"
#include "tests/support/test_support.h"

namespace pvx::test {

inline bool HaveTool(const std::string& name) {
  return RunCommand("command -v " + name + " >/dev/null 2>&1").Status == 0;
}

// Paints the PostScript on a 400 x 100 point page and has ps2pdf write it as a PDF; false when it fails.
inline bool PostScriptToPdf(const std::string& painting, const std::string& pdfPath) {
  TTempDir folder;
  WriteFileBytes(folder.File("page.ps"), "%!PS\n<< /PageSize [400 100] >> setpagedevice\n" + painting + "\nshowpage\n");
  return RunCommand("ps2pdf " + ShellQuote(folder.File("page.ps")) + " " + ShellQuote(pdfPath)).Status == 0;
}

// The objects of a PDF file, read from qpdf's QDF rewrite (no object streams, stream data uncompressed) and
// parsed on first use by our own parser.
class TQpdfObjects {
public:
  explicit TQpdfObjects(const std::string& pdfPath) {
    fStructure.OnLookup = [this](TPDFIndRef*, std::int32_t number, std::int32_t) { return Get(number); };
    const std::string qdf = fFolder.File("file.qdf");
    Loaded = RunCommand("qpdf --qdf --object-streams=disable --stream-data=uncompress " + ShellQuote(pdfPath) + " " +
                        ShellQuote(qdf) + " >/dev/null 2>&1")
                 .Status == 0;
    if (!Loaded) return;
    fText = ReadFileBytes(qdf);
    for (std::size_t at = fText.find(" 0 obj\n"); at != std::string::npos; at = fText.find(" 0 obj\n", at + 1)) {
      std::size_t start = at;
      while (start > 0 && fText[start - 1] >= '0' && fText[start - 1] <= '9') --start;
      std::int32_t number = 0;
      std::from_chars(fText.data() + start, fText.data() + at, number);
      fBodies[number] = at + 7;
    }
  }

  bool Loaded = false;

  // The object numbered so, nullptr when there is none.
  TPDFObject* Get(std::int32_t number) {
    if (auto known = fObjects.find(number); known != fObjects.end()) return known->second;
    const auto body = fBodies.find(number);
    if (body == fBodies.end()) return nullptr;
    std::size_t consumed = 0;
    TPDFObject* object = fStructure.ParseObjectAt(std::string_view(fText).substr(body->second), consumed);
    fObjects[number] = object;
    std::size_t after = body->second + consumed;
    while (after < fText.size() && (fText[after] == ' ' || fText[after] == '\r' || fText[after] == '\n')) ++after;
    TPDFDictionary* dictionary = pdf_cast<TPDFDictionary>(object);
    if (dictionary && fText.compare(after, 7, "stream\n") == 0) {
      const TPDFNumeric* length = pdf_cast<TPDFNumeric>(LookupObject(dictionary->GetValue("Length"), Lookup()));
      const std::size_t size = length ? static_cast<std::size_t>(length->GetValue()) : 0;
      object = fStructure.NewStreamFrom(fText.substr(after + 7, size), dictionary);
      fObjects[number] = object;
    }
    return object;
  }

  TPDFObjectLookupEvent Lookup() {
    return [this](TPDFIndRef* reference) { return Get(reference->ObjectNumber()); };
  }

  // Numbers of the objects that are dictionaries (or streams) holding the key.
  std::vector<std::int32_t> ObjectsWithKey(std::string_view key) {
    std::vector<std::int32_t> numbers;
    for (const auto& [number, offset] : fBodies) {
      TPDFObject* object = Get(number);
      const TPDFStream* stream = pdf_cast<TPDFStream>(object);
      const TPDFDictionary* dictionary = stream ? stream->Dictionary() : pdf_cast<TPDFDictionary>(object);
      if (dictionary && dictionary->GetValue(key)) numbers.push_back(number);
    }
    return numbers;
  }

  TPDFStructure& Structure() { return fStructure; }

private:
  TTempDir fFolder;
  TPDFStructure fStructure;
  std::string fText;
  std::map<std::int32_t, std::size_t> fBodies;  // object number -> offset of its body in the QDF text
  std::map<std::int32_t, TPDFObject*> fObjects;
};

// A page painted by pdftoppm (or, with byMutool, by mutool) at a resolution, as RGB pixels.
class TRenderedPage {
public:
  TRenderedPage(const std::string& pdfPath, int page, int dpi, bool byMutool = false) {
    TTempDir folder;
    const std::string base = folder.File("page");
    const std::string command =
        byMutool ? "mutool draw -q -r " + std::to_string(dpi) + " -o " + ShellQuote(base + ".ppm") + " " +
                       ShellQuote(pdfPath) + " " + std::to_string(page) + " 2>/dev/null"
                 : "pdftoppm -r " + std::to_string(dpi) + " -f " + std::to_string(page) + " -l " +
                       std::to_string(page) + " -singlefile " + ShellQuote(pdfPath) + " " + ShellQuote(base);
    if (RunCommand(command).Status != 0) return;
    const std::string ppm = ReadFileBytes(base + ".ppm");
    // P6, width, height, maximum 255, one blank, then the pixels.
    std::size_t at = 0;
    auto next = [&]() {
      while (at < ppm.size() && std::isspace(static_cast<unsigned char>(ppm[at]))) ++at;
      const std::size_t start = at;
      while (at < ppm.size() && !std::isspace(static_cast<unsigned char>(ppm[at]))) ++at;
      return ppm.substr(start, at - start);
    };
    if (next() != "P6") return;
    Width = std::stoi(next());
    Height = std::stoi(next());
    if (next() != "255") return;
    fPixels = ppm.substr(at + 1);
    if (fPixels.size() != static_cast<std::size_t>(Width) * Height * 3) Width = Height = 0;
  }

  int Width = 0;
  int Height = 0;

  // Channel 0..2 of the pixel at column x, row y (top row 0).
  int Channel(int x, int y, int channel) const {
    return static_cast<unsigned char>(fPixels[(static_cast<std::size_t>(y) * Width + x) * 3 + channel]);
  }

private:
  std::string fPixels;
};

// The share of the pixels of a width x height area (its top-left corner at left, top) in which some channel of
// ours differs from theirs by more than the threshold: glyph edges differ between any two renderers, a lost
// image, colour or text run does not. ours is called as ours(x, y, channel) and gives 0..255.
template <class OursChannel>
double StronglyDifferentShare(int width, int height, const OursChannel& ours, const TRenderedPage& theirs,
                              int threshold = 96, int left = 0, int top = 0) {
  std::int64_t different = 0;
  for (int y = top; y < top + height; ++y)
    for (int x = left; x < left + width; ++x)
      for (int channel = 0; channel < 3; ++channel)
        if (std::abs(ours(x, y, channel) - theirs.Channel(x, y, channel)) > threshold) {
          ++different;
          break;
        }
  return static_cast<double>(different) / (static_cast<double>(width) * height);
}

}  // namespace pvx::test
