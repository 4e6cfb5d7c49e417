/*
 * Builds the Lua tables and metatables through which scripts reach native classes and
 * enumerations. OpenClass gives a type one object metatable, kept in the registry under the
 * address of its TypeTag, and gives the class table a second metatable for static properties.
 * Registration then fills the member tables with SetRaw; the metamethods look into the same tables
 * through their upvalues, so a member added later also shows on existing objects. InheritMembers
 * copies what the base holds at that moment, so the base has to be filled first.
 */
#include "engine/lua/LuaClass.h"

#include <fmt/format.h>

#include "engine/lua/LuaRegistryKeys.h"

namespace horde::lua::detail {
namespace {

// Object metatable. Upvalues: 1 methods, 2 getters, (for __newindex) 3 setters.
int ObjectIndex(lua_State* L) {  // (object, key)
    // Methods are searched before getters, so a method hides a property of the same name. The
    // method is returned uncalled, while a getter is run here with the object as its argument.
    lua_pushvalue(L, 2);
    if (lua_rawget(L, lua_upvalueindex(1)) != LUA_TNIL) return 1;
    lua_pushvalue(L, 2);
    if (lua_rawget(L, lua_upvalueindex(2)) == LUA_TNIL) return 1;  // no such member: nil
    lua_pushvalue(L, 1);
    lua_call(L, 1, 1);
    return 1;
}

int ObjectNewIndex(lua_State* L) {  // (object, key, value)
    lua_pushvalue(L, 2);
    if (lua_rawget(L, lua_upvalueindex(3)) != LUA_TNIL) {
        lua_pushvalue(L, 1);
        lua_pushvalue(L, 3);
        lua_call(L, 2, 0);
        return 0;
    }
    // No setter: a getter of that name means the property exists but is read-only; otherwise, for
    // a method name too, the message says there is no such property.
    lua_pushvalue(L, 2);
    const bool readOnly = lua_rawget(L, lua_upvalueindex(2)) != LUA_TNIL;
    const char* key = luaL_tolstring(L, 2, nullptr);
    luaL_getmetafield(L, 1, "__name");
    const char* type = lua_tostring(L, -1);
    if (readOnly) return luaL_error(L, "property '%s' of %s is read-only", key, type);
    return luaL_error(L, "%s has no property '%s'", type, key);
}

int ObjectGc(lua_State* L) {
    // Scripts reach this through getmetatable(obj).__gc and may pass anything, or the same
    // object twice: only one of our boxes is emptied, and it stays a valid empty object for the
    // collector's own call.
    if (!ToObject(L, 1)) return 0;
    auto* object = static_cast<LuaObject*>(lua_touserdata(L, 1));
    object->~LuaObject();
    new (object) LuaObject();
    return 0;
}

int ObjectEq(lua_State* L) {
    const LuaObject* a = ToObject(L, 1);
    const LuaObject* b = ToObject(L, 2);
    lua_pushboolean(L, a && b && a->SameIdentity(*b));
    return 1;
}

int ObjectToString(lua_State* L) {
    const LuaObject* o = ToObject(L, 1);
    if (!o) return luaL_error(L, "not a native object");
    const char* name = DisplayName(o->Tag());
    // An engine object prints by id, so index 12 and generation 3 give "#12.3", with a note once
    // it is destroyed; others print their address.
    if (o->Hold() == NativeHold::Engine) {
        const engine::ObjectId id = o->Id();
        lua_pushfstring(L, "%s: #%d.%d%s", name, static_cast<int>(id.index), static_cast<int>(id.generation),
                        o->IsAlive() ? "" : " (destroyed)");
    } else {
        lua_pushfstring(L, "%s: %p", name, o->Address());
    }
    return 1;
}

// Class table metatable: static properties. Upvalues: 1 getters, 2 setters.
int StaticIndex(lua_State* L) {  // (class table, key)
    // Lua calls this only for a key missing from the class table itself, so static methods,
    // constants and script fields there are found first.
    lua_pushvalue(L, 2);
    if (lua_rawget(L, lua_upvalueindex(1)) == LUA_TNIL) return 1;
    lua_call(L, 0, 1);
    return 1;
}

int StaticNewIndex(lua_State* L) {  // (class table, key, value)
    lua_pushvalue(L, 2);
    if (lua_rawget(L, lua_upvalueindex(2)) != LUA_TNIL) {
        lua_pushvalue(L, 3);
        lua_call(L, 1, 0);
        return 0;
    }
    lua_pushvalue(L, 2);
    if (lua_rawget(L, lua_upvalueindex(1)) != LUA_TNIL)
        return luaL_error(L, "static property '%s' is read-only", luaL_tolstring(L, 2, nullptr));
    // The two failed lookups left two nils on top; cutting back to three slots puts key and value
    // where rawset takes them. The raw store avoids re-entering this function.
    lua_settop(L, 3);
    lua_rawset(L, 1);  // anything else is the scripts' own field
    return 0;
}

// Looks the table up afresh and raw, since scripts may have overwritten the global. A throw leaves
// the wrong value on the stack for the caller's StackRestore to remove.
void PushCore(lua_State* L) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    lua_pushstring(L, kCoreTableName);
    lua_rawget(L, -2);
    lua_remove(L, -2);
    if (!lua_istable(L, -1)) throw LuaTypeError("the global Core table is gone");
}

LuaTable TableAt(lua_State* L, int table, const void* key) {
    lua_rawgetp(L, table, key);
    LuaTable t(L, -1);
    lua_pop(L, 1);
    return t;
}

// Leaves a new table at the top and stores it in the table at `owner` under key.
void NewTableAt(lua_State* L, int owner, const void* key) {
    lua_newtable(L);
    lua_pushvalue(L, -1);
    lua_rawsetp(L, owner, key);
}

void CopyMissing(lua_State* L, int from, int to) {
    lua_pushnil(L);
    while (lua_next(L, from) != 0) {
        lua_pushvalue(L, -2);
        if (lua_rawget(L, to) == LUA_TNIL) {
            lua_pop(L, 1);
            lua_pushvalue(L, -2);
            lua_pushvalue(L, -2);
            lua_rawset(L, to);
        } else {
            lua_pop(L, 1);
        }
        // Drops the value but leaves the key, from which lua_next finds the following entry.
        lua_pop(L, 1);
    }
}

int EnumNewIndex(lua_State* L) {  // (enumeration, key, value); upvalue 1: its path
    return luaL_error(L, "enumeration %s is read-only: cannot set '%s'", lua_tostring(L, lua_upvalueindex(1)),
                      luaL_tolstring(L, 2, nullptr));
}

int EnumPairs(lua_State* L) {  // (enumeration) -> next, values, nil; upvalue 1: the values
    lua_getglobal(L, "next");
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_pushnil(L);
    return 3;
}

int EnumLength(lua_State* L) {  // upvalue 1: the values
    lua_pushinteger(L, static_cast<lua_Integer>(lua_rawlen(L, lua_upvalueindex(1))));
    return 1;
}

}  // namespace

