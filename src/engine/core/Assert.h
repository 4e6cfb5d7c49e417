#pragma once
// The one assertion for programmer errors: a broken precondition that no input can cause (an index
// out of range, a call from the wrong thread). It stays on in every build type, because an
// unchecked one turns into undefined behaviour in exactly the builds that ship; expected failures
// (bad data, a missing file) are reported through the Result/Outcome types instead.
//
//   HORDE_ASSERT(n <= FreeSpace(), "committing more than the buffer holds");
#include <cstdio>
#include <cstdlib>

namespace horde::engine::detail {

[[noreturn]] inline void AssertFailed(const char* condition, const char* message, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: assertion failed: %s (%s)\n", file, line, condition, message);
    std::fflush(stderr);
    std::abort();
}

}  // namespace horde::engine::detail

#define HORDE_ASSERT(condition, message)                                                           \
    do {                                                                                           \
        if (!(condition)) [[unlikely]]                                                             \
            ::horde::engine::detail::AssertFailed(#condition, message, __FILE__, __LINE__);        \
    } while (false)
