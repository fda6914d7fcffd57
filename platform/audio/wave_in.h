// Waveform-audio input as the recorder calls it, over a PulseAudio record stream. The wave mapper records
// the monitor of the default sink, that is what the sound card plays; device n is the server's n-th source
// at the open, and a device may also be opened by its source's name. Either records that source only:
// while it is gone (unplugged), its device delivers nothing and waits for the server to announce it again.
// Filled buffers are reported to the callback window as MM_WIM_DATA (first parameter the device, second the
// header). Once waveInClose returns, no report of that device is delivered any more.
#pragma once

#include <cstdint>
#include <string>

#include "platform/audio/message_window.h"
#include "platform/audio/mm_system.h"

namespace pvx {

struct TWaveInDevice;
using HWAVEIN = TWaveInDevice*;

struct TWaveHdr {
  std::uint8_t* lpData;
  std::uint32_t dwBufferLength;
  std::uint32_t dwBytesRecorded;
  std::uintptr_t dwUser;
  std::uint32_t dwFlags;
  std::uint32_t dwLoops;
  TWaveHdr* lpNext;
  std::uintptr_t reserved;
};

constexpr std::uint32_t WHDR_DONE = 0x1;
constexpr std::uint32_t WHDR_PREPARED = 0x2;
constexpr std::uint32_t WHDR_INQUEUE = 0x10;
constexpr std::uint32_t WAVE_MAPPER = 0xFFFFFFFF;
constexpr std::uint32_t WAVE_MAPPED = 0x4;
constexpr std::uint32_t CALLBACK_NULL = 0x0;
constexpr std::uint32_t CALLBACK_WINDOW = 0x10000;
constexpr std::uint32_t MM_WIM_DATA = 0x3C0;

// Formats: PCM of 8, 16, 24 or 32 bits and IEEE float of 32 bits, 1 to 8 channels. dwCallback is the
// window (an HWND) for CALLBACK_WINDOW; dwInstance is not used by window callbacks. The mapper opens also
// while no sound server runs, and starts delivering once one does; a numbered device then gives
// MMSYSERR_NODRIVER.
MMRESULT waveInOpen(HWAVEIN* phwi, std::uint32_t uDeviceID, const TWaveFormatEx* pwfx, std::uintptr_t dwCallback,
                    std::uintptr_t dwInstance, std::uint32_t fdwOpen);
// Opens the server's source of that name (the recording server's device ID); a source that is not there
// now, or a server that does not run yet, opens all the same and delivers once the source comes.
MMRESULT waveInOpenSource(HWAVEIN* phwi, const std::string& source, const TWaveFormatEx* pwfx,
                          std::uintptr_t dwCallback, std::uint32_t fdwOpen);
// Refused with WAVERR_STILLPLAYING while buffers are queued.
MMRESULT waveInClose(HWAVEIN hwi);
MMRESULT waveInPrepareHeader(HWAVEIN hwi, TWaveHdr* pwh, std::uint32_t cbwh);
MMRESULT waveInUnprepareHeader(HWAVEIN hwi, TWaveHdr* pwh, std::uint32_t cbwh);
MMRESULT waveInAddBuffer(HWAVEIN hwi, TWaveHdr* pwh, std::uint32_t cbwh);
MMRESULT waveInStart(HWAVEIN hwi);
// Stops recording and returns every queued buffer as done, with what it holds so far.
MMRESULT waveInReset(HWAVEIN hwi);
// The number of sources the server offers (0 without a server).
std::uint32_t waveInGetNumDevs();

}  // namespace pvx
