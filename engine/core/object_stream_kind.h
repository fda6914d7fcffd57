// Which streams are read as object streams. The whole-file document and the direct-access reader both
// take the objects a cross-reference entry places in a stream from it.
#pragma once

namespace pvx {

class TPDFStream;

// /Type /ObjStm, or another /Type (some producers write a wrong one) with the /N and /First that an object
// stream needs, as other readers take it.
bool IsObjectStream(const TPDFStream& stream);

}  // namespace pvx
