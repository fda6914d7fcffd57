// The Xing header of an MP3 file whose encoder could not write its own: a recording cut short by a full
// disk, or one whose process died. Without it players guess a variable-bit-rate file's length from its
// first frames.
#pragma once

#include <string>

namespace pvx {

// Fills the first frame of the file, the empty frame LAME puts first to hold the header once the stream is
// done, with a Xing header ("Info" when every frame has the same bit rate) that counts the frames after it,
// the bytes of the stream and a seek table; a frame cut off at the end is removed. False, the file left as
// it was, when it is no MP3 stream or its first frame is sound.
bool WriteXingHeader(const std::string& path);

}  // namespace pvx
