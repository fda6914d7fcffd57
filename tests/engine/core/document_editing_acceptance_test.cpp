// Document editing against poppler, mutool and qpdf: Info and XMP as readers show them, outlines and named
// destinations as mutool and pdfinfo list them, copied pages with their text, images, links and fields.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "tests/support/json_value.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/qpdf_oracle.h"
#include "tests/support/test_support.h"

namespace pvx {
namespace {

using test::Probe;
using test::ShellQuote;

std::string Output(const std::string& command) { return test::RunCommand(command).Output; }

TEST(EditingAcceptance, InfoInNonLatinTextAndTheXMPPacket) {
  test::TTempDir temp;
  std::string file = test::TestDataPath("pdf/rl-truetype.pdf");
  const struct {
    const char* key;
    const char* value;
  } entries[] = {{"Title", "\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1 title"},
                 {"Author", "\xE4\xB8\xAD\xE6\x96\x87 author"},
                 {"Subject", "emoji \xF0\x9F\x98\x80"},
                 {"Keywords", "\xCE\xB1 \xE4\xB8\xAD \xF0\x9F\x98\x80"}};
  for (const auto& entry : entries) {
    const std::string out = temp.File(std::string(entry.key) + ".pdf");
    Probe("setinfo " + ShellQuote(file) + " " + ShellQuote(out) + " " + entry.key + " " + ShellQuote(entry.value));
    file = out;
  }
  const std::string info = Output("pdfinfo -enc UTF-8 " + ShellQuote(file));
  for (const auto& entry : entries)
    EXPECT_NE(info.find(std::string(entry.key) + ":" ), std::string::npos);
  for (const auto& entry : entries) EXPECT_NE(info.find(entry.value), std::string::npos) << entry.key;

  const std::string meta = temp.File("meta.xml");
  test::RunCommand("pdfinfo -meta " + ShellQuote(file) + " > " + ShellQuote(meta));
  EXPECT_EQ(test::RunCommand("xmllint --noout " + ShellQuote(meta) + " 2>&1").Status, 0);
  std::string title = Output("xmllint --xpath \"//*[local-name()='title']//*[local-name()='li']/text()\" " +
                                ShellQuote(meta) + " 2>/dev/null");
  while (!title.empty() && title.back() == '\n') title.pop_back();
  EXPECT_EQ(title, entries[0].value);
  EXPECT_TRUE(test::RunCommand("qpdf --check " + ShellQuote(file)).Status == 0);
}

// (level, title, page) per outline item as mutool shows them: tabs, "+" or "|", "title", #page=N.
std::vector<std::string> MutoolOutline(const std::string& file) {
  std::vector<std::string> items;
  std::istringstream lines(Output("mutool show " + ShellQuote(file) + " outline"));
  const std::regex item(R"re(^[+|](\t+)"(.*)"\t#page=(\d+).*$)re");
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    if (std::regex_match(line, match, item))
      items.push_back(std::to_string(match[1].length() - 1) + " " + match[2].str() + " " + match[3].str());
  }
  return items;
}

std::vector<std::string> ProbeOutline(const std::string& file) {
  std::vector<std::string> items;
  std::istringstream lines(Probe("outline " + ShellQuote(file)));
  const std::regex item(R"re(^(\t*)"(.*)"\t#page=(\d+)$)re");
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    if (std::regex_match(line, match, item))
      items.push_back(std::to_string(match[1].length()) + " " + match[2].str() + " " + match[3].str());
  }
  return items;
}

TEST(EditingAcceptance, OutlinesAndNamedDestinationsAsMutoolAndPdfinfoListThem) {
  for (const char* name : {"tex-objstm.pdf", "tex-links.pdf", "tex-manual.pdf", "rl-truetype.pdf"}) {
    const std::string file = test::TestDataPath(std::string("pdf/") + name);
    const std::vector<std::string> expected = MutoolOutline(file);
    EXPECT_EQ(ProbeOutline(file), expected) << name;

    // Every name pdfinfo lists leads to the page it shows.
    std::istringstream lines(Output("pdfinfo -dests " + ShellQuote(file)));
    std::string names;
    std::vector<std::pair<std::string, std::string>> dests;
    const std::regex dest(R"re(^\s*(\d+) \[.*\] "(.*)"$)re");
    for (std::string line; std::getline(lines, line);) {
      std::smatch match;
      if (!std::regex_match(line, match, dest)) continue;
      dests.emplace_back(match[2].str(), match[1].str());
      names += " " + ShellQuote(match[2].str());
    }
    if (dests.empty()) continue;
    const std::string answers = Probe("dests " + ShellQuote(file) + names);
    for (const auto& [destName, page] : dests)
      EXPECT_NE(answers.find(destName + "\t" + page + "\n"), std::string::npos) << name << " " << destName;
  }
}

