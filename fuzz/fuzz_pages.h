// What the page-level fuzz targets share: a one-page file made around the fuzzed bytes, and the work every
// such file goes through (page 1 rendered, and its text extracted in the extractor's and the funnel's modes).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pvx::fuzz {

// A file whose page 1 has the content and the resources dictionary text given; extra object bodies are
// numbered from 4 on (1 is the catalogue, 2 the page tree, 3 the page, then the content stream last).
std::string OnePageFile(std::string_view content, std::string_view resources,
                        const std::vector<std::string>& extraBodies = {});

// Renders page 1 of the file and extracts its text; nothing it meets may crash, hang or leak.
void ExercisePage(const std::string& file);

}  // namespace pvx::fuzz
