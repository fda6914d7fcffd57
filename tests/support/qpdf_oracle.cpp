#include "tests/support/qpdf_oracle.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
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

}  // namespace pvx::test
