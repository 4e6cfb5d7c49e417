#pragma once
// The one door through which native code calls a script function by name.
//
//   int n = LuaManager::CallLuaFunc<int>("GameLevelUtils", "getLastStageId");
//   LuaManager::CallLuaFunc("CSCallLuaUtils", "gameStateMachineChange", "startGame");
//   LuaManager::CallLuaFunc("", "CSCallLuaUtils.onExitBattle");   // table.function in one name
//
// A call names a global script table and a function in it and calls the function with the table
// as first argument (as a method call). The table name is one key of the global table, dotted or
// not; when it names no table (or a non-table value) the function is looked up among the globals
// instead. A missing function is skipped silently with the default result (nothing, false, 0,
// empty). A script error is raised at the call site as lua::LuaException; the result converts as
// ResultCast.h describes. Main thread only.
//
// Arguments push by type with no boxing: integers and enums as integers, floating types as
// numbers, text as strings, bool as boolean, a std::vector<LuaValue> (or span) as its elements in
// order, anything else through lua::LuaStack (tables, functions, native objects, callbacks). The
// call context lives on the native stack; a call allocates nothing once the names are interned.
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/Assert.h"
#include "engine/lua/LuaEnv.h"
#include "script/ResultCast.h"

namespace horde::script {

// A table or function name as the caller gave it. Names known to end in a NUL (C strings, the
// constants of ScriptContract.h) go to the interpreter as they are, through its string cache, and
// never need their length measured.
struct CallName {
    static constexpr size_t kTerminated = static_cast<size_t>(-1);
    const char* data = "";
    size_t size = kTerminated;

    CallName() = default;
    CallName(const char* s) : data(s ? s : "") {}
    CallName(std::string_view s) : data(s.data()), size(s.size()) {}
    bool Terminated() const { return size == kTerminated; }
    bool IsEmpty() const { return Terminated() ? data[0] == '\0' : size == 0; }
    std::string_view View() const { return Terminated() ? std::string_view(data) : std::string_view(data, size); }
};

// One call in progress: the error handler at errFunc (just above oldTop), then the function and
// its paramCount arguments at the top of the script stack, the module table first among them.
// The table and the function are stack slots, not references.
struct CallContext {
    lua_State* L = nullptr;
    CallName funcName;
    bool hasTable = false;     // the module table is pushed as the first argument
    bool hasFunction = false;  // false: nothing to call, EndCall gives the default result
    int oldTop = 0;            // stack height before the call
    int errFunc = 0;           // stack index of the error handler
    int paramCount = 0;        // arguments pushed so far, the table included
};

namespace detail {
// The lookups of a call by name; the fast ones are inline so a call compiles to little more than
// the interpreter's own API calls.
int LookupThroughMetatable(lua_State* L, int table, const CallName& name);
int GetGlobalCopy(lua_State* L, const CallName& name);
bool FindFunctionGuarded(lua_State* L, int base, const CallName& tableName, const CallName& funcName,
                         bool& hasTable);
[[noreturn]] void ThrowStackOverflow();
// Head room for a call: handler, globals, table, function, table again, the arguments, and the
// scratch slots a native object takes while it is pushed.
inline constexpr int kCallSlots = 16;

// Runs body(); when it throws a C++ exception the script stack goes back to `top` (and the call,
// if given, is abandoned) before the exception goes on. The interpreter's own error unwinding (the
// C++ build throws a pointer) passes untouched: the interpreter restores its stack itself.
template <typename F>
decltype(auto) RestoreOnThrow(lua_State* L, int top, F&& body, bool* hasFunction = nullptr) {
    try {
        return body();
    } catch (void*) {
        throw;
    } catch (...) {
        lua_settop(L, top);
        if (hasFunction) *hasFunction = false;
        throw;
    }
}

inline void PushName(lua_State* L, const CallName& name) {
    if (name.Terminated()) lua_pushstring(L, name.data);
    else lua_pushlstring(L, name.data, name.size);
}

// Pushes t[name] and returns its type. The raw read settles almost every lookup (__index only
// matters for an absent key), so only then is the metatable consulted.
inline int Lookup(lua_State* L, int table, const CallName& name) {
    PushName(L, name);
    const int type = lua_rawget(L, table);
    if (type != LUA_TNIL) [[likely]] return type;
    return LookupThroughMetatable(L, table, name);
}

// Pushes the global `name`; only used while the globals table has no metatable, so no script
// code can run.
inline int GetGlobal(lua_State* L, const CallName& name) {
    if (name.Terminated()) [[likely]] return lua_getglobal(L, name.data);
    return GetGlobalCopy(L, name);
}

// On success the stack above `base - 1` holds [table, function, table] for a module function (the
// table once more, as first argument) or [function] for a global one.
inline bool FindFunction(lua_State* L, int base, const CallName& tableName, const CallName& funcName, bool& hasTable) {
    if (!tableName.IsEmpty()) {
        if (GetGlobal(L, tableName) == LUA_TTABLE) {
            if (Lookup(L, base, funcName) != LUA_TFUNCTION) return false;
            lua_pushvalue(L, base);
            hasTable = true;
            return true;
        }
        lua_pop(L, 1);  // no such table (or not a table): fall back to a global function
    }
    return GetGlobal(L, funcName) == LUA_TFUNCTION;
}
}  // namespace detail

class LuaManager {
public:
    static LuaManager& Instance() {
        static LuaManager instance;
        return instance;
    }

