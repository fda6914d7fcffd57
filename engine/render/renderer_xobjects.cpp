// What a page draws besides paths and text: form XObjects as nested runs, image XObjects through the
// image cache, inline images, optional content through marked content and /OC, and the normal
// appearances of the page's annotations.
#include <algorithm>
#include <cmath>

#include "engine/core/annotation_appearance.h"
#include "engine/core/optional_content.h"
#include "engine/images/image_decoder.h"
#include "engine/images/image_row_shares.h"
#include "engine/images/inline_image.h"
#include "engine/render/blend_scan.h"
#include "engine/render/renderer.h"

namespace pvx {

namespace {

// The share of an image's rows, from its top, that can fall on a page of width device pixels whose rows run
// from top to bottom, the image's top-left, top-right and bottom-left corners being at p1, p2 and p4 there:
// the deepest point of the page (a little enlarged for the smoothing at its edge) in the image's row
// direction.
double ShownRows(const TPDFPoint& p1, const TPDFPoint& p2, const TPDFPoint& p4, double width, double top,
                 double bottom) {
  if (width <= 0 || bottom <= top) return 1;
  constexpr double kMargin = 2;
  const auto shares = RowSharesOfBox(p1, p2, p4, -kMargin, top - kMargin, width + kMargin, bottom + kMargin);
  return shares ? std::min(std::max(shares->second, 0.0), 1.0) : 1;
}

std::string NameText(TPDFObject* object) {
  const TPDFName* name = pdf_cast<TPDFName>(object);
  return name ? name->GetValue() : std::string();
}

}  // namespace

// ---- XObjects ----

void TPDFRenderer::DoXObjectOperator() {
  const std::string_view name = PopOperand();
  SaveGraphicsState();
  DoXObject(name);
  RestoreGraphicsState(true);
}

void TPDFRenderer::DoXObject(std::string_view name) {
  if (!fRun || !fRun->Painting || !fRun->Resources) return;
  TRun& run = *fRun;
  TPDFObject* entry = ResourceEntry("XObject", name);
  TPDFIndRef* reference = pdf_cast<TPDFIndRef>(entry);
  TPDFStream* stream = pdf_cast<TPDFStream>(ResolveObject(entry));
  if (!stream) return;
  TPDFDictionary* dictionary = stream->Dictionary();
  if (!OptionalContentVisible(OCGStates, dictionary->GetValue("OC"), OnLookup)) return;
  const std::string subtype = NameText(ResolveObject(dictionary->GetValue("Subtype")));
  if (subtype == "Form") {
    ApplyFormMatrix(dictionary);
    DefaultResources = run.Resources;
    SaveGraphicsState();
    UseInheritedState = true;
    InheritedState = run.State;
    // A transparency group under an alpha, a blend mode or a soft mask is painted with them as one picture, its
    // content with none of them; an isolated one whose content blends is gathered alone too, so that it blends
    // with nothing under the group. Where the back-end cannot gather it, its content takes them piece by piece.
    const TPDFDictionary* group = pdf_cast<TPDFDictionary>(ResolveObject(dictionary->GetValue("Group")));
    const bool isolated = IsIsolatedGroup(dictionary, OnLookup);
    bool layered = group && NameText(ResolveObject(group->GetValue("S"))) == "Transparency" && run.Canvas &&
                   Kind != TPDFRenderKind::EPS &&
                   (run.State.FillAlpha < 1 || run.State.BlendMode != 0 || run.State.SoftMask ||
                    (isolated && GroupBlends(stream)));
    if (layered) {
      run.Canvas->SetSoftMask(run.State.SoftMask);
      run.Canvas->SetBlendMode(run.State.BlendMode);
      layered = run.Canvas->BeginLayer(isolated);
    }
    if (layered) {
      InheritedState.SoftMask = nullptr;
      InheritedState.FillAlpha = InheritedState.StrokeAlpha = 1;
      InheritedState.BlendMode = 0;
    }
    if (const std::optional<std::array<double, 4>> box = FormBBox(dictionary))
      ClipToRectangle((*box)[0], (*box)[1], (*box)[2], (*box)[3]);
    ExecuteContent(run.Canvas, stream, reference, {});
    // The clip is back to the layer's own when it ends.
    RestoreGraphicsState(true);
    if (layered) run.Canvas->EndLayer(run.State.FillAlpha);
  } else if (subtype == "Image" && Kind != TPDFRenderKind::Text) {
    DrawImage(stream, reference);
  }
}

bool TPDFRenderer::GroupBlends(TPDFStream* form) {
  if (!fRun->Canvas->Composites()) return false;
  const auto [known, added] = fBlendingGroups.try_emplace({form, fRun->Resources}, false);
  if (added) known->second = TPDFBlendScan(OnLookup).FormModes(form, fRun->Resources) != 0;
  return known->second;
}

void TPDFRenderer::DrawImage(TPDFStream* stream, TPDFIndRef* reference) {
  TRun& run = *fRun;
  const std::uint64_t key =
      reference ? (std::uint64_t{static_cast<std::uint32_t>(reference->Generation())} << 32) |
                      static_cast<std::uint32_t>(reference->ObjectNumber())
                : 0;
  const TPDFPoint p1 = TransformPoint({0, 1});
  const TPDFPoint p2 = TransformPoint({1, 1});
  const TPDFPoint p4 = TransformPoint({0, 0});
  // Only a page drawn into pixels draws a picture at a size of pixels that a reduced picture can serve. On the
  // page itself the rows shown are those of the whole page, not only of the band being drawn.
  double drawnWidth = 0, drawnHeight = 0, shownRows = 1;
  if (Kind == TPDFRenderKind::Bitmap) {
    drawnWidth = TPDFImageDecoder::DrawnSide(p1, p2);
    drawnHeight = TPDFImageDecoder::DrawnSide(p1, p4);
    const bool onPage = DrawnInBands && run.Canvas && run.Canvas == Painter.get();
    shownRows = ShownRows(p1, p2, p4, OutputWidth, onPage ? -fBandTop : 0,
                          onPage ? fPageHeight - fBandTop : OutputHeight);
  }
  TPDFImageDecoder* decoder = nullptr;
  if (reference)
    for (TPDFImageCacheEntry& cached : ImageCache)
      if (cached.Key == key && cached.Decoder->ServesDrawing(drawnWidth, drawnHeight, shownRows))
        decoder = cached.Decoder.get();
  if (run.Canvas) run.Canvas->SetMatrix(Matrix);
  std::unique_ptr<TPDFImageDecoder> uncached;
  if (!decoder) {
    const bool repeated = reference && !ImagesDrawn.insert(key).second;
    auto loaded = std::make_unique<TPDFImageDecoder>();
    loaded->DeviceWidth = std::fabs(p1.x - p2.x) / DPI;
    loaded->DeviceHeight = std::fabs(p1.y - p4.y) / DPI;
    loaded->DrawnWidth = drawnWidth;
    loaded->DrawnHeight = drawnHeight;
    loaded->ShownRows = shownRows;
    loaded->KeepBitmaps = Kind == TPDFRenderKind::EPS;
    loaded->Cancelled = Cancelled;
    loaded->SetColorManager(ColorManager.get());
    loaded->OnLookup = OnLookup;
    loaded->OnDecryptStream = OnDecrypt;
    loaded->OnEncryptStream = OnEncrypt;
    if (reference && OnDecrypt) OnDecrypt(stream, reference);
    loaded->LoadImageStream(stream);
    if (reference && OnEncrypt) OnEncrypt(stream, reference);
    decoder = loaded.get();
    // A picture drawn before is kept for the drawings to come; one drawn once only so far is kept while the
    // other bands of its page are drawn, and freed with the page.
    if (reference && (repeated || DrawnInBands)) {
      TrimImageCache();
      ImageCacheBytes += static_cast<std::uint64_t>(std::max<std::int64_t>(loaded->GetDataSize(), 0));
      ImageCache.push_back({key, reference, std::move(loaded), !repeated});
    } else {
      uncached = std::move(loaded);
    }
  }
  NoteUndecoded(*decoder, reference ? "image " + std::to_string(reference->ObjectNumber()) + " " +
                                          std::to_string(reference->Generation()) + " R"
                                    : std::string("an image"));
  if (Kind == TPDFRenderKind::EPS) {
    // A stream without a reference is named by its address, which no other image of the page shares.
    const std::string key = reference ? std::to_string(reference->ObjectNumber()) + "." +
                                            std::to_string(reference->Generation()) + ".R"
                                      : "Direct" + std::to_string(reinterpret_cast<std::uintptr_t>(stream));
    DrawEPSImage(*decoder, key);
  } else if (run.Canvas) {
    PaintImage(*decoder);
  }
}

void TPDFRenderer::NoteDropped(std::string what) {
  if (std::find(DroppedContent.begin(), DroppedContent.end(), what) == DroppedContent.end())
    DroppedContent.push_back(std::move(what));
}

void TPDFRenderer::NoteUndecoded(const TPDFImageDecoder& decoder, const std::string& name) {
  if (!decoder.Failure().empty())
    NoteDropped(name + (decoder.Ready() ? " drawn without " : " not drawn: ") + decoder.Failure());
}

void TPDFRenderer::PaintImage(TPDFImageDecoder& decoder) {
  TRun& run = *fRun;
  // A stencil filled with a shading paints it: the back-end takes the fill state, the pattern placed. Any
  // other stencil paints the fill colour, whatever shading the back-end was last given.
  const bool stencil = decoder.MaskKind() == kImageMaskStencil;
  if (stencil && PaintsPattern(run.State.FillPattern)) {
    ApplyFillState(1);
  } else {
    if (stencil) run.Canvas->SetFillColor(run.State.FillColor);
    // An image's own soft mask takes the place of the graphics state's.
    run.Canvas->SetSoftMask(decoder.MaskKind() == kImageMaskSoft ? nullptr : run.State.SoftMask);
    run.Canvas->SetFillAlpha(run.State.FillAlpha);
    run.Canvas->SetBlendMode(run.State.BlendMode);
  }
  decoder.Draw(*run.Canvas, Matrix, run.State.FillColor);
}

void TPDFRenderer::DrawEPSImage(const TPDFImageDecoder& decoder, std::string_view key) {
  const TBitmap* image = decoder.WorkBitmap();
  if (!image || image->Empty()) return;
  EPSCanvas->SaveState();
  EPSCanvas->ConcatMatrix(Matrix);
  EPSCanvas->DrawImage(*image, decoder.MaskBitmap(), decoder.MaskKind() == kImageMaskStencil, key);
  EPSCanvas->RestoreState();
}

void TPDFRenderer::EndBands() {
  BandTop = BandHeight = 0;
  DrawnInBands = false;
  std::erase_if(ImageCache, [](const TPDFImageCacheEntry& cached) { return cached.ForBands; });
  TrimImageCache();
}

void TPDFRenderer::TrimImageCache() {
  ImageCacheBytes = 0;
  for (const TPDFImageCacheEntry& cached : ImageCache)
    ImageCacheBytes += static_cast<std::uint64_t>(std::max<std::int64_t>(cached.Decoder->GetDataSize(), 0));
  if (ImageCacheBytes <= kMaxImageCacheBytes) return;
  ImageCache.clear();
  ImageCacheBytes = 0;
}

void TPDFRenderer::DoInlineImage() {
  TRun& run = *fRun;
  TPDFInlineImage image;
  auto position = static_cast<std::int32_t>(std::min<std::size_t>(run.Position, INT32_MAX));
  if (!ParseInlineImage(run.Content, position, image, OnLookup, run.Resources)) return;
  run.Position = static_cast<std::size_t>(position);
  if (!run.Painting || Kind == TPDFRenderKind::Text || !run.Canvas) return;
  if (!image.ColorSpaceObject && run.Resources) {
    if (TPDFDictionary* spaces = ResourceDictionary("ColorSpace")) {
      std::string_view name = image.ColorSpace;
      if (name.starts_with('/')) name.remove_prefix(1);
      image.ColorSpaceObject = ResolveObject(spaces->GetValue(name));
    }
  }
  TPDFImageDecoder decoder;
  decoder.SetColorManager(ColorManager.get());
  decoder.OnLookup = OnLookup;
  decoder.KeepBitmaps = Kind == TPDFRenderKind::EPS;
  decoder.LoadInlineImage(image, run.Resources ? run.Resources->Structure() : Structure);
  NoteUndecoded(decoder, "an inline image");
  if (Kind == TPDFRenderKind::EPS) {
    DrawEPSImage(decoder, "Inline" + std::to_string(run.Position));
    return;
  }
  run.Canvas->SetMatrix(Matrix);
  PaintImage(decoder);
}

std::optional<std::array<double, 4>> TPDFRenderer::FormBBox(TPDFDictionary* form) {
  TPDFArray* box = pdf_cast<TPDFArray>(ResolveObject(form->GetValue("BBox")));
  if (!box || box->Count() < 4 || !box->IsAllNumeric()) return std::nullopt;
  const auto at = [box](std::int32_t i) { return pdf_cast<TPDFNumeric>(box->GetItem(i))->GetValue(); };
  return std::array<double, 4>{at(0), at(1), at(2), at(3)};
}

void TPDFRenderer::ApplyFormMatrix(TPDFDictionary* form) {
  TPDFArray* matrix = pdf_cast<TPDFArray>(ResolveObject(form->GetValue("Matrix")));
  if (matrix && matrix->Count() == 6 && matrix->IsAllNumeric()) {
    const auto at = [matrix](std::int32_t i) { return pdf_cast<TPDFNumeric>(matrix->GetItem(i))->GetValue(); };
    Matrix = MultiplyMatrix(TPDFMatrix{at(0), at(1), at(2), at(3), at(4), at(5)}, Matrix);
  }
}

// ---- Optional content ----

void TPDFRenderer::BeginMarkedContent(std::string_view tag, std::string_view properties) {
  TRun& run = *fRun;
  run.MarkedContent.push_back(run.Painting);
  if (tag != "/OC" || !properties.starts_with('/')) return;
  TPDFIndRef* reference = pdf_cast<TPDFIndRef>(ResourceEntry("Properties", properties));
  TPDFDictionary* dictionary = pdf_cast<TPDFDictionary>(ResolveObject(reference));
  if (!dictionary) return;
  const std::string type = dictionary->GetTypeName();
  if (type == "OCG") {
    for (const TPVXOCGState& state : OCGStates)
      if (SameReference(state.OCG, reference)) run.Painting = state.Visible;
  } else if (type == "OCMD") {
    run.Painting = OCMDVisible(OCGStates, *dictionary, OnLookup);
  }
}

void TPDFRenderer::EndMarkedContent() {
  TRun& run = *fRun;
  if (run.MarkedContent.empty()) {
    run.Painting = true;
    return;
  }
  run.Painting = run.MarkedContent.back();
  run.MarkedContent.pop_back();
}

// ---- Annotations ----

void TPDFRenderer::DrawAnnotations(TPDFDictionary* page) {
  ForEachShownAnnotation(*page, Kind == TPDFRenderKind::Printer, OCGStates, OnLookup,
                         [this](TPDFDictionary& annotation) {
                           Matrix = BaseMatrix;
                           DrawAnnotationAppearance(&annotation);
                         });
}

void TPDFRenderer::DrawAnnotationAppearance(TPDFDictionary* annotation) {
  if (!fRun || !annotation) return;
  TRun& run = *fRun;
  const std::optional<TAnnotationAppearance> appearance = NormalAppearance(*annotation, OnLookup);
  if (!appearance) return;
  SaveGraphicsState();
  {
    const TSavedMatrix saved(Matrix);
    Matrix = MultiplyMatrix(appearance->Placement, Matrix);
    // Clipped to its BBox as a form is: where the placement turns it, the box lies inside the rectangle.
    ClipToRectangle(appearance->BX1, appearance->BY1, appearance->BX2, appearance->BY2);
    DefaultResources = run.Resources;
    ExecuteContent(run.Canvas, appearance->Stream, appearance->Reference, {});
  }
  RestoreGraphicsState(true);
}

}  // namespace pvx
