#pragma once
// The result of work that can fail for ordinary reasons (a missing file, a bad catalog, a refused
// download): a value or an error text, never an exception.
//
//   Outcome<ContentCatalog> c = ContentCatalog::Parse(text);
//   if (!c) Debug::LogError(c.error());
#include "engine/core/Assert.h"
#include <optional>
#include <string>
#include <utility>

namespace horde::engine {

struct Failure {
    std::string error;
};

template <typename T = void>
class [[nodiscard]] Outcome {
public:
    Outcome(T value) : value_(std::move(value)) {}  // NOLINT: implicit on purpose
    Outcome(Failure f) : error_(std::move(f.error)) {  // NOLINT
        if (error_.empty()) error_ = "failed";
    }

    bool ok() const { return value_.has_value(); }
    explicit operator bool() const { return ok(); }
    const T& value() const& {
        HORDE_ASSERT(ok(), "value() of a failed outcome");
        return *value_;
    }
    T& value() & {
        HORDE_ASSERT(ok(), "value() of a failed outcome");
        return *value_;
    }
    T&& value() && {
        HORDE_ASSERT(ok(), "value() of a failed outcome");
        return std::move(*value_);
    }
    const std::string& error() const { return error_; }

private:
    std::optional<T> value_;
    std::string error_;
};

template <>
class [[nodiscard]] Outcome<void> {
public:
    Outcome() = default;
    Outcome(Failure f) : failed_(true), error_(std::move(f.error)) {  // NOLINT
        if (error_.empty()) error_ = "failed";
    }
    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    const std::string& error() const { return error_; }

private:
    bool failed_ = false;
    std::string error_;
};

}  // namespace horde::engine
