// The audio information server: the playing time of an audio file.
// All calls come from the thread that owns the object; it raises no events.
#pragma once

#include <cstdint>
#include <string>

namespace pvx {

class TAudioInformation2 {
public:
  // False, and a Duration of 0, when the file cannot be decoded.
  bool Analyse(const std::u16string& name);
  // Of the file last analysed, in milliseconds (rounded).
  std::int64_t Duration() const { return fDuration; }

private:
  std::int64_t fDuration = 0;
};

}  // namespace pvx
