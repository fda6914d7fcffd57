#include "tests/support/qpdf_oracle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>

#include "tests/support/json_value.h"
#include "tests/support/test_support.h"

namespace pvx::test {

std::string Probe(const std::string& arguments) {
  const auto result = RunCommand(std::string(PVX_PDFPROBE) + " " + arguments);
  EXPECT_EQ(result.Status, 0) << arguments;
  return result.Output;
}

int PdfinfoPages(const std::string& file, const std::string& password) {
  const std::string options = password.empty() ? "" : " -upw " + ShellQuote(password);
  const auto info = RunCommand("pdfinfo" + options + " " + ShellQuote(file) + " | grep -a '^Pages:'");
  return std::atoi(info.Output.substr(info.Output.find(':') + 1).c_str());
}

int CompareStreamsWithQpdf(const std::string& file, const std::string& password) {
  TTempDir temp;
  const std::string passwordOption = password.empty() ? "" : " --password " + ShellQuote(password);
  const std::string objects = Probe("objects " + ShellQuote(file) + passwordOption + " --dump " + ShellQuote(temp.Path()));
  EXPECT_NE(objects.find(" failed: 0\n"), std::string::npos) << file << ": " << objects;

  const std::string qpdfPassword = password.empty() ? "" : " --password=" + ShellQuote(password);
  const auto json = RunCommand("qpdf --json=2 --json-key=qpdf --json-stream-data=inline --decode-level=generalized" +
                               qpdfPassword + " " + ShellQuote(file));
  EXPECT_EQ(json.Status, 0);
  if (json.Status != 0) return 0;
  const TJsonValue document = ParseJson(json.Output);
  const std::set<std::string> passedThrough = {"/DCTDecode", "/JPXDecode", "/CCITTFaxDecode", "/JBIG2Decode"};
  int compared = 0;
  for (const auto& [key, entry] : document.Find("qpdf")->Array.at(1).Object) {
    const TJsonValue* stream = entry.Find("stream");
    if (!stream || !stream->Find("data")) continue;
    // Where qpdf decoded all but the image codecs, which the engine leaves to the image decoder.
    bool comparable = true;
    if (const TJsonValue* filter = stream->Find("dict")->Find("/Filter")) {
      if (filter->Kind == TJsonValue::TKind::String) comparable = passedThrough.count(filter->String) > 0;
      for (const TJsonValue& name : filter->Array) comparable = comparable && passedThrough.count(name.String) > 0;
    }
    if (!comparable) continue;
    const std::string number = key.substr(4, key.find(' ') - 4);
    const std::string dumped = temp.Path() + "/" + number + ".bin";
    const std::string ours = std::filesystem::exists(dumped) ? ReadFileBytes(dumped) : "<not a stream>";
    EXPECT_TRUE(ours == Base64Decode(stream->Find("data")->String)) << file << " object " << number;
    ++compared;
  }
  return compared;
}

namespace {

// The objects of a file as qpdf's JSON lists them, with references followed.
class TQpdfObjects {
public:
  explicit TQpdfObjects(const std::string& file) {
    const auto json = RunCommand("qpdf --json=2 --json-key=qpdf --json-stream-data=none " + ShellQuote(file));
    EXPECT_EQ(json.Status, 0) << file;
    fDocument = ParseJson(json.Status == 0 ? json.Output : "{}");
    const TJsonValue* qpdf = fDocument.Find("qpdf");
    if (!qpdf || qpdf->Array.size() < 2) return;
    for (const auto& [key, entry] : qpdf->Array[1].Object) {
      const TJsonValue* value = entry.Find("value");
      if (const TJsonValue* stream = entry.Find("stream")) value = stream->Find("dict");
      if (value) fObjects[key.starts_with("obj:") ? key.substr(4) : key] = value;
    }
  }

  // A reference ("N G R") resolved, as far as a chain of them goes; any other value itself.
  const TJsonValue* Resolve(const TJsonValue* value) const {
    for (int hops = 0; value && IsReference(*value) && hops < 32; ++hops) {
      const auto found = fObjects.find(value->String);
      value = found == fObjects.end() ? nullptr : found->second;
    }
    return value && IsReference(*value) ? nullptr : value;
  }
  const TJsonValue* Entry(const TJsonValue* dictionary, const std::string& key) const {
    const TJsonValue* resolved = Resolve(dictionary);
    return resolved ? Resolve(resolved->Find(key)) : nullptr;
  }
  const TJsonValue* Trailer() const { return Resolve(fObjects.contains("trailer") ? fObjects.at("trailer") : nullptr); }

