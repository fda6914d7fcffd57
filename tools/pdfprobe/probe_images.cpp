// pdfprobe images FILE --page N OUTDIR [--password P]: decodes every image the page paints (image XObjects,
// also inside forms, and inline images), in the order its content paints them, as pdfimages numbers them:
//   OUTDIR/img-NNN.bmp        the image before its mask is applied;
//   OUTDIR/img-MMM.bmp        its soft mask or mask stream, numbered next (MMM = NNN + 1), when it has one;
//   OUTDIR/img-NNN-drawn.bmp  the image drawn with its mask (a stencil in black) over white.
// One line per image on standard output: "NNN WIDTH HEIGHT COLORSPACE BPC MASKKIND [mask MMM]", "failed"
// after it when the image did not decode. Exits 0 when every image decoded, 1 when any failed or the file or
// page cannot be read.
#include <cstdio>
#include <set>

#include "engine/core/page_tree.h"
#include "engine/core/pdf_document.h"
#include "engine/images/image_decoder.h"
#include "engine/images/inline_image.h"
#include "engine/images/picasso.h"
#include "platform/gdi/canvas.h"
#include "platform/os/file_stream.h"
#include "tools/pdfprobe/document_loader.h"
#include "tools/pdfprobe/probe_commands.h"

namespace pvx::probe {

namespace {

constexpr int kMaxFormDepth = 12;

bool IsWhite(char c) { return c == '\0' || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }
bool IsDelimiter(char c) { return std::string_view("()<>[]{}/%").find(c) != std::string_view::npos; }

bool WriteBitmap(const TBitmap& bitmap, const std::string& path) {
  TAtomicFileWriter output(path);
  if (!output.IsOpen()) return false;
  bitmap.SaveToStream(output.Stream());
  return output.Commit();
}

std::string Numbered(const std::string& folder, int number, const char* suffix) {
  char name[32];
  std::snprintf(name, sizeof name, "/img-%03d%s.bmp", number, suffix);
  return folder + name;
}

// The decoded data of a page's contents: one stream or an array of streams, joined by line ends.
std::string ContentText(TPDFObject* contents) {
  const auto resolved = [](TPDFObject* object) {
    TPDFIndRef* reference = pdf_cast<TPDFIndRef>(object);
    return reference ? reference->Resolve() : object;
  };
  contents = resolved(contents);
  if (const TPDFStream* stream = pdf_cast<TPDFStream>(contents)) return stream->GetDecodedData();
  std::string text;
  if (const TPDFArray* list = pdf_cast<TPDFArray>(contents))
    for (std::int32_t i = 0; i < list->Count(); ++i)
      if (const TPDFStream* stream = pdf_cast<TPDFStream>(resolved(list->GetItem(i))))
        text += stream->GetDecodedData() + "\n";
  return text;
}

class TImageWalk {
public:
  explicit TImageWalk(std::string folder) : fFolder(std::move(folder)) {}

  bool AllDecoded() const { return fAllDecoded; }

  // Walks the operators of content text, just far enough to find Do and BI.
  void WalkContent(std::string_view text, TPDFDictionary* resources, int depth) {
    std::string lastName;
    std::size_t at = 0;
    while (at < text.size()) {
      const char c = text[at];
      if (IsWhite(c)) {
        ++at;
      } else if (c == '%') {
        while (at < text.size() && text[at] != '\n' && text[at] != '\r') ++at;
      } else if (c == '(') {
        for (int nesting = 0; at < text.size(); ++at) {
          if (text[at] == '\\') ++at;
          else if (text[at] == '(') ++nesting;
          else if (text[at] == ')' && --nesting == 0) break;
        }
        ++at;
      } else if (c == '<' && at + 1 < text.size() && text[at + 1] != '<') {
        at = std::min(text.find('>', at), text.size()) + 1;
      } else if (c == '/') {
        const std::size_t start = ++at;
        while (at < text.size() && !IsWhite(text[at]) && !IsDelimiter(text[at])) ++at;
        lastName = std::string(text.substr(start, at - start));
      } else if (IsDelimiter(c)) {
        ++at;
      } else {
        const std::size_t start = at;
        while (at < text.size() && !IsWhite(text[at]) && !IsDelimiter(text[at])) ++at;
        const std::string_view op = text.substr(start, at - start);
        if (op == "Do") {
          PaintXObject(lastName, resources, depth);
        } else if (op == "BI") {
          std::int32_t position = static_cast<std::int32_t>(at) + 1;
          TPDFInlineImage image;
          if (!ParseInlineImage(text, position, image, nullptr, resources)) return;
          TPDFImageDecoder decoder;
          decoder.KeepBitmaps = true;
          decoder.LoadInlineImage(image, nullptr);
          Report(decoder, nullptr);
          at = static_cast<std::size_t>(position - 1);
        }
      }
    }
  }

private:
  void PaintXObject(const std::string& name, TPDFDictionary* resources, int depth) {
    TPDFDictionary* xobjects = resources ? pdf_cast<TPDFDictionary>(resources->GetValue("XObject", true)) : nullptr;
    TPDFStream* stream = xobjects ? pdf_cast<TPDFStream>(xobjects->GetValue(name, true)) : nullptr;
    if (!stream) return;
    TPDFDictionary* dictionary = stream->Dictionary();
    const TPDFName* subtype = pdf_cast<TPDFName>(dictionary->GetValue("Subtype", true));
    if (subtype && subtype->GetValue() == "Form") {
      if (depth >= kMaxFormDepth || !fOpenForms.insert(stream).second) return;
      TPDFDictionary* own = pdf_cast<TPDFDictionary>(dictionary->GetValue("Resources", true));
      WalkContent(stream->GetDecodedData(), own ? own : resources, depth + 1);
      fOpenForms.erase(stream);
    } else if (subtype && subtype->GetValue() == "Image") {
      TPDFImageDecoder decoder;
      decoder.KeepBitmaps = true;
      decoder.LoadImageStream(stream);
      Report(decoder, dictionary);
    }
  }

