// The platform's graphic object: a picture that knows its size in pixels and writes itself in its own file
// format (a bitmap as BMP, a metafile as EMF or WMF), which is how pictures travel to the image loaders.
#pragma once

#include <cstdint>

#include "platform/os/stream.h"

namespace pvx {

class TGraphic {
public:
  virtual ~TGraphic() = default;

  virtual std::int32_t Width() const = 0;
  virtual std::int32_t Height() const = 0;
  virtual void SaveToStream(TStream& stream) const = 0;
};

}  // namespace pvx
