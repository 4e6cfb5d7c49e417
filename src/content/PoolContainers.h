#pragma once
// Containers of the object pools that stop allocating once they have grown to the pool's working
// size: spawning and recycling the same objects frame after frame costs no heap traffic.
#include "engine/core/Assert.h"
#include <cstddef>
#include <unordered_map>
#include <utility>
#include <vector>

namespace horde::content {

// An unordered map whose erased nodes are kept and reused by later inserts.
template <typename K, typename V, typename Hash = std::hash<K>>
class RecyclingMap {
public:
    using Map = std::unordered_map<K, V, Hash>;

    // False (and nothing changed) when the key is present.
    bool Insert(const K& key, V value) {
        if (map_.contains(key)) return false;
        if (spare_.empty()) {
            map_.emplace(key, std::move(value));
        } else {
            auto node = std::move(spare_.back());
            spare_.pop_back();
            node.key() = key;
            node.mapped() = std::move(value);
            map_.insert(std::move(node));
        }
        return true;
    }
    bool Erase(const K& key) {
        auto it = map_.find(key);
        if (it == map_.end()) return false;
        spare_.push_back(map_.extract(it));
        return true;
    }
    template <typename Pred>
    size_t EraseIf(Pred pred) {
        size_t n = 0;
        for (auto it = map_.begin(); it != map_.end();) {
            if (pred(*it)) {
                auto next = std::next(it);
                spare_.push_back(map_.extract(it));
                it = next;
                ++n;
            } else {
                ++it;
            }
        }
        return n;
    }
    void Clear() {
        while (!map_.empty()) spare_.push_back(map_.extract(map_.begin()));
    }

    V* Find(const K& key) {
        auto it = map_.find(key);
        return it == map_.end() ? nullptr : &it->second;
    }
    const V* Find(const K& key) const {
        auto it = map_.find(key);
        return it == map_.end() ? nullptr : &it->second;
    }
    bool Contains(const K& key) const { return map_.contains(key); }
    size_t size() const { return map_.size(); }
    bool empty() const { return map_.empty(); }
    auto begin() const { return map_.begin(); }
    auto end() const { return map_.end(); }

private:
    Map map_;
    std::vector<typename Map::node_type> spare_;
};

// A first-in first-out queue on one buffer that doubles when full and never shrinks.
template <typename T>
class RingQueue {
public:
    bool empty() const { return size_ == 0; }
    size_t size() const { return size_; }

    void PushBack(T value) {
        if (size_ == buffer_.size()) Grow();
        buffer_[(head_ + size_) % buffer_.size()] = std::move(value);
        ++size_;
    }
    T PopFront() {
        HORDE_ASSERT(size_ > 0, "pop of an empty pool");
        T out = std::move(buffer_[head_]);
        buffer_[head_] = T{};
        head_ = (head_ + 1) % buffer_.size();
        --size_;
        return out;
    }
    // i-th from the front.
    const T& operator[](size_t i) const {
        HORDE_ASSERT(i < size_, "pool index out of range");
        return buffer_[(head_ + i) % buffer_.size()];
    }
    // Keeps the order of the rest.
    template <typename Pred>
    size_t RemoveIf(Pred pred) {
        size_t kept = 0, removed = 0;
        for (size_t i = 0; i < size_; ++i) {
            T& item = buffer_[(head_ + i) % buffer_.size()];
            if (pred(item)) {
                ++removed;
                continue;
            }
            if (kept != i) buffer_[(head_ + kept) % buffer_.size()] = std::move(item);
            ++kept;
        }
        for (size_t i = kept; i < size_; ++i) buffer_[(head_ + i) % buffer_.size()] = T{};
        size_ = kept;
        return removed;
    }
    void Clear() {
        for (size_t i = 0; i < size_; ++i) buffer_[(head_ + i) % buffer_.size()] = T{};
        head_ = size_ = 0;
    }

private:
    void Grow() {
        std::vector<T> bigger(buffer_.empty() ? 8 : buffer_.size() * 2);
        for (size_t i = 0; i < size_; ++i) bigger[i] = std::move(buffer_[(head_ + i) % buffer_.size()]);
        buffer_ = std::move(bigger);
        head_ = 0;
    }

    std::vector<T> buffer_;
    size_t head_ = 0;
    size_t size_ = 0;
};

}  // namespace horde::content
