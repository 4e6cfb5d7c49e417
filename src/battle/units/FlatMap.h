#pragma once
// A small map kept as a flat array of pairs in insertion order: the per-unit tables (shields,
// targets hit, damage cool-downs) hold a handful of entries, are cleared on every reuse and must
// not allocate once their storage has grown, which a node-based map cannot promise.
#include <cstddef>
#include <utility>
#include <vector>

namespace horde::battle {

template <typename K, typename V>
class FlatMap {
public:
    using Entry = std::pair<K, V>;

    V* Find(const K& key) {
        for (auto& e : entries_)
            if (e.first == key) return &e.second;
        return nullptr;
    }
    const V* Find(const K& key) const { return const_cast<FlatMap*>(this)->Find(key); }
    bool Contains(const K& key) const { return Find(key) != nullptr; }
    // The value of `key`, added with `fallback` when absent.
    V& At(const K& key, V fallback = V{}) {
        if (V* v = Find(key)) return *v;
        entries_.emplace_back(key, std::move(fallback));
        return entries_.back().second;
    }
    void Set(const K& key, V value) { At(key) = std::move(value); }
    // Keeps the order of the others.
    bool Erase(const K& key) {
        for (size_t i = 0; i < entries_.size(); ++i)
            if (entries_[i].first == key) {
                entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
                return true;
            }
        return false;
    }
    void Clear() { entries_.clear(); }  // keeps the storage
    void Reserve(size_t n) { entries_.reserve(n); }
    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    auto begin() { return entries_.begin(); }
    auto end() { return entries_.end(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }
    std::vector<Entry>& Entries() { return entries_; }

private:
    std::vector<Entry> entries_;
};

}  // namespace horde::battle
