/*
 * Runs pdfprobe, qpdf and pdfinfo as child processes on a PDF and turns what they print into
 * values a test can compare. The stream comparison has pdfprobe dump its decoded streams into a
 * folder and matches them by object number with the data in qpdf's JSON. Link following loads that
 * JSON into TQpdfObjects, from which TLinkFollower's constructor gathers the page order and the
 * named destinations; Follow then walks outlines and link annotations and turns each destination
 * into a page number. The lookups are pointers into the one parsed document, which must outlive
 * them. Failed expectations are recorded without stopping the test, so callers still get a result.
 */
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

bool QpdfCheckPasses(const std::string& file, const std::string& password) {
  const std::string option = password.empty() ? "" : " --password=" + ShellQuote(password);
  const TCommandResult result = RunCommand("qpdf --check" + option + " " + ShellQuote(file) + " 2>&1");
  // Both are needed: the status alone does not show that qpdf came to its closing sentence about
  // clean streams.
  return result.Status == 0 && result.Output.find("No syntax or stream encoding errors") != std::string::npos;
}

int PdfinfoPages(const std::string& file, const std::string& password) {
  const std::string options = password.empty() ? "" : " -upw " + ShellQuote(password);
  // Metadata can hold bytes that make grep take the output for binary; -a has it print the line
  // all the same.
  const auto info = RunCommand("pdfinfo" + options + " " + ShellQuote(file) + " | grep -a '^Pages:'");
  // Without a "Pages:" line the output has no colon: npos + 1 wraps to 0, atoi gets text without a
  // number and the count is 0.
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
  // Filters that stay in the dictionary when qpdf hands over the data still encoded. A filter
  // array counts only if all its names are here: [/FlateDecode /DCTDecode] is skipped, while a
  // stream with no /Filter left is compared.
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
    // The key "obj:12 0 R" has its first space at 6, so two characters from position 4 give "12",
    // the name of the dump file.
    const std::string number = key.substr(4, key.find(' ') - 4);
    const std::string dumped = temp.Path() + "/" + number + ".bin";
    // The placeholder makes a stream that pdfprobe did not dump fail the comparison instead of
    // passing unnoticed.
    const std::string ours = std::filesystem::exists(dumped) ? ReadFileBytes(dumped) : "<not a stream>";
    // EXPECT_TRUE on the equality keeps the raw bytes of both streams out of the failure message.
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
    // A failed run is parsed as an empty object, so the map stays empty and later lookups end in
    // null.
    fDocument = ParseJson(json.Status == 0 ? json.Output : "{}");
    const TJsonValue* qpdf = fDocument.Find("qpdf");
    if (!qpdf || qpdf->Array.size() < 2) return;
    for (const auto& [key, entry] : qpdf->Array[1].Object) {
      const TJsonValue* value = entry.Find("value");
      if (const TJsonValue* stream = entry.Find("stream")) value = stream->Find("dict");
      // "obj:7 0 R" is filed as "7 0 R", exactly the text of a reference to it, so Resolve needs
      // no parsing. The trailer keeps its own key.
      if (value) fObjects[key.starts_with("obj:") ? key.substr(4) : key] = value;
    }
  }

  // A reference ("N G R") resolved, as far as a chain of them goes; any other value itself.
  const TJsonValue* Resolve(const TJsonValue* value) const {
    // The limit ends references that lead round in a circle; what is still a reference after 32
    // hops becomes null, as does one to an object not in the file.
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

  // In qpdf's JSON names start with "/" and strings with "u:" or "b:", so a title such as "u:Part
  // R" is not taken for a reference.
  static bool IsReference(const TJsonValue& value) {
    return value.Kind == TJsonValue::TKind::String && value.String.ends_with(" R") && !value.String.starts_with("/") &&
           !value.String.starts_with("u:") && !value.String.starts_with("b:");
  }

private:
  TJsonValue fDocument;
  // Points into fDocument, which must therefore stay unchanged once the constructor has filled
  // this.
  std::map<std::string, const TJsonValue*> fObjects;
};

// The pages under a node of the page tree, by their references, in order.
void CollectPages(const TQpdfObjects& objects, const TJsonValue* node, std::vector<std::string>& pages,
                  std::set<std::string>& seen) {
  // Remembering the nodes visited ends a tree that loops, and lists a page reached twice only at
  // its first place.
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
  // Names and values alternate in one array; a last name without a value is left out, and the
  // first of two equal names wins.
  if (const TJsonValue* names = objects.Entry(node, "/Names"))
    for (std::size_t i = 0; i + 1 < names->Array.size(); i += 2) into.emplace(names->Array[i].String, &names->Array[i + 1]);
  if (const TJsonValue* kids = objects.Entry(node, "/Kids"))
    for (const TJsonValue& kid : kids->Array) CollectNameTree(objects, &kid, into, depth + 1);
}

// Follows destinations through the objects of one file: a name object is looked up in the catalogue's
// /Dests, a string in the /Dests name tree, and every go-to action of a chain under /Next is taken.
class TLinkFollower {
public:
  explicit TLinkFollower(const std::string& file) : fObjects(file) {
    const TJsonValue* trailer = fObjects.Trailer();
    fRoot = trailer ? trailer->Find("/Root") : nullptr;
    std::set<std::string> seen;
    // The /Pages entry goes in unresolved, because CollectPages identifies nodes by their
    // reference text.
    if (fRoot) CollectPages(fObjects, fObjects.Resolve(fRoot)->Find("/Pages"), fPages, seen);
    if (const TJsonValue* names = fObjects.Entry(fRoot, "/Names")) CollectNameTree(fObjects, names->Find("/Dests"), fStrings, 0);
    fDests = fObjects.Entry(fRoot, "/Dests");
  }