LuaTable EnumValues(LuaEnv& env, const LuaTable& table, std::string_view path) {
    lua_State* L = env.State();
    StackRestore restore{L, lua_gettop(L)};
    table.Push(L);
    const int t = lua_gettop(L);
    // The C call sees the real metatable in spite of the __metatable field set below. A second
    // opening therefore finds the store and returns it; a table with any other metatable, such as
    // a class table, is refused.
    if (lua_getmetatable(L, t)) {
        if (lua_rawgetp(L, -1, &kEnumValuesKey) == LUA_TTABLE) return LuaTable(L, -1);
        throw LuaTypeError(fmt::format("Core.{} already has a metatable: it cannot be an enumeration", path));
    }
    lua_newtable(L);
    const int values = lua_gettop(L);
    // Whatever the table held already moves behind the seal with the rest.
    lua_pushnil(L);
    while (lua_next(L, t) != 0) {
        lua_pushvalue(L, -2);
        lua_insert(L, -2);
        lua_rawset(L, values);
    }
    lua_pushnil(L);
    // Empties the table by walking the copy. Lua consults __index and __newindex only for absent
    // keys, so a key left here could be reassigned without EnumNewIndex ever running.
    while (lua_next(L, values) != 0) {
        lua_pop(L, 1);
        lua_pushvalue(L, -1);
        lua_pushnil(L);
        lua_rawset(L, t);
    }
    lua_createtable(L, 0, 6);
    const int mt = lua_gettop(L);
    lua_pushvalue(L, values);
    lua_setfield(L, mt, "__index");
    lua_pushlstring(L, path.data(), path.size());
    lua_pushcclosure(L, &EnumNewIndex, 1);
    lua_setfield(L, mt, "__newindex");
    lua_pushvalue(L, values);
    lua_pushcclosure(L, &EnumPairs, 1);
    lua_setfield(L, mt, "__pairs");
    lua_pushvalue(L, values);
    lua_pushcclosure(L, &EnumLength, 1);
    lua_setfield(L, mt, "__len");
    lua_pushliteral(L, "read-only");
    lua_setfield(L, mt, "__metatable");  // getmetatable shows this; setmetatable refuses
    lua_pushvalue(L, values);
    lua_rawsetp(L, mt, &kEnumValuesKey);
    lua_setmetatable(L, t);
    return LuaTable(L, values);
}

