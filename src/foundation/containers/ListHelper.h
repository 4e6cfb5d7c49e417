#pragma once
// ListHelper and ArrayHelper: searches, extremes, sorts, projections and random picks over
// std::vector. "Null" items are null pointers (raw or smart); for value types no item is null.
// Extremes of an empty list and finds without a match are std::nullopt.
#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Random.h"

namespace horde {

namespace list_detail {
template <typename T>
bool IsNull(const T& v) {
    if constexpr (requires { v == nullptr; }) return v == nullptr;
    else return false;
}
}  // namespace list_detail

// Four bytes of the system's cryptographic random source as a little-endian 32-bit integer.
int32_t GetRandomSeedBytes();
// Writes the count to the log at information level (RandomSortList's trace).
void LogRandomSortCount(size_t count);

class ListHelper {
public:
    template <typename T, typename F>
    static std::optional<T> Find(const std::vector<T>& list, F&& handler) {
        for (const T& v : list)
            if (!list_detail::IsNull(v) && handler(v)) return v;
        return std::nullopt;
    }
    template <typename T, typename F>
    static std::vector<T> FindAll(const std::vector<T>& list, F&& handler) {
        std::vector<T> out;
        for (const T& v : list)
            if (!list_detail::IsNull(v) && handler(v)) out.push_back(v);
        return out;
    }
    template <typename T>
    static std::optional<T> GetRandomItem(const std::vector<T>& list, engine::Random& random) {
        if (list.empty()) return std::nullopt;
        return list[static_cast<size_t>(random.Range(0, static_cast<int>(list.size())))];
    }
    // Items carry an integer weight (read by `weight`). The list itself when count <= 0 or count >=
    // its size (no copy); otherwise `out` filled with count items, heavier ones likelier first.
    // The sum of weights is taken in 64 bits; a non-positive sum adds no random term.
    template <typename T, typename W>
    static const std::vector<T>& GetRandomList(const std::vector<T>& list, int count, W&& weight, std::vector<T>& out) {
        return GetRandomList(list, count, std::forward<W>(weight), out, static_cast<uint32_t>(GetRandomSeed()));
    }
    template <typename T, typename W>
    static const std::vector<T>& GetRandomList(const std::vector<T>& list, int count, W&& weight, std::vector<T>& out,
                                               uint32_t seed) {
        if (count <= 0 || static_cast<size_t>(count) >= list.size()) return list;
        int64_t sum = 0;
        for (const T& v : list) sum += static_cast<int64_t>(weight(v)) + 1;
        std::mt19937_64 gen(seed);
        std::vector<std::pair<size_t, int64_t>> scores;
        scores.reserve(list.size());
        for (size_t i = 0; i < list.size(); ++i) {
            int64_t r = sum > 0 ? std::uniform_int_distribution<int64_t>(0, sum - 1)(gen) : 0;
            scores.push_back({i, static_cast<int64_t>(weight(list[i])) + r + 1});
        }
        std::stable_sort(scores.begin(), scores.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
        out.clear();
        for (int i = 0; i < count; ++i) out.push_back(list[scores[static_cast<size_t>(i)].first]);
        return out;
    }
    // From the first item, the one with the greatest (smallest) key; null items after the first are
    // skipped; ties keep the earlier item.
    template <typename T, typename F>
    static std::optional<T> Max(const std::vector<T>& list, F&& key) { return Extreme(list, key, true, true); }
    template <typename T, typename F>
    static std::optional<T> Min(const std::vector<T>& list, F&& key) { return Extreme(list, key, false, true); }
    // In place: each position against every later one, swapped when out of order (not stable).
    template <typename T, typename F>
    static void OrderBy(std::vector<T>& list, F&& key) { PairSort(list, key, false); }
    template <typename T, typename F>
    static void OrderByDescending(std::vector<T>& list, F&& key) { PairSort(list, key, true); }
    // Each item in turn inserted at a random position from 0 to the new list's count.
    template <typename T>
    static std::vector<T> RandomSortList(const std::vector<T>& list, engine::Random& random) {
        std::vector<T> out;
        out.reserve(list.size());
        for (const T& v : list) {
            int at = random.Range(0, static_cast<int>(out.size()) + 1);
            out.insert(out.begin() + at, v);
        }
        LogRandomSortCount(out.size());
        return out;
    }
    template <typename T, typename F>
    static auto ToDictionary(const std::vector<T>& list, F&& key) {
        std::map<std::decay_t<decltype(key(list.front()))>, std::vector<T>> out;
        for (const T& v : list) out[key(v)].push_back(v);
        return out;
    }
    static int32_t GetRandomSeed() { return GetRandomSeedBytes(); }

    template <typename T, typename F>
    static std::optional<T> Extreme(const std::vector<T>& list, F& key, bool greatest, bool skipNulls) {
        if (list.empty()) return std::nullopt;
        size_t best = 0;
        for (size_t i = 1; i < list.size(); ++i) {
            if (skipNulls && list_detail::IsNull(list[i])) continue;
            if (greatest ? key(list[best]) < key(list[i]) : key(list[i]) < key(list[best])) best = i;
        }
        return list[best];
    }
    template <typename T, typename F>
    static void PairSort(std::vector<T>& list, F& key, bool descending) {
        for (size_t i = 0; i < list.size(); ++i)
            for (size_t j = i + 1; j < list.size(); ++j)
                if (descending ? key(list[i]) < key(list[j]) : key(list[j]) < key(list[i])) std::swap(list[i], list[j]);
    }
};

class ArrayHelper {
public:
    // In place: each index i from 0 swapped with a random index in [0, length).
    template <typename T>
    static std::vector<T>& Disrupted(std::vector<T>& arr) { return Disrupted(arr, static_cast<uint32_t>(ListHelper::GetRandomSeed())); }
    template <typename T>
    static std::vector<T>& Disrupted(std::vector<T>& arr, uint32_t seed) {
        if (arr.empty()) return arr;
        std::mt19937 gen(seed);
        std::uniform_int_distribution<size_t> pick(0, arr.size() - 1);
        for (size_t i = 0; i < arr.size(); ++i) std::swap(arr[i], arr[pick(gen)]);
        return arr;
    }
    // Null items reach the handler too.
    template <typename T, typename F>
    static std::optional<T> Find(const std::vector<T>& arr, F&& handler) {
        for (const T& v : arr)
            if (handler(v)) return v;
        return std::nullopt;
    }
    template <typename T, typename F>
    static std::vector<T> FindAll(const std::vector<T>& arr, F&& handler) {
        std::vector<T> out;
        for (const T& v : arr)
            if (handler(v)) out.push_back(v);
        return out;
    }
    template <typename T, typename F>
    static std::optional<T> Max(const std::vector<T>& arr, F&& key) { return ListHelper::Extreme(arr, key, true, true); }
    // Unlike Max, null items are compared too: the key must accept them.
    template <typename T, typename F>
    static std::optional<T> Min(const std::vector<T>& arr, F&& key) { return ListHelper::Extreme(arr, key, false, false); }
    template <typename T, typename F>
    static void OrderBy(std::vector<T>& arr, F&& key) { ListHelper::PairSort(arr, key, false); }
    template <typename T, typename F>
    static void OrderByDescending(std::vector<T>& arr, F&& key) { ListHelper::PairSort(arr, key, true); }
    template <typename T, typename F>
    static auto Select(const std::vector<T>& arr, F&& key) {
        std::vector<std::decay_t<decltype(key(arr.front()))>> out;
        out.reserve(arr.size());
        for (const T& v : arr) out.push_back(key(v));
        return out;
    }
};

}  // namespace horde
