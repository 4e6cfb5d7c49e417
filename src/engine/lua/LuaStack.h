#pragma once
// How each C++ type crosses the Lua stack. LuaStack<T>::Push(L, value) pushes one value;
// LuaStack<T>::Check(L, index) reads one, throwing LuaArgError(index, "...") when it does not fit.
//
//   bool                      boolean (nil reads as false)
//   integers, enums           integer; a number with an exact integer value is accepted, a
//                             fractional or out-of-range one is an error
//   float, double             number
//   std::string               string (copied); a number is read as its text
//   std::string_view, const char*, std::span<const uint8_t>
//                             string, viewed in place: only valid while the value is on the stack
//   std::vector<uint8_t>      bytes: a string, copied
//   std::vector<T>            a sequence table
//   std::optional<T>          nil or a T
//   LuaTable, LuaFunction, LuaRef, LuaValue, LuaObject, LuaCallback
//   std::function<R(A...)>    pushed as a native callback; read from a script function
//   T*, T&, engine::Handle<T>, std::shared_ptr<T>  for a registered class T: a native object
//                             (a destroyed engine object reads as nullptr, and as an error for T&)
//   T by value                a registered non-engine class: pushed as a shared copy
//
// Everything here throws C++ exceptions; the binding turns them into script errors at the edge
// of a bound function (see detail::Protect).
#include <cstddef>
#include <limits>
#include <new>
#include <optional>
#include <span>
#include <tuple>
#include <utility>

#include "engine/lua/LuaException.h"
#include "engine/lua/LuaTypes.h"

namespace horde::lua {

namespace detail {

// "X expected, got Y" as a LuaArgError for the value at index.
[[noreturn]] void ThrowExpected(lua_State* L, int index, std::string_view expected);
std::string TypeNameAt(lua_State* L, int index);  // __name of a native object, else the Lua type

void PushObject(lua_State* L, const LuaObject& object);  // nil for an empty or destroyed object
const LuaObject* ToObject(lua_State* L, int index);       // our native object at index, else nullptr

// [key] -> [value]: t[key] honouring __index, run protected when the table has a metatable.
void GetField(lua_State* L, int table);
// [key, value] -> []: t[key] = value honouring __newindex, protected likewise.
void SetField(lua_State* L, int table);

// Message handler for protected calls: appends a traceback to the error text.
int MessageHandler(lua_State* L);
// Pops the error a protected call left at the top, restores the stack and throws LuaException.
[[noreturn]] void ThrowCallError(lua_State* L, int restoreTop);

struct StackRestore {
    lua_State* L;
    int top;
    ~StackRestore() { lua_settop(L, top); }
};

template <typename T>
inline constexpr bool kIsTuple = false;
template <typename... A>
inline constexpr bool kIsTuple<std::tuple<A...>> = true;

}  // namespace detail

struct ValueConversion {
    static constexpr bool kNativeClass = false;
};

// Primary template: any other class is a native object, crossing by value as a shared copy (or,
// for engine objects, by identity).
template <typename T, typename Enable = void>
struct LuaStack {
    static_assert(std::is_class_v<T>, "no script conversion for this type");
    static constexpr bool kNativeClass = true;