LuaTable OpenPath(LuaEnv& env, std::string_view path) {
    lua_State* L = env.State();
    StackRestore restore{L, lua_gettop(L)};
    PushCore(L);
    size_t start = 0;
    // The <= catches a trailing dot: for "A." the second round starts at 2, equal to the size,
    // finds an empty part and throws, as an empty path does at once. For "A" the next start is 2,
    // past the size 1, and the loop ends.
    while (start <= path.size()) {
        size_t dot = path.find('.', start);
        if (dot == std::string_view::npos) dot = path.size();
        const std::string_view part = path.substr(start, dot - start);
        if (part.empty()) throw LuaTypeError(fmt::format("bad script name '{}'", path));
        lua_pushlstring(L, part.data(), part.size());  // [parent, key]
        lua_pushvalue(L, -1);
        const int type = lua_rawget(L, -3);  // [parent, key, value]
        if (type == LUA_TTABLE) {
            // The child takes the parent's slot, so each round ends with one table on top, the
            // parent of the next part.
            lua_replace(L, -3);
            lua_pop(L, 1);
        } else if (type == LUA_TNIL) {
            lua_pop(L, 1);
            lua_newtable(L);
            lua_pushvalue(L, -1);
            lua_rotate(L, -4, 1);  // [new, parent, key, new]
            lua_rawset(L, -3);
            lua_pop(L, 1);
        } else {
            throw LuaTypeError(fmt::format("Core.{} is not a table", path.substr(0, dot)));
        }
        start = dot + 1;
    }
    return LuaTable(L, -1);
}

