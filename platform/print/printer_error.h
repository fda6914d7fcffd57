// What the printing layer throws.
#pragma once

#include <stdexcept>

namespace pvx {

class EPrinter : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

}  // namespace pvx
