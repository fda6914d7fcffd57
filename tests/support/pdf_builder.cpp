#include "tests/support/pdf_builder.h"

#include <algorithm>
#include <cstdio>

namespace pvx::test {

std::string BuildPdf(const std::vector<std::string>& bodies, const std::string& trailerExtra) {
  std::string file = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    offsets.push_back(file.size());
    file += std::to_string(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
  }
  const std::size_t xref = file.size();
  file += "xref\n0 " + std::to_string(bodies.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t offset : offsets) {
    char entry[32];
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
    file += entry;
  }
  file += "trailer\n<< /Size " + std::to_string(bodies.size() + 1) + " /Root 1 0 R " + trailerExtra +
          " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return file;
}

std::string StreamBody(const std::string& entries, const std::string& data) {
  return "<< " + entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

std::string OnePagePdf(const std::string& resources, const std::string& content,
                       const std::vector<std::string>& extraBodies, const std::string& contentEntries) {
  const std::string contentNumber = std::to_string(4 + extraBodies.size());
  std::vector<std::string> bodies = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>",
                                     "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 200 200 ] /Resources " + resources +
                                         " /Contents " + contentNumber + " 0 R >>"};
  bodies.insert(bodies.end(), extraBodies.begin(), extraBodies.end());
  bodies.push_back(StreamBody(contentEntries, content));
  return BuildPdf(bodies);
}

std::string LongPagePdf(double width, double height, int lines) {
  std::string content;
  const double pitch = height / std::max(lines, 1);
  for (int line = 1; line <= lines; ++line)
    content += "BT /F1 10 Tf 4 " + std::to_string(height - pitch * line + pitch / 4) + " Td (Line " +
               std::to_string(line) + ") Tj ET\n";
  const std::string box = "[ 0 0 " + std::to_string(width) + " " + std::to_string(height) + " ]";
  return BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>",
                   "<< /Type /Page /Parent 2 0 R /MediaBox " + box +
                       " /Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R >>",
                   "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>", StreamBody("", content)});
}

namespace {

// A page under parent that shows its one line through content stream number content and the Helvetica of
// object font.
std::string LabelledPage(int parent, int content, int font) {
  return "<< /Type /Page /Parent " + std::to_string(parent) + " 0 R /MediaBox [ 0 0 300 300 ] /Resources << /Font << /F1 " +
         std::to_string(font) + " 0 R >> >> /Contents " + std::to_string(content) + " 0 R >>";
}

std::string LabelContent(const std::string& label) { return StreamBody("", "BT /F1 24 Tf 40 150 Td (" + label + ") Tj ET"); }

const char kHelvetica[] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";

}  // namespace

std::string OverstatedCountPdf() {
  return BuildPdf({"<< /Type /Catalog /Pages 3 0 R >>", "<< /Type /Pages /Parent 3 0 R /Kids [ 4 0 R 5 0 R ] /Count 5 >>",
                   "<< /Type /Pages /Kids [ 2 0 R 6 0 R ] /Count 3 >>", LabelledPage(2, 7, 10), LabelledPage(2, 8, 10),
                   LabelledPage(3, 9, 10), LabelContent("Alpha one"), LabelContent("Bravo two"),
                   LabelContent("Charlie three"), kHelvetica});
}

std::string PageListedTwicePdf() {
  return BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [ 3 0 R 4 0 R 3 0 R ] /Count 3 >>",
                   LabelledPage(2, 5, 7), LabelledPage(2, 6, 7), LabelContent("Alpha one"), LabelContent("Bravo two"),
                   kHelvetica});
}

std::string ManyFontsPdf(int pages, int fonts) {
  std::vector<std::string> bodies = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
  const int firstFont = 3;
  const int shared = firstFont + fonts;
  for (int i = 0; i <= fonts; ++i) {
    std::string widths;
    for (int c = 32; c <= 126; ++c) widths += std::to_string(300 + 7 * i + c % 5 * 40) + " ";
    bodies.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 32 /LastChar 126 /Widths [" +
                     widths + "] >>");
  }
  std::string kids;
  for (int k = 1; k <= pages; ++k) {
    const int page = static_cast<int>(bodies.size()) + 1;
    kids += std::to_string(page) + " 0 R ";
    bodies.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 120 60] /Resources << /Font << /Own " +
                     std::to_string(firstFont + k % fonts) + " 0 R /Shared " + std::to_string(shared) +
                     " 0 R >> >> /Contents " + std::to_string(page + 1) + " 0 R >>");
    bodies.push_back(StreamBody(
        "", "BT /Shared 14 Tf 4 36 Td (Shared line) Tj /Own 14 Tf 0 -26 Td (Own " + std::to_string(k) + ") Tj ET"));
  }
  bodies[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
  return BuildPdf(bodies);
}

}  // namespace pvx::test
