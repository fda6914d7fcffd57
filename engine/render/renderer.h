// The content-stream interpreter: one page, form, appearance or Type 3 glyph procedure read as text,
// split into tokens, carried out operator by operator on one output (the drawing back-end, the EPS canvas
// or the text funnel) with an operand stack and a graphics-state stack. Nested content (forms, glyph
// procedures, annotation appearances) runs as a nested run of the same renderer.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/core/generic_canvas.h"
#include "engine/core/matrix.h"
#include "engine/core/object_events.h"
#include "engine/core/ocg_states.h"
#include "engine/core/pdf_structure.h"
#include "engine/core/tobject.h"
#include "engine/images/color_manager.h"
#include "engine/images/gdiplus_settings.h"
#include "engine/images/picasso.h"
#include "engine/render/eps_export.h"
#include "engine/render/glyph_cache.h"

namespace pvx {

class TBitmap;
class TCanvas;
class TMetafile;
class TStream;
class TPDFFontCollection;
class TPDFFontCollectionData;
class TPDFTextFunnel;
class TPDFImageDecoder;
class TPDFSeparationColorSpace;
class TPDFLabColorSpace;
class TPDFDeviceNColorSpace;
class TPDFIndexedColorSpace;
class TPVXPattern;
class TPDFTilingPattern;
struct TTileGeometry;
class TPDFType3Rasterizer;

// What a run draws on.
enum class TPDFRenderKind : std::uint8_t {
  Bitmap = 0,   // 24-bit page bitmap (BMP, JPEG, PNG, GIF and TIFF output)
  WMF = 1,
  EMF = 2,
  EPS = 3,      // the EPS canvas, in user space
  Printer = 4,
  Text = 5,     // nothing is drawn; shown text goes to the funnel
  EMFPlus = 7,
  HTML = 9,
};

struct TPDFGraphicsState {
  double CurrentX = 110, CurrentY = 700;  // device space
  std::int32_t FillColor = 0;
  std::string FillColorText = "0 setgray";
  TPVXPattern* FillPattern = nullptr;
  std::int32_t StrokeColor = 0;
  std::string StrokeColorText = "0 setgray";
  std::string FillSpace = "DeviceGray";
  std::string StrokeSpace = "DeviceGray";
  TPVXPattern* StrokePattern = nullptr;
  // A tiling pattern the fill or stroke paints with; an uncoloured one in FillColor or StrokeColor.
  TPDFTilingPattern* FillTiling = nullptr;
  TPDFTilingPattern* StrokeTiling = nullptr;
  // The space under a pattern space that names one: uncoloured patterns take their colour in it.
  std::string FillPatternBase;
  std::string StrokePatternBase;
  double LineWidth = 1;  // user space
  std::int32_t LineCap = 0;
  std::int32_t LineJoin = 0;
  double MiterLimit = 10;
  // The transformation as of the last cm; Q puts it back into the renderer.
  TPDFMatrix Matrix{1, 0, 0, 1, 0, 0};
  TPDFMatrix TextMatrix{1, 0, 0, 1, 0, 0};
  TPDFMatrix TextLineMatrix{1, 0, 0, 1, 0, 0};
  double HorizontalScaling = 100;
  double FontSize = 12;
  // The Tf operand with its "/", or the text "n g R" of a font reference set by gs.
  std::string FontName;
  double Leading = 0;
  double CharSpacing = 0;
  double WordSpacing = 0;
  double TextRise = 0;
  std::int32_t TextRenderMode = 0;
  double StrokeAlpha = 1;
  double FillAlpha = 1;
  // The blend mode a gs set: 0 Normal to 15 Luminosity, in PDF's order.
  std::uint8_t BlendMode = 0;
  // The soft mask a gs set (on GDI+ targets), none for the rest.
  std::shared_ptr<const TPDFSoftMask> SoftMask;
  GpRegion* SavedClip = nullptr;
  double DashPhase = 0;
  std::vector<double> DashArray;
};

// The page of a printer in device pixels: the printable area, the physical sheet and the printable area's
// offset on the sheet.
struct TPDFPrinterPage {
  std::int32_t PageWidth = 0;
  std::int32_t PageHeight = 0;
  std::int32_t PhysicalWidth = 0;
  std::int32_t PhysicalHeight = 0;
  std::int32_t OffsetX = 0;
  std::int32_t OffsetY = 0;
};

// One decoded image kept for the renderer's life, found again by its reference and the size it is drawn at.
struct TPDFImageCacheEntry {
  // Object number in the low 32 bits, generation in the high 32 bits.
  std::uint64_t Key = 0;
  TPDFIndRef* Reference = nullptr;
  std::unique_ptr<TPDFImageDecoder> Decoder;
  // Kept only for the other bands of the page being drawn: the picture has not been drawn before.
  bool ForBands = false;
};
using TPDFImageCollection = std::vector<TPDFImageCacheEntry>;

// Nested runs (forms in forms, glyph procedures, appearances) deeper than this are not run, nor is a run of
// content that is already running further out (a form that contains itself).
inline constexpr int kMaxRunDepth = 24;
// A page's nested runs in all: content whose forms or glyphs call one another several times per level
// would otherwise multiply into billions of runs.
inline constexpr std::int64_t kMaxNestedRuns = 50000;
// More saved states than this are not kept: a q beyond it saves nothing, so that content of endless q
// cannot exhaust memory.
inline constexpr std::size_t kMaxSavedStates = 10000;
// The operand stack keeps at most this many operands; beyond it the oldest half, which no operator can
// reach any more, is dropped.
inline constexpr std::size_t kMaxOperands = 65536;
// The decoded images kept in the cache at most, in bytes.
inline constexpr std::uint64_t kMaxImageCacheBytes = 100'000'000;

class TPDFRenderer : public TObject {
public:
  explicit TPDFRenderer(TPDFFontCollection& fontCollection);
  ~TPDFRenderer() override;
  TPDFRenderer(const TPDFRenderer&) = delete;
  TPDFRenderer& operator=(const TPDFRenderer&) = delete;

