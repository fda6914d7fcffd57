// Owner of one PulseAudio stream: disconnects and releases it when it goes.
#pragma once

#include <pulse/pulseaudio.h>

#include <memory>

namespace pvx {

struct TPulseStreamCloser {
  void operator()(pa_stream* stream) const {
    pa_stream_set_state_callback(stream, nullptr, nullptr);
    if (PA_STREAM_IS_GOOD(pa_stream_get_state(stream))) pa_stream_disconnect(stream);
    pa_stream_unref(stream);
  }
};
using TPulseStream = std::unique_ptr<pa_stream, TPulseStreamCloser>;

}  // namespace pvx
