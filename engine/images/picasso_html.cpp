// The HTML5 canvas page: a document whose script paints the page's paths on a canvas element when it loads.
#include "engine/core/pdf_numbers.h"
#include "engine/images/picasso.h"
#include "platform/os/stream.h"

namespace pvx {

void TPDFPicasso::BeginHTML(TStream* stream) {
  fHTMLStream = stream;
  fTargetKind = TPicassoTarget::HTML5;
  WriteHTML(
      "<!DOCTYPE html><html><head><script type=\"text/javascript\">\r\n"
      "function ParvixLibraryDraw() {\r\n"
      "  var canvas = document.getElementById(\"PVXCanvas\");\r\n"
      "  if (canvas.getContext) {\r\n"
      "    var ctx = canvas.getContext(\"2d\");\r\n");
}

void TPDFPicasso::EndHTML(std::int32_t width, std::int32_t height) {
  WriteHTML("  }\r\n"
            "}\r\n"
            "</script>\r\n"
            "</head><body onload=\"ParvixLibraryDraw()\">\r\n"
            "<canvas id=\"PVXCanvas\" width=\"" +
            IntToText(width) + "\" height=\"" + IntToText(height) +
            "\"></canvas>\r\n"
            "</body></html>");
}

void TPDFPicasso::WriteHTML(std::string_view text) {
  if (fHTMLStream && !text.empty()) fHTMLStream->Write(text.data(), static_cast<std::int64_t>(text.size()));
}

std::string TPDFPicasso::FormatNumber(double x) { return FloatToPDFText(3, x); }

}  // namespace pvx
