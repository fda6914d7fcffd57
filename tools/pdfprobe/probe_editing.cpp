// Document editing through pdfprobe:
//   setinfo IN OUT KEY VALUE [--password P]          sets an Info entry (and the XMP packet with it)
//   outline FILE [--password P]                      level tabs, "title", tab, #page=N per outline item
//   dests FILE NAME... [--password P]                the page of each named destination ("NAME\tN")
//   copy OUT SRC --pages RANGE [--password P]        the pages copied into a new document
//   viewer IN OUT [--mode N] [--layout N] [--open PAGE] [--flag KEY] [--name KEY=VALUE]
#include <cstdio>

#include "engine/core/pdf_document.h"
#include "engine/core/text_strings.h"
#include "tools/pdfprobe/document_loader.h"
#include "tools/pdfprobe/probe_commands.h"

namespace pvx::probe {

namespace {

bool Load(const std::string& path, const TArgs& args, TPDFDocument& document) {
  const int load = LoadDocument(path, args, document);
  if (load >= 0 && load != TPDFDocument::kLoaded) std::fprintf(stderr, "load: %d\n", load);
  return load == TPDFDocument::kLoaded;
}

// The page a destination (an array, a name or a string naming one) leads to, 0 when none.
std::int32_t DestinationPage(TPDFDocument& document, TPDFObject* destination) {
  for (int hops = 0; hops < 8 && destination; ++hops) {
    if (const TPDFName* name = pdf_cast<TPDFName>(destination)) {
      destination = document.FindNamedDest(name->GetValue());
    } else if (const TPDFString* string = pdf_cast<TPDFString>(destination)) {
      destination = document.FindNamedDest(string->GetValue());
    } else if (const TPDFDictionary* dictionary = pdf_cast<TPDFDictionary>(destination)) {
      destination = dictionary->GetValue("D", true);  // a named destination may be << /D [ ... ] >>
    } else if (const TPDFArray* array = pdf_cast<TPDFArray>(destination)) {
      TPDFIndRef* page = pdf_cast<TPDFIndRef>(array->GetItem(0));
      return page ? document.PageNumberOfReference(page) : 0;
    } else {
      return 0;
    }
  }
  return 0;
}

int CommandSetInfo(const TArgs& args) {
  TPDFDocument document;
  if (args.size() < 4 || !Load(args[0], args, document)) return 1;
  document.SetInfo(args[2], UTF8ToWide(args[3]));
  return SaveDocument(document, args[1]);
}

int CommandOutline(const TArgs& args) {
  TPDFDocument document;
  if (args.empty() || !Load(args[0], args, document)) return 1;
  const std::int32_t root = document.GetOutlinesRoot()->ObjectNumber();
  for (std::int32_t i = 1; i <= document.OutlineCount(); ++i) {
    TPDFObject* item = document.GetOutline(i);
    // The level is the number of parents below the root.
    int level = 0;
    const TPDFDictionary* node = pdf_cast<TPDFDictionary>(pdf_cast<TPDFIndRef>(item)->Resolve());
    for (int guard = 0; node && guard < 1000; ++guard) {
      TPDFIndRef* parent = pdf_cast<TPDFIndRef>(node->GetValue("Parent"));
      if (!parent || parent->ObjectNumber() == root) break;
      ++level;
      node = pdf_cast<TPDFDictionary>(parent->Resolve());
    }
    TPDFObject* destination = document.GetOutlineDest(item);
    if (!destination)
      if (const TPDFDictionary* action = document.GetOutlineAction(item)) destination = action->GetValue("D", true);
    std::printf("%s\"%s\"\t#page=%d\n", std::string(static_cast<std::size_t>(level), '\t').c_str(),
                WideToUTF8(document.GetOutlineTitle(item)).c_str(), DestinationPage(document, destination));
  }
  return 0;
}

int CommandDests(const TArgs& args) {
  TPDFDocument document;
  if (args.empty() || !Load(args[0], args, document)) return 1;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--password") {
      ++i;
      continue;
    }
    std::printf("%s\t%d\n", args[i].c_str(), DestinationPage(document, document.FindNamedDest(args[i])));
  }
  return 0;
}

int CommandCopy(const TArgs& args) {
  TPDFDocument source;
  if (args.size() < 2 || !Load(args[1], args, source)) return 1;
  TPDFDocument copy;
  copy.NewDocument();
  if (!copy.CopyPagesFrom(source, OptionValue(args, "--pages"))) {
    std::fprintf(stderr, "empty page selection\n");
    return 1;
  }
  // As the engine interface does: the copy is saved and loaded again as a fresh document.
  TPDFDocument fresh;
  if (fresh.LoadFromString(copy.SaveToString(), u"") != TPDFDocument::kLoaded) return 1;
  return SaveDocument(fresh, args[0]);
}

int CommandViewer(const TArgs& args) {
  TPDFDocument document;
  if (args.size() < 2 || !Load(args[0], args, document)) return 1;
  if (HasOption(args, "--mode")) document.SetPageMode(std::stoi(OptionValue(args, "--mode")));
  if (HasOption(args, "--layout")) document.SetPageLayout(std::stoi(OptionValue(args, "--layout")));
  if (HasOption(args, "--open"))
    document.SetOpenAction(std::stoi(OptionValue(args, "--open")), 100, 2, 0, 0, 0, 0);
  if (HasOption(args, "--flag")) document.SetViewerPreferenceFlag(OptionValue(args, "--flag"), true);
  if (HasOption(args, "--name")) {
    const std::string pair = OptionValue(args, "--name");
    const std::size_t equals = pair.find('=');
    document.SetViewerPreferenceName(pair.substr(0, equals), equals == std::string::npos ? "" : pair.substr(equals + 1));
  }
  return SaveDocument(document, args[1]);
}

const TProbeCommand kSetInfo("setinfo", "setinfo IN OUT KEY VALUE [--password P]", CommandSetInfo);
const TProbeCommand kOutline("outline", "outline FILE [--password P]", CommandOutline);
const TProbeCommand kDests("dests", "dests FILE NAME... [--password P]", CommandDests);
const TProbeCommand kCopy("copy", "copy OUT SRC --pages RANGE [--password P]", CommandCopy);
const TProbeCommand kViewer("viewer", "viewer IN OUT [--mode N] [--layout N] [--open PAGE] [--flag KEY] [--name K=V]",
                            CommandViewer);

}  // namespace

}  // namespace pvx::probe
