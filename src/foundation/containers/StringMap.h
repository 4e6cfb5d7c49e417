#pragma once
// String-keyed hash maps that are searched with a string_view (or a literal) without building a
// std::string for each look-up.
//
//   horde::StringMap<int> m;  m.emplace("boss", 1);  m.find(std::string_view("boss"));
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace horde {

struct TransparentStringHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

template <typename V>
using StringMap = std::unordered_map<std::string, V, TransparentStringHash, std::equal_to<>>;

}  // namespace horde