  // Runs one content: owner is a page dictionary, a form or appearance stream, or a Type 3 font dictionary;
  // contentRef the reference a stream owner was reached through; contentText the content of a glyph
  // procedure (else empty).
  void ExecuteContent(TPDFPicasso* canvas, TPDFObject* owner, TPDFIndRef* contentRef, std::string_view contentText);
  TPDFPoint TransformPoint(const TPDFPoint& p) const { return pvx::TransformPoint(Matrix, p); }
  TPDFObject* ResolveObject(TPDFObject* object) const { return LookupObject(object, OnLookup); }
  // The key's value in the dictionary or its nearest ancestor through Parent, resolved; nullptr when none.
  TPDFObject* FindInheritedKey(TPDFDictionary* dictionary, std::string_view key) const;

  // Page set-up (page_render.cpp): renders PageDict onto the output of Kind.
  void RenderPage();
  // Kind 4: the page's scaling, turn and place on the printer sheet, after the page box and rotation,
  // down to device pixels of the printable area; w and h are the rotated page's size in points.
  TPDFMatrix PrinterPlacement(double w, double h) const;
  void SetEMFPlusStream(TStream* stream) { EMFPlusStream = stream; }
  void SetHTMLStream(TStream* stream) { HTMLStream = stream; }

  // XObjects, optional content and annotations (renderer_xobjects.cpp).
  void DoXObject(std::string_view name);
  void DrawAnnotationAppearance(TPDFDictionary* annotation);
  // Bytes of the glyph masks kept for painting text again.
  std::size_t GlyphCacheBytes() const { return fGlyphCache.CachedBytes(); }
  // Levels of the soft masks made so far, one per device pixel each covers.
  std::int64_t SoftMaskLevelsMade() const { return fSoftMaskLevelsMade; }
  // Pixels of the tiling cell pictures drawn so far.
  std::int64_t TilePixelsDrawn() const { return fTilePixelsDrawn; }

