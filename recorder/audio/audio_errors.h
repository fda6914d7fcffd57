// The exceptions of the audio components and the mapping of platform audio result codes to their texts.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/audio/mm_system.h"

namespace pvx {

class EACMError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

class EACMConversionError : public EACMError {
public:
  using EACMError::EACMError;
};

class EACMAudioIOError : public EACMError {
public:
  using EACMError::EACMError;
};

class EACMAudioInError : public EACMAudioIOError {
public:
  using EACMAudioIOError::EACMAudioIOError;
};

class EACMAudioOutError : public EACMAudioIOError {
public:
  using EACMAudioIOError::EACMAudioIOError;
};

// The message for a failing result: the context (when given) and a line break before the code's text.
std::string MMResultMessage(MMRESULT Code, std::string_view Context);

// Raises ExceptionClass with MMResultMessage unless Code is MMSYSERR_NOERROR.
template <class ExceptionClass>
void CheckMMResult(MMRESULT Code, std::string_view Context) {
  if (Code != MMSYSERR_NOERROR) throw ExceptionClass(MMResultMessage(Code, Context));
}

}  // namespace pvx
