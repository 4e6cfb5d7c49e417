#pragma once
// MultiKeyDictionary<K1, K2, V>: a map from K1 to a map from K2 to V.
#include <map>

namespace horde {

template <typename K1, typename K2, typename V>
class MultiKeyDictionary {
public:
    using Inner = std::map<K2, V>;
    // The inner map of key1, created empty when missing.
    Inner& operator[](const K1& key1) { return maps_[key1]; }
    bool ContainsKey(const K1& key1) const { return maps_.find(key1) != maps_.end(); }
    bool ContainsKey(const K1& key1, const K2& key2) const {
        auto it = maps_.find(key1);
        return it != maps_.end() && it->second.find(key2) != it->second.end();
    }
    // The value, or null when either key is missing.
    const V* TryGetValue(const K1& key1, const K2& key2) const {
        auto it = maps_.find(key1);
        if (it == maps_.end()) return nullptr;
        auto jt = it->second.find(key2);
        return jt == it->second.end() ? nullptr : &jt->second;
    }
    bool Remove(const K1& key1) { return maps_.erase(key1) > 0; }
    size_t Count() const { return maps_.size(); }
    void Clear() { maps_.clear(); }

private:
    std::map<K1, Inner> maps_;
};

}  // namespace horde