  std::unique_ptr<TBitmap> Bitmap;
  std::unique_ptr<TMetafile> Metafile;
  // The EPS writer of kind 3. Paths and glyphs reach it through the generic canvas operations, transformed
  // by Matrix, which starts at the identity: cm, form matrices and glyph placement therefore all reach it
  // without a PostScript concat, and line widths are written transformed in the same way.
  std::unique_ptr<TPDFEPSExport> EPSCanvas;
  double DPI = 72;
  TPDFDictionary* PageDict = nullptr;
  TPDFRenderKind Kind = TPDFRenderKind::Bitmap;
  TPDFStructure* Structure = nullptr;
  TPDFFontCollection* FontCollection;
  std::vector<std::unique_ptr<TPDFSeparationColorSpace>> SeparationSpaces;
  std::vector<std::unique_ptr<TPDFLabColorSpace>> LabSpaces;
  std::vector<std::unique_ptr<TPDFDeviceNColorSpace>> DeviceNSpaces;
  std::vector<std::unique_ptr<TPDFIndexedColorSpace>> IndexedSpaces;
  std::vector<std::unique_ptr<TPVXPattern>> Patterns;
  std::vector<std::unique_ptr<TPDFTilingPattern>> TilingPatterns;
  TPDFObjectLookupEvent OnLookup;
  TPDFStreamCryptEvent OnDecrypt;
  TPDFStreamCryptEvent OnEncrypt;
  TGDIPlusSettings GDIPlusSettings;
  std::unique_ptr<TPDFTextFunnel> Funnel;
  // 0 actual size, 1 fit to the printable area, 2 shrink only.
  std::uint8_t PrintScaling = 0;
  bool PrintAutoRotate = false;
  std::unique_ptr<TPDFSimpleColorManager> ColorManager;
  // Kind 4: the canvas and page of the printer job (TPVXPrinter's Canvas, PageWidth, PageHeight and
  // device capabilities), set by the print entry point for every page; the canvas is not owned.
  TCanvas* PrinterCanvas = nullptr;
  TPDFPrinterPage PrinterPage;
  TPDFImageCollection ImageCache;
  std::uint64_t ImageCacheBytes = 0;
  // The keys of the images drawn so far. An image joins the cache when it is drawn a second time: one drawn
  // once (a scanned page) is freed as soon as its page is drawn rather than kept beside the pages that follow.
  // A picture is kept at the size it is drawn: a drawing at another size decodes it again, at that size.
  std::unordered_set<std::uint64_t> ImagesDrawn;
  std::int32_t OutputWidth = 0;
  std::int32_t OutputHeight = 0;
  // Kind 0: the rows of the page that RenderPage draws, BandHeight of them from row BandTop on (0: the whole
  // page); the bitmap and OutputHeight are then the band's. A page too large to hold at once is drawn band by
  // band, its content run once a band.
  std::int32_t BandTop = 0;
  std::int32_t BandHeight = 0;
  // The same for columns: BandWidth of them from column BandLeft on (0: every column).
  std::int32_t BandLeft = 0;
  std::int32_t BandWidth = 0;
  // Set while a page is drawn band after band, its content run once a band: a picture the first band draws
  // is kept, decoded for every row of the page it shows, for the bands that follow. A part of a page drawn
  // alone (the bands above without this) draws its pictures for that part only.
  bool DrawnInBands = false;
  // After the last band of a page: the whole page is drawn from now on, and the pictures kept only for its
  // bands are freed.
  void EndBands();
  TPDFMatrix Matrix{1, 0, 0, 1, 0, 0};
  TPDFMatrix BaseMatrix{1, 0, 0, 1, 0, 0};
  std::unique_ptr<TPDFPicasso> Painter;
  TPDFDictionary* DefaultResources = nullptr;
  std::string LastError;
  // Once it turns true (when given), every content run stops at its next token: the page is left unfinished
  // for a caller that no longer wants it.
  const std::atomic<bool>* Cancelled = nullptr;
  // What the page just rendered left out, each with its reason (a picture or mask that could not be decoded);
  // the rest of the page is drawn.
  std::vector<std::string> DroppedContent;
  TStream* EMFPlusStream = nullptr;
  TPDFGraphicsState InheritedState;
  bool UseInheritedState = false;
  // 1 MediaBox, 2 CropBox, 3 BleedBox, 4 TrimBox, 5 ArtBox.
  std::int32_t RenderBox = 2;
  TStream* HTMLStream = nullptr;
  TPVXOCGStateList OCGStates;

private:
  // What one run of ExecuteContent keeps.
  struct TRun {
    TRun* Outer = nullptr;
    TPDFPicasso* Canvas = nullptr;
    TPDFObject* Owner = nullptr;
    // The glyph procedure a Type 3 run was given.
    std::string_view Procedure;
    // The object number of the content's stream, 0 for content without a reference: a stream looked up
    // again may be a new object, so a form that shows itself is known by its number.
    std::int32_t ContentNumber = 0;
    std::string Content;
    std::size_t Position = 1;  // 1-based
    TPDFDictionary* Resources = nullptr;
    std::vector<std::string_view> Operands;
    std::vector<TPDFGraphicsState> States;
    std::size_t ArrayCount = 0;
    bool PathOpen = false;
    bool Painting = true;
    bool Uncoloured = false;
    // The space patterns are placed in: the transformation as the run began.
    TPDFMatrix PatternSpace{1, 0, 0, 1, 0, 0};
    // One entry per open marked-content sequence: whether painting was on when it began.
    std::vector<bool> MarkedContent;
    TPDFGraphicsState State;
  };

