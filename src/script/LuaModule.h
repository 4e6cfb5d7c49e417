#pragma once
// The script environment module: creates the Lua environment, preloads every script text labelled
// "kz-lua", serves `require` from that cache (or a synchronous load), starts the scripts when the
// content update is done, and forwards the frame hooks to the scripts' globals.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/assets/AsyncOperation.h"
#include "engine/lua/LuaEnv.h"
#include "engine/lua/LuaTypes.h"
#include "shell/GameModule.h"

namespace horde {

class LuaModule final : public GameBaseModule {
public:
    static constexpr const char* kLUA_ROOT = "Assets/GameAsset/Lua";
    static constexpr const char* kLuaLabel = "kz-lua";

    // Called with each new environment before any script runs: every layer registers its
    // script-facing classes under Core here. Installed by the program's start-up.
    using BindingInstaller = std::function<void(lua::LuaEnv&)>;
    static void AddBindingInstaller(BindingInstaller installer);
    static void ClearBindingInstallers();

    LuaModule();
    ~LuaModule() override;

    bool Updatable() const override { return true; }
    bool LateUpdatable() const override { return true; }
    bool FixedUpdatable() const override { return true; }

    void Initialize() override;
    void Update(float elapsedTime, float realElapsedTime) override;
    void LateUpdate() override;
    void FixedUpdate() override;
    void OnApplicationFocus(bool focus) override;
    void OnApplicationQuit() override;

    // The content update is done: start the scripts, then `complete`, then move to Login. An error
    // from "require 'Main'" or Start propagates and the state stays.
    void LoadLuaScripts(const std::function<void()>& complete);

    lua::LuaEnv* Env() const { return m_LuaEnv.get(); }
    bool InitDone() const { return InitDone_; }
    bool Ready() const { return m_Ready; }
    static const lua::LuaTable& GameLua() { return m_GameLua; }
    const lua::LuaFunction& OnLaunchStateEnter() const { return m_OnLaunchStateEnter; }
    const lua::LuaFunction& OnLaunchStateUpdate() const { return m_OnLaunchStateUpdate; }
    const lua::LuaFunction& OnLaunchStateExit() const { return m_OnLaunchStateExit; }

    lua::LuaFunction GetFunction(std::string_view name) const;
    lua::LuaTable GetTable(std::string_view name) const;
    void NetReset();
    void HandleNetMessage(const lua::LuaTable& table);
    void HandleSocketMessage(const lua::LuaValue& value);

    // The loader `require` consults: the cached text, else a synchronous load by address.
    std::optional<std::string> MyLoader(std::string& path);
    static std::string GetLastPathName(std::string_view path);
    // "Battle.Main" -> "Assets/GameAsset/Lua/Battle/Main.lua.txt"
    static std::string ScriptAddress(std::string_view modulePath);
    // "Assets/GameAsset/Lua/Battle/Main.lua.txt" -> "Main.lua"
    static std::string CacheKey(std::string_view address);

    size_t CachedScriptCount() const { return allLuaByte.size(); }
    bool PreloadDone() const { return preloadDone_; }

private:
    void LoadAllLuaTxt();
    void OnContentChanged();
    void startLua();
    void InstallPrint();

    std::unique_ptr<lua::LuaEnv> m_LuaEnv;
    std::unordered_map<std::string, std::string> allLuaByte;
    std::unordered_set<std::string> ambiguous_;  // names seen more than once: never cached
    engine::AsyncOperationHandle preload_;
    uint64_t preloadGeneration_ = 0;
    bool preloadDone_ = false;
    int contentToken_ = 0;
    int gcToken_ = 0;
    bool m_Ready = false;
    bool InitDone_ = false;
    static inline lua::LuaTable m_GameLua;

    lua::LuaFunction m_Update, m_LateUpdate, m_FixedUpdate, m_OnNetHandle, m_OnSocketHandle, m_OnNetRest,
        m_OnApplicationFocus, m_OnApplicationQuit, m_OnLaunchStateEnter, m_OnLaunchStateUpdate, m_OnLaunchStateExit;
};

}  // namespace horde
