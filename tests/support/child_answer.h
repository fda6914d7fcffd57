// Work that must not touch the test's own process (process-wide state, limits, mounts) runs in a forked
// child, which answers with a line of text.
#pragma once

#include <functional>
#include <string>

namespace pvx::test {

// Runs work in a child process and returns what it answered; an exception in the child answers
// "error: " and its message, a pipe that cannot be made "no pipe".
std::string AnswerFromChild(const std::function<std::string()>& work);

}  // namespace pvx::test