  // Puts the renderer's Matrix back, when it goes, as it was when it was made.
  struct TSavedMatrix {
    explicit TSavedMatrix(TPDFMatrix& matrix) : Target(matrix), Saved(matrix) {}
    ~TSavedMatrix() { Target = Saved; }
    TSavedMatrix(const TSavedMatrix&) = delete;
    TSavedMatrix& operator=(const TSavedMatrix&) = delete;
    TPDFMatrix& Target;
    const TPDFMatrix Saved;
  };

  // Content set-up.
  void PrepareRun(TRun& run, TPDFObject* owner, TPDFIndRef* contentRef, std::string_view contentText);
  // A content stream's data, decoded to at most outputLimit bytes.
  std::string StreamData(TPDFStream* stream, TPDFIndRef* reference, std::int64_t outputLimit = kMaxContentSize) const;
  // The decoded parts of a content array, joined by spaces.
  std::string JoinedContent(TPDFArray& parts) const;
  void RunLoop(TRun& run);

  // Tokenizer and operand stack.
  std::string_view NextToken();
  void Dispatch(std::string_view token);
  void PushOperand(std::string_view token);
  double PopNumber();
  std::string_view PopOperand();
  void ReadArray();
  // The operands the last array or show left, oldest first (ArrayCount of them, as many as there are).
  std::vector<std::string_view> ArrayOperands() const;

  // Graphics state, paths, painting, clipping and line style.
  void SaveGraphicsState();
  void RestoreGraphicsState(bool selectFont);
  // Six numbers popped as the matrix a b c d e f (f on top).
  TPDFMatrix PopMatrix();
  // Two numbers popped as a point (y on top), transformed into device space.
  TPDFPoint PopPoint();
  // Begins a path on the target when none is open.
  void OpenPath(TPDFGenericCanvas& target);
  void ConcatMatrix();
  void DoMoveTo();
  void DoLineTo();
  void DoCurve(char kind);
  void DoRectangle();
  void DoClosePath();
  void DoPaint(bool stroke, bool fill, std::uint8_t fillRule, bool close);
  void DoEndPath();
  void DoClip(std::uint8_t rule);
  void DoLineWidth();
  void DoDash();
  void ApplyStrokeState();
  // Kind 3: colour, fill and stroke of the path built on the EPS writer.
  void PaintEPSPath(bool stroke, bool fill, bool evenOdd);
  // A decoded image painted on the run's back-end into the unit square of Matrix.
  void PaintImage(TPDFImageDecoder& decoder);
  // Kind 3: the image drawn into the unit square of Matrix.
  void DrawEPSImage(const TPDFImageDecoder& decoder, std::string_view key);
  void ApplyFillState(std::uint8_t fillRule);
  // Whether the fill or stroke paints with the pattern rather than with the colour.
  static bool PaintsPattern(const TPVXPattern* pattern);
  // Places a pattern: its own Matrix, then the pattern space of the run.
  void SetPatternMatrix(const TPVXPattern& pattern);
  // The clip of a form's BBox or an annotation's Rect, through the current matrix.
  void ClipToRectangle(double x1, double y1, double x2, double y2);
  // Adds the rectangle, through the current matrix, to the path built on the target.
  void TraceRectangle(TPDFGenericCanvas& target, double x1, double y1, double x2, double y2) const;
  // Where paths are built: the EPS canvas on kind 3, else the run's back-end; nullptr for none.
  TPDFGenericCanvas* PathTarget() const;