    static void Push(lua_State* L, const T& value) {
        if constexpr (std::is_base_of_v<engine::Object, T>) {
            detail::PushObject(L, LuaObject::Of(&value));
        } else {
            static_assert(std::is_copy_constructible_v<T>, "a native class pushed by value must be copyable");
            detail::PushObject(L, LuaObject::Shared(std::make_shared<T>(value)));
        }
    }
    static T Check(lua_State* L, int index);
};

// A live native T at index, or LuaArgError (nil, wrong type, destroyed).
template <typename T>
T& CheckRef(lua_State* L, int index) {
    const LuaObject* o = detail::ToObject(L, index);
    if (!o || !o->IsA<T>()) detail::ThrowExpected(L, index, detail::DisplayName(&TagOf<T>()));
    T* p = o->Get<T>();
    if (!p) throw LuaArgError(index, std::string(detail::DisplayName(&TagOf<T>())) + " has been destroyed");
    return *p;
}

template <typename T, typename Enable>
T LuaStack<T, Enable>::Check(lua_State* L, int index) {
    static_assert(!std::is_base_of_v<engine::Object, T>, "engine objects cross by pointer, reference or Handle");
    return CheckRef<T>(L, index);
}

template <typename T>
inline constexpr bool kNativeClass = LuaStack<T>::kNativeClass;

template <>
struct LuaStack<bool> : ValueConversion {
    static void Push(lua_State* L, bool v) { lua_pushboolean(L, v); }
    static bool Check(lua_State* L, int index) {
        const int t = lua_type(L, index);
        if (t != LUA_TBOOLEAN && t > LUA_TNIL) detail::ThrowExpected(L, index, "boolean");
        return lua_toboolean(L, index) != 0;
    }
};

template <typename I>
struct LuaStack<I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool>>> : ValueConversion {
    static void Push(lua_State* L, I v) {
        if constexpr (std::is_unsigned_v<I> && sizeof(I) >= sizeof(lua_Integer)) {
            if (v > static_cast<I>(std::numeric_limits<lua_Integer>::max()))
                throw LuaTypeError("integer too large for a script integer");
        }
        lua_pushinteger(L, static_cast<lua_Integer>(v));
    }
    static I Check(lua_State* L, int index) {
        if (lua_type(L, index) != LUA_TNUMBER) detail::ThrowExpected(L, index, "number");
        int isInteger = 0;
        const lua_Integer v = lua_tointegerx(L, index, &isInteger);
        if (!isInteger) throw LuaArgError(index, "number has no integer representation");
        if (!std::in_range<I>(v)) throw LuaArgError(index, "integer out of range");
        return static_cast<I>(v);
    }
};

// A plain integer is accepted wherever an enumeration is expected.
template <typename E>
struct LuaStack<E, std::enable_if_t<std::is_enum_v<E>>> : ValueConversion {
    using U = std::underlying_type_t<E>;
    static void Push(lua_State* L, E v) { LuaStack<U>::Push(L, static_cast<U>(v)); }
    static E Check(lua_State* L, int index) { return static_cast<E>(LuaStack<U>::Check(L, index)); }
};

template <typename F>
struct LuaStack<F, std::enable_if_t<std::is_floating_point_v<F>>> : ValueConversion {
    static void Push(lua_State* L, F v) { lua_pushnumber(L, static_cast<lua_Number>(v)); }
    static F Check(lua_State* L, int index) {
        if (lua_type(L, index) != LUA_TNUMBER) detail::ThrowExpected(L, index, "number");
        return static_cast<F>(lua_tonumber(L, index));
    }
};

template <>
struct LuaStack<std::nullptr_t> : ValueConversion {
    static void Push(lua_State* L, std::nullptr_t) { lua_pushnil(L); }
};

template <>
struct LuaStack<std::string_view> : ValueConversion {
    static void Push(lua_State* L, std::string_view v) { lua_pushlstring(L, v.data(), v.size()); }
    // A number at index is converted to its text in place.
    static std::string_view Check(lua_State* L, int index) {
        const int t = lua_type(L, index);
        if (t != LUA_TSTRING && t != LUA_TNUMBER) detail::ThrowExpected(L, index, "string");
        size_t n = 0;
        const char* s = lua_tolstring(L, index, &n);
        return {s, n};
    }
};

template <>
struct LuaStack<std::string> : ValueConversion {
    static void Push(lua_State* L, const std::string& v) { lua_pushlstring(L, v.data(), v.size()); }
    static std::string Check(lua_State* L, int index) {
        const int t = lua_type(L, index);
        if (t == LUA_TSTRING) {
            size_t n = 0;
            const char* s = lua_tolstring(L, index, &n);
            return {s, n};
        }
        if (t != LUA_TNUMBER) detail::ThrowExpected(L, index, "string");
        lua_pushvalue(L, index);  // convert a copy: the caller's slot keeps its number
        size_t n = 0;
        const char* s = lua_tolstring(L, -1, &n);
        std::string out(s, n);
        lua_pop(L, 1);
        return out;
    }
};

template <>
struct LuaStack<const char*> : ValueConversion {
    static void Push(lua_State* L, const char* v) {
        if (v) lua_pushstring(L, v);
        else lua_pushnil(L);
    }
    static const char* Check(lua_State* L, int index) {
        if (lua_isnoneornil(L, index)) return nullptr;
        return LuaStack<std::string_view>::Check(L, index).data();
    }
};
template <>
struct LuaStack<char*> : LuaStack<const char*> {};

// Bytes cross as strings, copied.
template <>
struct LuaStack<std::vector<uint8_t>> : ValueConversion {
    static void Push(lua_State* L, const std::vector<uint8_t>& v) {
        lua_pushlstring(L, reinterpret_cast<const char*>(v.data()), v.size());
    }
    static std::vector<uint8_t> Check(lua_State* L, int index) {
        if (lua_type(L, index) != LUA_TSTRING) detail::ThrowExpected(L, index, "string");
        size_t n = 0;
        const auto* s = reinterpret_cast<const uint8_t*>(lua_tolstring(L, index, &n));
        return {s, s + n};
    }
};

template <>
struct LuaStack<std::span<const uint8_t>> : ValueConversion {
    static void Push(lua_State* L, std::span<const uint8_t> v) {
        lua_pushlstring(L, reinterpret_cast<const char*>(v.data()), v.size());
    }
    static std::span<const uint8_t> Check(lua_State* L, int index) {
        if (lua_type(L, index) != LUA_TSTRING) detail::ThrowExpected(L, index, "string");
        size_t n = 0;
        const auto* s = reinterpret_cast<const uint8_t*>(lua_tolstring(L, index, &n));
        return {s, n};
    }
};

template <typename T>
struct LuaStack<std::vector<T>, std::enable_if_t<!std::is_same_v<T, uint8_t>>> : ValueConversion {
    static void Push(lua_State* L, const std::vector<T>& v) {
        lua_createtable(L, static_cast<int>(v.size()), 0);
        lua_Integer i = 1;
        for (const auto& e : v) {
            LuaStack<T>::Push(L, e);
            lua_rawseti(L, -2, i++);
        }
    }
    static std::vector<T> Check(lua_State* L, int index) {
        if (!lua_istable(L, index)) detail::ThrowExpected(L, index, "table");
        index = lua_absindex(L, index);
        const lua_Integer n = static_cast<lua_Integer>(lua_rawlen(L, index));
        std::vector<T> out;
        out.reserve(static_cast<size_t>(n));
        for (lua_Integer i = 1; i <= n; ++i) {
            lua_rawgeti(L, index, i);
            detail::StackRestore pop{L, lua_gettop(L) - 1};
            out.push_back(LuaStack<T>::Check(L, -1));
        }
        return out;
    }
};

template <typename T>
struct LuaStack<std::optional<T>> : ValueConversion {
    static void Push(lua_State* L, const std::optional<T>& v) {
        if (v) LuaStack<T>::Push(L, *v);
        else lua_pushnil(L);
    }
    static std::optional<T> Check(lua_State* L, int index) {
        if (lua_isnoneornil(L, index)) return std::nullopt;
        return LuaStack<T>::Check(L, index);
    }
};

template <>
struct LuaStack<LuaRef> : ValueConversion {
    static void Push(lua_State* L, const LuaRef& v) { v.Push(L); }
    static LuaRef Check(lua_State* L, int index) { return LuaRef(L, index); }
};

template <>
struct LuaStack<LuaTable> : ValueConversion {
    static void Push(lua_State* L, const LuaTable& v) { v.Push(L); }
    static LuaTable Check(lua_State* L, int index) {
        const int t = lua_type(L, index);
        if (t != LUA_TTABLE && t > LUA_TNIL) detail::ThrowExpected(L, index, "table");
        return LuaTable(L, index);
    }
};

template <>
struct LuaStack<LuaFunction> : ValueConversion {
    static void Push(lua_State* L, const LuaFunction& v) { v.Push(L); }
    static LuaFunction Check(lua_State* L, int index) {
        const int t = lua_type(L, index);
        if (t != LUA_TFUNCTION && t > LUA_TNIL) detail::ThrowExpected(L, index, "function");
        return LuaFunction(L, index);
    }
};

template <>
struct LuaStack<LuaValue> : ValueConversion {
    static void Push(lua_State* L, const LuaValue& v) { v.Push(L); }
    static LuaValue Check(lua_State* L, int index) { return LuaValue::FromStack(L, index); }
};

template <>
struct LuaStack<LuaObject> : ValueConversion {
    static void Push(lua_State* L, const LuaObject& v) { detail::PushObject(L, v); }
    static LuaObject Check(lua_State* L, int index) {
        if (lua_isnoneornil(L, index)) return {};
        const LuaObject* o = detail::ToObject(L, index);
        if (!o) detail::ThrowExpected(L, index, "native object");
        return *o;
    }
};

template <>
struct LuaStack<LuaCallback> : ValueConversion {
    static void Push(lua_State* L, const LuaCallback& v) { v.Push(L); }
};

template <typename T>
struct LuaStack<T*, std::enable_if_t<std::is_class_v<T>>> : ValueConversion {
    static void Push(lua_State* L, T* v) { detail::PushObject(L, LuaObject::Of(v)); }
    // nil and a destroyed engine object read as nullptr.
    static T* Check(lua_State* L, int index) {
        if (lua_isnoneornil(L, index)) return nullptr;
        const LuaObject* o = detail::ToObject(L, index);
        if (!o || !o->IsA<T>()) detail::ThrowExpected(L, index, detail::DisplayName(&TagOf<T>()));
        return o->Get<T>();
    }
};

template <typename T>
struct LuaStack<engine::Handle<T>> : ValueConversion {
    static void Push(lua_State* L, const engine::Handle<T>& v) { detail::PushObject(L, LuaObject::Of(v.Get())); }
    static engine::Handle<T> Check(lua_State* L, int index) {
        if (lua_isnoneornil(L, index)) return {};
        const LuaObject* o = detail::ToObject(L, index);
        if (!o || o->Hold() != NativeHold::Engine || !o->IsA<T>())
            detail::ThrowExpected(L, index, detail::DisplayName(&TagOf<T>()));
        return engine::Handle<T>(o->Id());
    }
};

template <typename T>
struct LuaStack<std::shared_ptr<T>> : ValueConversion {
    static void Push(lua_State* L, const std::shared_ptr<T>& v) { detail::PushObject(L, LuaObject::Shared(v)); }
    static std::shared_ptr<T> Check(lua_State* L, int index) {
        if (lua_isnoneornil(L, index)) return {};
        const LuaObject* o = detail::ToObject(L, index);
        if (!o || o->Hold() != NativeHold::Shared || !o->IsA<T>())
            detail::ThrowExpected(L, index, std::string("shared ") + detail::DisplayName(&TagOf<T>()));
        return o->GetShared<T>();
    }
};

template <typename R, typename... A>
struct LuaStack<std::function<R(A...)>> : ValueConversion {
    static void Push(lua_State* L, const std::function<R(A...)>& v) {
        if (v) LuaCallback::From(v).Push(L);
        else lua_pushnil(L);
    }
    // A script function, called on the main thread whenever the native side invokes it.
    static std::function<R(A...)> Check(lua_State* L, int index) {
        LuaFunction f = LuaStack<LuaFunction>::Check(L, index);
        if (f.IsNil()) return {};
        return [f = std::move(f)](A... args) -> R { return f.template Call<R>(args...); };
    }
};

// ---------------------------------------------------------------------------------------------
// Calling native code from the stack: argument unpacking, result pushing.
namespace detail {

// One parameter of a bound function. References to native classes bind to the live object;
// everything else is read by value.
template <typename P>
struct Arg {
    using D = std::remove_cvref_t<P>;
    static constexpr bool kRef = std::is_reference_v<P> && kNativeClass<D>;
    using Stored = std::conditional_t<kRef, D*, D>;