    // The script environment; null until the script module sets it, and it must be cleared
    // (Reset) before that environment is destroyed.
    lua::LuaEnv* LuaEnv = nullptr;
    float lastGCTime = 0;
    static constexpr float GCInterval = 60.0f;

    // The scripts' entry points, bound by RegisterLuaFunction; empty when a script defines none.
    lua::LuaFunction OnUpdate;  // Update(delta, unscaledDelta)
    lua::LuaFunction eventDelegatEntryNoParam;
    lua::LuaFunction eventDelegatCallLuaFunctionEntry1Param;
    lua::LuaFunction eventDelegatCallLuaFunctionEntry2Param;
    lua::LuaFunction eventDelegatCallLuaFunctionEntry1ParamReturnBool;
    lua::LuaFunction eventDelegatCallLuaFunctionEntry2ParamReturnBool;
    lua::LuaFunction eventDelegatCallStaticLuaFunctionEntry1Param;
    lua::LuaFunction eventDelegatCallStaticLuaFunctionEntry2ParamReturnBool;
    lua::LuaFunction eventOpenGameUI;
    lua::LuaFunction eventOnCloseGameUI;
    lua::LuaFunction eventLoadUIFormOK;
    lua::LuaFunction eventOnNetHandleMessage;
    lua::LuaFunction eventOnProcessErrorMessage;
    lua::LuaFunction eventOnWebSocketHandleMessage;
    lua::LuaFunction eventOnNetReset;
    lua::LuaFunction eventOnNetPushMessage;
    lua::LuaFunction eventCheckPushMessageLuaNeed;
    lua::LuaFunction eventFireToLuaEvent;

    // --- The call family ------------------------------------------------------------------
    // R is void (results discarded) or a ResultCast type.
    template <typename R = void, typename... A>
    static R CallLuaFunc(const char* tableName, const char* funcName, const A&... args) {
        return CallByName<R>(CallName(tableName), CallName(funcName), args...);
    }
    template <typename R = void, typename... A>
    static R CallLuaFunc(std::string_view tableName, std::string_view funcName, const A&... args) {
        return CallByName<R>(CallName(tableName), CallName(funcName), args...);
    }
    template <typename R = void, typename... A>
    static R CallLuaFunc(const lua::LuaTable& table, std::string_view funcName, const A&... args);

    // --- Lower level ------------------------------------------------------------------------
    // Resolves a call by name: splits "A.B.f" when tableName is empty, looks the table up.
    // False when there is no environment (logged) or no such table.
    static bool GetTableObject(std::string_view tableName, std::string_view funcName, lua::LuaTable& table,
                               std::string& newFuncName);
    // Pushes the error handler, the function and the table; empty context when no function.
    // An empty table looks the function up among the globals.
    static CallContext PrepareCall(const lua::LuaTable& table, std::string_view funcName);
    static void PushAny(CallContext& context, const lua::LuaValue& value);
    static void PushInteger(CallContext& context, lua_Integer value);
    static void PushDouble(CallContext& context, double value);
    static void PushString(CallContext& context, std::string_view value);
    // Runs the prepared call and converts its first result; restores the stack in every case.
    template <typename T = void>
    static T EndCall(CallContext& context);
    // table[name] as T (ResultCast rules).
    template <typename T>
    static T GetLuaAttr(const lua::LuaTable& table, std::string_view name);

