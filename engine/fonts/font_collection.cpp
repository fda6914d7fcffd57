#include "engine/fonts/font_collection.h"

namespace pvx {

TPDFFontCollection::TPDFFontCollection() = default;

TPDFFontCollection::~TPDFFontCollection() = default;

}  // namespace pvx
