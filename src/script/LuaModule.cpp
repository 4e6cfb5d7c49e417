/*
 * Owns the script environment and drives it: sets it up, finds script texts for require, starts
 * the scripts and passes engine events on to their global functions. Initialize must come first,
 * since it creates the environment and installs the loader; startLua then runs Main, calls Start
 * and keeps the global functions that the event methods call later. Script texts come from a cache
 * filled by an asynchronous preload, and MyLoader falls back to a blocking load. LuaManager shares
 * the same environment through a plain pointer, which the destructor clears.
 */
#include "script/LuaModule.h"

#include <lua.hpp>

#include <string>

#include "engine/assets/Asset.h"
#include "engine/assets/AssetSystem.h"
#include "engine/core/Debug.h"
#include "engine/core/World.h"
#include "foundation/Log.h"
#include "script/LuaManager.h"
#include "shell/GameLauncher.h"

namespace horde {

using GameFramework::Log;

namespace {
// A function-local static is built on first use, so an installer can be added during static
// initialization of another source file.
std::vector<LuaModule::BindingInstaller>& Installers() {
    static std::vector<LuaModule::BindingInstaller> installers;
    return installers;
}

// Script print lines go to the engine log, arguments separated by tabs as Lua's own print does.
int LuaPrint(lua_State* L) {
    int n = lua_gettop(L);
    std::string line;
    for (int i = 1; i <= n; ++i) {
        size_t len = 0;
        // luaL_tolstring honours __tostring and pushes its result. The pointer is good while that
        // string stays on the stack, so the text is appended before the pop.
        const char* s = luaL_tolstring(L, i, &len);
        if (i > 1) line += '\t';
        line.append(s, len);
        lua_pop(L, 1);
    }
    engine::Debug::Log(line);
    return 0;
}
}  // namespace

// Installers run inside Initialize, so one added later has no effect on a module already
// initialized.
void LuaModule::AddBindingInstaller(BindingInstaller installer) { Installers().push_back(std::move(installer)); }
void LuaModule::ClearBindingInstallers() { Installers().clear(); }

LuaModule::LuaModule() = default;

LuaModule::~LuaModule() {
    if (preload_.IsValid()) preload_.Release();
    // The subscription and the collector hold lambdas that capture this, so both must go before
    // the members do. A zero token means nothing was registered.
    if (auto* assets = engine::AssetSystem::Current(); assets && contentToken_) assets->UnsubscribeContentChanged(contentToken_);
    if (auto* world = engine::World::Current(); world && gcToken_) world->RemoveGarbageCollector(gcToken_);
    // Cleared only when the bridge still points at this environment, so another module's
    // environment stays in place.
    if (script::LuaManager::Instance().LuaEnv == m_LuaEnv.get()) script::LuaManager::Instance().LuaEnv = nullptr;
}

// Turns a module name into a catalog address: "UI.Main" becomes kLUA_ROOT followed by
// "/UI/Main.lua.txt".
std::string LuaModule::ScriptAddress(std::string_view modulePath) {
    std::string path(modulePath);
    for (char& c : path)
        if (c == '.') c = '/';
    return std::string(kLUA_ROOT) + "/" + path + ".lua.txt";
}

// Must yield the asset name under which the preload stores a text: "UI/Main.lua.txt" gives
// "Main.lua", without the folder and the final ".txt".
std::string LuaModule::CacheKey(std::string_view address) {
    size_t slash = address.rfind('/');
    std::string key(slash == std::string_view::npos ? address : address.substr(slash + 1));
    if (key.size() >= 4 && key.compare(key.size() - 4, 4, ".txt") == 0) key.resize(key.size() - 4);
    return key;
}

// "A.B.f" gives "f"; a name without a dot comes back whole.
std::string LuaModule::GetLastPathName(std::string_view path) {
    size_t dot = path.rfind('.');
    return std::string(dot == std::string_view::npos ? path : path.substr(dot + 1));
}

void LuaModule::Initialize() {
    m_LuaEnv = std::make_unique<lua::LuaEnv>();
    InstallPrint();
    // Bindings go in before any script runs, so Main can use them from its first line.
    for (auto& install : Installers()) install(*m_LuaEnv);
    m_LuaEnv->AddLoader([this](std::string& path) { return MyLoader(path); });
    script::LuaManager::Instance().LuaEnv = m_LuaEnv.get();
    if (auto* world = engine::World::Current()) {
        // The bridge's housekeeping interval runs on the engine's game time.
        script::LuaManager::Instance().SetClock(
            [] {
                // The world is looked up on each call rather than captured, so the clock reads 0
                // once the world is gone.
                const engine::World* w = engine::World::Current();
                return w ? w->time().time : 0.0f;
            },
            [] {
                const engine::World* w = engine::World::Current();
                return w ? w->time().unscaledDeltaTime : 0.0f;
            });
        gcToken_ = world->AddGarbageCollector([this] {
            if (m_LuaEnv) lua_gc(m_LuaEnv->State(), LUA_GCCOLLECT);
        });
    }
    if (auto* assets = engine::AssetSystem::Current()) {
        contentToken_ = assets->SubscribeContentChanged([this] { OnContentChanged(); });
    }
    LoadAllLuaTxt();
}

void LuaModule::InstallPrint() {
    lua_State* L = m_LuaEnv->State();
    lua_pushcfunction(L, LuaPrint);
    lua_setglobal(L, "print");
}

void LuaModule::LoadAllLuaTxt() {
    engine::AssetSystem* assets = engine::AssetSystem::Current();
    if (!assets) {
        preloadDone_ = true;
        return;
    }
    // The callback keeps its own copy of this number: if load 1 finishes after load 2 has started,
    // it sees 1 against 2 and leaves the cache alone.
    uint64_t generation = ++preloadGeneration_;
    preloadDone_ = false;
    preload_ = assets->LoadAssetsByLabelAsync(kLuaLabel, nullptr, engine::AssetKind::Text);
    preload_.OnCompleted([this, generation](const engine::AsyncOperationHandle& op) {
        // A preload started before a content change must not refill the cache with old texts.
        if (generation != preloadGeneration_) return;
        if (op.Status() == engine::AsyncOperationStatus::Succeeded) {
            for (const auto& asset : op.Results()) {
                if (!asset) continue;
                const std::string& name = asset->name();
                // Needed from the third copy on: the first is stored, the second erases it and
                // marks the name, and without this test the third would be cached as if unique.
                if (ambiguous_.count(name)) continue;
                auto it = allLuaByte.find(name);
                if (it != allLuaByte.end()) {
                    // Two scripts share a file name: each must load by its full address.
                    allLuaByte.erase(it);
                    ambiguous_.insert(name);
                } else {
                    allLuaByte.emplace(name, std::string(asset->text()));
                }
            }
        } else {
            Log::Warning("LuaModule: preloading the scripts failed: " + op.Error());
        }
        // Set after a failure too; MyLoader can still load each script by its address.
        preloadDone_ = true;
        // The member is emptied before the release, so neither the destructor nor OnContentChanged
        // releases the same handle again. The texts were copied into the cache.
        engine::AsyncOperationHandle done = preload_;
        preload_ = {};
        done.Release();
    });
}

void LuaModule::OnContentChanged() {
    if (preload_.IsValid()) preload_.Release();
    preload_ = {};
    allLuaByte.clear();
    // Names are judged afresh, since a clash in the old content may not exist in the new.
    ambiguous_.clear();
    LoadAllLuaTxt();
}

// Returns no value when the script is not in the catalog and throws when a listed one fails to
// load. On success path is replaced by the full address.
std::optional<std::string> LuaModule::MyLoader(std::string& path) {
    std::string address = ScriptAddress(path);
    // The cache is keyed by file name only: it answers only for an address the catalog holds, or
    // a missing Other/Main would be served the Main.lua of another folder.
    engine::AssetSystem* assets = engine::AssetSystem::Current();
    if (!assets) return std::nullopt;
    if (!assets->Catalog().Find(address)) return std::nullopt;  // not ours: the next loader may know it
    std::string key = CacheKey(address);
    if (auto it = allLuaByte.find(key); it != allLuaByte.end()) {
        path = address;
        return it->second;
    }
    engine::AsyncOperationHandle h = assets->LoadAssetAsync(address, engine::AssetKind::Text);
    // Blocks because require needs the text now. This path serves ambiguous names and scripts
    // requested before the preload has finished.
    h.WaitForCompletion();
    if (h.Status() != engine::AsyncOperationStatus::Succeeded) {
        // The error is copied out before the handle is released.
        std::string error = h.Error();
        h.Release();
        throw std::runtime_error("cannot load script '" + address + "': " + error);
    }
    std::string text(h.Result()->text());
    h.Release();
    path = address;
    return text;
}

// The order matters: the scripts have started before complete runs, and the Login state comes
// last. If startLua throws, neither follows.
void LuaModule::LoadLuaScripts(const std::function<void()>& complete) {
    startLua();
    if (complete) complete();
    if (GameLauncher* launcher = GameLauncher::Instance(); launcher && launcher->StateMachine())
        launcher->StateMachine()->ChangeState(GameStateMachine::LoadStateType::Login);
}

void LuaModule::startLua() {
    m_Ready = true;
    m_LuaEnv->DoString("require 'Main'", "chunk");
    lua::LuaFunction start = m_LuaEnv->GetGlobal<lua::LuaFunction>("Start");
    if (!start) throw std::runtime_error("the scripts define no global Start");
    start.Call();
    // Looked up after Start has run, so globals it defines are found too. The functions are kept,
    // so a script that reassigns Update later does not change what is called.
    m_Update = GetFunction("Update");
    m_LateUpdate = GetFunction("LateUpdate");
    m_FixedUpdate = GetFunction("FixedUpdate");
    m_OnNetHandle = GetFunction("OnNetHandleMessage");
    m_OnSocketHandle = GetFunction("OnWebSocketHandleMessage");
    m_OnNetRest = GetFunction("OnNetReset");
    m_OnApplicationFocus = GetFunction("OnApplicationFocus");
    m_OnApplicationQuit = GetFunction("OnApplicationQuit");
    m_OnLaunchStateEnter = GetFunction("OnLaunchStateEnter");
    m_OnLaunchStateUpdate = GetFunction("OnLaunchStateUpdate");
    m_OnLaunchStateExit = GetFunction("OnLaunchStateExit");
    m_GameLua = GetTable("Game");
    script::LuaManager::Instance().LuaEnv = m_LuaEnv.get();
    InitDone_ = true;
}

// Reads the global as a general value first, so a missing name or a non-function gives an empty
// function that callers can test.
lua::LuaFunction LuaModule::GetFunction(std::string_view name) const {
    if (!m_LuaEnv) return {};
    lua::LuaValue v = m_LuaEnv->GetGlobal<lua::LuaValue>(name);
    const auto* f = v.TryGet<lua::LuaFunction>();
    return f ? *f : lua::LuaFunction{};
}

lua::LuaTable LuaModule::GetTable(std::string_view name) const {
    if (!m_LuaEnv) return {};
    lua::LuaValue v = m_LuaEnv->GetGlobal<lua::LuaValue>(name);
    const auto* t = v.TryGet<lua::LuaTable>();
    return t ? *t : lua::LuaTable{};
}

void LuaModule::Update(float elapsedTime, float realElapsedTime) {
    if (!m_LuaEnv) return;
    // Housekeeping on the bridge's interval, not every frame.
    if (script::LuaManager::Instance().LuaEnv == m_LuaEnv.get()) script::LuaManager::Instance().LuaGC();
    if (m_Update) m_Update.Call(elapsedTime, realElapsedTime);
}

void LuaModule::LateUpdate() {
    if (m_LateUpdate) m_LateUpdate.Call();
}

void LuaModule::FixedUpdate() {
    if (!m_FixedUpdate) return;
    const engine::World* world = engine::World::Current();
    // Without a world the step falls back to 0.02 seconds, or 50 steps per second.
    m_FixedUpdate.Call(world ? world->time().fixedDeltaTime : 0.02f);
}

void LuaModule::OnApplicationFocus(bool focus) {
    if (m_OnApplicationFocus) m_OnApplicationFocus.Call(focus);
}

void LuaModule::OnApplicationQuit() {
    if (m_OnApplicationQuit) m_OnApplicationQuit.Call();
}

void LuaModule::NetReset() {
    if (m_OnNetRest) m_OnNetRest.Call();
    else Log::Info("netReset null");
}

void LuaModule::HandleNetMessage(const lua::LuaTable& table) {
    if (m_OnNetHandle) m_OnNetHandle.Call(table);
    else Log::Error("eventOnNetHandleMessage null");
}

// With no handler bound the message is dropped without a log line, unlike in HandleNetMessage.
void LuaModule::HandleSocketMessage(const lua::LuaValue& value) {
    if (m_OnSocketHandle) m_OnSocketHandle.Call(value);
}

}  // namespace horde
