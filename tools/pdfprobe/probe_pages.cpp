// Page tree and saving through pdfprobe:
//   pages FILE [--password P]           one line per page: number, MediaBox, CropBox, Rotate
//   save IN OUT [--password P] [--decrypt] [--encrypt STRENGTH --user U --owner O [--perm-a A --perm-b B]]
//        (--interface instead: through the engine interface, as the workbench saves)
//        (permission sets as numbers: A 1 print, 2 copy, 4 modify, 8 annotate; B 1 forms, 2 accessibility,
//        4 assemble, 8 high-quality print; all allowed by default)
//   delete IN OUT --pages RANGE [--password P]
//   stamp IN OUT --page N --text T [--password P]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>

#include "engine/core/page_range.h"
#include "engine/core/pdf_document.h"
#include "engine/core/pdf_font.h"
#include "engine/core/text_strings.h"
#include "platform/os/ansi_code_page.h"
#include "tools/pdfprobe/document_loader.h"
#include "tools/pdfprobe/probe_commands.h"

namespace pvx::probe {

namespace {

bool Load(const TArgs& args, TPDFDocument& document) {
  const int load = LoadDocument(args.empty() ? std::string() : args[0], args, document);
  if (load >= 0 && load != TPDFDocument::kLoaded) std::fprintf(stderr, "load: %d\n", load);
  return load == TPDFDocument::kLoaded;
}

struct TBox {
  double Left = 0, Bottom = 0, Right = 0, Top = 0;
};

bool ReadBox(const TPDFObject* object, TBox& box) {
  const TPDFArray* array = pdf_cast<TPDFArray>(object);
  if (!array || array->Count() != 4) return false;
  double values[4];
  for (std::int32_t i = 0; i < 4; ++i) {
    const TPDFNumeric* number = pdf_cast<TPDFNumeric>(array->GetItem(i));
    if (!number) return false;
    values[i] = number->GetValue();
  }
  box = {std::min(values[0], values[2]), std::min(values[1], values[3]), std::max(values[0], values[2]),
         std::max(values[1], values[3])};
  return true;
}

int CommandPages(const TArgs& args) {
  TPDFDocument document;
  if (!Load(args, document)) return 1;
  TPDFPageTree& tree = document.PageTree();
  for (std::int32_t n = 1; n <= tree.PageCount(); ++n) {
    TPDFDictionary* page = tree.GetPage(n);
    if (!page) {
      std::printf("%d missing\n", n);
      continue;
    }
    // As poppler shows them: the crop box defaults to the media box, and a side longer than the media
    // box's takes the media box's extent.
    TBox media{0, 0, 612, 792};
    ReadBox(TPDFPageTree::InheritedAttribute(page, "MediaBox"), media);
    TBox crop = media;
    ReadBox(TPDFPageTree::InheritedAttribute(page, "CropBox"), crop);
    if (crop.Right - crop.Left > media.Right - media.Left) {
      crop.Left = media.Left;
      crop.Right = media.Right;
    }
    if (crop.Top - crop.Bottom > media.Top - media.Bottom) {
      crop.Bottom = media.Bottom;
      crop.Top = media.Top;
    }
    const TPDFNumeric* rotate = pdf_cast<TPDFNumeric>(TPDFPageTree::InheritedAttribute(page, "Rotate"));
    long long degrees = rotate ? rotate->GetInteger() % 360 : 0;
    if (degrees < 0) degrees += 360;
    std::printf("%d MediaBox %.2f %.2f %.2f %.2f CropBox %.2f %.2f %.2f %.2f Rotate %lld\n", n, media.Left,
                media.Bottom, media.Right, media.Top, crop.Left, crop.Bottom, crop.Right, crop.Top, degrees);
  }
  return 0;
}

int CommandSave(const TArgs& args) {
  if (HasOption(args, "--interface")) return SaveThroughInterface(args);
  TPDFDocument document;
  if (args.size() < 2 || !Load(args, document)) return 1;
  if ((HasOption(args, "--decrypt") || HasOption(args, "--encrypt")) && document.IsEncrypted() &&
      !document.RemoveEncryption()) {
    std::fprintf(stderr, "cannot remove the encryption\n");
    return 1;
  }
  if (HasOption(args, "--encrypt")) {
    const int strength = std::stoi(OptionValue(args, "--encrypt", "0"));
    if (strength == 2) document.RaiseVersion("1.6");
    if (strength == 3) document.RaiseVersion("1.7");
    const std::u16string owner = UTF8ToWide(OptionValue(args, "--owner"));
    const std::u16string user = UTF8ToWide(OptionValue(args, "--user"));
    // AES-256 passwords are UTF-8, older revisions take the ANSI code page.
    const auto a = static_cast<std::uint8_t>(std::stoi(OptionValue(args, "--perm-a", "15")));
    const auto b = static_cast<std::uint8_t>(std::stoi(OptionValue(args, "--perm-b", "15")));
    try {
      if (strength == 3)
        document.Encrypt(WideToUTF8(owner), WideToUTF8(user), strength, a, b);
      else
        document.Encrypt(WideToAnsi(owner), WideToAnsi(user), strength, a, b);
    } catch (const std::exception& error) {
      // A damaged object, or a cipher library that cannot be loaded.
      std::fprintf(stderr, "cannot encrypt: %s\n", error.what());
      return 1;
    }
  }
  return SaveDocument(document, args[1]);
}

int CommandDelete(const TArgs& args) {
  TPDFDocument document;
  if (args.size() < 2 || !Load(args, document)) return 1;
  TParvixPageList pages;
  if (!ParsePageRange(OptionValue(args, "--pages"), 1, document.PageCount(), false, false, false, false, true, pages)) {
    std::fprintf(stderr, "empty page selection\n");
    return 1;
  }
  document.PageTree().DeletePageList(pages);
  return SaveDocument(document, args[1]);
}

int CommandStamp(const TArgs& args) {
  TPDFDocument document;
  if (args.size() < 2 || !Load(args, document)) return 1;
  TPDFPageTree& tree = document.PageTree();
  tree.SelectPage(std::stoi(OptionValue(args, "--page", "1")));
  TPDFFont font(&document.Structure(), "ParvixStamp");
  font.AddStandardFont("Helvetica", 5);
  tree.AddFontResource(font);
  tree.Painter().SetFont(&font, 12);
  TPDFString* text = document.Structure().NewString(OptionValue(args, "--text"), TPDFString::kLiteral);
  tree.Painter().Append("BT /" + font.ResourceName() + " 12 Tf 72 72 Td " + text->SaveToString() + " Tj ET", '\n');
  return SaveDocument(document, args[1]);
}

const TProbeCommand kPages("pages", "pages FILE [--password P]", CommandPages);
const TProbeCommand kSave("save",
                          "save IN OUT [--password P] [--decrypt] [--encrypt 0..3 --user U --owner O "
                          "[--perm-a A --perm-b B]] | save IN OUT --interface [--password P]",
                          CommandSave);
const TProbeCommand kDelete("delete", "delete IN OUT --pages RANGE [--password P]", CommandDelete);
const TProbeCommand kStamp("stamp", "stamp IN OUT --page N --text T [--password P]", CommandStamp);

}  // namespace

}  // namespace pvx::probe