  static bool IsReference(const TJsonValue& value) {
    return value.Kind == TJsonValue::TKind::String && value.String.ends_with(" R") && !value.String.starts_with("/") &&
           !value.String.starts_with("u:") && !value.String.starts_with("b:");
  }

private:
  TJsonValue fDocument;
  std::map<std::string, const TJsonValue*> fObjects;
};

// The pages under a node of the page tree, by their references, in order.
void CollectPages(const TQpdfObjects& objects, const TJsonValue* node, std::vector<std::string>& pages,
                  std::set<std::string>& seen) {
  if (!node || !TQpdfObjects::IsReference(*node) || !seen.insert(node->String).second) return;
  const TJsonValue* kids = objects.Entry(node, "/Kids");
  if (!kids) {
    pages.push_back(node->String);
    return;
  }
  for (const TJsonValue& kid : kids->Array) CollectPages(objects, &kid, pages, seen);
}

// The entries of a name tree, each name (as qpdf writes a string) with its value.
void CollectNameTree(const TQpdfObjects& objects, const TJsonValue* node, std::map<std::string, const TJsonValue*>& into,
                     int depth) {
  if (!objects.Resolve(node) || depth > 32) return;
  if (const TJsonValue* names = objects.Entry(node, "/Names"))
    for (std::size_t i = 0; i + 1 < names->Array.size(); i += 2) into.emplace(names->Array[i].String, &names->Array[i + 1]);
  if (const TJsonValue* kids = objects.Entry(node, "/Kids"))
    for (const TJsonValue& kid : kids->Array) CollectNameTree(objects, &kid, into, depth + 1);
}

}  // namespace

std::vector<int> QpdfLinkPages(const std::string& file) {
  const TQpdfObjects objects(file);
  const TJsonValue* trailer = objects.Trailer();
  const TJsonValue* root = trailer ? trailer->Find("/Root") : nullptr;
  std::vector<std::string> pages;
  std::set<std::string> seen;
  if (root) CollectPages(objects, objects.Resolve(root)->Find("/Pages"), pages, seen);
  std::map<std::string, const TJsonValue*> strings;
  if (const TJsonValue* names = objects.Entry(root, "/Names")) CollectNameTree(objects, names->Find("/Dests"), strings, 0);
  const TJsonValue* dests = objects.Entry(root, "/Dests");

  // A destination: an array whose first item is the page, or a dictionary holding one under /D.
  const auto pageOf = [&](const TJsonValue* destination) {
    destination = objects.Resolve(destination);
    if (destination && destination->Kind == TJsonValue::TKind::Object) destination = objects.Entry(destination, "/D");
    if (!destination || destination->Array.empty()) return 0;
    const auto found = std::find(pages.begin(), pages.end(), destination->Array[0].String);
    return found == pages.end() ? 0 : static_cast<int>(found - pages.begin()) + 1;
  };
  std::vector<int> links;
  for (const std::string& page : pages) {
    TJsonValue pageRef;
    pageRef.Kind = TJsonValue::TKind::String;
    pageRef.String = page;
    const TJsonValue* annotations = objects.Entry(&pageRef, "/Annots");
    for (std::size_t i = 0; annotations && i < annotations->Array.size(); ++i) {
      const TJsonValue* annotation = objects.Resolve(&annotations->Array[i]);
      const TJsonValue* named = annotation ? objects.Resolve(annotation->Find("/Dest")) : nullptr;
      if (const TJsonValue* action = annotation ? objects.Entry(annotation, "/A") : nullptr; !named && action)
        named = objects.Entry(action, "/D");
      if (!named) continue;
      if (named->Kind != TJsonValue::TKind::String) {
        links.push_back(pageOf(named));
      } else if (named->String.starts_with("/")) {
        links.push_back(pageOf(dests ? dests->Find(named->String) : nullptr));
      } else {
        const auto found = strings.find(named->String);
        links.push_back(found == strings.end() ? 0 : pageOf(found->second));
      }
    }
  }
  return links;
}

}  // namespace pvx::test
