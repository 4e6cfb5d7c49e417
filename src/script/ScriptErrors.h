#pragma once
// Failures of a call into the scripts, raised at the native call site. A script error itself
// arrives as lua::LuaException.
#include <stdexcept>

namespace horde::script {

// The script returned a value of a kind the caller's result type cannot take.
class InvalidCastException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The script returned a number outside the range of the caller's integer type.
class OverflowException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A script entry point was called before the scripts bound it.
class NullReferenceException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace horde::script
