/*
 * Ends a failed ResultCast conversion by throwing, with a message that names the script value and
 * the native type wanted.
 */
#include "script/ResultCast.h"

#include <fmt/format.h>

namespace horde::script::detail {

void ThrowInvalidCast(lua_State* L, int index, const char* target) {
    throw InvalidCastException(
        fmt::format("cannot convert a script {} to {}", lua::detail::TypeNameAt(L, index), target));
}

void ThrowOverflow(lua_State* L, int index, int bits, bool isSigned) {
    lua_pushvalue(L, index);  // a copy, so the caller's slot keeps its number
    // The text is copied into a std::string before the pop, because Lua may collect its own string
    // once off the stack.
    const std::string value = lua_tostring(L, -1);
    lua_pop(L, 1);
    throw OverflowException(fmt::format("script number {} is out of range for a {} {}-bit integer", value,
                                        isSigned ? "signed" : "unsigned", bits));
}

}  // namespace horde::script::detail
