#pragma once
// The outcome of a transform over caller input: the value, or why the input was refused.
// Malformed input (short buffers, bad hex or Base64, bad padding) is an expected failure.
#include <optional>
#include <string>
#include <utility>

namespace horde::platform::crypto {

template <typename T>
struct CryptoResult {
    std::optional<T> value;
    std::string error;  // empty on success

    explicit operator bool() const { return value.has_value(); }
    const T& operator*() const { return *value; }
    T& operator*() { return *value; }
    const T* operator->() const { return &*value; }
    T* operator->() { return &*value; }

    static CryptoResult Ok(T v) { return {std::move(v), {}}; }
    static CryptoResult Fail(std::string why) { return {std::nullopt, std::move(why)}; }
};

}  // namespace horde::platform::crypto
