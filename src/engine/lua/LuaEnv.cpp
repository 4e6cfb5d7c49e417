#include "engine/lua/LuaEnv.h"

#include <cstdlib>
#include <new>

#include "engine/core/Debug.h"
#include "engine/lua/LuaRegistryKeys.h"

namespace horde::lua {

LuaEnv::LuaEnv() : core_(std::make_shared<detail::EnvCore>()) {
    L_ = lua_newstate(&LuaEnv::Allocate, &memory_);
    if (!L_) throw std::bad_alloc();
    *static_cast<LuaEnv**>(lua_getextraspace(L_)) = this;
    core_->L = L_;
    core_->mainThread = std::this_thread::get_id();
    lua_atpanic(L_, &LuaEnv::Panic);
    lua_setwarnf(L_, &LuaEnv::Warn, this);
    luaL_openlibs(L_);

    // Native objects: one userdata per live identity, forgotten when the scripts drop it.
    lua_createtable(L_, 0, 0);
    lua_createtable(L_, 0, 1);
    lua_pushliteral(L_, "v");
    lua_setfield(L_, -2, "__mode");
    lua_setmetatable(L_, -2);
    lua_rawsetp(L_, LUA_REGISTRYINDEX, &detail::kObjectCache);

    lua_createtable(L_, 0, 64);
    lua_setglobal(L_, kCoreTableName);

    InstallRequire();
    TextOnlyLoad();
    WatchGlobalsMetatable();
}

LuaEnv::~LuaEnv() {
    {
        std::lock_guard lock(core_->mutex);
        core_->closed = true;  // references dropped from here on, even by finalizers, do nothing
        core_->pending.clear();
    }
    lua_close(L_);
    core_->L = nullptr;
}

void LuaEnv::InstallRequire() {
    // `require` looks in package.preload, then in our loaders; nothing is read from the file
    // system and no native library is ever loaded.
    lua_getglobal(L_, "package");
    lua_pushnil(L_);
    lua_setfield(L_, -2, "loadlib");
    lua_pushliteral(L_, "");
    lua_setfield(L_, -2, "path");
    lua_pushliteral(L_, "");
    lua_setfield(L_, -2, "cpath");
    lua_getfield(L_, -1, "searchers");
    const auto count = static_cast<lua_Integer>(lua_rawlen(L_, -1));
    for (lua_Integer i = count; i >= 2; --i) {
        lua_pushnil(L_);
        lua_rawseti(L_, -2, i);
    }
    detail::PushNative(L_, "searcher", [this](lua_State* L) { return Search(L); });
    lua_rawseti(L_, -2, 2);
    lua_pop(L_, 2);
}

void LuaEnv::TextOnlyLoad() {
    // Precompiled chunks are not checked by the interpreter: a damaged one runs wild. The scripts'
    // own `load` compiles text only, whatever mode they ask for, and nothing reads a chunk from a
    // file: code comes from the content, through `require`.
    lua_getglobal(L_, "load");
    lua_pushcclosure(L_, &LuaEnv::TextLoad, 1);
    lua_setglobal(L_, "load");
    lua_pushnil(L_);
    lua_setglobal(L_, "loadfile");
    lua_pushnil(L_);
    lua_setglobal(L_, "dofile");
}

int LuaEnv::TextLoad(lua_State* L) {  // load(chunk [, chunkname [, mode [, env]]])
    if (lua_gettop(L) < 3) lua_settop(L, 3);  // an env not given stays absent
    lua_pushliteral(L, "t");
    lua_replace(L, 3);
    const int n = lua_gettop(L);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, n, LUA_MULTRET);
    return lua_gettop(L);
}

void LuaEnv::WatchGlobalsMetatable() {
    // setmetatable(_G, mt) and debug.setmetatable(_G, mt) go through a wrapper that notes the
    // change; the original does the work and raises its own errors.
    lua_getglobal(L_, "setmetatable");
    lua_pushcclosure(L_, &LuaEnv::WatchedSetMetatable, 1);
    lua_setglobal(L_, "setmetatable");
    if (lua_getglobal(L_, "debug") == LUA_TTABLE) {
        lua_getfield(L_, -1, "setmetatable");
        lua_pushcclosure(L_, &LuaEnv::WatchedSetMetatable, 1);
        lua_setfield(L_, -2, "setmetatable");
    }
    lua_pop(L_, 1);
}

int LuaEnv::WatchedSetMetatable(lua_State* L) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    const bool globals = lua_rawequal(L, 1, -1) != 0;
    lua_pop(L, 1);
    const int n = lua_gettop(L);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, n, LUA_MULTRET);
    if (globals) From(L)->NoteGlobalsMetatable(L);
    return lua_gettop(L);
}

void LuaEnv::GlobalsMetatableChanged() { NoteGlobalsMetatable(L_); }

