// Starting other programs: the desktop's helper commands (opening targets, composing mail).
#pragma once

#include <string>
#include <vector>

namespace pvx {

// Runs the program (looked up on PATH) with the arguments and waits for it. Returns its exit status, or -1
// when it could not be started or did not exit normally.
int RunProcess(const std::vector<std::string>& arguments);

// Starts the program (looked up on PATH) without waiting for it and without keeping it as a child, its
// standard streams on /dev/null. False when no such program was found.
bool StartDetachedProcess(const std::vector<std::string>& arguments);

}  // namespace pvx