  // Colour (renderer_color.cpp).
  TPDFDictionary* ResourceDictionary(std::string_view category) const;
  // The entry of a resource category that an operand such as /Name names; nullptr when there is none. The
  // resource keys were read with their #xx escapes decoded, and so is the operand.
  TPDFObject* ResourceEntry(std::string_view category, std::string_view operand) const;
  std::string ResolveColorSpace(std::string_view name);
  void DoColor(bool fill);
  void DoUncolouredGlyph();
  // Sets the fill or stroke colour in a space from numbers taken one by one, the last operand first.
  void ApplyColor(bool fill, const std::string& space, const std::function<double()>& next);
  void DoColorSpaceOperator(bool fill);
  void DoPatternColor(bool fill);
  void DoDeviceColor(bool fill, std::string_view space);
  void DoShading();
  void DoExtGState();
  // The soft mask of an SMask dictionary: its group drawn over its backdrop in the transformation in
  // force, its luminosity (or coverage) one level per device pixel; none for another target.
  std::shared_ptr<const TPDFSoftMask> LoadSoftMask(TPDFDictionary* mask);
  // The last soft masks made, found again by their dictionary, transformation and page size, so that a
  // gs repeated does not draw its group again.
  struct TLoadedSoftMask {
    TPDFDictionary* Source = nullptr;
    TPDFMatrix Matrix{};
    std::int32_t Width = 0, Height = 0;
    // The device box the mask was made for: left, top, right, bottom.
    std::array<double, 4> Reach{};
    std::shared_ptr<const TPDFSoftMask> Mask;
  };
  std::vector<TLoadedSoftMask> fLoadedSoftMasks;
  std::int64_t fSoftMaskLevelsMade = 0;
  std::int64_t fTilePixelsDrawn = 0;
  TPVXPattern* FindPattern(std::string_view name);
  // The space text of a colour-space object (a resource's value, or the base of another space) that the
  // resource name N names.
  std::string ColorSpaceText(TPDFObject* entry, std::string_view name);
  // Indexed spaces (renderer_indexed_color.cpp): the text of the space read from the array, made once.
  std::string IndexedSpaceText(TPDFArray* array, std::string_view name);

  // Tiling patterns (renderer_tiling.cpp).
  TPDFTilingPattern* FindTilingPattern(std::string_view name);
  // The space text under the pattern space of a resource name; empty when it has none.
  std::string PatternBaseSpace(std::string_view name);
  // Makes the pattern of that name the fill or stroke, taking an uncoloured one's colour operands; false
  // when the name is no tiling pattern.
  bool SelectTilingPattern(bool fill, std::string_view name);
  // Hands the back-end the cell of the fill's or stroke's tiling pattern for the pattern space in force.
  void ApplyTiling(bool fill);
  // Fills the path built with the fill's tiling pattern by running its content straight onto the canvas, once
  // per step in view, clipped to the path: for steps far larger than the box, where a picture would be copied
  // for each of the few steps that show. False, leaving the path, when the pattern needs a picture (its alpha
  // or soft mask apply to it as a whole, or the canvas cannot clip).
  bool FillTilingInPlace(std::uint8_t fillRule);
  // The cell drawn through this interpreter into a new picture, or nullptr.
  GpBitmap* DrawTilingCell(TPDFTilingPattern& pattern, const TTileGeometry& geometry, std::int32_t color);
  // Runs the pattern's content onto the canvas once per placement (pattern space to the canvas), each copy
  // clipped to the box.
  void PaintTilingContent(TPDFPicasso& canvas, TPDFTilingPattern& pattern, const std::vector<TPDFMatrix>& placements,
                          std::int32_t color);

