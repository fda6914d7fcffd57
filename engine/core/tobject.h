// The common base of engine objects that lists and other holders point at without owning them;
// a holder gives the object back as TObject* and the user recovers its type with dynamic_cast.
#pragma once

namespace pvx {

class TObject {
public:
  virtual ~TObject() = default;
};

}  // namespace pvx
