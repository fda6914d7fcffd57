// The decoding error of JBIG2 data; the image decoder catches it and leaves the image undrawn.
#pragma once

#include <stdexcept>

namespace pvx {

class EJBIG2Error : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

}  // namespace pvx
