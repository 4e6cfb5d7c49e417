#pragma once
// What a script function's result becomes on the native side. Nil (or no result) gives the
// default of T; otherwise:
//   integers   a script integer exactly, OverflowException outside T's range; a fractional
//              number at the nearest integer, halves to even (2.5 -> 2, 3.5 -> 4), range-checked
//              the same way (NaN and infinities overflow); a numeric text converts like its number
//   bool       a script boolean
//   float, double  a script number
//   std::string    a script string, or a number as its text
//   LuaTable, LuaFunction  a script table / function, kept by reference
//   LuaValue   anything
//   T*         a native object of class T (nullptr once destroyed)
// Anything else is an InvalidCastException.
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>

#include "engine/lua/LuaStack.h"
#include "script/ScriptErrors.h"

namespace horde::script {

namespace detail {
[[noreturn]] void ThrowInvalidCast(lua_State* L, int index, const char* target);
[[noreturn]] void ThrowOverflow(lua_State* L, int index, int bits, bool isSigned);

inline double RoundHalfToEven(double d) {
    double r = std::floor(d);
    const double frac = d - r;  // exact for every double
    if (frac > 0.5 || (frac == 0.5 && std::fmod(r, 2.0) != 0.0)) r += 1.0;
    return r;
}

template <typename T>
struct ResultCast;

template <typename I>
    requires(std::is_integral_v<I> && !std::is_same_v<I, bool>)
struct ResultCast<I> {
    static constexpr int kBits = std::numeric_limits<I>::digits + (std::is_signed_v<I> ? 1 : 0);
    static I From(lua_State* L, int index) {
        int isNumber = 0;
        const lua_Integer v = lua_tointegerx(L, index, &isNumber);  // integral values, also as text
        if (isNumber) [[likely]] {
            if (!std::in_range<I>(v)) ThrowOverflow(L, index, kBits, std::is_signed_v<I>);
            return static_cast<I>(v);
        }
        const double d = lua_tonumberx(L, index, &isNumber);
        if (!isNumber) {
            if (lua_type(L, index) <= LUA_TNIL) return 0;
            ThrowInvalidCast(L, index, "an integer");
        }
        const double r = RoundHalfToEven(d);
        constexpr double lo = static_cast<double>(std::numeric_limits<I>::min());
        constexpr double hiExclusive = static_cast<double>(std::numeric_limits<I>::max()) + 1.0;  // 2^digits
        if (!(r >= lo && r < hiExclusive)) ThrowOverflow(L, index, kBits, std::is_signed_v<I>);
        return static_cast<I>(r);
    }
};

template <typename E>
    requires std::is_enum_v<E>
struct ResultCast<E> {
    static E From(lua_State* L, int index) {
        return static_cast<E>(ResultCast<std::underlying_type_t<E>>::From(L, index));
    }
};

template <>
struct ResultCast<bool> {
    static bool From(lua_State* L, int index) {
        const int t = lua_type(L, index);
        if (t <= LUA_TNIL) return false;
        if (t != LUA_TBOOLEAN) ThrowInvalidCast(L, index, "a boolean");
        return lua_toboolean(L, index) != 0;
    }
};

template <typename F>
    requires std::is_floating_point_v<F>
struct ResultCast<F> {
    static F From(lua_State* L, int index) {
        const int t = lua_type(L, index);
        if (t <= LUA_TNIL) return 0;
        if (t != LUA_TNUMBER) ThrowInvalidCast(L, index, "a number");
        return static_cast<F>(lua_tonumber(L, index));
    }
};

template <>
struct ResultCast<std::string> {
    static std::string From(lua_State* L, int index) {
        const int t = lua_type(L, index);
        if (t <= LUA_TNIL) return {};
        if (t != LUA_TSTRING && t != LUA_TNUMBER) ThrowInvalidCast(L, index, "a string");
        return lua::LuaStack<std::string>::Check(L, index);
    }
};

template <typename T>
struct ResultCast<std::optional<T>> {
    static std::optional<T> From(lua_State* L, int index) {
        if (lua_type(L, index) <= LUA_TNIL) return std::nullopt;
        return ResultCast<T>::From(L, index);
    }
};

template <>
struct ResultCast<lua::LuaTable> {
    static lua::LuaTable From(lua_State* L, int index) {
        const int t = lua_type(L, index);
        if (t > LUA_TNIL && t != LUA_TTABLE) ThrowInvalidCast(L, index, "a table");
        return lua::LuaTable(L, index);
    }
};

template <>
struct ResultCast<lua::LuaFunction> {
    static lua::LuaFunction From(lua_State* L, int index) {
        const int t = lua_type(L, index);
        if (t > LUA_TNIL && t != LUA_TFUNCTION) ThrowInvalidCast(L, index, "a function");
        return lua::LuaFunction(L, index);
    }
};

template <>
struct ResultCast<lua::LuaValue> {
    static lua::LuaValue From(lua_State* L, int index) { return lua::LuaValue::FromStack(L, index); }
};

template <typename T>
struct ResultCast<T*> {
    static T* From(lua_State* L, int index) {
        if (lua_type(L, index) <= LUA_TNIL) return nullptr;
        const lua::LuaObject* o = lua::detail::ToObject(L, index);
        if (!o || !o->IsA<T>()) ThrowInvalidCast(L, index, lua::detail::DisplayName(&lua::TagOf<T>()));
        return o->Get<T>();
    }
};

}  // namespace detail

// The value at index as T, by the rules above.
template <typename T>
T CastResult(lua_State* L, int index) {
    return detail::ResultCast<T>::From(L, index);
}

}  // namespace horde::script