  TFollowedLinks Follow() {
    TFollowedLinks followed;
    if (const TJsonValue* outlines = fObjects.Entry(fRoot, "/Outlines")) {
      std::set<std::string> seen;
      Outline(outlines->Find("/First"), followed.Outline, seen, 0);
    }
    for (const std::string& page : fPages) {
      const TJsonValue* annotations = fObjects.Entry(&Reference(page), "/Annots");
      for (std::size_t i = 0; annotations && i < annotations->Array.size(); ++i) {
        const TJsonValue* annotation = fObjects.Resolve(&annotations->Array[i]);
        if (annotation && annotation->Find("/Subtype") && annotation->Find("/Subtype")->String == "/Link")
          followed.Links.push_back(Holder(annotation));
      }
    }
    return followed;
  }

private:
  // Wraps a page's reference text as a JSON value that Entry can resolve. The next call overwrites
  // it, so the result must be used before then.
  const TJsonValue& Reference(const std::string& text) {
    fReference.Kind = TJsonValue::TKind::String;
    fReference.String = text;
    return fReference;
  }

  // Each item before its children, the children before the next sibling.
  void Outline(const TJsonValue* item, std::vector<std::vector<int>>& into, std::set<std::string>& seen, int depth) {
    // Siblings are taken in the loop and only children recurse, so a long flat outline does not
    // deepen the stack. The shared set stops items that point back to earlier ones.
    for (; item && TQpdfObjects::IsReference(*item) && depth < 64 && seen.insert(item->String).second;) {
      const TJsonValue* dictionary = fObjects.Resolve(item);
      if (!dictionary) return;
      into.push_back(Holder(dictionary));
      Outline(dictionary->Find("/First"), into, seen, depth + 1);
      item = dictionary->Find("/Next");
    }
  }

  // An outline item or a link: its /Dest, else the go-to actions of its action.
  std::vector<int> Holder(const TJsonValue* dictionary) {
    std::vector<int> pages;
    if (const TJsonValue* destination = dictionary->Find("/Dest")) {
      pages.push_back(Target(destination));
    } else {
      std::set<std::string> seen;
      Actions(dictionary->Find("/A"), pages, seen, 0);
    }
    return pages;
  }

  // The value may be one action or an array of them, as /Next allows. An action adds its own page
  // before those chained under it, and one of another kind adds none but its chain is still
  // followed. References are taken once; the depth limit bounds the rest.
  void Actions(const TJsonValue* value, std::vector<int>& pages, std::set<std::string>& seen, int depth) {
    if (!value || depth > 64 || (TQpdfObjects::IsReference(*value) && !seen.insert(value->String).second)) return;
    const TJsonValue* action = fObjects.Resolve(value);
    if (!action) return;
    for (const TJsonValue& item : action->Array) Actions(&item, pages, seen, depth + 1);
    if (action->Kind != TJsonValue::TKind::Object) return;
    const TJsonValue* kind = fObjects.Resolve(action->Find("/S"));
    if (kind && kind->String == "/GoTo") pages.push_back(Target(action->Find("/D")));
    Actions(action->Find("/Next"), pages, seen, depth + 1);
  }

  // The page a destination leads to: an explicit one, or one named; 0 for none.
  int Target(const TJsonValue* named) {
    named = fObjects.Resolve(named);
    if (!named || named->Kind != TJsonValue::TKind::String) return PageOf(named);
    if (named->String.starts_with("/")) return PageOf(fDests ? fDests->Find(named->String) : nullptr);
    // Both sides keep qpdf's spelling, prefix included, so the name matches only when written the
    // same way.
    const auto found = fStrings.find(named->String);
    return found == fStrings.end() ? 0 : PageOf(found->second);
  }

  // A destination: an array whose first item is the page, or a dictionary holding one under /D.
  int PageOf(const TJsonValue* destination) {
    destination = fObjects.Resolve(destination);
    if (destination && destination->Kind == TJsonValue::TKind::Object) destination = fObjects.Entry(destination, "/D");
    if (!destination || destination->Array.empty()) return 0;
    // Pages are matched by reference text: with fPages "4 0 R", "9 0 R", the destination [9 0 R
    // /Fit] gives 2. A page outside the tree gives 0.
    const auto found = std::find(fPages.begin(), fPages.end(), destination->Array[0].String);
    return found == fPages.end() ? 0 : static_cast<int>(found - fPages.begin()) + 1;
  }

  TQpdfObjects fObjects;
  const TJsonValue* fRoot = nullptr;
  std::vector<std::string> fPages;
  std::map<std::string, const TJsonValue*> fStrings;
  const TJsonValue* fDests = nullptr;
  TJsonValue fReference;
};

}  // namespace

// The follower and its document end with this statement; the result holds plain numbers, so
// nothing in it dangles.
TFollowedLinks QpdfFollowLinks(const std::string& file) { return TLinkFollower(file).Follow(); }

std::vector<int> QpdfLinkPages(const std::string& file) {
  std::vector<int> links;
  // Links without a destination drop out, so positions can differ from those in Links: {3}, {},
  // {0, 5} becomes 3, 0.
  for (const std::vector<int>& pages : QpdfFollowLinks(file).Links)
    if (!pages.empty()) links.push_back(pages.front());
  return links;
}

}  // namespace pvx::test
