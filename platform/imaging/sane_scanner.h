// Acquisition: the scanners and cameras that SANE offers, and scanning pages from one of them into the
// multi-image collection.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/imaging/multi_image.h"

namespace pvx {

// The acquisition service or a source failed: no device, a jam, an empty feeder, a broken transfer.
class EIEAcquireError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

struct TIEAcquireSource {
  std::string Name;  // what AcquireFromSource takes
  std::string Vendor;
  std::string Model;
  std::string Type;  // "flatbed scanner", "virtual device", ...
};

// Every source the acquisition service finds now; none when the service cannot start.
std::vector<TIEAcquireSource> ListAcquireSources();

// Scans from the source with its present settings and appends the pages: one page from a flatbed, every page
// of a document feeder until it is empty. Gray and colour scans become colour images, line-art scans
// one-bit images. Throws EIEAcquireError, leaving the collection as it was, when the source cannot be opened
// or fails before the first page; pages that were read whole before a later failure are kept.
void AcquireFromSource(const std::string& name, TIEMultiImage& images);

}  // namespace pvx
