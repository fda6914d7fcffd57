/*
 * Checks how multimedia result codes become messages and exceptions. MMResultMessage builds the
 * text from a code and a context, and CheckMMResult throws that text as the exception class named
 * by its template argument, or does nothing on success.
 */
#include "recorder/audio/audio_errors.h"

#include <gtest/gtest.h>

namespace pvx {
namespace {

// Codes 34 and 514 share one text. Codes without a text of their own, whether between known ones
// like 9 or far beyond them like 70000, fall back to a message that carries the number.
TEST(CheckMMResult, MapsEveryCodeToItsTextBehindTheContext) {
  const struct {
    MMRESULT code;
    const char* text;
  } cases[] = {
      {2, "Bad device ID."},
      {3, "Driver not enabled."},
      {4, "Device already allocated."},
      {5, "The specified handle is invalid."},
      {6, "A suitable driver is not available to provide valid format selections."},
      {7, "The system is unable to allocate resources."},
      {8, "Function not supported."},
      {10, "At least one flag is invalid."},
      {11, "At least one parameter is invalid."},
      {12, "Device handle in use."},
      {32, "The selected audio format is not supported on this machine."},
      {33, "Audio device is still playing."},
      {34, "Cannot perform this action on a header that has not been prepared."},
      {35, "Device is synchronous."},
      {512, "The requested operation cannot be performed."},
      {513, "The conversion stream is already in use."},
      {514, "Cannot perform this action on a header that has not been prepared."},
      {1, "An unexpected error has occurred (code #1)."},
      {9, "An unexpected error has occurred (code #9)."},
      {70000, "An unexpected error has occurred (code #70000)."},
  };
  for (const auto& c : cases) {
    // An empty context gives the bare text, without a leading line break.
    EXPECT_EQ(MMResultMessage(c.code, ""), c.text) << c.code;
    EXPECT_EQ(MMResultMessage(c.code, "Error adding input buffer."),
              std::string("Error adding input buffer.\r\n") + c.text)
        << c.code;
  }
}

TEST(CheckMMResult, RaisesTheGivenClassOnlyForFailures) {
  // On success the context is ignored, so callers can wrap a call without testing its result
  // first.
  EXPECT_NO_THROW(CheckMMResult<EACMAudioInError>(MMSYSERR_NOERROR, "Error opening audio device for input."));
  try {
    CheckMMResult<EACMAudioInError>(MMSYSERR_INVALPARAM, "Error adding input buffer.");
    FAIL() << "no exception";
  } catch (const EACMAudioInError& e) {
    EXPECT_STREQ(e.what(), "Error adding input buffer.\r\nAt least one parameter is invalid.");
  }
  // The class tree lets callers catch a whole family.
  EXPECT_THROW(CheckMMResult<EACMAudioOutError>(MMSYSERR_NOMEM, ""), EACMAudioIOError);
  EXPECT_THROW(CheckMMResult<EACMAudioInError>(MMSYSERR_NOMEM, ""), EACMError);
  EXPECT_THROW(CheckMMResult<EACMConversionError>(ACMERR_NOTPOSSIBLE, ""), EACMError);
}

}  // namespace
}  // namespace pvx
