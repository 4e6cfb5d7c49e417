#pragma once
// The script environment: one Lua state with the standard libraries, the `Core` table native
// classes are registered under (LuaClass.h), and a `require` that reaches only the loaders given
// here. Scripts turn only text into code: `load` refuses precompiled chunks whatever mode it is
// given, and there is no `loadfile` or `dofile`. Main thread only, except that references may be dropped on any thread (see Tick).
//
//   LuaEnv env;
//   env.AddLoader([&](std::string& path) -> std::optional<std::string> {
//       auto text = scripts.Find(path);          // "Battle.Main"
//       if (text) path = scripts.AddressOf(path); // the name errors will show
//       return text;
//   });
//   env.DoString("require 'Main'", "chunk");
//   LuaFunction update = env.GetGlobal<LuaFunction>("Update");   // empty when not defined
//   if (update) update.Call(dt, realTime);
//   env.Tick();   // now and then: releases references dropped off the main thread
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/lua/LuaStack.h"
#include "engine/lua/LuaTypes.h"

namespace horde::lua {

inline constexpr const char* kCoreTableName = "Core";

class LuaEnv {
public:
    // Returns the text of the module `path` names ("Battle.Main"), or nullopt when this loader has
    // none, so the next one is asked. May rewrite `path` to the name the chunk carries in error
    // messages. A loader that throws fails the `require` with its message.
    using Loader = std::function<std::optional<std::string>(std::string& path)>;

    LuaEnv();
    ~LuaEnv();
    LuaEnv(const LuaEnv&) = delete;
    LuaEnv& operator=(const LuaEnv&) = delete;

    lua_State* State() const { return L_; }
    // The environment a state (or any of its coroutines) belongs to.
    static LuaEnv* From(lua_State* L) { return *static_cast<LuaEnv**>(lua_getextraspace(L)); }

    // Loaders are consulted by `require` after package.preload, in the order they were added.
    void AddLoader(Loader loader);

    // Compiles and runs a chunk (text only), returning all its results. Compile and run errors
    // throw LuaException.
    std::vector<LuaValue> DoString(std::string_view chunk, const std::string& chunkName = "chunk");
    LuaFunction LoadString(std::string_view chunk, const std::string& chunkName = "chunk");

    LuaTable Global() const;
    LuaTable Core() const;
    LuaTable NewTable() const;

    // A global read as T (LuaStack rules; nil gives an empty table/function/optional).
    template <typename T = LuaValue>
    T GetGlobal(std::string_view name) const;
    template <typename T>
    void SetGlobal(std::string_view name, const T& value) const;

    // Housekeeping, on the main thread: releases references dropped on other threads since the
    // last tick. Collection is left to the interpreter's own incremental collector, which paces
    // itself by allocation: a forced step here would cost in proportion to the heap every time.
    void Tick();
    size_t PendingReleases() const;

    bool IsMainThread() const;

    // Whether the globals table may have a metatable. The scripts' setmetatable and
    // debug.setmetatable keep this up to date, so hot paths can read globals without a protected
    // call while no metamethod can run; native code that sets a metatable on the globals table
    // itself calls GlobalsMetatableChanged() afterwards.
    bool GlobalsMayHaveMetatable() const { return globalsMetatable_; }
    void GlobalsMetatableChanged();
    size_t MemoryInUse() const { return memory_.inUse; }        // bytes held by the interpreter
    uint64_t Allocations() const { return memory_.allocations; } // blocks obtained or grown, ever

    const std::shared_ptr<detail::EnvCore>& SharedCore() const { return core_; }

private:
    struct Memory {
        size_t inUse = 0;
        uint64_t allocations = 0;
    };
    static void* Allocate(void* ud, void* ptr, size_t oldSize, size_t newSize);
    static int Panic(lua_State* L);
    static void Warn(void* ud, const char* message, int toBeContinued);
    void InstallRequire();
    void TextOnlyLoad();
    static int TextLoad(lua_State* L);
    void WatchGlobalsMetatable();
    static int WatchedSetMetatable(lua_State* L);
    void NoteGlobalsMetatable(lua_State* L);
    int Search(lua_State* L);

    Memory memory_;  // declared first: the state allocates through it until it is closed
    std::shared_ptr<detail::EnvCore> core_;
    lua_State* L_ = nullptr;
    std::vector<Loader> loaders_;
    std::vector<int> releasing_;  // reused by Tick
    std::string warning_;         // a warning arriving in pieces
    bool globalsMetatable_ = false;
};

template <typename T>
T LuaEnv::GetGlobal(std::string_view name) const {
    const int top = lua_gettop(L_);
    detail::StackRestore restore{L_, top};
    lua_rawgeti(L_, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    lua_pushlstring(L_, name.data(), name.size());
    detail::GetField(L_, top + 1);
    return LuaStack<T>::Check(L_, -1);
}

template <typename T>
void LuaEnv::SetGlobal(std::string_view name, const T& value) const {
    const int top = lua_gettop(L_);
    detail::StackRestore restore{L_, top};
    lua_rawgeti(L_, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    lua_pushlstring(L_, name.data(), name.size());
    LuaStack<std::decay_t<T>>::Push(L_, value);
    detail::SetField(L_, top + 1);
}

}  // namespace horde::lua
