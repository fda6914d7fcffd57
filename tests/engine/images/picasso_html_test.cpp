// The HTML5 canvas page: its head and tail, one statement per drawing operation, nothing for the rest.
#include <gtest/gtest.h>

#include "engine/images/picasso.h"
#include "platform/gdi/bitmap.h"
#include "platform/os/stream.h"

namespace pvx {
namespace {

constexpr const char* kHead =
    "<!DOCTYPE html><html><head><script type=\"text/javascript\">\r\n"
    "function ParvixLibraryDraw() {\r\n"
    "  var canvas = document.getElementById(\"PVXCanvas\");\r\n"
    "  if (canvas.getContext) {\r\n"
    "    var ctx = canvas.getContext(\"2d\");\r\n";

std::string Tail(const std::string& width, const std::string& height) {
  return "  }\r\n}\r\n</script>\r\n</head><body onload=\"ParvixLibraryDraw()\">\r\n<canvas id=\"PVXCanvas\" width=\"" +
         width + "\" height=\"" + height + "\"></canvas>\r\n</body></html>";
}

std::string Page(const std::function<void(TPDFPicasso&)>& draw, std::int32_t width = 612, std::int32_t height = 792) {
  TMemoryStream stream;
  TPDFPicasso canvas;
  canvas.BeginHTML(&stream);
  draw(canvas);
  canvas.EndHTML(width, height);
  return stream.Data();
}

// The statements between the head and the tail.
std::string Statements(const std::function<void(TPDFPicasso&)>& draw) {
  const std::string page = Page(draw);
  const std::string head = kHead, tail = Tail("612", "792");
  if (page.compare(0, head.size(), head) != 0 || page.size() < head.size() + tail.size() ||
      page.compare(page.size() - tail.size(), tail.size(), tail) != 0)
    return "<malformed page>";
  return page.substr(head.size(), page.size() - head.size() - tail.size());
}

TEST(PicassoHTMLTest, AnEmptyPageIsTheHeadAndTheTail) {
  EXPECT_EQ(Page([](TPDFPicasso&) {}, 1275, 1650), std::string(kHead) + Tail("1275", "1650"));
}

TEST(PicassoHTMLTest, EachOperationWritesItsStatement) {
  const struct {
    const char* Name;
    std::function<void(TPDFPicasso&)> Draw;
    const char* Expected;
  } cases[] = {
      {"move and line", [](TPDFPicasso& c) { c.MoveTo(10, 20.5); c.LineTo(1.0 / 3, 2); },
       "ctx.moveTo(10,20.5);ctx.lineTo(0.333,2);"},
      {"curves and close",
       [](TPDFPicasso& c) {
         c.BeginPath();
         c.CurveTo(1, 2, 3, 4, 5.0006, -6);
         c.QuadCurveTo(7, 8, 9, 10);
         c.ClosePath();
       },
       "ctx.beginPath();ctx.bezierCurveTo(1,2,3,4,5.001,-6);ctx.quadraticCurveTo(7,8,9,10);ctx.closePath();"},
      {"red fill", [](TPDFPicasso& c) { c.SetFillColor(255); c.FillPath(); }, "ctx.fillStyle = \"#FF0000\";ctx.fill();"},
      {"fill and stroke",
       [](TPDFPicasso& c) {
         c.SetFillColor(0xFF0000);
         c.SetStrokeColor(0);
         c.FillStrokePath();
       },
       "ctx.fillStyle = \"#0000FF\";ctx.fill();ctx.strokeStyle = \"#000000\";ctx.stroke();"},
      {"orange stroke", [](TPDFPicasso& c) { c.SetStrokeColor(0x0080FF); c.StrokePath(); },
       "ctx.strokeStyle = \"#FF8000\";ctx.stroke();"},
      {"sh paints the path it holds", [](TPDFPicasso& c) { c.SetFillColor(0x00FF00); c.FillClipArea(); },
       "ctx.fillStyle = \"#00FF00\";ctx.fill();"},
      {"state, clips and images write nothing",
       [](TPDFPicasso& c) {
         c.SetLineWidth(5);
         c.SetFillAlpha(0.5);
         c.SetDash({1, 2}, 0);
         c.MarkClip(1);
         c.EndPath();
         EXPECT_EQ(c.SaveClip(), nullptr);
         TBitmap picture(2, 2, TPixelFormat::pf24bit);
         c.DrawBitmap(picture, 0, 0, 10, 10);
         c.DrawGraphic(&picture, 0, 0, 10, 0, 0, 10);
         TMemoryStream stream(picture.SaveToBytes());
         c.DrawPNGStream(stream, 0, 0, 10, 0, 0, 10);
         c.DrawImageStream(stream, 1, 0, 0, 10, 10, false);
       },
       ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Statements(c.Draw), c.Expected) << c.Name;
}

TEST(PicassoHTMLTest, WithoutAStreamNothingIsWritten) {
  TPDFPicasso canvas;
  canvas.BeginHTML(nullptr);
  canvas.MoveTo(1, 2);
  canvas.FillPath();
  canvas.EndHTML(10, 10);
  EXPECT_EQ(canvas.TargetKind(), TPicassoTarget::HTML5);
}

TEST(PicassoHTMLTest, NumbersHaveAtMostThreeDecimals) {
  const struct {
    double Value;
    const char* Text;
  } cases[] = {{0, "0"}, {-0.0001, "0"}, {2.5, "2.5"}, {1e-3, "0.001"}, {123456.7894, "123456.789"}, {-7.25, "-7.25"},
               {1e20, "100000000000000000000"}};
  for (const auto& c : cases) EXPECT_EQ(TPDFPicasso::FormatNumber(c.Value), c.Text) << c.Value;
}

}  // namespace
}  // namespace pvx