    // --- For the scripts' own use -------------------------------------------------------------
    void Init();
    void RegisterLuaFunction();
    void Tick(float delta);
    void LuaGC();
    std::string GetLuaGarbage();
    void CallLuaFunctionEntryNoParam(std::string_view tableName, std::string_view funcName);
    void CallLuaFunctionEntry1Param(std::string_view tableName, std::string_view funcName, const lua::LuaValue& p1);
    void CallLuaFunctionEntry2Param(std::string_view tableName, std::string_view funcName, const lua::LuaValue& p1,
                                    const std::map<std::string, lua::LuaValue>& p2);
    bool CallLuaFunctionEntry1ParamReturnBool(std::string_view tableName, std::string_view funcName,
                                              const lua::LuaValue& p1);
    bool CallLuaFunctionEntry2ParamReturnBool(std::string_view tableName, std::string_view funcName,
                                              const lua::LuaValue& p1, const lua::LuaValue& p2);
    void CallStaticLuaFunctionEntry1Param(std::string_view tableName, std::string_view funcName,
                                          const lua::LuaValue& p1);
    bool CallStaticLuaFunctionEntry2ParamReturnBool(std::string_view tableName, std::string_view funcName,
                                                    const lua::LuaValue& p1, const lua::LuaValue& p2);
    void OpenGameUIEx(std::string_view uiId, std::string_view uiGroupName, const lua::LuaTable& table);
    void OpenGameUIOK(int luaUIIndex, const lua::LuaValue& object);
    void OnCloseGameUI(int uiSerial);
    void HandleNetMessage(const lua::LuaTable& table);
    void HandleProcessErrorMessage(const lua::LuaTable& table);
    void HandleNetPushMessage(const lua::LuaTable& table);
    void HandleWebSocketMessage(std::string_view jsonMsg);
    void NetReset();
    bool IsPushMessageLuaNeed(std::string_view cmdId);
    void FireToLuaEvent(int eventId, const lua::LuaValue& arg);

    // Where Tick reads the game time and the unscaled frame delta; by default the sum of the
    // deltas passed to Tick, and that delta.
    void SetClock(std::function<float()> gameTime, std::function<float()> unscaledDeltaTime);
    // Forgets the environment and every bound entry point (the environment is going away).
    void Reset();

    // Core.LuaManager for the scripts: Instance and the operations above.
    static void Register(lua::LuaEnv& env);

private:
    LuaManager() = default;

    static void LogNoEnv();
    template <typename R, typename... A>
    static R CallByName(CallName tableName, CallName funcName, const A&... args);
    static CallContext PrepareByName(lua::LuaEnv& env, CallName tableName, CallName funcName);
    static CallContext PrepareFunction(const lua::LuaFunction& function);
    // Pushes one argument by its type; returns how many values that took.
    template <typename A>
    static int PushValue(lua_State* L, const A& arg);
    // Runs the call set up above `top` with `count` arguments and converts its first result.
    template <typename R>
    static R RunCall(lua_State* L, int count, int top);
    template <typename... A>
    static void PushArgs(CallContext& context, const A&... args);
    // Calls a bound entry point; unbound is a NullReferenceException naming it.
    template <typename R = void, typename... A>
    static R CallBound(const lua::LuaFunction& function, const char* name, const A&... args);

    template <typename R>
    static R Default() {
        if constexpr (!std::is_void_v<R>) return R{};
    }

