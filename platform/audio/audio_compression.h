// The audio compression manager as the recorder calls it: format suggestion and conversion streams between
// wave formats. Backed by libswresample. It knows two kinds of format, like the manager's stock drivers:
// PCM (8 or 16 bits) converts to any other PCM, changing the rate only for non-real-time streams; IEEE
// float (32 bits) is a codec that converts to and from PCM of the same rate and channels. Both take one or
// two channels; mono becomes stereo by copying, stereo becomes mono by averaging.
#pragma once

#include <cstdint>

#include "platform/audio/mm_system.h"

namespace pvx {

struct TAcmStream;
using HACMSTREAM = TAcmStream*;

constexpr std::uint32_t ACM_STREAMOPENF_QUERY = 0x1;
constexpr std::uint32_t ACM_STREAMOPENF_NONREALTIME = 0x4;
constexpr std::uint32_t ACM_STREAMSIZEF_SOURCE = 0x0;
constexpr std::uint32_t ACM_STREAMCONVERTF_BLOCKALIGN = 0x4;
constexpr std::uint32_t ACM_STREAMCONVERTF_END = 0x20;
constexpr std::uint32_t ACMSTREAMHEADER_STATUSF_DONE = 0x10000;
constexpr std::uint32_t ACMSTREAMHEADER_STATUSF_PREPARED = 0x20000;
constexpr std::uint32_t ACM_FORMATSUGGESTF_WFORMATTAG = 0x10000;
constexpr std::uint32_t ACM_FORMATSUGGESTF_NCHANNELS = 0x20000;
constexpr std::uint32_t ACM_FORMATSUGGESTF_NSAMPLESPERSEC = 0x40000;
constexpr std::uint32_t ACM_FORMATSUGGESTF_WBITSPERSAMPLE = 0x80000;

struct TAcmStreamHeader {
  std::uint32_t cbStruct;
  std::uint32_t fdwStatus;
  std::uintptr_t dwUser;
  std::uint8_t* pbSrc;
  std::uint32_t cbSrcLength;
  std::uint32_t cbSrcLengthUsed;
  std::uintptr_t dwSrcUser;
  std::uint8_t* pbDst;
  std::uint32_t cbDstLength;
  std::uint32_t cbDstLengthUsed;
  std::uintptr_t dwDstUser;
  // The lengths given at preparation; a conversion may not ask for more.
  std::uint32_t dwReservedDriver[2];
};

// Fills pwfxDst (cbwfxDst bytes of room) with the format the manager would convert pwfxSrc to; the flags
// name the fields of pwfxDst that are fixed (ACM_FORMATSUGGESTF_*), the format tag being PCM otherwise.
MMRESULT acmFormatSuggest(const TWaveFormatEx* pwfxSrc, TWaveFormatEx* pwfxDst, std::uint32_t cbwfxDst,
                          std::uint32_t fdwSuggest);
// With ACM_STREAMOPENF_QUERY only answers whether the conversion is possible (phas may be null).
MMRESULT acmStreamOpen(HACMSTREAM* phas, const TWaveFormatEx* pwfxSrc, const TWaveFormatEx* pwfxDst,
                       std::uint32_t fdwOpen);
MMRESULT acmStreamClose(HACMSTREAM has);
// The most output bytes that cbInput source bytes can give (ACM_STREAMSIZEF_SOURCE only).
MMRESULT acmStreamSize(HACMSTREAM has, std::uint32_t cbInput, std::uint32_t* pdwOutputBytes, std::uint32_t fdwSize);
MMRESULT acmStreamPrepareHeader(HACMSTREAM has, TAcmStreamHeader* pash);
MMRESULT acmStreamUnprepareHeader(HACMSTREAM has, TAcmStreamHeader* pash);
// Converts whole source blocks; samples that do not fit the destination stay in the stream for the next
// call, and ACM_STREAMCONVERTF_END drains them.
MMRESULT acmStreamConvert(HACMSTREAM has, TAcmStreamHeader* pash, std::uint32_t fdwConvert);
// Drops the samples the stream holds.
MMRESULT acmStreamReset(HACMSTREAM has);

}  // namespace pvx
