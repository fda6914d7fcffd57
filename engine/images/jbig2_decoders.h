// The three entropy decoders over one JBIG2 reader, made anew for the globals and for the page data.
#pragma once

#include "engine/images/jbig2_arithmetic_decoder.h"
#include "engine/images/jbig2_huffman.h"
#include "engine/images/jbig2_mmr_decoder.h"
#include "engine/images/jbig2_stream_reader.h"

namespace pvx {

struct TJBIG2Decoders {
  explicit TJBIG2Decoders(TStreamReader& reader) : Reader(reader), Arithmetic(reader), Huffman(reader), MMR(reader) {}

  TStreamReader& Reader;
  TArithmeticDecoder Arithmetic;
  THuffmanDecoder Huffman;
  TMMRDecoder MMR;
};

}  // namespace pvx