  // pdfimages lists a soft mask, or else a mask stream, as the file after the image.
  static bool HasMaskFile(TPDFDictionary* dictionary) {
    if (!dictionary) return false;
    const TPDFBoolean* imageMask = pdf_cast<TPDFBoolean>(dictionary->GetValue("ImageMask", true));
    if (imageMask && imageMask->GetValue()) return false;
    return pdf_cast<TPDFStream>(dictionary->GetValue("SMask", true)) ||
           pdf_cast<TPDFStream>(dictionary->GetValue("Mask", true));
  }

  void Report(TPDFImageDecoder& decoder, TPDFDictionary* dictionary) {
    const int number = fNext++;
    std::printf("%03d %d %d %s %d %d", number, decoder.Width(), decoder.Height(),
                decoder.ColorSpaceName().empty() ? "-" : decoder.ColorSpaceName().c_str(), decoder.BitsPerComponent(),
                decoder.MaskKind());
    if (HasMaskFile(dictionary)) {
      const int maskNumber = fNext++;
      std::printf(" mask %03d", maskNumber);
      if (decoder.MaskBitmap()) WriteBitmap(*decoder.MaskBitmap(), Numbered(fFolder, maskNumber, ""));
    }
    const TBitmap* image = decoder.WorkBitmap();
    if (!decoder.Ready()) {
      std::printf(" failed\n");
      fAllDecoded = false;
      return;
    }
    std::printf("\n");
    std::int32_t width = image ? image->Width() : decoder.Width();
    std::int32_t height = image ? image->Height() : decoder.Height();
    if (image) WriteBitmap(*image, Numbered(fFolder, number, ""));
    if (const TBitmap* mask = decoder.MaskBitmap()) {
      width = std::max(width, mask->Width());
      height = std::max(height, mask->Height());
    }
    TBitmap drawn(width, height, TPixelFormat::pf24bit);
    drawn.Fill(0xFFFFFF);
    {
      TPDFPicasso picasso;
      picasso.BeginGDIPlus(&drawn.Canvas(), DefaultGDIPlusSettings());
      // The unit square onto the whole bitmap, top row first.
      decoder.Draw(picasso, {static_cast<double>(width), 0, 0, -static_cast<double>(height), 0,
                             static_cast<double>(height)},
                   0);
    }
    WriteBitmap(drawn, Numbered(fFolder, number, "-drawn"));
  }

  std::string fFolder;
  int fNext = 0;
  bool fAllDecoded = true;
  std::set<const TPDFStream*> fOpenForms;
};

int CommandImages(const TArgs& args) {
  const std::string pageText = OptionValue(args, "--page");
  if (args.size() < 4 || pageText.empty()) {
    std::fprintf(stderr, "usage: pdfprobe images FILE --page N OUTDIR [--password P]\n");
    return 2;
  }
  TPDFDocument document;
  if (const int load = LoadDocument(args[0], args, document); load != TPDFDocument::kLoaded) {
    if (load >= 0) std::fprintf(stderr, "cannot load %s\n", args[0].c_str());
    return 1;
  }
  TPDFDictionary* page = document.PageTree().GetPage(std::atoi(pageText.c_str()));
  if (!page) {
    std::fprintf(stderr, "no page %s\n", pageText.c_str());
    return 1;
  }
  // The output folder is the argument that is neither the file nor an option or its value.
  std::string folder;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i].starts_with("--")) ++i;
    else folder = args[i];
  }
  TImageWalk walk(folder);
  walk.WalkContent(ContentText(page->GetValue("Contents")),
                   pdf_cast<TPDFDictionary>(TPDFPageTree::InheritedAttribute(page, "Resources")), 0);
  return walk.AllDecoded() ? 0 : 1;
}

const TProbeCommand kImages("images", "images FILE --page N OUTDIR [--password P]", CommandImages);

}  // namespace

}  // namespace pvx::probe
