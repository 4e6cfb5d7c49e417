/*
 * Keeps ids and values in one flat array, probed slot by slot from a hashed home. The length is a
 * power of two so that a mask can wrap the index, and at least half the slots stay empty, which is
 * what ends the probe loops.
 */
#include "battle/units/IdTable.h"

namespace horde::battle {

size_t IdTable::Home(int32_t key) const {
    // Fibonacci hashing spreads consecutive ids over the table.
    uint64_t h = static_cast<uint64_t>(static_cast<uint32_t>(key)) * 11400714819323198485ull;
    return static_cast<size_t>(h >> 32) & (entries_.size() - 1);
}

void IdTable::Reserve(size_t count) {
    // 20 ids ask for 40 slots and get 64, the next power of two from 16 up.
    size_t capacity = 16;
    while (capacity < count * 2) capacity *= 2;
    if (capacity > entries_.size()) Grow(capacity);
}

void IdTable::Grow(size_t capacity) {
    std::vector<Entry> old;
    old.swap(entries_);
    entries_.assign(capacity, Entry{});
    // Set counts the entries again as it puts them at their new homes.
    size_ = 0;
    for (const Entry& e : old)
        if (e.key != kEmpty) Set(e.key, e.value);
}

bool IdTable::Set(int32_t key, uint32_t value) {
    if (key == kEmpty) return false;
    // With 16 slots the ninth id grows the table to 32.
    if (entries_.empty() || (size_ + 1) * 2 > entries_.size()) Grow(entries_.empty() ? 16 : entries_.size() * 2);
    size_t mask = entries_.size() - 1;
    for (size_t i = Home(key);; i = (i + 1) & mask) {
        Entry& e = entries_[i];
        if (e.key == key) {
            e.value = value;
            return true;
        }
        if (e.key == kEmpty) {
            e = {key, value};
            ++size_;
            return true;
        }
    }
}

// The pointer leads into the table's own storage: growth or an erase can make it stale.
const uint32_t* IdTable::Find(int32_t key) const {
    if (entries_.empty() || key == kEmpty) return nullptr;
    size_t mask = entries_.size() - 1;
    for (size_t i = Home(key);; i = (i + 1) & mask) {
        const Entry& e = entries_[i];
        if (e.key == key) return &e.value;
        if (e.key == kEmpty) return nullptr;
    }
}

bool IdTable::Erase(int32_t key) {
    if (entries_.empty() || key == kEmpty) return false;
    size_t mask = entries_.size() - 1;
    size_t i = Home(key);
    while (entries_[i].key != key) {
        if (entries_[i].key == kEmpty) return false;
        i = (i + 1) & mask;
    }
    // Backward shift: pull later entries of the probe run into the hole so lookups never need
    // tombstones.
    size_t hole = i;
    for (size_t j = (hole + 1) & mask; entries_[j].key != kEmpty; j = (j + 1) & mask) {
        size_t home = Home(entries_[j].key);
        // An entry stays if its home lies after the hole on the way to it. With 16 slots, hole 15
        // and j 1, home 0 stays and home 14 moves.
        bool movable = hole <= j ? (home <= hole || home > j) : (home <= hole && home > j);
        if (movable) {
            entries_[hole] = entries_[j];
            hole = j;
        }
    }
    entries_[hole] = Entry{};
    --size_;
    return true;
}

void IdTable::Clear() {
    for (Entry& e : entries_) e = Entry{};
    size_ = 0;
}

}  // namespace horde::battle
