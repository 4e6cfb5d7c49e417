#pragma once
// Small helpers shared by the binding tests.
#include <string>

#include "engine/lua/LuaEnv.h"

namespace horde::lua::test {

// The first result of `return <expression>` as T.
template <typename T>
T Eval(LuaEnv& env, const std::string& expression) {
    return env.LoadString("return " + expression).Call<T>();
}

// The error text a chunk raises; empty when it runs clean.
inline std::string ErrorOf(LuaEnv& env, const std::string& chunk) {
    try {
        env.DoString(chunk);
    } catch (const LuaException& e) {
        return e.Message();
    }
    return {};
}

}  // namespace horde::lua::test
