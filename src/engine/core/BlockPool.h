#pragma once
// Storage for objects made and freed by the thousand (scene objects and their transforms): a freed
// block waits on a free list and is handed out again, so a steady stream of copies and destroys
// stops reaching the heap. Up to kKeep blocks are kept; the rest go back to the heap.
//
// Main thread only, like every scene object. Under AddressSanitizer every block goes straight back
// to the heap, so a use after free is still caught.
#include <cstddef>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define HORDE_BLOCK_POOL_OFF 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HORDE_BLOCK_POOL_OFF 1
#endif
#endif

namespace horde::engine {

template <typename T>
class BlockPool {
public:
    static constexpr size_t kKeep = 8192;

    static void* Allocate(size_t n) {
#ifndef HORDE_BLOCK_POOL_OFF
        if (n == sizeof(T) && head_) {
            Block* b = head_;
            head_ = b->next;
            --kept_;
            return b;
        }
#endif
        return ::operator new(n);
    }

    static void Free(void* p, [[maybe_unused]] size_t n) noexcept {
#ifndef HORDE_BLOCK_POOL_OFF
        if (n == sizeof(T) && kept_ < kKeep) {
            auto* b = static_cast<Block*>(p);
            b->next = head_;
            head_ = b;
            ++kept_;
            return;
        }
#endif
        ::operator delete(p);
    }

private:
    struct Block {
        Block* next;
    };
    static_assert(sizeof(T) >= sizeof(Block));
    static inline Block* head_ = nullptr;
    static inline size_t kept_ = 0;
};

}  // namespace horde::engine
