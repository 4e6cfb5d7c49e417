#pragma once
// A map that iterates in first-insertion order. The atlas format is written in the order its
// entries were first read, and ids are handed out in that order, so the order must be kept.
// Assigning to an existing key replaces the value in place.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/containers/StringMap.h"

namespace horde::hud {

using horde::TransparentStringHash;

template <typename K, typename V>
class OrderedMap {
public:
    using key_type = K;
    using mapped_type = V;
    using Entry = std::pair<K, V>;

    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    void clear() {
        entries_.clear();
        index_.clear();
    }
    void reserve(size_t n) {
        entries_.reserve(n);
        index_.reserve(n);
    }

    template <typename Key>
    V* Find(const Key& key) {
        auto it = index_.find(key);
        return it == index_.end() ? nullptr : &entries_[it->second].second;
    }
    template <typename Key>
    const V* Find(const Key& key) const {
        auto it = index_.find(key);
        return it == index_.end() ? nullptr : &entries_[it->second].second;
    }

    V& InsertOrAssign(K key, V value) {
        auto [it, inserted] = index_.try_emplace(key, entries_.size());
        if (!inserted) return entries_[it->second].second = std::move(value);
        entries_.emplace_back(std::move(key), std::move(value));
        return entries_.back().second;
    }

    auto begin() { return entries_.begin(); }
    auto end() { return entries_.end(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

private:
    using Index = std::conditional_t<std::is_same_v<K, std::string>,
                                     std::unordered_map<K, size_t, TransparentStringHash, std::equal_to<>>,
                                     std::unordered_map<K, size_t>>;
    std::vector<Entry> entries_;
    Index index_;
};

}  // namespace horde::hud