    std::function<float()> gameTime_;
    std::function<float()> unscaledDeltaTime_;
    float elapsed_ = 0;
};

// ---------------------------------------------------------------------------------------------
template <typename R, typename... A>
R LuaManager::CallByName(CallName tableName, CallName funcName, const A&... args) {
    lua::LuaEnv* env = Instance().LuaEnv;
    if (!env) {
        LogNoEnv();  // once for the table lookup, once for the call
        LogNoEnv();
        return Default<R>();
    }
    HORDE_ASSERT(env->IsMainThread(), "scripts are called on the main thread only");
    if (tableName.IsEmpty()) [[unlikely]] {
        CallContext context = PrepareByName(*env, tableName, funcName);  // "Table.function" in one name
        if (!context.hasFunction) return Default<R>();
        PushArgs(context, args...);
        return EndCall<R>(context);
    }
    // The common shape, inline and in locals, kept to the interpreter's own calls.
    lua_State* L = env->State();
    const int top = lua_gettop(L);
    if (!lua_checkstack(L, detail::kCallSlots)) detail::ThrowStackOverflow();
    lua_pushcfunction(L, &lua::detail::MessageHandler);
    bool hasTable = false;
    const int count = detail::RestoreOnThrow(L, top, [&] {
        const bool found = env->GlobalsMayHaveMetatable()
                               ? detail::FindFunctionGuarded(L, top + 2, tableName, funcName, hasTable)
                               : detail::FindFunction(L, top + 2, tableName, funcName, hasTable);
        if (!found) return -1;
        return (hasTable ? 1 : 0) + (0 + ... + PushValue(L, args));
    });
    if (count < 0) {
        lua_settop(L, top);
        return Default<R>();
    }
    return RunCall<R>(L, count, top);
}

template <typename R, typename... A>
R LuaManager::CallLuaFunc(const lua::LuaTable& table, std::string_view funcName, const A&... args) {
    CallContext context = PrepareCall(table, funcName);
    if (!context.hasFunction) return Default<R>();
    PushArgs(context, args...);
    return EndCall<R>(context);
}

template <typename R, typename... A>
R LuaManager::CallBound(const lua::LuaFunction& function, const char* name, const A&... args) {
    if (function.IsNil())
        throw NullReferenceException(std::string(name) + " is not bound: the scripts did not define it");
    CallContext context = PrepareFunction(function);
    PushArgs(context, args...);
    return EndCall<R>(context);
}

template <typename A>
int LuaManager::PushValue(lua_State* L, const A& arg) {
    using D = std::decay_t<A>;
    if constexpr (std::is_same_v<D, bool>) {
        lua_pushboolean(L, arg);
    } else if constexpr (std::is_integral_v<D>) {
        lua::LuaStack<D>::Push(L, arg);
    } else if constexpr (std::is_enum_v<D>) {
        lua_pushinteger(L, static_cast<lua_Integer>(arg));
    } else if constexpr (std::is_floating_point_v<D>) {
        lua_pushnumber(L, static_cast<lua_Number>(arg));
    } else if constexpr (std::is_same_v<A, const char*> || std::is_same_v<A, char*>) {
        if (arg) lua_pushstring(L, arg);
        else lua_pushnil(L);
    } else if constexpr (std::is_convertible_v<const A&, std::string_view>) {
        const std::string_view s = arg;
        lua_pushlstring(L, s.data(), s.size());
    } else if constexpr (std::is_same_v<D, std::vector<lua::LuaValue>> ||
                         std::is_same_v<D, std::span<const lua::LuaValue>>) {
        if (!lua_checkstack(L, static_cast<int>(arg.size()) + detail::kCallSlots)) detail::ThrowStackOverflow();
        for (const lua::LuaValue& v : arg) v.Push(L);
        return static_cast<int>(arg.size());
    } else {
        lua::LuaStack<D>::Push(L, arg);
    }
    return 1;
}

template <typename... A>
void LuaManager::PushArgs(CallContext& context, const A&... args) {
    if constexpr (sizeof...(A) > 0) {
        context.paramCount += detail::RestoreOnThrow(
            context.L, context.oldTop, [&] { return (0 + ... + PushValue(context.L, args)); }, &context.hasFunction);
    }
}

template <typename T>
T LuaManager::EndCall(CallContext& context) {
    if (!context.hasFunction) return Default<T>();
    context.hasFunction = false;
    return RunCall<T>(context.L, context.paramCount, context.oldTop);
}

template <typename R>
[[gnu::always_inline]] inline R LuaManager::RunCall(lua_State* L, int count, int top) {
    constexpr int kResults = std::is_void_v<R> ? 0 : 1;
    if (lua_pcall(L, count, kResults, top + 1) != LUA_OK) lua::detail::ThrowCallError(L, top);
    if constexpr (std::is_void_v<R>) {
        lua_settop(L, top);
    } else {
        lua::detail::StackRestore restore{L, top};
        return CastResult<R>(L, -1);
    }
}

template <typename T>
T LuaManager::GetLuaAttr(const lua::LuaTable& table, std::string_view name) {
    lua_State* L = table.State();
    if (!L) return T{};
    lua::detail::StackRestore restore{L, lua_gettop(L)};
    table.Push(L);
    lua_pushlstring(L, name.data(), name.size());
    lua::detail::GetField(L, -2);
    return CastResult<T>(L, -1);
}

}  // namespace horde::script