    static Stored Get(lua_State* L, int index) {
        if constexpr (kRef) return &CheckRef<D>(L, index);
        else return LuaStack<D>::Check(L, index);
    }
    static P Use(Stored& s) {
        if constexpr (kRef) return *s;
        else if constexpr (std::is_lvalue_reference_v<P>) return s;
        else return std::move(s);
    }
};

// Pushes what a native function returned as R; returns the number of values pushed.
template <typename R, typename V>
int PushResult(lua_State* L, V&& value) {
    using D = std::remove_cvref_t<R>;
    if constexpr (kIsTuple<D>) {
        std::apply([L](const auto&... e) { (LuaStack<std::remove_cvref_t<decltype(e)>>::Push(L, e), ...); }, value);
        return static_cast<int>(std::tuple_size_v<D>);
    } else if constexpr (std::is_lvalue_reference_v<R> && kNativeClass<D>) {
        LuaStack<std::remove_reference_t<R>*>::Push(L, &value);
        return 1;
    } else {
        LuaStack<D>::Push(L, value);
        return 1;
    }
}

template <typename Fn>
struct Invoker;

template <typename R, typename... A>
struct Invoker<R(A...)> {
    // Reads A... from stack index `first` on, calls `call` with them and pushes its result.
    template <typename Call>
    static int Run(lua_State* L, int first, Call&& call) {
        return RunImpl(L, first, call, std::index_sequence_for<A...>{});
    }

private:
    template <typename Call, size_t... I>
    static int RunImpl(lua_State* L, [[maybe_unused]] int first, Call& call, std::index_sequence<I...>) {
        // Braced initialisation reads the arguments left to right.
        [[maybe_unused]] std::tuple<typename Arg<A>::Stored...> args{Arg<A>::Get(L, first + static_cast<int>(I))...};
        if constexpr (std::is_void_v<R>) {
            call(Arg<A>::Use(std::get<I>(args))...);
            return 0;
        } else {
            return PushResult<R>(L, call(Arg<A>::Use(std::get<I>(args))...));
        }
    }
};

// Signatures of callables.
template <typename F>
struct MemberFn;
#define HORDE_LUA_MEMBER_FN(QUALS)                       \
    template <typename R, typename C, typename... A>     \
    struct MemberFn<R (C::*)(A...) QUALS> {              \
        using Class = C;                                 \
        using Fn = R(A...);                              \
    };
HORDE_LUA_MEMBER_FN()
HORDE_LUA_MEMBER_FN(const)
HORDE_LUA_MEMBER_FN(noexcept)
HORDE_LUA_MEMBER_FN(const noexcept)
HORDE_LUA_MEMBER_FN(&)
HORDE_LUA_MEMBER_FN(const&)
#undef HORDE_LUA_MEMBER_FN

// The plain signature R(A...) of a function pointer or a functor (lambda, std::function).
template <typename F, typename = void>
struct FreeFn {
    using Fn = typename MemberFn<decltype(&F::operator())>::Fn;
};
template <typename R, typename... A>
struct FreeFn<R (*)(A...)> {
    using Fn = R(A...);
};
template <typename R, typename... A>
struct FreeFn<R (*)(A...) noexcept> {
    using Fn = R(A...);
};
template <typename R, typename... A>
struct FreeFn<R(A...)> {
    using Fn = R(A...);
};

template <typename Fn>
struct FnParts;
template <typename R, typename... A>
struct FnParts<R(A...)> {
    using Ret = R;
    static constexpr size_t kArity = sizeof...(A);
    template <size_t I>
    using ArgAt = std::tuple_element_t<I, std::tuple<A...>>;
};
// R(Self, A...) -> R(A...)
template <typename Fn>
struct DropFirst;
template <typename R, typename S, typename... A>
struct DropFirst<R(S, A...)> {
    using Fn = R(A...);
    using First = S;
};

// ---------------------------------------------------------------------------------------------
// Native functions as script closures. The callable lives in a userdata upvalue; Protect turns
// any C++ exception into a script error at this edge, so none crosses the interpreter raw.
struct CallableBase {
    std::string name;
    bool method = false;    // called with ':' - the object is argument 1
    bool property = false;  // called by a metamethod (a property read or write), not by the script
};

template <typename F>
struct Callable final : CallableBase {
    explicit Callable(F f) : fn(std::move(f)) {}
    F fn;
};

// Raises a script error with message, prefixed with the script position unless `located`: the
// position of the function `level` calls up (1: the caller of the native function).
[[noreturn]] void RaiseError(lua_State* L, const std::string& message, bool located = false, int level = 1);
std::string ArgErrorText(const CallableBase& callable, int index, const char* detail);

template <typename F>
int Protect(lua_State* L, const CallableBase& callable, F&& body) {
    std::string message;
    bool located = false;
    try {
        return body();
    } catch (void*) {
        throw;  // the interpreter's own error unwinding: the C++ build throws a pointer
    } catch (const LuaArgError& e) {
        message = ArgErrorText(callable, e.Index(), e.what());
    } catch (const LuaException& e) {
        message = e.Message();  // a script error coming back through native code keeps its position
        located = true;
    } catch (const std::exception& e) {
        message = e.what();
    } catch (...) {
        message = "unknown native exception";
    }
    // A property's function runs inside the metamethod the script's field access called: the
    // script is one level further up.
    RaiseError(L, message, located, callable.property ? 2 : 1);
}

template <typename H>
inline char kCallableGcKey = 0;  // its address keys H's metatable in the registry

// The box at index when it is one of H's, else nullptr. The debug library lets scripts reach the
// box and its __gc, so neither the argument nor the box's contents are taken on trust.
template <typename H>
std::optional<H>* CallableBox(lua_State* L, int index) {
    if (lua_type(L, index) != LUA_TUSERDATA || !lua_getmetatable(L, index)) return nullptr;
    lua_rawgetp(L, LUA_REGISTRYINDEX, &kCallableGcKey<H>);
    const bool ours = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    return ours ? static_cast<std::optional<H>*>(lua_touserdata(L, index)) : nullptr;
}

template <typename H>
int CallableThunk(lua_State* L) {
    std::optional<H>* box = CallableBox<H>(L, lua_upvalueindex(1));  // debug.setupvalue can swap it
    if (!box || !*box) return luaL_error(L, "native function has been released");
    H& h = **box;
    return Protect(L, h, [&] { return h.fn(L); });
}

template <typename H>
int CallableGc(lua_State* L) {
    if (std::optional<H>* box = CallableBox<H>(L, 1)) box->reset();  // emptied, never freed twice
    return 0;
}

// Pushes a closure running body(L) -> result count.
template <typename Body>
void PushNative(lua_State* L, std::string name, Body body, bool method = false, bool property = false) {
    using H = Callable<Body>;
    static_assert(alignof(std::optional<H>) <= alignof(std::max_align_t));
    void* storage = lua_newuserdatauv(L, sizeof(std::optional<H>), 0);
    auto* box = new (storage) std::optional<H>(std::in_place, std::move(body));
    H* h = &box->value();
    h->name = std::move(name);
    h->method = method;
    h->property = property;
    if (lua_rawgetp(L, LUA_REGISTRYINDEX, &kCallableGcKey<H>) == LUA_TNIL) {
        lua_pop(L, 1);
        lua_createtable(L, 0, 2);
        lua_pushcfunction(L, &CallableGc<H>);
        lua_setfield(L, -2, "__gc");
        lua_pushliteral(L, "native function");
        lua_setfield(L, -2, "__name");
        lua_pushvalue(L, -1);
        lua_rawsetp(L, LUA_REGISTRYINDEX, &kCallableGcKey<H>);
    }
    lua_setmetatable(L, -2);
    lua_pushcclosure(L, &CallableThunk<H>, 1);
}

}  // namespace detail

// ---------------------------------------------------------------------------------------------
template <typename F>
LuaCallback LuaCallback::From(F function, std::string name) {
    using Fn = typename detail::FreeFn<std::decay_t<F>>::Fn;
    return LuaCallback(
        [f = std::move(function)](lua_State* L) mutable { return detail::Invoker<Fn>::Run(L, 1, f); },
        std::move(name));
}

template <typename V, typename K>
V LuaTable::Get(const K& key) const {
    lua_State* L = LiveState();
    const int top = lua_gettop(L);
    detail::StackRestore restore{L, top};
    Push(L);
    LuaStack<std::decay_t<K>>::Push(L, key);
    detail::GetField(L, top + 1);
    return LuaStack<V>::Check(L, -1);
}

template <typename K, typename V>
void LuaTable::Set(const K& key, const V& value) const {
    lua_State* L = LiveState();
    const int top = lua_gettop(L);
    detail::StackRestore restore{L, top};
    Push(L);
    LuaStack<std::decay_t<K>>::Push(L, key);
    LuaStack<std::decay_t<V>>::Push(L, value);
    detail::SetField(L, top + 1);
}

template <typename R, typename... A>
R LuaFunction::Call(const A&... args) const {
    static_assert(!std::is_same_v<R, std::string_view> && !std::is_same_v<R, const char*> &&
                      !std::is_same_v<R, std::span<const uint8_t>>,
                  "a result cannot be a view into the popped stack");
    lua_State* L = LiveState();
    const int top = lua_gettop(L);
    if (!lua_checkstack(L, static_cast<int>(sizeof...(A)) + 8)) throw LuaException("script stack overflow");
    lua_pushcfunction(L, &detail::MessageHandler);
    Push(L);
    try {
        (LuaStack<std::decay_t<A>>::Push(L, args), ...);
    } catch (void*) {
        throw;
    } catch (...) {
        lua_settop(L, top);
        throw;
    }
    constexpr int kResults = std::is_void_v<R> ? 0 : 1;
    if (lua_pcall(L, static_cast<int>(sizeof...(A)), kResults, top + 1) != LUA_OK) detail::ThrowCallError(L, top);
    detail::StackRestore restore{L, top};
    if constexpr (!std::is_void_v<R>) return LuaStack<R>::Check(L, -1);
}

}  // namespace horde::lua
