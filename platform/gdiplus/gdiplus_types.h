// The types of the GDI+ flat API as its callers use them: status codes, enumerations, geometry, colours,
// GUIDs, codec records, encoder parameters and the opaque object handles.
#pragma once

#include <cstdint>

namespace pvx {

class TDeviceContext;

enum GpStatus : std::int32_t {
  Ok = 0,
  GenericError = 1,
  InvalidParameter = 2,
  OutOfMemory = 3,
  ObjectBusy = 4,
  InsufficientBuffer = 5,
  NotImplemented = 6,
  Win32Error = 7,
  WrongState = 8,
  Aborted = 9,
  FileNotFound = 10,
  ValueOverflow = 11,
  AccessDenied = 12,
  UnknownImageFormat = 13,
  GdiplusNotInitialized = 18,
  PropertyNotFound = 19,
};

using REAL = float;
// 0xAARRGGBB.
using ARGB = std::uint32_t;
using PixelFormat = std::int32_t;
using HDC = TDeviceContext*;
using WINBOOL = std::int32_t;

struct GUID {
  std::uint32_t Data1 = 0;
  std::uint16_t Data2 = 0;
  std::uint16_t Data3 = 0;
  std::uint8_t Data4[8] = {};
  bool operator==(const GUID&) const = default;
};
using CLSID = GUID;

struct GpPointF {
  REAL X = 0;
  REAL Y = 0;
};

struct GpRectF {
  REAL X = 0;
  REAL Y = 0;
  REAL Width = 0;
  REAL Height = 0;
};

struct GpRect {
  std::int32_t X = 0;
  std::int32_t Y = 0;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
};

struct GpSizeF {
  REAL Width = 0;
  REAL Height = 0;
};

enum GpFillMode : std::int32_t { FillModeAlternate = 0, FillModeWinding = 1 };
enum GpUnit : std::int32_t {
  UnitWorld = 0,
  UnitDisplay = 1,
  UnitPixel = 2,
  UnitPoint = 3,
  UnitInch = 4,
  UnitDocument = 5,
  UnitMillimeter = 6
};
enum GpLineJoin : std::int32_t { LineJoinMiter = 0, LineJoinBevel = 1, LineJoinRound = 2, LineJoinMiterClipped = 3 };
enum GpLineCap : std::int32_t { LineCapFlat = 0, LineCapSquare = 1, LineCapRound = 2, LineCapTriangle = 3 };
enum GpDashCap : std::int32_t { DashCapFlat = 0, DashCapRound = 2, DashCapTriangle = 3 };
enum CombineMode : std::int32_t {
  CombineModeReplace = 0,
  CombineModeIntersect = 1,
  CombineModeUnion = 2,
  CombineModeXor = 3,
  CombineModeExclude = 4,
  CombineModeComplement = 5
};
enum GpWrapMode : std::int32_t {
  WrapModeTile = 0,
  WrapModeTileFlipX = 1,
  WrapModeTileFlipY = 2,
  WrapModeTileFlipXY = 3,
  WrapModeClamp = 4
};
enum SmoothingMode : std::int32_t {
  SmoothingModeDefault = 0,
  SmoothingModeHighSpeed = 1,
  SmoothingModeHighQuality = 2,
  SmoothingModeNone = 3,
  SmoothingModeAntiAlias = 4
};
enum InterpolationMode : std::int32_t {
  InterpolationModeDefault = 0,
  InterpolationModeLowQuality = 1,
  InterpolationModeHighQuality = 2,
  InterpolationModeBilinear = 3,
  InterpolationModeBicubic = 4,
  InterpolationModeNearestNeighbor = 5,
  InterpolationModeHighQualityBilinear = 6,
  InterpolationModeHighQualityBicubic = 7
};
enum PixelOffsetMode : std::int32_t {
  PixelOffsetModeDefault = 0,
  PixelOffsetModeHighSpeed = 1,
  PixelOffsetModeHighQuality = 2,
  PixelOffsetModeNone = 3,
  PixelOffsetModeHalf = 4
};
enum CompositingMode : std::int32_t { CompositingModeSourceOver = 0, CompositingModeSourceCopy = 1 };
enum CompositingQuality : std::int32_t {
  CompositingQualityDefault = 0,
  CompositingQualityHighSpeed = 1,
  CompositingQualityHighQuality = 2,
  CompositingQualityGammaCorrected = 3,
  CompositingQualityAssumeLinear = 4
};
// This layer's blend modes, in the order PDF numbers its standard ones: how what is painted mixes with what
// lies under it.
enum GpBlendMode : std::int32_t {
  BlendModeNormal = 0,
  BlendModeMultiply = 1,
  BlendModeScreen = 2,
  BlendModeOverlay = 3,
  BlendModeDarken = 4,
  BlendModeLighten = 5,
  BlendModeColorDodge = 6,
  BlendModeColorBurn = 7,
  BlendModeHardLight = 8,
  BlendModeSoftLight = 9,
  BlendModeDifference = 10,
  BlendModeExclusion = 11,
  BlendModeHue = 12,
  BlendModeSaturation = 13,
  BlendModeColor = 14,
  BlendModeLuminosity = 15
};
enum EmfType : std::int32_t { EmfTypeEmfOnly = 3, EmfTypeEmfPlusOnly = 4, EmfTypeEmfPlusDual = 5 };
enum MetafileFrameUnit : std::int32_t {
  MetafileFrameUnitPixel = 2,
  MetafileFrameUnitPoint = 3,
  MetafileFrameUnitInch = 4,
  MetafileFrameUnitDocument = 5,
  MetafileFrameUnitMillimeter = 6,
  MetafileFrameUnitGdi = 7
};
enum ColorAdjustType : std::int32_t { ColorAdjustTypeDefault = 0, ColorAdjustTypeBitmap = 1 };
enum ColorMatrixFlags : std::int32_t { ColorMatrixFlagsDefault = 0 };
enum MatrixOrder : std::int32_t { MatrixOrderPrepend = 0, MatrixOrderAppend = 1 };

// Pixel formats (bits per pixel in bits 8-15).
constexpr PixelFormat PixelFormat1bppIndexed = 0x00030101;
constexpr PixelFormat PixelFormat4bppIndexed = 0x00030402;
constexpr PixelFormat PixelFormat8bppIndexed = 0x00030803;
constexpr PixelFormat PixelFormat24bppRGB = 0x00021808;
constexpr PixelFormat PixelFormat32bppRGB = 0x00022009;
constexpr PixelFormat PixelFormat32bppARGB = 0x0026200A;

// Encoder parameter value types and the values of the compression parameter.
constexpr std::uint32_t EncoderParameterValueTypeLong = 4;
constexpr std::int32_t EncoderValueCompressionLZW = 2;
constexpr std::int32_t EncoderValueCompressionCCITT3 = 3;
constexpr std::int32_t EncoderValueCompressionCCITT4 = 4;
constexpr std::int32_t EncoderValueCompressionRle = 5;
constexpr std::int32_t EncoderValueCompressionNone = 6;

struct GdiplusStartupInput {
  std::uint32_t GdiplusVersion = 1;
  void* DebugEventCallback = nullptr;
  WINBOOL SuppressBackgroundThread = 0;
  WINBOOL SuppressExternalCodecs = 0;
};

using NotificationHookProc = GpStatus (*)(std::uintptr_t* token);

// Asked now and then during a long painting whether to go on (GdipGraphicsSetAbort): any answer but 0 (S_OK)
// stops it where it stands, and the painting call answers Aborted.
class GdiplusAbort {
public:
  virtual std::int32_t Abort() = 0;

protected:
  ~GdiplusAbort() = default;
};
using NotificationUnhookProc = void (*)(std::uintptr_t token);

struct GdiplusStartupOutput {
  NotificationHookProc NotificationHook = nullptr;
  NotificationUnhookProc NotificationUnhook = nullptr;
};

// One codec of the encoder list; the texts point into the same buffer as the records.
struct ImageCodecInfo {
  CLSID Clsid;
  GUID FormatID;
  const char16_t* CodecName;
  const char16_t* DllName;
  const char16_t* FormatDescription;
  const char16_t* FilenameExtension;
  const char16_t* MimeType;
  std::uint32_t Flags;
  std::uint32_t Version;
  std::uint32_t SigCount;
  std::uint32_t SigSize;
  const std::uint8_t* SigPattern;
  const std::uint8_t* SigMask;
};

struct EncoderParameter {
  GUID Guid;
  std::uint32_t NumberOfValues = 0;
  std::uint32_t Type = 0;
  void* Value = nullptr;
};

// Count parameters follow each other from Parameter[0] on, as the flat API lays them out.
struct EncoderParameters {
  std::uint32_t Count = 0;
  EncoderParameter Parameter[1];
};

struct PropertyItem {
  std::uint32_t id = 0;
  std::uint32_t length = 0;
  std::uint16_t type = 0;
  void* value = nullptr;
};

struct ColorMatrix {
  REAL m[5][5];
};

// Opaque handles.
class GpGraphics;
class GpPath;
class GpPen;
class GpRegion;
class GpImageAttributes;
class GpMatrix;

// Handles that callers convert along their hierarchy (a solid fill is a brush, a bitmap an image); the
// layer's objects derive from them.
class GpBrush {
public:
  virtual ~GpBrush() = default;
};
class GpSolidFill : public GpBrush {};
class GpLineGradient : public GpBrush {};
class GpTexture : public GpBrush {};
class GpImage {
public:
  virtual ~GpImage() = default;
};
class GpBitmap : public GpImage {};
class GpMetafile : public GpImage {};
// Brushes of this layer's own, for shadings that GDI+ has no brush for.
class GpRadialGradient : public GpBrush {};
class GpMeshGradient : public GpBrush {};

// The page frame dimension of multi-frame images.
constexpr GUID FrameDimensionPage{0x7462DC86, 0x6180, 0x4C7E, {0x8E, 0x3F, 0xEE, 0x73, 0x33, 0xA7, 0xA4, 0x83}};
// Encoder parameter categories.
constexpr GUID EncoderCompression{0xE09D739D, 0xCCD4, 0x44EE, {0x8E, 0xBA, 0x3F, 0xBF, 0x8B, 0xE4, 0xFC, 0x58}};
constexpr GUID EncoderColorDepth{0x66087055, 0xAD66, 0x4C7C, {0x9A, 0x18, 0x38, 0xA2, 0x31, 0x0B, 0x83, 0x37}};

}  // namespace pvx