void LuaEnv::NoteGlobalsMetatable(lua_State* L) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    globalsMetatable_ = lua_getmetatable(L, -1) != 0;
    lua_settop(L, globalsMetatable_ ? -3 : -2);
}

int LuaEnv::Search(lua_State* L) {
    const std::string name = LuaStack<std::string>::Check(L, 1);
    for (size_t i = 0; i < loaders_.size(); ++i) {
        std::string path = name;
        std::optional<std::string> text = loaders_[i](path);
        if (!text) continue;
        const std::string chunkName = "@" + path;
        if (luaL_loadbufferx(L, text->data(), text->size(), chunkName.c_str(), "t") != LUA_OK) {
            std::string error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "?";
            lua_pop(L, 1);
            throw LuaException("error loading module '" + name + "' from '" + path + "':\n\t" + error);
        }
        lua_pushlstring(L, path.data(), path.size());  // handed to the chunk as its second argument
        return 2;
    }
    lua_pushfstring(L, "no content script '%s'", name.c_str());
    return 1;
}

void LuaEnv::AddLoader(Loader loader) { loaders_.push_back(std::move(loader)); }

LuaFunction LuaEnv::LoadString(std::string_view chunk, const std::string& chunkName) {
    const int top = lua_gettop(L_);
    if (luaL_loadbufferx(L_, chunk.data(), chunk.size(), chunkName.c_str(), "t") != LUA_OK)
        detail::ThrowCallError(L_, top);
    detail::StackRestore restore{L_, top};
    return LuaFunction(L_, -1);
}

std::vector<LuaValue> LuaEnv::DoString(std::string_view chunk, const std::string& chunkName) {
    const int top = lua_gettop(L_);
    lua_pushcfunction(L_, &detail::MessageHandler);
    if (luaL_loadbufferx(L_, chunk.data(), chunk.size(), chunkName.c_str(), "t") != LUA_OK)
        detail::ThrowCallError(L_, top);
    if (lua_pcall(L_, 0, LUA_MULTRET, top + 1) != LUA_OK) detail::ThrowCallError(L_, top);
    detail::StackRestore restore{L_, top};
    std::vector<LuaValue> results;
    const int last = lua_gettop(L_);
    results.reserve(static_cast<size_t>(last - top - 1));
    for (int i = top + 2; i <= last; ++i) results.push_back(LuaValue::FromStack(L_, i));
    return results;
}

LuaTable LuaEnv::Global() const {
    lua_rawgeti(L_, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    LuaTable t(L_, -1);
    lua_pop(L_, 1);
    return t;
}

LuaTable LuaEnv::Core() const { return GetGlobal<LuaTable>(kCoreTableName); }

LuaTable LuaEnv::NewTable() const {
    lua_newtable(L_);
    LuaTable t(L_, -1);
    lua_pop(L_, 1);
    return t;
}

void LuaEnv::Tick() {
    {
        std::lock_guard lock(core_->mutex);
        releasing_.swap(core_->pending);
    }
    for (int ref : releasing_) luaL_unref(L_, LUA_REGISTRYINDEX, ref);
    releasing_.clear();
}

size_t LuaEnv::PendingReleases() const {
    std::lock_guard lock(core_->mutex);
    return core_->pending.size();
}

bool LuaEnv::IsMainThread() const { return std::this_thread::get_id() == core_->mainThread; }

// ---------------------------------------------------------------------------------------------
void* LuaEnv::Allocate(void* ud, void* ptr, size_t oldSize, size_t newSize) {
    auto* memory = static_cast<Memory*>(ud);
    const size_t held = ptr ? oldSize : 0;  // without a block, oldSize is a type tag
    if (newSize == 0) {
        std::free(ptr);
        memory->inUse -= held;
        return nullptr;
    }
    void* block = std::realloc(ptr, newSize);
    if (!block) return nullptr;
    memory->inUse = memory->inUse - held + newSize;
    if (newSize > held) ++memory->allocations;
    return block;
}

int LuaEnv::Panic(lua_State* L) {
    // Only an allocation failure outside a protected call gets here: every other raising path of
    // the binding runs protected. Nothing sound can continue from it.
    const char* message = lua_tostring(L, -1);
    engine::Debug::LogError(std::string("unprotected error in call to Lua API (") + (message ? message : "?") + ")");
    return 0;  // the interpreter aborts
}

void LuaEnv::Warn(void* ud, const char* message, int toBeContinued) {
    auto* env = static_cast<LuaEnv*>(ud);
    if (env->warning_.empty() && !toBeContinued && message[0] == '@') return;  // control message
    env->warning_ += message;
    if (toBeContinued) return;
    engine::Debug::LogWarning("Lua warning: " + env->warning_);
    env->warning_.clear();
}

}  // namespace horde::lua
