/*
 * Runs PDF content as a stack machine: ExecuteContent sets up a run, loads its text, and then
 * NextToken and Dispatch work through it, stacking what is no operator and letting operators pop
 * their operands last first. The operators share the current run through fRun and the
 * transformation through Matrix, which is written into the run's state as well so that Q can bring
 * it back. Path operators transform their points at once and build on PathTarget; colour, pen and
 * fill rule reach the output only when the path is painted. Operands are views into the run's
 * Content, so that string must stay unchanged while the run lasts.
 */
#include "engine/render/renderer.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <unordered_map>
#include <utility>

#include "engine/core/pdf_chars.h"
#include "engine/core/pdf_numbers.h"
#include "engine/fonts/font_collection.h"
#include "engine/fonts/text_funnel.h"
#include "engine/images/axial_pattern.h"
#include "engine/images/image_decoder.h"
#include "engine/images/indexed_color_space.h"
#include "engine/images/lab_color_space.h"
#include "engine/images/tint_color_spaces.h"
#include "engine/images/device_units.h"
#include "engine/render/tiling_pattern.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/metafile.h"

namespace pvx {

namespace {

// A comment ends the token before it as white space does.
bool IsDelimiter(char c) {
  // The closing ')' and '>' are not listed: NextToken takes strings and hex strings whole, so
  // neither has to end a token here.
  return IsPDFWhiteSpace(static_cast<unsigned char>(c)) || c == '(' || c == '/' || c == '<' || c == '[' || c == ']' ||
         c == '%';
}

// Operators that are no C++ identifiers get word names: fStar is "f*", Quote is the apostrophe,
// Array is "[".
enum class TOp : std::uint8_t {
  q, Q, cm, w, J, j, M, d, gs, m, l, c, v, y, h, re, S, s, f, fStar, B, BStar, b, bStar, n, W, WStar,
  CS, cs, SC, SCN, sc, scn, G, g, RG, rg, K, k, sh,
  BT, Tc, Tw, Tz, TL, Tf, Tr, Ts, Td, TD, Tm, TStar, Tj, TJ, Quote, DoubleQuote,
  Array, Do, BI, BMC, BDC, EMC, d1,
};

// Built on the first call and then shared by all renderers; the keys view string literals, so they
// never dangle. "F" maps to the same fill as "f". A keyword that is not listed, such as ET or ri,
// is treated as an operand by Dispatch.
const std::unordered_map<std::string_view, TOp>& Operators() {
  static const std::unordered_map<std::string_view, TOp> table = {
      {"q", TOp::q},     {"Q", TOp::Q},      {"cm", TOp::cm},    {"w", TOp::w},       {"J", TOp::J},
      {"j", TOp::j},     {"M", TOp::M},      {"d", TOp::d},      {"gs", TOp::gs},     {"m", TOp::m},
      {"l", TOp::l},     {"c", TOp::c},      {"v", TOp::v},      {"y", TOp::y},       {"h", TOp::h},
      {"re", TOp::re},   {"S", TOp::S},      {"s", TOp::s},      {"f", TOp::f},       {"F", TOp::f},
      {"f*", TOp::fStar}, {"B", TOp::B},     {"B*", TOp::BStar}, {"b", TOp::b},       {"b*", TOp::bStar},
      {"n", TOp::n},     {"W", TOp::W},      {"W*", TOp::WStar}, {"CS", TOp::CS},     {"cs", TOp::cs},
      {"SC", TOp::SC},   {"SCN", TOp::SCN},  {"sc", TOp::sc},    {"scn", TOp::scn},   {"G", TOp::G},
      {"g", TOp::g},     {"RG", TOp::RG},    {"rg", TOp::rg},    {"K", TOp::K},       {"k", TOp::k},
      {"sh", TOp::sh},   {"BT", TOp::BT},    {"Tc", TOp::Tc},    {"Tw", TOp::Tw},     {"Tz", TOp::Tz},
      {"TL", TOp::TL},   {"Tf", TOp::Tf},    {"Tr", TOp::Tr},    {"Ts", TOp::Ts},     {"Td", TOp::Td},
      {"TD", TOp::TD},   {"Tm", TOp::Tm},    {"T*", TOp::TStar}, {"Tj", TOp::Tj},     {"TJ", TOp::TJ},
      {"'", TOp::Quote}, {"\"", TOp::DoubleQuote}, {"[", TOp::Array}, {"Do", TOp::Do}, {"BI", TOp::BI},
      {"BMC", TOp::BMC}, {"BDC", TOp::BDC},  {"EMC", TOp::EMC},  {"d1", TOp::d1},
  };
  return table;
}

double Distance(const TPDFPoint& p, const TPDFPoint& q) { return std::hypot(p.x - q.x, p.y - q.y); }

}  // namespace

// The font collection is kept as a plain pointer and not owned, so it has to outlive its use by
// the renderer.
TPDFRenderer::TPDFRenderer(TPDFFontCollection& fontCollection)
    : Bitmap(std::make_unique<TBitmap>()),
      Metafile(std::make_unique<TMetafile>()),
      EPSCanvas(std::make_unique<TPDFEPSExport>()),
      FontCollection(&fontCollection),
      Funnel(std::make_unique<TPDFTextFunnel>()),
      ColorManager(std::make_unique<TPDFSimpleColorManager>()) {
  GDIPlusSettings.LibraryName = u"gdiplus.dll";
  GDIPlusSettings.AntiAlias = true;
}

// Defaulted here rather than in the header, because the unique_ptr members need the complete types
// to delete them and the header only declares many of these.
TPDFRenderer::~TPDFRenderer() = default;

// The nearest dictionary that has the key wins, even when its value resolves to nothing: the
// search does not go on to the parent in that case.
TPDFObject* TPDFRenderer::FindInheritedKey(TPDFDictionary* dictionary, std::string_view key) const {
  // The Parent chain of a hostile file may loop; a real page tree is far shallower than this.
  constexpr int kMaxAncestors = 64;
  for (int level = 0; dictionary && level < kMaxAncestors; ++level) {
    if (TPDFObject* value = dictionary->GetValue(key)) return ResolveObject(value);
    dictionary = pdf_cast<TPDFDictionary>(ResolveObject(dictionary->GetValue("Parent")));
  }
  return nullptr;
}

// ---- Runs ----

void TPDFRenderer::ExecuteContent(TPDFPicasso* canvas, TPDFObject* owner, TPDFIndRef* contentRef,
                                  std::string_view contentText) {
  LastError.clear();
  if (!owner) return;
  // Reset by an outermost run only, so all the nested runs below one page draw on the same
  // allowance.
  if (fDepth == 0) fNestedRuns = 0;
  const std::int32_t contentNumber = contentRef ? contentRef->ObjectNumber() : 0;
  bool running = false;
  // Walks outward through the runs still active. Glyph procedures of one Type 3 font share their
  // owner, so the text is compared too: a glyph may show another glyph of its font, but not
  // itself.
  for (const TRun* outer = fRun; outer && !running; outer = outer->Outer)
    running = (outer->Owner == owner && outer->Procedure == contentText) ||
              (contentNumber != 0 && outer->ContentNumber == contentNumber);
  // The tests run in this order and stop at the first that holds, so a run refused for looping or
  // depth is not counted in fNestedRuns. The outermost run sees fDepth 0, so with a limit of 24
  // the deepest run let through sees 23.
  const char* refusal = running                                          ? "content that runs itself"
                        : fDepth >= kMaxRunDepth                         ? "content nested too deeply"
                        : fDepth > 0 && ++fNestedRuns > kMaxNestedRuns ? "too many nested contents"
                                                                       : nullptr;
  if (refusal) {
    // The inherited state was meant for the refused run; left set, it would be picked up by the
    // next run instead.
    UseInheritedState = false;
    LastError = std::string("Rendering exception: ") + refusal + "\r\nToken position 1";
    return;
  }
  TRun run;
  run.Outer = fRun;
  run.Canvas = canvas;
  run.Owner = owner;
  run.Procedure = contentText;
  run.ContentNumber = contentNumber;
  TRun* outer = fRun;
  fRun = &run;
  ++fDepth;
  // Puts fRun and fDepth back on every way out, including an exception from PrepareRun, which runs
  // outside RunLoop's try. It is declared after run and so destroyed before it: fRun never points
  // at a dead run.
  struct TRestore {
    TPDFRenderer& Renderer;
    TRun* Outer;
    ~TRestore() {
      Renderer.fRun = Outer;
      --Renderer.fDepth;
    }
  } restore{*this, outer};
  // Needs fRun set already, since its last step saves the graphics state of the current run.
  PrepareRun(run, owner, contentRef, contentText);
  RunLoop(run);
  TPDFDictionary* page = pdf_cast<TPDFDictionary>(owner);
  // Drawn after the content so that annotations lie on top of it, and while this run is still the
  // current one; content that failed gets none.
  if (LastError.empty() && page) DrawAnnotations(page);
  // The saves the run left open, its own start among them, are closed in the EPS output too, so that what
  // follows the run is outside them there as in the content.
  if (Kind == TPDFRenderKind::EPS)
    for (std::size_t i = 0; i < run.States.size(); ++i) EPSCanvas->RestoreState();
}

// The two events bracket the decoding, so that a stream read again is decrypted from the same
// stored bytes. Without a reference neither is called.
std::string TPDFRenderer::StreamData(TPDFStream* stream, TPDFIndRef* reference, std::int64_t outputLimit) const {
  if (reference && OnDecrypt) OnDecrypt(stream, reference);
  std::string data = stream->GetDecodedData(outputLimit);
  if (reference && OnEncrypt) OnEncrypt(stream, reference);
  return data;
}

// The parts share one content budget: a page listing one bomb many times decodes it to the budget once. They
// are joined by spaces only once all are decoded, into one allocation of the joined size, each freed as soon as
// it is copied, and a lone part (every selected page's content is a list) is taken as it is: content near the
// budget is never held twice, nor copied into a buffer that grew to twice its size.
std::string TPDFRenderer::JoinedContent(TPDFArray& parts) const {
  std::vector<std::string> decoded;
  std::int64_t joinedSize = 0;
  for (std::int32_t i = 0; i < parts.Count() && joinedSize < kMaxContentSize; ++i) {
    TPDFObject* item = parts.GetItem(i);
    if (TPDFStream* part = pdf_cast<TPDFStream>(ResolveObject(item))) {
      // Each part may decode only to what the earlier ones left of the budget; the loop condition
      // keeps that remainder above zero.
      decoded.push_back(StreamData(part, pdf_cast<TPDFIndRef>(item), kMaxContentSize - joinedSize));
      // The extra one is the joining space. Parts of 10 and 5 bytes count as 11 + 6 = 17, and the
      // reserve below takes off the one space too many: 16 bytes.
      joinedSize += std::ssize(decoded.back()) + 1;
    }
  }
  if (decoded.size() == 1) return std::move(decoded.front());
  std::string joined;
  joined.reserve(static_cast<std::size_t>(std::max<std::int64_t>(joinedSize - 1, 0)));
  for (std::string& part : decoded) {
    if (&part != &decoded.front()) joined += ' ';
    joined += part;
    // Swapping with an empty temporary gives the memory back at once; clear() could keep it.
    std::string().swap(part);
  }
  return joined;
}

// Finds resources and content by the kind of owner: a dictionary with contentText is a glyph
// procedure, one without is a page, and a stream is a form or appearance. Where no content is
// found, Content stays empty and RunLoop ends at its first token.
void TPDFRenderer::PrepareRun(TRun& run, TPDFObject* owner, TPDFIndRef* contentRef, std::string_view contentText) {
  if (TPDFDictionary* dictionary = pdf_cast<TPDFDictionary>(owner)) {
    if (!contentText.empty()) {
      run.Resources = pdf_cast<TPDFDictionary>(ResolveObject(dictionary->GetValue("Resources")));
      if (!run.Resources) run.Resources = DefaultResources;
      // Copied into the run, so the operand views do not depend on how long the caller's text
      // lives.
      run.Content = contentText;
    } else {
      run.Resources = pdf_cast<TPDFDictionary>(FindInheritedKey(dictionary, "Resources"));
      TPDFObject* contents = dictionary->GetValue("Contents");
      TPDFObject* resolved = ResolveObject(contents);
      if (TPDFStream* stream = pdf_cast<TPDFStream>(resolved)) {
        // The unresolved value is cast, not the stream: it gives the reference that decryption
        // needs, or null when the value is no reference.
        run.Content = StreamData(stream, pdf_cast<TPDFIndRef>(contents));
      } else if (TPDFArray* array = pdf_cast<TPDFArray>(resolved)) {
        run.Content = JoinedContent(*array);
      }
    }
  } else if (TPDFStream* stream = pdf_cast<TPDFStream>(owner)) {
    run.Resources = pdf_cast<TPDFDictionary>(FindInheritedKey(stream->Dictionary(), "Resources"));
    if (!run.Resources) {
      // Only a form, or a stream that does not state its type, falls back on the default
      // resources; any other type is left without.
      const std::string type = stream->Dictionary()->GetTypeName();
      if (type.empty() || type == "XObject") run.Resources = DefaultResources;
    }
    if (contentRef) run.Content = StreamData(stream, contentRef);
  }
  Structure = owner->Structure();
  run.Position = 1;
  // The flag serves one run: it is cleared before any content is read, so nested runs start from a
  // default state unless it is set again for them.
  if (UseInheritedState) {
    UseInheritedState = false;
    run.State = InheritedState;
  }
  // Overrides what an inherited state brought along: text matrices start at the identity, and the
  // transformation is the one in the renderer now, which may have moved since the state was
  // copied.
  run.State.TextMatrix = run.State.TextLineMatrix = TPDFMatrix{1, 0, 0, 1, 0, 0};
  run.State.Matrix = Matrix;
  run.PatternSpace = Matrix;
  // Taken and cleared in one step, so that runs nested in an uncoloured cell are not marked by the
  // same request.
  run.Uncoloured = std::exchange(fUncolouredRun, false);
  // The run's own starting save, made once the state is complete. The first Q without a q comes
  // back to it; further ones find the stack empty.
  SaveGraphicsState();
}

// Ends on an empty token, on cancellation or on an exception, which goes no further than
// LastError; what was drawn before stays. Relaxed loading is enough because the flag guards no
// other data.
void TPDFRenderer::RunLoop(TRun& run) {
  try {
    const std::atomic<bool>* const cancelled = Cancelled;
    for (std::string_view token = NextToken();
         !token.empty() && !(cancelled && cancelled->load(std::memory_order_relaxed)); token = NextToken())
      Dispatch(token);
  } catch (const std::exception& failure) {
    LastError = std::string("Rendering exception: ") + failure.what() + "\r\nToken position " +
                std::to_string(run.Position);
  }
}

// ---- Tokens and operands ----

std::string_view TPDFRenderer::NextToken() {
  // Position is the 1-based index of the next character, and a value past the length means the
  // end. With "0 g" the first call returns "0" and sets Position to 2; the second skips the space,
  // returns "g" and sets it to 4.
  const std::string& text = fRun->Content;
  const std::size_t length = text.size();
  std::size_t& position = fRun->Position;
  if (position >= length) return {};
  position = SkipWhiteSpaceAndComments(text, position - 1) + 1;
  // One character is left, and it is a token whatever it is, so the scans below can count on at
  // least one more after the first.
  if (position == length) {
    ++position;
    return std::string_view(text).substr(length - 1, 1);
  }
  if (position > length) return {};
  const std::size_t start = position - 1;
  const char first = text[start];
  std::size_t end = start;  // the token's last character, 0-based
  // Parentheses nest, and a backslash hides the character after it. In "(a\)b(c)d)" the escaped
  // one is skipped, "(c)" takes the depth to 2 and back to 1, and the last one closes the string.
  if (first == '(') {
    int depth = 0;
    std::size_t i = start;
    for (; i < length; ++i) {
      const char c = text[i];
      if (c == '\\') {
        ++i;
      } else if (c == '(') {
        ++depth;
      } else if (c == ')' && --depth == 0) {
        break;
      }
    }
    // An unclosed string runs to the end of the text; a backslash as its last character even
    // leaves i one past the length.
    end = std::min(i, length - 1);
  } else if (first == '<') {
    const std::size_t close = text.find('>', start + 1);
    end = close == std::string::npos ? length - 1 : close;
  } else if (first != '[' && first != ']' && first != '\'') {
    // The search starts after the first character, so that the slash of a name does not end the
    // name. Brackets and the apostrophe do not come here: each is a token of one character.
    std::size_t i = start + 1;
    while (i < length && !IsDelimiter(text[i])) ++i;
    if (i >= length) {
      position = length + 1;
      return std::string_view(text).substr(start);
    }
    // A delimiter that is the text's last character goes with the token.
    position = i == length - 1 ? length + 1 : i + 1;
    return std::string_view(text).substr(start, i - start);
  }
  // The character after the token is end + 1 counted from 0, hence end + 2 in the 1-based
  // Position.
  position = end + 2;
  return std::string_view(text).substr(start, end - start + 1);
}

void TPDFRenderer::PushOperand(std::string_view token) {
  if (token.empty()) return;
  std::vector<std::string_view>& operands = fRun->Operands;
  if (operands.size() >= kMaxOperands) {
    // At 65536 operands the oldest 32768 go. ArrayCount is cut to what remains, so that it never
    // reaches below the bottom of the stack.
    operands.erase(operands.begin(), operands.begin() + static_cast<std::ptrdiff_t>(kMaxOperands / 2));
    fRun->ArrayCount = std::min(fRun->ArrayCount, operands.size());
  }
  operands.push_back(token);
}

// A missing operand counts as 0, so an operator given too few still runs.
double TPDFRenderer::PopNumber() {
  const std::string_view operand = PopOperand();
  return operand.empty() ? 0 : PDFTextToFloat(operand);
}

// An empty view stands for an empty stack. A popped view stays usable, since its text lies in
// Content and not on the stack.
std::string_view TPDFRenderer::PopOperand() {
  std::vector<std::string_view>& operands = fRun->Operands;
  if (operands.empty()) return {};
  const std::string_view top = operands.back();
  operands.pop_back();
  return top;
}

// The elements go flat onto the stack without their brackets, and only ArrayCount tells where they
// begin: "[3 2] 0 d" leaves 3, 2 and 0 with a count of 2. Operator names inside an array are
// stacked, not carried out.
void TPDFRenderer::ReadArray() {
  std::size_t count = 0;
  for (std::string_view token = NextToken(); !token.empty() && token != "]"; token = NextToken()) {
    PushOperand(token);
    ++count;
  }
  // PushOperand may have dropped some of the elements of a very long array, so the count is cut to
  // what is there.
  fRun->ArrayCount = std::min(count, fRun->Operands.size());
}

// Copies without popping. Operands lying above the array must be popped first, or they would be
// taken for its last elements.
std::vector<std::string_view> TPDFRenderer::ArrayOperands() const {
  const std::vector<std::string_view>& operands = fRun->Operands;
  const std::size_t count = std::min(fRun->ArrayCount, operands.size());
  return {operands.end() - static_cast<std::ptrdiff_t>(count), operands.end()};
}

// The stack is not cleared here after an operator, so operands left unused stay below those of the
// next one.
void TPDFRenderer::Dispatch(std::string_view token) {
  const auto& table = Operators();
  const auto found = table.find(token);
  if (found == table.end()) {
    PushOperand(token);
    return;
  }
  TRun& run = *fRun;
  switch (found->second) {
    case TOp::q: SaveGraphicsState(); break;
    case TOp::Q: RestoreGraphicsState(true); break;
    case TOp::cm: ConcatMatrix(); break;
    case TOp::w: DoLineWidth(); break;
    // Cap and join are kept as the content gives them, without a range check; PaintEPSPath clamps
    // them where that matters.
    case TOp::J: run.State.LineCap = RoundToPixel(PopNumber()); break;
    case TOp::j: run.State.LineJoin = RoundToPixel(PopNumber()); break;
    case TOp::M: run.State.MiterLimit = PopNumber(); break;
    case TOp::d: DoDash(); break;
    case TOp::gs: DoExtGState(); break;
    case TOp::m: DoMoveTo(); break;
    case TOp::l: DoLineTo(); break;
    case TOp::c: DoCurve('c'); break;
    case TOp::v: DoCurve('v'); break;
    case TOp::y: DoCurve('y'); break;
    case TOp::h: DoClosePath(); break;
    case TOp::re: DoRectangle(); break;
    // The arguments are stroke, fill, fill rule and close; rule 1 is nonzero winding, 2 even-odd,
    // and 0 goes with no fill.
    case TOp::S: DoPaint(true, false, 0, false); break;
    case TOp::s: DoPaint(true, false, 0, true); break;
    case TOp::f: DoPaint(false, true, 1, false); break;
    case TOp::fStar: DoPaint(false, true, 2, false); break;
    case TOp::B: DoPaint(true, true, 1, false); break;
    case TOp::BStar: DoPaint(true, true, 2, false); break;
    case TOp::b: DoPaint(true, true, 1, true); break;
    case TOp::bStar: DoPaint(true, true, 2, true); break;
    case TOp::n: DoEndPath(); break;
    case TOp::W: DoClip(1); break;
    case TOp::WStar: DoClip(2); break;
    case TOp::CS: DoColorSpaceOperator(false); break;
    case TOp::cs: DoColorSpaceOperator(true); break;
    case TOp::SC: DoColor(false); break;
    case TOp::sc: DoColor(true); break;
    case TOp::SCN: DoPatternColor(false); break;
    case TOp::scn: DoPatternColor(true); break;
    case TOp::G: DoDeviceColor(false, "DeviceGray"); break;
    case TOp::g: DoDeviceColor(true, "DeviceGray"); break;
    case TOp::RG: DoDeviceColor(false, "DeviceRGB"); break;
    case TOp::rg: DoDeviceColor(true, "DeviceRGB"); break;
    case TOp::K: DoDeviceColor(false, "DeviceCMYK"); break;
    case TOp::k: DoDeviceColor(true, "DeviceCMYK"); break;
    case TOp::sh: DoShading(); break;
    case TOp::Array: ReadArray(); break;
    case TOp::Do: DoXObjectOperator(); break;
    case TOp::BI: DoInlineImage(); break;
    case TOp::BMC: BeginMarkedContent(PopOperand(), {}); break;
    case TOp::BDC: {
      // Popped in a statement of its own: the properties lie above the tag, and C++ does not fix
      // the order in which the arguments of a call are evaluated.
      const std::string_view properties = PopOperand();
      BeginMarkedContent(PopOperand(), properties);
      break;
    }
    case TOp::EMC: EndMarkedContent(); break;
    case TOp::d1: DoUncolouredGlyph(); break;
    // The text operators, BT to DoubleQuote, have no case above and are told apart by their text
    // in DoTextOperator.
    default: DoTextOperator(token); break;
  }
}

// ---- Graphics state ----

void TPDFRenderer::SaveGraphicsState() {
  TRun& run = *fRun;
  if (run.States.size() >= kMaxSavedStates) return;
  // The EPS output keeps its own stack, saved in step with States. Elsewhere the clip is captured
  // before the state is pushed, so that the pushed copy carries it to the matching Q.
  if (Kind == TPDFRenderKind::EPS) EPSCanvas->SaveState();
  else if (run.Canvas) run.State.SavedClip = run.Canvas->SaveClip();
  run.States.push_back(run.State);
}

void TPDFRenderer::RestoreGraphicsState(bool selectFont) {
  TRun& run = *fRun;
  const bool restored = !run.States.empty();
  if (restored) {
    run.State = std::move(run.States.back());
    run.States.pop_back();
  }
  // A Q without its q writes nothing: it would undo a save of the content around this run.
  if (Kind == TPDFRenderKind::EPS) {
    if (restored) EPSCanvas->RestoreState();
  } else if (run.Canvas) {
    run.Canvas->RestoreClip(run.State.SavedClip);
  }
  // Points are transformed by the renderer's Matrix, not by the state's copy, so the restored
  // value has to be written back.
  Matrix = run.State.Matrix;
  // The state only names its font, so after a restore the font has to be selected again unless the
  // caller does without.
  if (selectFont) SelectStateFont();
}

TPDFMatrix TPDFRenderer::PopMatrix() {
  TPDFMatrix m;
  m.f = PopNumber();
  m.e = PopNumber();
  m.d = PopNumber();
  m.c = PopNumber();
  m.b = PopNumber();
  m.a = PopNumber();
  return m;
}

void TPDFRenderer::ConcatMatrix() {
  // The new matrix goes in front: points pass through it before the old one. From the identity, "2
  // 0 0 2 0 0 cm 1 0 0 1 10 0 cm" takes the origin to (20, 0), the shift being scaled too.
  Matrix = MultiplyMatrix(PopMatrix(), Matrix);
  fRun->State.Matrix = Matrix;
}

// ---- Paths ----

TPDFGenericCanvas* TPDFRenderer::PathTarget() const {
  if (Kind == TPDFRenderKind::EPS) return EPSCanvas.get();
  return fRun->Canvas;
}

TPDFPoint TPDFRenderer::PopPoint() {
  const double y = PopNumber();
  const double x = PopNumber();
  // From here on the point is in device coordinates, so a later cm does not move what is already
  // in the path.
  return TransformPoint({x, y});
}

void TPDFRenderer::OpenPath(TPDFGenericCanvas& target) {
  // A second m adds a subpath to the same path and must not begin a new one. Painting, n and
  // ClipToRectangle clear the flag.
  if (fRun->PathOpen) return;
  fRun->PathOpen = true;
  target.BeginPath();
}

void TPDFRenderer::DoMoveTo() {
  TRun& run = *fRun;
  TPDFGenericCanvas* target = PathTarget();
  const TPDFPoint p = PopPoint();
  // Tested only after popping, so that a run without a canvas still uses up its operands and later
  // operators find their own.
  if (!target) return;
  OpenPath(*target);
  target->MoveTo(p.x, p.y);
  run.State.CurrentX = p.x;
  run.State.CurrentY = p.y;
}

void TPDFRenderer::DoLineTo() {
  TRun& run = *fRun;
  TPDFGenericCanvas* target = PathTarget();
  const TPDFPoint p = PopPoint();
  if (!target) return;
  if (p.x == run.State.CurrentX && p.y == run.State.CurrentY) {
    // A zero-length segment still shows its caps.
    const double offset = 0.01 * run.State.LineWidth;
    // With a LineWidth of 2, a line to the current point (100, 100) ends at (99.98, 99.98). The
    // state below still takes the exact point.
    target->LineTo(p.x - offset, p.y - offset);
  } else {
    target->LineTo(p.x, p.y);
  }
  run.State.CurrentX = p.x;
  run.State.CurrentY = p.y;
}

// The end point is popped first. For 'v', with two points, the current point serves as the first
// control point; 'c' pops that one as well.
void TPDFRenderer::DoCurve(char kind) {
  TRun& run = *fRun;
  TPDFGenericCanvas* target = PathTarget();
  const TPDFPoint p3 = PopPoint();
  TPDFPoint p2 = PopPoint();
  TPDFPoint p1{run.State.CurrentX, run.State.CurrentY};
  if (kind == 'c') {
    p1 = PopPoint();
  } else if (kind == 'y') {
    // 'y' gives the first control point and the end, so what was popped as p2 is really p1, and
    // the end point doubles as the second control point.
    p1 = p2;
    p2 = p3;
  }
  if (!target) return;
  target->CurveTo(p1.x, p1.y, p2.x, p2.y, p3.x, p3.y);
  run.State.CurrentX = p3.x;
  run.State.CurrentY = p3.y;
}

void TPDFRenderer::DoClosePath() {
  if (TPDFGenericCanvas* target = PathTarget()) target->ClosePath();
}

void TPDFRenderer::DoRectangle() {
  TRun& run = *fRun;
  TPDFGenericCanvas* target = PathTarget();
  const double h = PopNumber();
  const double w = PopNumber();
  const double y = PopNumber();
  const double x = PopNumber();
  if (!target) return;
  OpenPath(*target);
  const TPDFPoint p = TransformPoint({x, y});
  target->MoveTo(p.x, p.y);
  // Each corner is transformed by itself, so rotation and skew come out right. "10 20 30 40 re"
  // runs from (10, 20) to (40, 20), (40, 60) and (10, 60) in user space.
  for (const TPDFPoint& corner : {TPDFPoint{x + w, y}, TPDFPoint{x + w, y + h}, TPDFPoint{x, y + h}}) {
    const TPDFPoint q = TransformPoint(corner);
    target->LineTo(q.x, q.y);
  }
  target->ClosePath();
  // Closing the rectangle takes the current point back to its first corner, not to the last one
  // drawn.
  run.State.CurrentX = p.x;
  run.State.CurrentY = p.y;
}

void TPDFRenderer::DoPaint(bool stroke, bool fill, std::uint8_t fillRule, bool close) {
  TRun& run = *fRun;
  // Cleared whether or not there is a target, so that the next m or re begins a new path.
  run.PathOpen = false;
  TPDFGenericCanvas* target = PathTarget();
  if (!target) return;
  if (Kind == TPDFRenderKind::EPS) {
    if (close) target->ClosePath();
    PaintEPSPath(stroke, fill, fillRule == 2);
    return;
  }
  // Only a plain visible fill may take this way. The operators that close the path all stroke as
  // well, so returning here skips no ClosePath; on false the path is untouched and is filled as
  // usual below.
  if (fill && !stroke && run.Painting && run.State.FillTiling && FillTilingInPlace(fillRule)) return;
  if (stroke) ApplyStrokeState();
  if (fill) ApplyFillState(fillRule);
  if (close) target->ClosePath();
  // In hidden marked content the path is ended without paint, which still lets a clip marked by W
  // take effect.
  if (!run.Painting) {
    run.Canvas->EndPath();
  } else if (stroke && fill) {
    target->FillStrokePath();
  } else if (stroke) {
    target->StrokePath();
  } else {
    target->FillPath();
  }
}

void TPDFRenderer::DoEndPath() {
  fRun->PathOpen = false;
  // EPS needs no call: DoClip has clipped there already, and the next OpenPath begins a new path.
  if (Kind != TPDFRenderKind::EPS && fRun->Canvas) fRun->Canvas->EndPath();
}

// The EPS canvas clips at once, while the back-end only marks the path and clips when it is
// painted or ended. Rule 2 is even-odd.
void TPDFRenderer::DoClip(std::uint8_t rule) {
  if (Kind == TPDFRenderKind::EPS) EPSCanvas->Clip(rule == 2);
  else if (fRun->Canvas) fRun->Canvas->MarkClip(rule);
}

void TPDFRenderer::PaintEPSPath(bool stroke, bool fill, bool evenOdd) {
  const TRun& run = *fRun;
  const TPDFGraphicsState& state = run.State;
  TPDFEPSExport& eps = *EPSCanvas;
  // The fill comes first so that the stroke lies over it, and the restore after it also drops the
  // fill colour. In hidden content the colours are still set and only the painting is left out.
  if (fill) {
    // PostScript's fill consumes the path: with a stroke to follow, it runs on a saved copy.
    if (stroke) eps.SaveState();
    eps.SetColor(state.FillColorText);
    if (run.Painting) eps.Fill(evenOdd);
    if (stroke) eps.RestoreState();
  }
  if (!stroke) return;
  eps.SetColor(state.StrokeColorText);
  // The path's coordinates are transformed, so its width must be too.
  eps.SetLineWidth(Distance(TransformPoint({0, 0}), TransformPoint({0, state.LineWidth})));
  // PostScript raises a range error for a cap or join outside 0 to 2 and for a miter limit below
  // 1, and the content's values come here unchecked.
  eps.SetLineCap(static_cast<std::uint8_t>(std::clamp(state.LineCap, 0, 2)));
  eps.SetLineJoin(static_cast<std::uint8_t>(std::clamp(state.LineJoin, 0, 2)));
  eps.SetMiterLimit(std::max(state.MiterLimit, 1.0));
  if (run.Painting) eps.Stroke();
}

// Neither opens the path nor moves the state's current point; the caller must have begun a path on
// the target.
void TPDFRenderer::TraceRectangle(TPDFGenericCanvas& target, double x1, double y1, double x2, double y2) const {
  bool first = true;
  for (const TPDFPoint& corner : {TPDFPoint{x1, y1}, TPDFPoint{x1, y2}, TPDFPoint{x2, y2}, TPDFPoint{x2, y1}}) {
    const TPDFPoint p = TransformPoint(corner);
    if (first) target.MoveTo(p.x, p.y);
    else target.LineTo(p.x, p.y);
    first = false;
  }
  target.ClosePath();
}

void TPDFRenderer::ClipToRectangle(double x1, double y1, double x2, double y2) {
  TRun& run = *fRun;
  TPDFGenericCanvas* target = PathTarget();
  if (target) {
    OpenPath(*target);
    TraceRectangle(*target, x1, y1, x2, y2);
    if (Kind == TPDFRenderKind::EPS) {
      EPSCanvas->Clip(false);
    } else {
      // EndPath makes the marked clip take effect without painting. A single rectangle covers the
      // same area under either rule, so even-odd here and nonzero for EPS agree.
      run.Canvas->MarkClip(2);
      run.Canvas->EndPath();
    }
  }
  // The content that follows must begin its own path instead of adding to the clip rectangle.
  run.PathOpen = false;
}

// ---- Line style ----

void TPDFRenderer::DoLineWidth() {
  // The replacement is in points: at 144 DPI it is 0.5, one pixel once a page scale of DPI / 72 is
  // applied. EPS keeps the 0, which PostScript itself takes as its thinnest line.
  const double width = PopNumber();
  // A zero width is the thinnest line the device can show: one pixel.
  fRun->State.LineWidth = width == 0 && Kind != TPDFRenderKind::EPS ? 72 / DPI : width;
}

void TPDFRenderer::DoDash() {
  TRun& run = *fRun;
  // The phase lies above the array's elements and must go first. In "[3 2] 1 d" 1 is the phase,
  // then 2 fills dashes[1] and 3 fills dashes[0].
  run.State.DashPhase = PopNumber();
  const std::size_t count = std::min(run.ArrayCount, run.Operands.size());
  std::vector<double> dashes(count);
  for (std::size_t i = count; i-- > 0;) dashes[i] = PopNumber();
  if (count % 2 == 1) dashes.insert(dashes.end(), dashes.begin(), dashes.end());
  run.State.DashArray = std::move(dashes);
  // The elements are used up; a count left standing would make a later operator take other
  // operands for an array.
  run.ArrayCount = 0;
}

// Hands the canvas the whole stroke state before each stroke, so operators such as w or d need
// only change run.State.
void TPDFRenderer::ApplyStrokeState() {
  TRun& run = *fRun;
  TPDFPicasso& canvas = *run.Canvas;
  const TPDFGraphicsState& state = run.State;
  canvas.SetStrokeAlpha(state.StrokeAlpha);
  canvas.SetSoftMask(state.SoftMask);
  canvas.SetBlendMode(state.BlendMode);
  if (PaintsPattern(state.StrokePattern)) {
    SetPatternMatrix(*state.StrokePattern);
    canvas.SetStrokePattern(state.StrokePattern);
  } else {
    canvas.SetStrokeColor(state.StrokeColor);
  }
  if (state.StrokeTiling) ApplyTiling(false);
  // A transformation that stretches one way more than another (or skews) shapes the pen as it shapes the
  // path: the pen is then measured in user space and carried to the device with it. Otherwise widths and
  // dashes are scaled to device pixels.
  const TPDFMatrix& m = Matrix;
  // The squared lengths of the transformed x and y units and their dot product. A scale of 2 gives
  // 4, 4 and 0: even, like any pure rotation. "2 0 0 1" gives 4 and 1, and the difference of 3 far
  // exceeds the tolerance of 0.000005. The tolerance grows with the scale, so rounding does not
  // count as uneven.
  const double across = m.a * m.a + m.b * m.b, down = m.c * m.c + m.d * m.d, skew = m.a * m.c + m.b * m.d;
  const bool uneven = std::fabs(across - down) > 1e-6 * (across + down) || std::fabs(skew) > 1e-6 * (across + down);
  canvas.SetPenSpace(uneven ? m : TPDFMatrix{1, 0, 0, 1, 0, 0});
  const TPDFPoint origin = TransformPoint({0, 0});
  // For a LineWidth of 1 under an even scale of 2 this is 2 pixels. In the uneven case the width
  // stays 1, because the pen space does the scaling and would otherwise apply it twice.
  canvas.SetLineWidth(uneven ? state.LineWidth : Distance(origin, TransformPoint({0, state.LineWidth})));
  TGPDashArray dashes;
  // The back-end measures dashes in the pen's space.
  const double unit = uneven ? 1 : Distance(origin, TransformPoint({0, 1}));
  for (const double length : state.DashArray) dashes.push_back(static_cast<float>(length * unit));
  // Without dashes the line is solid and a phase left in the state means nothing.
  canvas.SetDash(dashes, dashes.empty() ? 0 : state.DashPhase * unit);
  canvas.SetLineJoin(state.LineJoin);
  canvas.SetLineCap(state.LineCap);
  canvas.SetMiterLimit(state.MiterLimit);
}

bool TPDFRenderer::PaintsPattern(const TPVXPattern* pattern) {
  // A shading the back-end cannot draw paints with the current colour instead.
  return pattern && pattern->Kind() != TPVXPatternKind::Empty;
}

void TPDFRenderer::SetPatternMatrix(const TPVXPattern& pattern) {
  // Patterns live in the space of the page or form that paints them, not in the transformation in force
  // when they are used; their own Matrix maps onto that space.
  fRun->Canvas->SetMatrix(MultiplyMatrix(pattern.Matrix(), fRun->PatternSpace));
}

// The fill's counterpart of ApplyStrokeState. A drawable shading takes the place of the colour,
// and a tiling is applied last, after the colour that an uncoloured one is painted in.
void TPDFRenderer::ApplyFillState(std::uint8_t fillRule) {
  TRun& run = *fRun;
  TPDFPicasso& canvas = *run.Canvas;
  canvas.SetFillAlpha(run.State.FillAlpha);
  canvas.SetSoftMask(run.State.SoftMask);
  canvas.SetBlendMode(run.State.BlendMode);
  canvas.SetFillRule(fillRule);
  if (PaintsPattern(run.State.FillPattern)) {
    SetPatternMatrix(*run.State.FillPattern);
    canvas.SetFillPattern(run.State.FillPattern);
  } else {
    canvas.SetFillColor(run.State.FillColor);
  }
  if (run.State.FillTiling) ApplyTiling(true);
}

}  // namespace pvx
