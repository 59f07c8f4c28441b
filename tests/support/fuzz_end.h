#pragma once

// The end of a fuzz target: the point an input reaches only when the code
// under test took it whole (parsed, decoded, answered). A target calls
// ReachedEnd there. The corpus replay (tools/fuzz_corpus_main.cpp) runs the
// target's named valid seed and fails unless the seed got there, so a
// target whose set-up refuses every input fails the test run instead of
// fuzzing nothing.

#include <atomic>

namespace serplow::fuzz {

// Inputs that reached the end since the replay last looked (some targets
// run the code on a thread of their own).
inline std::atomic<int> gEndsReached{0};

inline void ReachedEnd() {
    gEndsReached.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace serplow::fuzz
