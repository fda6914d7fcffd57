// pdfprobe info FILE [--password P]: how a whole-file load went and what it found: version, objects,
// security values of an encrypted file, pages, Info entries and the title of the XMP packet. Like every
// command, it exits 1 when the file does not load.
// pdfprobe objects FILE [--password P] [--dump DIR]: loads, parses every object and decodes every stream;
// with --dump each stream's decoded data goes to DIR/N.bin.
#include <cstdio>
#include <fstream>

#include "engine/core/pdf_document.h"
#include "engine/core/text_strings.h"
#include "platform/xml/xml_document.h"
#include "tools/pdfprobe/document_loader.h"
#include "tools/pdfprobe/probe_commands.h"

namespace pvx::probe {

namespace {

int Load(const TArgs& args, TPDFDocument& document) {
  return LoadDocument(args.empty() ? std::string() : args[0], args, document);
}

int CommandInfo(const TArgs& args) {
  TPDFDocument document;
  const int load = Load(args, document);
  if (load < 0) return 1;
  std::printf("load: %d\n", load);
  if (load != TPDFDocument::kLoaded) return 1;
  std::printf("version: %s\n", document.Version().c_str());
  if (document.Repaired()) std::printf("repaired: cross-reference data rebuilt from the objects\n");
  std::printf("objects: %d\n", document.ObjectCount());
  std::printf("encrypted: %s\n", document.GetEncryptionState() != 0 ? "yes" : "no");
  if (document.GetEncryptionState() == 1) {
    static const char* const kMethods[] = {"none", "RC4", "AESV2", "AESV3"};
    const TPDFEncryption& encryption = document.Encryption();
    std::printf("security: R=%d V=%d method=%s keybits=%d password=%s\n", encryption.R, encryption.V,
                kMethods[document.GetCryptMethod()], document.GetKeyLength(), document.UserAccepted() ? "user" : "owner");
  }
  std::printf("pages: %d\n", document.PageCount());
  // The Info entries as text, and the XMP packet's title.
  const TPDFDictionary* info = pdf_cast<TPDFDictionary>(document.Trailer()->GetValue("Info", true));
  for (std::int32_t i = 0; info && i < info->Count(); ++i) {
    const std::string& key = info->GetEntry(i).Key->GetValue();
    std::printf("info %s: %s\n", key.c_str(), WideToUTF8(document.GetInfoText(key)).c_str());
  }
  // Without a packet there is no XML to read, and the XML library is not loaded.
  const std::string packet = document.GetMetadata();
  if (packet.empty()) return 0;
  TXmlDocument xmp;
  if (xmp.Parse(packet)) {
    xmp.SetSelectionNamespaces({{"dc", "http://purl.org/dc/elements/1.1/"},
                                {"rdf", "http://www.w3.org/1999/02/22-rdf-syntax-ns#"}});
    const TXmlElement title = xmp.SelectSingleNode("//dc:title/rdf:Alt/rdf:li");
    if (!title.IsNull()) std::printf("xmp dc:title: %s\n", title.FirstChildText().c_str());
  }
  return 0;
}

int CommandObjects(const TArgs& args) {
  TPDFDocument document;
  const int load = Load(args, document);
  if (load < 0) return 1;
  if (load != TPDFDocument::kLoaded) {
    std::printf("load: %d\n", load);
    return 1;
  }
  const std::string dumpFolder = OptionValue(args, "--dump");
  long streams = 0;
  long failed = 0;
  for (std::int32_t i = 0; i < document.ObjectCount(); ++i) {
    TPDFIndObj* indirect = document.IndObj(i);
    TPDFObject* object = indirect->GetObject();
    if (object->Kind() == TPDFObjectKind::Null) {
      // An object written as null is no failure.
      const std::string text = indirect->GetRawText();
      const std::size_t obj = text.find("obj");
      const std::size_t value = obj == std::string::npos ? obj : text.find_first_not_of(" \t\r\n\f", obj + 3);
      if (indirect->Compressed || value == std::string::npos || text.compare(value, 4, "null") != 0) ++failed;
    }
    if (const TPDFStream* stream = pdf_cast<TPDFStream>(object)) {
      ++streams;
      const std::string data = stream->GetDecodedData();
      if (!dumpFolder.empty())
        std::ofstream(dumpFolder + "/" + std::to_string(indirect->Number) + ".bin", std::ios::binary)
            .write(data.data(), static_cast<std::streamsize>(data.size()));
    }
  }
  std::printf("objects: %d streams: %ld failed: %ld\n", document.ObjectCount(), streams, failed);
  return 0;
}

const TProbeCommand kInfo("info", "info FILE [--password P]", CommandInfo);
const TProbeCommand kObjects("objects", "objects FILE [--password P] [--dump DIR]", CommandObjects);

}  // namespace

}  // namespace pvx::probe
