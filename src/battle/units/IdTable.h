#pragma once
// An open-addressing map from a unit id to a 32-bit value (linear probing, backward-shift
// deletion: no tombstones, so a battle's stream of never-reused ids cannot clog it). It grows
// only when half full; at a steady unit count it never allocates.
#include <cstddef>
#include <climits>
#include <cstdint>
#include <vector>

namespace horde::battle {

class IdTable {
public:
    static constexpr int32_t kEmpty = INT32_MIN;  // never a unit id

    void Reserve(size_t count);
    // Adds or replaces; false when `key` is kEmpty.
    bool Set(int32_t key, uint32_t value);
    const uint32_t* Find(int32_t key) const;
    bool Erase(int32_t key);
    void Clear();
    size_t size() const { return size_; }

private:
    struct Entry {
        int32_t key = kEmpty;
        uint32_t value = 0;
    };
    size_t Home(int32_t key) const;
    void Grow(size_t capacity);

    std::vector<Entry> entries_;
    size_t size_ = 0;
};

}  // namespace horde::battle
