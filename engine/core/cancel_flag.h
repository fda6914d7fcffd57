// The flag another thread turns true to have long work stop early: a page render that the user cancelled, or
// whose window is closing. Work given none (nullptr) runs to its end.
#pragma once

#include <atomic>

namespace pvx {

inline bool IsCancelled(const std::atomic<bool>* flag) { return flag && flag->load(std::memory_order_relaxed); }

}  // namespace pvx