ClassTables OpenClass(LuaEnv& env, std::string_view path, TypeTag& tag) {
    lua_State* L = env.State();
    StackRestore restore{L, lua_gettop(L)};
    ClassTables t;
    t.statics = OpenPath(env, path);
    tag.name = std::string(path);

    // Registering a type again, even under another path, reuses its metatable and member tables;
    // __name then keeps the first path while tag.name takes the latest.
    if (lua_rawgetp(L, LUA_REGISTRYINDEX, &tag) != LUA_TTABLE) {
        lua_pop(L, 1);
        lua_createtable(L, 0, 12);
        const int mt = lua_gettop(L);
        lua_pushboolean(L, 1);
        lua_rawsetp(L, mt, &kObjectMarker);
        lua_pushlstring(L, path.data(), path.size());
        lua_setfield(L, mt, "__name");
        NewTableAt(L, mt, &kMethodsKey);
        NewTableAt(L, mt, &kGettersKey);
        NewTableAt(L, mt, &kSettersKey);  // [mt, methods, getters, setters]
        // ObjectIndex gets copies of the first two references, because making a closure pops its
        // upvalues and ObjectNewIndex still needs all three in this order.
        lua_pushvalue(L, mt + 1);
        lua_pushvalue(L, mt + 2);
        lua_pushcclosure(L, &ObjectIndex, 2);
        lua_setfield(L, mt, "__index");
        lua_pushcclosure(L, &ObjectNewIndex, 3);  // takes methods, getters, setters
        lua_setfield(L, mt, "__newindex");
        lua_pushcfunction(L, &ObjectGc);
        lua_setfield(L, mt, "__gc");
        lua_pushcfunction(L, &ObjectEq);
        lua_setfield(L, mt, "__eq");
        lua_pushcfunction(L, &ObjectToString);
        lua_setfield(L, mt, "__tostring");
        lua_pushvalue(L, mt);
        lua_rawsetp(L, LUA_REGISTRYINDEX, &tag);
    }
    const int mt = lua_gettop(L);
    t.methods = TableAt(L, mt, &kMethodsKey);
    t.getters = TableAt(L, mt, &kGettersKey);
    t.setters = TableAt(L, mt, &kSettersKey);

    t.statics.Push(L);
    const int statics = lua_gettop(L);
    bool ours = false;
    // Either branch leaves one value above the class table: its metatable, or a nil placeholder.
    // The pop below removes it before a new metatable is built; when ours is found, it is already
    // on top for the last step.
    if (lua_getmetatable(L, statics)) {
        ours = lua_rawgetp(L, -1, &kStaticGettersKey) == LUA_TTABLE;
        lua_pop(L, 1);
    } else {
        lua_pushnil(L);
    }
    if (!ours) {
        lua_pop(L, 1);
        lua_createtable(L, 0, 4);
        const int smt = lua_gettop(L);
        NewTableAt(L, smt, &kStaticGettersKey);
        NewTableAt(L, smt, &kStaticSettersKey);  // [smt, getters, setters]
        lua_pushvalue(L, smt + 1);
        lua_pushcclosure(L, &StaticIndex, 1);
        lua_setfield(L, smt, "__index");
        lua_pushcclosure(L, &StaticNewIndex, 2);
        lua_setfield(L, smt, "__newindex");
        lua_pushvalue(L, smt);
        lua_setmetatable(L, statics);
    }
    const int smt = lua_gettop(L);
    t.staticGetters = TableAt(L, smt, &kStaticGettersKey);
    t.staticSetters = TableAt(L, smt, &kStaticSettersKey);
    return t;
}

// Static members are not copied, and a grandparent's members arrive only if the base had already
// inherited them. A later registration of the same name in the same member table replaces the
// inherited copy.
void InheritMembers(LuaEnv& env, const TypeTag& tag, const TypeTag& base) {
    lua_State* L = env.State();
    StackRestore restore{L, lua_gettop(L)};
    if (lua_rawgetp(L, LUA_REGISTRYINDEX, &base) != LUA_TTABLE)
        throw LuaTypeError(
            fmt::format("base class {} must be registered before {}", DisplayName(&base), DisplayName(&tag)));
    const int from = lua_gettop(L);
    if (lua_rawgetp(L, LUA_REGISTRYINDEX, &tag) != LUA_TTABLE)
        throw LuaTypeError(fmt::format("class {} is not registered", DisplayName(&tag)));
    const int to = lua_gettop(L);
    for (const void* key : {static_cast<const void*>(&kMethodsKey), static_cast<const void*>(&kGettersKey),
                            static_cast<const void*>(&kSettersKey)}) {
        lua_rawgetp(L, from, key);
        lua_rawgetp(L, to, key);
        CopyMissing(L, lua_gettop(L) - 1, lua_gettop(L));
        lua_pop(L, 2);
    }
}

// The raw store keeps StaticNewIndex from running when the target is a class table, where it could
// call a setter or refuse the name. An earlier entry of the same name is replaced.
void SetRaw(lua_State* L, const LuaTable& table, const char* name) {
    table.Push(L);          // [value, t]
    lua_insert(L, -2);      // [t, value]
    lua_pushstring(L, name);
    lua_insert(L, -2);      // [t, key, value]
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

}  // namespace horde::lua::detail
