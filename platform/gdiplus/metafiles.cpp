// Recording metafiles: a GDI+ metafile whose graphics records EMF+ into a stream or a file.
#include <fstream>
#include <memory>

#include "platform/gdiplus/emfplus_recorder.h"
#include "platform/gdiplus/gdiplus_flat.h"
#include "platform/gdiplus/gdiplus_objects.h"
#include "platform/gdiplus/gdiplus_startup.h"
#include "platform/os/file_names.h"

namespace pvx::gdiplus {

namespace {

double FrameUnitScale(MetafileFrameUnit unit) {
  switch (unit) {
    case MetafileFrameUnitPixel: return 1.0;
    case MetafileFrameUnitPoint: return 96.0 / 72;
    case MetafileFrameUnitInch: return 96.0;
    case MetafileFrameUnitDocument: return 96.0 / 300;
    case MetafileFrameUnitMillimeter: return 96.0 / 25.4;
    case MetafileFrameUnitGdi: return 96.0 / 2540;
  }
  return 0;
}

GpStatus Record(HDC referenceHdc, EmfType type, const GpRectF* frameRect, MetafileFrameUnit frameUnit,
                TEmfPlusRecorder::TSink sink, GpMetafile** metafile) {
  if (!GdiplusRunning()) return GdiplusNotInitialized;
  const double scale = FrameUnitScale(frameUnit);
  if (!referenceHdc || !frameRect || !metafile || scale == 0) return InvalidParameter;
  // Recording GDI+ calls as GDI records alone is not offered.
  if (type != EmfTypeEmfPlusOnly && type != EmfTypeEmfPlusDual) return NotImplemented;
  const auto width = static_cast<std::int32_t>(frameRect->Width * scale + 0.5);
  const auto height = static_cast<std::int32_t>(frameRect->Height * scale + 0.5);
  if (width <= 0 || height <= 0) return InvalidParameter;
  auto created = std::make_unique<TMetafileImage>();
  created->Width = width;
  created->Height = height;
  created->Recorder = std::make_shared<TEmfPlusRecorder>(width, height, type == EmfTypeEmfPlusDual, std::move(sink));
  *metafile = created.release();
  return Ok;
}

}  // namespace

GpStatus GdipRecordMetafileStream(IStream* stream, HDC referenceHdc, EmfType type, const GpRectF* frameRect,
                                  MetafileFrameUnit frameUnit, const char16_t*, GpMetafile** metafile) {
  if (!stream) return InvalidParameter;
  stream->AddRef();
  // The sink keeps the stream until the recording ends.
  TComPtr<IStream> held(stream);
  return Record(referenceHdc, type, frameRect, frameUnit,
                [held](const std::string& data) {
                  std::uint32_t written = 0;
                  return data.size() <= UINT32_MAX &&
                         held->Write(data.data(), static_cast<std::uint32_t>(data.size()), &written) == S_OK;
                },
                metafile);
}

GpStatus GdipRecordMetafileFileName(const char16_t* fileName, HDC referenceHdc, EmfType type,
                                    const GpRectF* frameRect, MetafileFrameUnit frameUnit, const char16_t*,
                                    GpMetafile** metafile) {
  std::string path;
  if (!fileName || !WideToPath(fileName, path)) return InvalidParameter;
  return Record(referenceHdc, type, frameRect, frameUnit,
                [path](const std::string& data) {
                  std::ofstream file(path, std::ios::binary | std::ios::trunc);
                  return static_cast<bool>(file.write(data.data(), static_cast<std::streamsize>(data.size())));
                },
                metafile);
}

}  // namespace pvx::gdiplus
