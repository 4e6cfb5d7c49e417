#pragma once
// The titles of a context by id, iterated in insertion order. Lookups go through a sorted index;
// both arrays keep their storage across removals, so a context that adds and removes titles every
// frame allocates nothing once warm.
#include <algorithm>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace horde::hud {

template <typename T>
class TitleMap {
public:
    using Entry = std::pair<int32_t, T*>;

    void reserve(size_t n) {
        entries_.reserve(n);
        index_.reserve(n);
    }
    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    void clear() {
        entries_.clear();
        index_.clear();
    }

    T* Find(int32_t id) const {
        auto it = LowerBound(id);
        return it != index_.end() && it->first == id ? entries_[it->second].second : nullptr;
    }
    bool Contains(int32_t id) const { return Find(id) != nullptr; }

    // False (and nothing added) when the id is taken.
    bool Add(int32_t id, T* title) {
        auto it = LowerBound(id);
        if (it != index_.end() && it->first == id) return false;
        index_.insert(it, {id, entries_.size()});
        entries_.emplace_back(id, title);
        return true;
    }

    // Removes every entry for which drop(title) is true, keeping the order of the rest.
    template <typename Drop>
    size_t RemoveIf(Drop&& drop) {
        const size_t before = entries_.size();
        std::erase_if(entries_, [&](const Entry& e) { return drop(e.second); });
        if (entries_.size() != before) Reindex();
        return before - entries_.size();
    }

    // Removes the entries whose ids are listed, keeping the order of the rest. Listed in the map's
    // iteration order (as a walk over the map collects them), they are matched in one pass over
    // the ids alone, reading no title; ids out of that order are still removed, by a search.
    size_t RemoveListed(std::span<const int32_t> ids) {
        const size_t before = entries_.size();
        size_t next = 0;
        auto kept = entries_.begin();
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if (next < ids.size() && it->first == ids[next]) {
                ++next;
                continue;
            }
            *kept++ = *it;
        }
        entries_.erase(kept, entries_.end());
        if (next < ids.size()) {
            const std::span<const int32_t> rest = ids.subspan(next);
            std::erase_if(entries_, [&](const Entry& e) { return std::find(rest.begin(), rest.end(), e.first) != rest.end(); });
        }
        if (entries_.size() != before) Reindex();
        return before - entries_.size();
    }

    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

private:
    using IndexEntry = std::pair<int32_t, size_t>;  // id, position in entries_

    typename std::vector<IndexEntry>::const_iterator LowerBound(int32_t id) const {
        return std::lower_bound(index_.begin(), index_.end(), id,
                                [](const IndexEntry& e, int32_t key) { return e.first < key; });
    }
    void Reindex() {
        index_.clear();
        for (size_t i = 0; i < entries_.size(); ++i) index_.emplace_back(entries_[i].first, i);
        // Ids handed out upward arrive in order: the common case needs no sort.
        if (!std::is_sorted(index_.begin(), index_.end())) std::sort(index_.begin(), index_.end());
    }

    std::vector<Entry> entries_;
    std::vector<IndexEntry> index_;
};

}  // namespace horde::hud
