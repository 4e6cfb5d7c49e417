#include "common/HeapCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<uint64_t> gNewCalls{0};

// Out of line so the compiler does not pair a replaced operator new with free().
[[gnu::noinline]] void Release(void* p) noexcept { std::free(p); }

}  // namespace

namespace horde::bench {
uint64_t HeapAllocations() { return gNewCalls.load(std::memory_order_relaxed); }
}  // namespace horde::bench

void* operator new(size_t size) {
    gNewCalls.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size) { return ::operator new(size); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, size_t) noexcept { Release(p); }
void operator delete[](void* p, size_t) noexcept { Release(p); }
