// Looking up a string key in a PDF name tree (/Names pairs in leaves, /Kids with /Limits above them).
#pragma once

#include <string_view>

namespace pvx {

class TPDFObject;

// The value stored under key, as written in its /Names array (a reference is not resolved); nullptr when the
// tree does not hold the key. Keys compare as raw bytes.
TPDFObject* NameTreeLookup(TPDFObject* node, std::string_view key);

}  // namespace pvx