  // Text (renderer_text.cpp).
  void DoTextOperator(std::string_view op);
  void SelectStateFont();
  void ShowText();
  void DrawTextOutlines();
  void DrawType3Glyph(TPDFType3Rasterizer& rasterizer, std::string_view key, double x, double y);
  // Paints the text path by the text rendering mode; with clips, the clipping modes add it to the clip.
  void PaintTextPath(bool clips);
  // Whether the shown string can be painted from glyph masks: filled in a plain colour on a back-end that
  // paints masks (the fill state is applied to it on the way).
  bool PaintsGlyphMasks(const TPDFFontRasterizer* rasterizer, const TPDFType3Rasterizer* type3);
  // Carries Matrix from text space to the glyph space of the current font at the state's size; returns
  // the glyph units per text-space unit (1000, or 1 for a Type 3 font). lineOnly takes a Type 3 font's
  // LineMatrix for its FontMatrix: text is read along the line, whatever the glyphs are turned by.
  double EnterGlyphSpace(const TPDFType3Rasterizer* type3, bool lineOnly = false);
  // Moves the text matrix past a shown string of advance t glyph units (of the Type 3 font when type3 is set,
  // else of 1000 per em times glyphScale): along the line, or with vertical up the column (t is negative for a
  // column going down).
  void AdvanceTextMatrix(double t, double glyphScale, const TPDFType3Rasterizer* type3, bool vertical = false);
  // The width of a CID with the font's default for CIDs it does not list; false when the font has none.
  static bool FindCIDWidth(const TPDFFontCollectionData& font, std::uint16_t code, double& width);
  // The key that asks a face standing in for a CID font for the character of a CID (of the code shown).
  static std::string CharacterKey(const TPDFFontCollectionData& font, std::uint16_t cid, std::uint32_t code);
  // The glyph key of a code of the current composite font when an installed face stands in for its program.
  std::string StandInKey(std::uint32_t code, std::int32_t glyph) const;
  void FeedTextFunnel();
  // FeedTextFunnel for a composite font written vertically: the shown text as one column piece.
  void FeedVerticalText(const TPDFFontCollectionData& font, const std::vector<std::string_view>& operands,
                        const std::string& colorKey, double deviceSize, double units, double scale);

  // XObjects, inline images and marked content (renderer_xobjects.cpp).
  void DoXObjectOperator();
  // Puts a form's own Matrix (when it is six numbers) in front of Matrix.
  void ApplyFormMatrix(TPDFDictionary* form);
  // A form's BBox when it is four numbers or more (the first four taken).
  std::optional<std::array<double, 4>> FormBBox(TPDFDictionary* form);
  void DrawImage(TPDFStream* stream, TPDFIndRef* reference);
  // Whether an isolated group's content blends in a mode other than Normal, on a back-end that blends; the
  // answers of a page are kept by form and the resources it was shown from.
  bool GroupBlends(TPDFStream* form);
  // Records, once a page, what it leaves out and why.
  void NoteDropped(std::string what);
  void NoteUndecoded(const TPDFImageDecoder& decoder, const std::string& name);
  void TrimImageCache();
  void DoInlineImage();
  void BeginMarkedContent(std::string_view tag, std::string_view properties);
  void EndMarkedContent();
  void DrawAnnotations(TPDFDictionary* page);

  TRun* fRun = nullptr;
  // Kind 0: the rows above the band drawn and the whole page's rows, so that a picture kept for the bands is
  // decoded as far down as the page shows it, not only as far as the band does.
  std::int32_t fBandTop = 0;
  std::int32_t fPageHeight = 0;
  // The glyph masks of every page and content this renderer draws.
  TPDFGlyphCache fGlyphCache;
  // GroupBlends's answers on the page being drawn.
  std::map<std::pair<const TPDFStream*, const TPDFDictionary*>, bool> fBlendingGroups;
  // The next run is an uncoloured pattern cell: its colour operators change nothing.
  bool fUncolouredRun = false;
  int fDepth = 0;
  std::int64_t fNestedRuns = 0;
};

}  // namespace pvx
