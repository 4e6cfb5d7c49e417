#pragma once
// Counts heap allocations made through C++ operator new, for benchmarks that report allocations
// per frame or per call. Every benchmark executable links the counting operator new.
#include <cstdint>

namespace horde::bench {

uint64_t HeapAllocations();  // operator new calls so far in this process

}  // namespace horde::bench