int AnnotationCount(const std::string& file, int page) {
  const auto json = test::RunCommand("qpdf --json=2 --json-key=pages " + ShellQuote(file));
  const test::TJsonValue document = test::ParseJson(json.Output);
  const test::TJsonValue& pages = *document.Find("pages");
  const auto objectKey = pages.Array.at(static_cast<std::size_t>(page - 1)).Find("object")->String;
  const auto annots = test::RunCommand("qpdf --show-object=" + objectKey.substr(0, objectKey.find(' ')) + " " +
                                       ShellQuote(file));
  const std::string text = annots.Output;
  const std::size_t at = text.find("/Annots [");
  if (at == std::string::npos) return 0;
  const std::string list = text.substr(at, text.find(']', at) - at);
  return static_cast<int>(std::count(list.begin(), list.end(), 'R'));
}

TEST(EditingAcceptance, CopiedPagesKeepTextImagesLinksAndFields) {
  test::TTempDir temp;
  for (const char* name : {"tex-objstm.pdf", "tex-links.pdf", "tex-manual.pdf", "tex-form.pdf"}) {
    const std::string source = test::TestDataPath(std::string("pdf/") + name);
    for (const auto& [range, pages] : {std::pair<std::string, std::vector<int>>{"2-3", {2, 3}},
                                      std::pair<std::string, std::vector<int>>{"5,1", {1, 5}}}) {
      const std::string out = temp.File("copy.pdf");
      Probe("copy " + ShellQuote(out) + " " + ShellQuote(source) + " --pages " + range);
      EXPECT_EQ(test::RunCommand("qpdf --check " + ShellQuote(out)).Status, 0) << name << " " << range;
      ASSERT_EQ(test::PdfinfoPages(out), static_cast<int>(pages.size()));
      for (std::size_t i = 0; i < pages.size(); ++i) {
        const int page = pages[i];
        const std::string copied = std::to_string(i + 1);
        EXPECT_EQ(Output("pdftotext -f " + copied + " -l " + copied + " " + ShellQuote(out) + " -"),
                  Output("pdftotext -f " + std::to_string(page) + " -l " + std::to_string(page) + " " + ShellQuote(source) + " -"))
            << name << " page " << page;
        // Image lists match but for the page column and object numbers.
        auto images = [](const std::string& text) {
          std::string kept;
          std::istringstream lines(text);
          for (std::string line; std::getline(lines, line);) {
            std::istringstream fields(line);
            std::string field;
            std::vector<std::string> columns;
            while (fields >> field) columns.push_back(field);
            if (columns.size() > 11 && columns[0] != "page" && columns[0][0] != '-')
              for (std::size_t c = 2; c < 10; ++c) kept += columns[c] + " ";
            kept += "\n";
          }
          return kept;
        };
        EXPECT_EQ(images(Output("pdfimages -list -f " + copied + " -l " + copied + " " + ShellQuote(out))),
                  images(Output("pdfimages -list -f " + std::to_string(page) + " -l " + std::to_string(page) + " " +
                             ShellQuote(source))));
        EXPECT_EQ(AnnotationCount(out, static_cast<int>(i + 1)), AnnotationCount(source, page)) << name << " " << page;
      }
    }
  }

  // A form field on a copied page comes along.
  const std::string form = temp.File("form.pdf");
  test::WriteFileBytes(form, test::BuildPdf({"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [ 5 0 R ] >> >>",
                                             "<< /Type /Pages /Kids [ 3 0 R 4 0 R ] /Count 2 >>",
                                             "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 200 200 ] >>",
                                             "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 200 200 ] /Annots [ 5 0 R ] >>",
                                             "<< /Type /Annot /Subtype /Widget /FT /Tx /T (surname) /V (Smith) "
                                             "/Rect [ 10 10 100 30 ] /P 4 0 R /DA (/Helv 10 Tf 0 g) >>"}));
  const std::string out = temp.File("form-copy.pdf");
  Probe("copy " + ShellQuote(out) + " " + ShellQuote(form) + " --pages 2");
  const auto json = test::RunCommand("qpdf --json=2 --json-key=acroform " + ShellQuote(out));
  const test::TJsonValue document = test::ParseJson(json.Output);
  const test::TJsonValue& fields = *document.Find("acroform")->Find("fields");
  ASSERT_EQ(fields.Array.size(), 1u);
  EXPECT_EQ(fields.Array[0].Find("fullname")->String, "surname");
  EXPECT_EQ(fields.Array[0].Find("pageposfrom1")->Number, 1);
}

TEST(EditingAcceptance, ViewerPreferencesLayoutModeAndOpenAction) {
  test::TTempDir temp;
  const std::string out = temp.File("viewer.pdf");
  Probe("viewer " + ShellQuote(test::TestDataPath("pdf/tex-manual.pdf")) + " " + ShellQuote(out) +
        " --mode 1 --layout 3 --open 2 --flag HideToolbar --name Direction=R2L");
  const std::string root = Output("mutool show " + ShellQuote(out) + " trailer/Root");
  EXPECT_NE(root.find("/PageMode /UseOutlines"), std::string::npos) << root;
  EXPECT_NE(root.find("/PageLayout /TwoColumnRight"), std::string::npos) << root;
  EXPECT_NE(root.find("/HideToolbar true"), std::string::npos) << root;
  EXPECT_NE(root.find("/Direction /R2L"), std::string::npos) << root;
  EXPECT_NE(root.find("/S /GoTo"), std::string::npos) << root;
  EXPECT_NE(root.find("/Fit"), std::string::npos) << root;
}

}  // namespace
}  // namespace pvx
