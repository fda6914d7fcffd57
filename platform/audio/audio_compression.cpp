#include "platform/audio/audio_compression.h"

#include <cstring>
#include <optional>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

namespace pvx {

namespace {

constexpr std::uint32_t kMinRate = 1000;
constexpr std::uint32_t kMaxRate = 384000;

struct TSampleLayout {
  AVSampleFormat SampleFormat;
  bool IsPcm;
};

// The layout of a format this manager can convert, or nothing.
std::optional<TSampleLayout> Describe(const TWaveFormatEx& f) {
  if (f.nChannels < 1 || f.nChannels > 2) return std::nullopt;
  if (f.nSamplesPerSec < kMinRate || f.nSamplesPerSec > kMaxRate) return std::nullopt;
  if (f.nBlockAlign != f.nChannels * f.wBitsPerSample / 8) return std::nullopt;
  if (f.nAvgBytesPerSec != f.nSamplesPerSec * f.nBlockAlign) return std::nullopt;
  if (f.wFormatTag == WAVE_FORMAT_PCM && f.wBitsPerSample == 8) return TSampleLayout{AV_SAMPLE_FMT_U8, true};
  if (f.wFormatTag == WAVE_FORMAT_PCM && f.wBitsPerSample == 16) return TSampleLayout{AV_SAMPLE_FMT_S16, true};
  if (f.wFormatTag == WAVE_FORMAT_IEEE_FLOAT && f.wBitsPerSample == 32) return TSampleLayout{AV_SAMPLE_FMT_FLT, false};
  return std::nullopt;
}

TWaveFormatEx ReadHeader(const TWaveFormatEx* p) {
  TWaveFormatEx f;
  std::memcpy(&f, p, sizeof f);
  return f;
}

bool CanConvert(const TWaveFormatEx& src, const TWaveFormatEx& dst, bool realTime) {
  const auto s = Describe(src);
  const auto d = Describe(dst);
  if (!s || !d) return false;
  if (s->IsPcm && d->IsPcm) return !realTime || src.nSamplesPerSec == dst.nSamplesPerSec;
  // A codec converts only to and from PCM of its own rate and channels.
  if (!s->IsPcm && !d->IsPcm) return std::memcmp(&src, &dst, sizeof src - sizeof src.cbSize) == 0;
  return src.nSamplesPerSec == dst.nSamplesPerSec && src.nChannels == dst.nChannels;
}

AVChannelLayout LayoutOf(std::uint16_t channels) {
  AVChannelLayout layout;
  av_channel_layout_default(&layout, channels);
  return layout;
}

}  // namespace

struct TAcmStream {
  TWaveFormatEx Source;
  TWaveFormatEx Dest;
  SwrContext* Resampler = nullptr;
};

namespace {

// A fresh resampler for the stream's formats; mono and stereo meet by copying and averaging.
SwrContext* NewResampler(const TWaveFormatEx& src, const TWaveFormatEx& dst) {
  AVChannelLayout inLayout = LayoutOf(src.nChannels);
  AVChannelLayout outLayout = LayoutOf(dst.nChannels);
  SwrContext* context = nullptr;
  if (swr_alloc_set_opts2(&context, &outLayout, Describe(dst)->SampleFormat, int(dst.nSamplesPerSec), &inLayout,
                          Describe(src)->SampleFormat, int(src.nSamplesPerSec), 0, nullptr) < 0)
    return nullptr;
  int ok = 0;
  if (src.nChannels == 1 && dst.nChannels == 2) {
    const double matrix[2] = {1.0, 1.0};
    ok = swr_set_matrix(context, matrix, 1);
  } else if (src.nChannels == 2 && dst.nChannels == 1) {
    const double matrix[2] = {0.5, 0.5};
    ok = swr_set_matrix(context, matrix, 2);
  }
  if (ok < 0 || swr_init(context) < 0) swr_free(&context);
  return context;
}

}  // namespace

MMRESULT acmFormatSuggest(const TWaveFormatEx* pwfxSrc, TWaveFormatEx* pwfxDst, std::uint32_t cbwfxDst,
                          std::uint32_t fdwSuggest) {
  if (!pwfxSrc || !pwfxDst || cbwfxDst < sizeof(TWaveFormatEx)) return MMSYSERR_INVALPARAM;
  const std::uint32_t known = ACM_FORMATSUGGESTF_WFORMATTAG | ACM_FORMATSUGGESTF_NCHANNELS |
                              ACM_FORMATSUGGESTF_NSAMPLESPERSEC | ACM_FORMATSUGGESTF_WBITSPERSAMPLE;
  if (fdwSuggest & ~known) return MMSYSERR_INVALFLAG;
  const TWaveFormatEx src = ReadHeader(pwfxSrc);
  const TWaveFormatEx wanted = ReadHeader(pwfxDst);
  const auto layout = Describe(src);
  if (!layout) return ACMERR_NOTPOSSIBLE;

  TWaveFormatEx result{};
  result.wFormatTag = (fdwSuggest & ACM_FORMATSUGGESTF_WFORMATTAG) ? wanted.wFormatTag : WAVE_FORMAT_PCM;
  result.nChannels = (fdwSuggest & ACM_FORMATSUGGESTF_NCHANNELS) ? wanted.nChannels : src.nChannels;
  result.nSamplesPerSec = (fdwSuggest & ACM_FORMATSUGGESTF_NSAMPLESPERSEC) ? wanted.nSamplesPerSec : src.nSamplesPerSec;
  if (fdwSuggest & ACM_FORMATSUGGESTF_WBITSPERSAMPLE) result.wBitsPerSample = wanted.wBitsPerSample;
  else if (result.wFormatTag == WAVE_FORMAT_IEEE_FLOAT) result.wBitsPerSample = 32;
  else result.wBitsPerSample = layout->IsPcm ? src.wBitsPerSample : 16;
  result.nBlockAlign = std::uint16_t(result.nChannels * result.wBitsPerSample / 8);
  result.nAvgBytesPerSec = result.nSamplesPerSec * result.nBlockAlign;
  if (!CanConvert(src, result, false)) return ACMERR_NOTPOSSIBLE;
  std::memcpy(pwfxDst, &result, sizeof result);
  return MMSYSERR_NOERROR;
}

MMRESULT acmStreamOpen(HACMSTREAM* phas, const TWaveFormatEx* pwfxSrc, const TWaveFormatEx* pwfxDst,
                       std::uint32_t fdwOpen) {
  if (fdwOpen & ~(ACM_STREAMOPENF_QUERY | ACM_STREAMOPENF_NONREALTIME)) return MMSYSERR_INVALFLAG;
  if (!pwfxSrc || !pwfxDst) return MMSYSERR_INVALPARAM;
  const bool query = fdwOpen & ACM_STREAMOPENF_QUERY;
  if (!query && !phas) return MMSYSERR_INVALPARAM;
  if (phas) *phas = nullptr;
  const TWaveFormatEx src = ReadHeader(pwfxSrc);
  const TWaveFormatEx dst = ReadHeader(pwfxDst);
  if (!CanConvert(src, dst, !(fdwOpen & ACM_STREAMOPENF_NONREALTIME))) return ACMERR_NOTPOSSIBLE;
  if (query) return MMSYSERR_NOERROR;
  SwrContext* resampler = NewResampler(src, dst);
  if (!resampler) return MMSYSERR_NOMEM;
  *phas = new TAcmStream{src, dst, resampler};
  return MMSYSERR_NOERROR;
}

MMRESULT acmStreamClose(HACMSTREAM has) {
  if (!has) return MMSYSERR_INVALHANDLE;
  swr_free(&has->Resampler);
  delete has;
  return MMSYSERR_NOERROR;
}

MMRESULT acmStreamSize(HACMSTREAM has, std::uint32_t cbInput, std::uint32_t* pdwOutputBytes, std::uint32_t fdwSize) {
  if (!has) return MMSYSERR_INVALHANDLE;
  if (fdwSize != ACM_STREAMSIZEF_SOURCE) return MMSYSERR_INVALFLAG;
  if (!pdwOutputBytes) return MMSYSERR_INVALPARAM;
  const std::uint32_t frames = cbInput / has->Source.nBlockAlign;
  if (frames == 0) return ACMERR_NOTPOSSIBLE;
  const int outFrames = swr_get_out_samples(has->Resampler, int(frames));
  if (outFrames < 0) return MMSYSERR_ERROR;
  const std::uint64_t bytes = std::uint64_t(outFrames) * has->Dest.nBlockAlign;
  if (bytes > UINT32_MAX) return MMSYSERR_INVALPARAM;
  *pdwOutputBytes = std::uint32_t(bytes);
  return MMSYSERR_NOERROR;
}

MMRESULT acmStreamPrepareHeader(HACMSTREAM has, TAcmStreamHeader* pash) {
  if (!has) return MMSYSERR_INVALHANDLE;
  if (!pash || pash->cbStruct < sizeof(TAcmStreamHeader) || !pash->pbSrc || !pash->pbDst) return MMSYSERR_INVALPARAM;
  pash->fdwStatus = ACMSTREAMHEADER_STATUSF_PREPARED;
  pash->dwReservedDriver[0] = pash->cbSrcLength;
  pash->dwReservedDriver[1] = pash->cbDstLength;
  return MMSYSERR_NOERROR;
}

MMRESULT acmStreamUnprepareHeader(HACMSTREAM has, TAcmStreamHeader* pash) {
  if (!has) return MMSYSERR_INVALHANDLE;
  if (!pash) return MMSYSERR_INVALPARAM;
  if (!(pash->fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED)) return ACMERR_UNPREPARED;
  pash->fdwStatus &= ~ACMSTREAMHEADER_STATUSF_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT acmStreamConvert(HACMSTREAM has, TAcmStreamHeader* pash, std::uint32_t fdwConvert) {
  if (!has) return MMSYSERR_INVALHANDLE;
  if (fdwConvert & ~(ACM_STREAMCONVERTF_BLOCKALIGN | ACM_STREAMCONVERTF_END)) return MMSYSERR_INVALFLAG;
  if (!pash) return MMSYSERR_INVALPARAM;
  if (!(pash->fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED)) return ACMERR_UNPREPARED;
  if (pash->cbSrcLength > pash->dwReservedDriver[0] || pash->cbDstLength > pash->dwReservedDriver[1])
    return MMSYSERR_INVALPARAM;
  pash->fdwStatus &= ~ACMSTREAMHEADER_STATUSF_DONE;
  const int inFrames = int(pash->cbSrcLength / has->Source.nBlockAlign);
  const int outRoom = int(pash->cbDstLength / has->Dest.nBlockAlign);
  const std::uint8_t* in = pash->pbSrc;
  std::uint8_t* out = pash->pbDst;
  int written = swr_convert(has->Resampler, &out, outRoom, inFrames > 0 ? &in : nullptr, inFrames);
  if (written >= 0 && (fdwConvert & ACM_STREAMCONVERTF_END) && written < outRoom) {
    std::uint8_t* rest = out + std::size_t(written) * has->Dest.nBlockAlign;
    const int drained = swr_convert(has->Resampler, &rest, outRoom - written, nullptr, 0);
    written = drained < 0 ? drained : written + drained;
  }
  if (written < 0) return MMSYSERR_ERROR;
  pash->cbSrcLengthUsed = std::uint32_t(inFrames) * has->Source.nBlockAlign;
  pash->cbDstLengthUsed = std::uint32_t(written) * has->Dest.nBlockAlign;
  pash->fdwStatus |= ACMSTREAMHEADER_STATUSF_DONE;
  return MMSYSERR_NOERROR;
}

MMRESULT acmStreamReset(HACMSTREAM has) {
  if (!has) return MMSYSERR_INVALHANDLE;
  // Reinitialising empties the resampler's history and buffered output.
  return swr_init(has->Resampler) < 0 ? MMSYSERR_ERROR : MMSYSERR_NOERROR;
}

}  // namespace pvx
