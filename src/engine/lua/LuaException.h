#pragma once
// Errors that cross between native code and the scripts.
#include <stdexcept>
#include <string>

namespace horde::lua {

// A script error that reached native code: the script's message and the stack it was raised on.
// what() is the message followed by the traceback.
class LuaException : public std::runtime_error {
public:
    explicit LuaException(std::string message, std::string traceback = {});

    const std::string& Message() const { return message_; }
    const std::string& Traceback() const { return traceback_; }

private:
    std::string message_;
    std::string traceback_;
};

// A script value that does not fit the native type it was asked for ("number expected, got
// string"), or a native value that cannot be handed to the scripts.
class LuaTypeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The same, for a numbered argument of a bound native function; the binding reports it as
// "bad argument #2 to 'Connect' (number expected, got string)".
class LuaArgError : public LuaTypeError {
public:
    LuaArgError(int index, const std::string& detail) : LuaTypeError(detail), index_(index) {}
    int Index() const { return index_; }

private:
    int index_;
};

}  // namespace horde::lua
