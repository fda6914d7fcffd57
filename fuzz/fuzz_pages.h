// What the page-level fuzz targets share: the work every one-page file made around the fuzzed bytes
// (test::OnePagePdf) goes through (page 1 rendered, and its text extracted in the extractor's and the
// funnel's modes).
#pragma once

#include <string>

namespace pvx::fuzz {

// Renders page 1 of the file and extracts its text; nothing it meets may crash, hang or leak.
void ExercisePage(const std::string& file);

}  // namespace pvx::fuzz
