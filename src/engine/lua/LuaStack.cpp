#include "engine/lua/LuaStack.h"

#include <fmt/format.h>

#include "engine/lua/LuaRegistryKeys.h"

namespace horde::lua::detail {

std::string TypeNameAt(lua_State* L, int index) {
    if (luaL_getmetafield(L, index, "__name") != LUA_TNIL) {
        std::string name = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : luaL_typename(L, index);
        lua_pop(L, 1);
        return name;
    }
    return luaL_typename(L, index);
}

void ThrowExpected(lua_State* L, int index, std::string_view expected) {
    std::string got = lua_type(L, index) == LUA_TNONE ? "no value" : TypeNameAt(L, index);
    // A box its finalizer has emptied (getmetatable(o).__gc(o)) still carries its class's name.
    if (const LuaObject* o = ToObject(L, index); o && !o->Tag()) got = "released " + got;
    throw LuaArgError(index, fmt::format("{} expected, got {}", expected, got));
}

// ---------------------------------------------------------------------------------------------
void PushObject(lua_State* L, const LuaObject& object) {
    if (object.IsEmpty() || !object.IsAlive()) {
        lua_pushnil(L);
        return;
    }
    if (lua_rawgetp(L, LUA_REGISTRYINDEX, object.Tag()) != LUA_TTABLE) {
        lua_pop(L, 1);
        throw LuaTypeError(fmt::format("native type '{}' is not registered with the script environment",
                                       DisplayName(object.Tag())));
    }
    // One userdata per object while the scripts hold it, so an object can key a script table.
    lua_rawgetp(L, LUA_REGISTRYINDEX, &kObjectCache);  // [mt, cache]
    if (object.Hold() == NativeHold::Engine) lua_pushinteger(L, static_cast<lua_Integer>(object.Id().Packed()));
    else lua_pushlightuserdata(L, const_cast<void*>(object.Address()));  // [mt, cache, key]
    lua_pushvalue(L, -1);
    if (lua_rawget(L, -3) == LUA_TUSERDATA) {  // [mt, cache, key, ud]
        const auto* cached = static_cast<const LuaObject*>(lua_touserdata(L, -1));
        // Reuse only a box that holds at least as much: a shared push must not land in a plain
        // pointer's box, or the scripts would not co-own the object.
        const bool holdsEnough = object.Hold() != NativeHold::Shared || cached->Hold() == NativeHold::Shared;
        if (cached->Tag() == object.Tag() && holdsEnough) {
            lua_replace(L, -4);
            lua_pop(L, 2);
            return;
        }
    }
    lua_pop(L, 1);  // [mt, cache, key]
    void* storage = lua_newuserdatauv(L, sizeof(LuaObject), 0);
    new (storage) LuaObject(object);
    lua_pushvalue(L, -4);
    lua_setmetatable(L, -2);  // [mt, cache, key, ud]
    lua_pushvalue(L, -2);
    lua_pushvalue(L, -2);
    lua_rawset(L, -5);  // cache[key] = ud
    lua_replace(L, -4);
    lua_pop(L, 2);  // [ud]
}

const LuaObject* ToObject(lua_State* L, int index) {
    if (lua_type(L, index) != LUA_TUSERDATA || !lua_getmetatable(L, index)) return nullptr;
    const bool ours = lua_rawgetp(L, -1, &kObjectMarker) != LUA_TNIL;
    lua_pop(L, 2);
    return ours ? static_cast<const LuaObject*>(lua_touserdata(L, index)) : nullptr;
}

// ---------------------------------------------------------------------------------------------
namespace {

int GetThunk(lua_State* L) {  // (t, key) -> t[key]
    lua_gettable(L, 1);
    return 1;
}

int SetThunk(lua_State* L) {  // (t, key, value)
    lua_settable(L, 1);
    return 0;
}

bool IsPlainTable(lua_State* L, int index) {
    if (!lua_istable(L, index) || !lua_getmetatable(L, index)) return lua_istable(L, index);
    lua_pop(L, 1);
    return false;
}

[[noreturn]] void ThrowPopped(lua_State* L) {
    size_t n = 0;
    const char* s = lua_tolstring(L, -1, &n);
    std::string text = s ? std::string(s, n) : std::string("error object is not a string");
    lua_pop(L, 1);
    throw LuaException(std::move(text));
}

}  // namespace

void GetField(lua_State* L, int table) {
    table = lua_absindex(L, table);
    if (IsPlainTable(L, table)) {
        lua_rawget(L, table);
        return;
    }
    // A metatable may run script code (a class's __index, a strict-globals guard): keep its errors
    // inside a protected call so they reach the caller as LuaException.
    lua_pushcfunction(L, &GetThunk);
    lua_pushvalue(L, table);
    lua_pushvalue(L, -3);  // [key, fn, t, key]
    if (lua_pcall(L, 2, 1, 0) != LUA_OK) ThrowPopped(L);
    lua_replace(L, -2);  // [value]
}

void SetField(lua_State* L, int table) {
    table = lua_absindex(L, table);
    if (IsPlainTable(L, table)) {
        lua_rawset(L, table);
        return;
    }
    lua_pushcfunction(L, &SetThunk);
    lua_pushvalue(L, table);
    lua_pushvalue(L, -4);
    lua_pushvalue(L, -4);  // [key, value, fn, t, key, value]
    if (lua_pcall(L, 3, 0, 0) != LUA_OK) ThrowPopped(L);
    lua_pop(L, 2);
}

// ---------------------------------------------------------------------------------------------
int MessageHandler(lua_State* L) {
    const char* message = lua_tostring(L, 1);
    if (!message) {
        if (luaL_callmeta(L, 1, "__tostring") && lua_type(L, -1) == LUA_TSTRING) message = lua_tostring(L, -1);
        else message = lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
    }
    luaL_traceback(L, L, message, 1);
    return 1;
}

void ThrowCallError(lua_State* L, int restoreTop) {
    size_t n = 0;
    const char* s = lua_tolstring(L, -1, &n);
    std::string text = s ? std::string(s, n) : std::string("error object is not a string");
    lua_settop(L, restoreTop);
    static constexpr std::string_view kTraceback = "\nstack traceback:";
    const size_t at = text.find(kTraceback);
    if (at == std::string::npos) throw LuaException(std::move(text));
    throw LuaException(text.substr(0, at), text.substr(at + 1));
}

void RaiseError(lua_State* L, const std::string& message, bool located, int level) {
    if (located) lua_pushliteral(L, "");
    else luaL_where(L, level);
    lua_pushlstring(L, message.data(), message.size());
    lua_concat(L, 2);
    lua_error(L);
    __builtin_unreachable();
}

std::string ArgErrorText(const CallableBase& callable, int index, const char* detail) {
    if (callable.method) {
        if (index == 1) return fmt::format("calling '{}' on bad self ({})", callable.name, detail);
        --index;  // as the scripts count: the object before ':' is not an argument
    }
    return fmt::format("bad argument #{} to '{}' ({})", index, callable.name, detail);
}

}  // namespace horde::lua::detail
