// The JBIG2 segment-stream decoder: reads the segment headers of a stream (embedded as PDF carries it, with
// optional globals, or a stand-alone file), creates a segment object per header and has it decode its data.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/tobject.h"
#include "engine/images/jbig2_bitmap.h"
#include "engine/images/jbig2_decoders.h"
#include "engine/images/jbig2_segments.h"
#include "engine/images/jbig2_stream_reader.h"

namespace pvx {

class TJBIG2StreamDecoder : public TObject {
public:
  TJBIG2StreamDecoder();
  ~TJBIG2StreamDecoder() override;

  // Segments decoded before an embedded stream's own (a PDF's JBIG2Globals).
  void SetGlobals(std::string_view data) { fGlobals = data; }
  // The largest page the caller can use: pages are decoded no larger (clipped at the right and bottom),
  // and every bitmap of the decode is held to a budget in proportion.
  void SetPageLimit(std::int64_t width, std::int64_t height);
  std::int64_t MaxPageWidth() const { return fMaxPageWidth; }
  std::int64_t MaxPageHeight() const { return fMaxPageHeight; }
  // Decodes every segment; EJBIG2Error when the data cannot be decoded.
  void DecodeStream(std::string_view data);

  std::int32_t PageCount() const { return fPageCount; }
  // The first listed segment with that number, or null.
  TSegment* FindSegmentByNumber(std::uint32_t number) const;
  // The first page information segment of that page, or null.
  TPageInformationSegment* FindPageInfo(std::uint32_t page) const;
  TJBIG2Bitmap* FindIntermediateBitmap(std::uint32_t number) const;
  void AddIntermediateBitmap(TJBIG2Bitmap* bitmap) { fIntermediateBitmaps.push_back(bitmap); }
  // The bitmap of page 1, or null.
  TJBIG2Bitmap* FirstPageBitmap() const;

  TStreamReader& Reader() { return *fReaders.back(); }
  TJBIG2Decoders& Decoders() { return *fDecoders.back(); }
  TJBIG2BitmapFactory& Factory() { return fFactory; }

private:
  void UseData(std::string_view data);
  void ParseSegments(bool randomAccess);
  bool ReadSegmentHeader(TSegmentHeader& header);
  std::unique_ptr<TSegment> CreateSegment(std::unique_ptr<TSegmentHeader> header);
  void ReadSegmentData(TSegment& segment);

  TJBIG2BitmapFactory fFactory;
  // Readers and decoders of the globals and of the stream, kept while the segments made over them live.
  std::vector<std::unique_ptr<TStreamReader>> fReaders;
  std::vector<std::unique_ptr<TJBIG2Decoders>> fDecoders;
  bool fPageCountKnown = true;
  bool fRandomAccess = false;
  std::int32_t fPageCount = -1;
  std::vector<std::unique_ptr<TSegment>> fSegments;
  // The first listed segment of each number.
  std::unordered_map<std::uint32_t, TSegment*> fSegmentsByNumber;
  // The first listed page information segment of each page.
  std::unordered_map<std::uint32_t, TPageInformationSegment*> fPagesByNumber;
  std::vector<TJBIG2Bitmap*> fIntermediateBitmaps;
  std::string fGlobals;
  std::int64_t fMaxPageWidth = std::numeric_limits<std::int64_t>::max();
  std::int64_t fMaxPageHeight = std::numeric_limits<std::int64_t>::max();
};

}  // namespace pvx
