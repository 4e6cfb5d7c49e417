#pragma once
// A map from a 32-bit id that enumerates its entries in the order they were added. The battle's
// scans ("the first row whose group matches") depend on that order, so it is part of the contract;
// lookups by id are constant time.
#include "engine/core/Assert.h"
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

namespace horde::battle {

template <typename V>
class IdMap {
public:
    using Entry = std::pair<int32_t, V>;
    using const_iterator = typename std::vector<Entry>::const_iterator;

    // Adds the entry at the end; false (and nothing changes) when the id is already present.
    bool TryAdd(int32_t id, V value) {
        if (index_.contains(id)) return false;
        index_.emplace(id, entries_.size());
        entries_.emplace_back(id, std::move(value));
        return true;
    }

    const V* Find(int32_t id) const {
        auto it = index_.find(id);
        return it == index_.end() ? nullptr : &entries_[it->second].second;
    }
    bool Contains(int32_t id) const { return index_.contains(id); }

    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }
    // The entry at a position in insertion order.
    const Entry& operator[](size_t position) const {
        HORDE_ASSERT(position < entries_.size(), "IdMap position out of range");
        return entries_[position];
    }

    void Clear() {
        entries_.clear();
        index_.clear();
    }

    friend bool operator==(const IdMap& a, const IdMap& b) { return a.entries_ == b.entries_; }

private:
    std::vector<Entry> entries_;
    std::unordered_map<int32_t, size_t> index_;
};

}  // namespace horde::battle
