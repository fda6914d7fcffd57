/*
 * Builds the text that the audio exceptions carry. CheckMMResult passes a failing code and its
 * context to MMResultMessage, which takes the wording from CodeText and falls back to the bare
 * number when there is none.
 */
#include "recorder/audio/audio_errors.h"

namespace pvx {

namespace {

// Returns a string literal, so the caller frees nothing; nullptr means there is no wording for the
// code.
const char* CodeText(MMRESULT Code) {
  switch (Code) {
    case MMSYSERR_BADDEVICEID: return "Bad device ID.";
    case MMSYSERR_NOTENABLED: return "Driver not enabled.";
    case MMSYSERR_ALLOCATED: return "Device already allocated.";
    case MMSYSERR_INVALHANDLE: return "The specified handle is invalid.";
    case MMSYSERR_NODRIVER: return "A suitable driver is not available to provide valid format selections.";
    case MMSYSERR_NOMEM: return "The system is unable to allocate resources.";
    case MMSYSERR_NOTSUPPORTED: return "Function not supported.";
    case MMSYSERR_INVALFLAG: return "At least one flag is invalid.";
    case MMSYSERR_INVALPARAM: return "At least one parameter is invalid.";
    case MMSYSERR_HANDLEBUSY: return "Device handle in use.";
    case WAVERR_BADFORMAT: return "The selected audio format is not supported on this machine.";
    case WAVERR_STILLPLAYING: return "Audio device is still playing.";
    case WAVERR_UNPREPARED:
    case ACMERR_UNPREPARED: return "Cannot perform this action on a header that has not been prepared.";
    case WAVERR_SYNC: return "Device is synchronous.";
    case ACMERR_NOTPOSSIBLE: return "The requested operation cannot be performed.";
    case ACMERR_BUSY: return "The conversion stream is already in use.";
    default: return nullptr;
  }
}

}  // namespace

// With "Error closing input device." and WAVERR_STILLPLAYING the result is that sentence, a line
// break and "Audio device is still playing."; with an empty context the text stands alone, without
// a leading break.
std::string MMResultMessage(MMRESULT Code, std::string_view Context) {
  std::string message;
  if (!Context.empty()) {
    message.append(Context);
    message += "\r\n";
  }
  if (const char* text = CodeText(Code)) return message + text;
  return message + "An unexpected error has occurred (code #" + std::to_string(Code) + ").";
}

}  // namespace pvx
