/*
 * Preloads the battle tables and assets, then starts, replaces and ends the single battle scene.
 * InitTableMgr has to run before a battle starts, because StartBattle hands its tables to the
 * battle manager. EnterBattle only requests the scene; the answer passes through SceneArrived to
 * StartBattle, possibly before EnterBattle returns. Late answers are dropped by two numbers: the
 * pending entry, which changes with each entry or exit, and the generation, which changes on
 * Reset.
 */
#include "battle/BattleModule.h"

#include "battle/BattleManager.h"
#include "battle/ResourceBattleAssetLoader.h"
#include "engine/core/World.h"
#include "foundation/Log.h"
#include "script/LuaManager.h"
#include "shell/LoadingComponent.h"

namespace horde::battle {

using GameFramework::Log;
using script::LuaManager;

namespace {

// A script call whose failure must not stop the native work around it (an asset answer, the
// launch chain): the error is logged and the work goes on.
template <typename R = void, typename... A>
R CallScriptLogged(const char* table, const char* function, const A&... args) {
    try {
        return LuaManager::CallLuaFunc<R>(table, function, args...);
    } catch (const std::exception& e) {
        Log::Exception("{0}.{1} failed: {2}", table, function, e.what());
        // On failure the caller gets a default value. For the stage background that is an empty
        // address, which InitTableMgr counts as already loaded.
        if constexpr (!std::is_void_v<R>) return R{};
    }
}

bool ReadFlag(const lua::LuaTable& table, const char* key) {
    // A nil table, a missing key or a value that is not a boolean all read as false.
    if (table.IsNil() || !table.State()) return false;
    const lua::LuaValue value = table.Get<lua::LuaValue>(key);
    const bool* flag = value.TryGet<bool>();
    return flag && *flag;
}

}  // namespace

// One run of the preload: its own count of outstanding answers, so a second InitTableMgr (the
// launch state entered again) cannot finish the first one's count early.
struct BattleModule::Preload {
    // Must match the module's generation for an answer to count; Reset raises that one and so
    // silences runs still under way.
    uint64_t generation = 0;
    size_t remaining = 0;
    // Keeps the completion steps from running twice if a further answer comes in after the last
    // one.
    bool finished = false;
};

BattleModule& BattleModule::Instance() {
    // Built on the first call and kept until the program exits, so the load callbacks can hold
    // this pointer without owning it.
    static BattleModule instance;
    return instance;
}

// ---------------------------------------------------------------------------------------------
std::vector<std::string> BattleModule::PreloadAddresses() const {
    std::vector<std::string> addresses(kPreloadAssets.begin(), kPreloadAssets.end());
    addresses.push_back(scenePath);
    addresses.push_back(CallScriptLogged<std::string>("CSCallLuaUtils", "getCurrentStageBg"));
    return addresses;
}

void BattleModule::InitTableMgr() {
    Log::Info("BattleModule: reading the battle tables");
    auto tables = std::make_shared<TableManager>();
    // Incomplete tables are reported but still installed, and the preload goes on, so the launch
    // does not stop here.
    if (auto result = tables->Init(); !result) Log::Error("BattleModule: the battle tables are incomplete: {0}", result.error());
    tableMgr_ = std::move(tables);

    const std::vector<std::string> addresses = PreloadAddresses();
    // The full count is set before the first request because a loader may answer at once. With 3
    // addresses, an immediate first answer leaves 2; counting up while requesting would reach zero
    // too early.
    auto preload = std::make_shared<Preload>(Preload{.generation = generation_, .remaining = addresses.size()});
    Log::Info("BattleModule: preloading {0} battle assets", addresses.size());
    for (const std::string& address : addresses) {
        if (address.empty()) {
            // Nothing to load; waiting for it would hold the loading screen for ever.
            Log::Error("BattleModule: an empty preload address counts as loaded");
            PreloadAnswered(preload);
            continue;
        }
        // The address is captured by copy, since the list it comes from is gone once this function
        // returns. The callbacks share ownership of the preload record for the same reason.
        AssetLoader().LoadPrefabAsset(address, [this, preload, address](const auto& prefab, const std::string& error) {
            if (!prefab) Log::Error("BattleModule: preload of {0} failed ({1}); counted as loaded", address, error);
            PreloadAnswered(preload);
        });
    }
}

// Takes one answer, successful or not, and runs the completion steps on the last one.
void BattleModule::PreloadAnswered(const std::shared_ptr<Preload>& preload) {
    if (preload->finished || preload->generation != generation_) return;
    LoadingComponent* loading = LoadingComponent::Instance();
    if (loading) loading->UpdateTemp();
    if (preload->remaining > 0) --preload->remaining;
    if (preload->remaining > 0) return;
    // Set before the script call, so anything that call triggers already finds this run finished.
    // The state change is requested before the loading screen is hidden.
    preload->finished = true;
    Log::Info("BattleModule: battle assets preloaded");
    CallScriptLogged("CSCallLuaUtils", "gameStateMachineChange", "prepareGame");
    if (loading) loading->HideLoading();
    else Log::Warning("BattleModule: no loading screen to hide");
}

// ---------------------------------------------------------------------------------------------
void BattleModule::EnterBattle(const lua::LuaTable& luaTable, std::function<void()> enter, std::function<void()> ready) {
    Log::Info("BattleManager:EnterBattle");
    isSkillEditor = ReadFlag(luaTable, "isSkillEditor");
    onEnterBattle = std::move(enter);
    // The enter callback runs at once, before the scene is requested; the ready callback is kept
    // until InitFinish.
    if (onEnterBattle) onEnterBattle();
    onEnterBattleEnd = std::move(ready);
    battleArgs_ = luaTable;
    if (pendingEntry_ != 0) Log::Warning("BattleModule: a battle was still loading; the new entry replaces it");
    const uint64_t entry = ++nextEntry_;
    // Recorded before the request, because the answer may arrive inside the call. If entry 4 is
    // still loading when 5 begins, the answer for 4 no longer matches and is dropped. Zero means
    // nothing is pending.
    pendingEntry_ = entry;
    AssetLoader().LoadPrefabAsset(
        scenePath, [this, entry, generation = generation_](const auto& prefab, const std::string& error) {
            if (generation == generation_) SceneArrived(entry, prefab, error);
        });
}

void BattleModule::SceneArrived(uint64_t entry, const std::shared_ptr<engine::TemplateAsset>& prefab,
                                const std::string& error) {
    if (entry != pendingEntry_) return;  // superseded or cancelled meanwhile
    pendingEntry_ = 0;
    // This check comes before the running battle is touched, so a failed load leaves that battle
    // going.
    if (!prefab) {
        Log::Error("BattleModule: the battle scene {0} did not load ({1}); no battle starts", scenePath, error);
        return;
    }
    if (engine::GameObject* running = battleScene_.Get()) {
        Log::Warning("BattleModule: a battle was running; it ends for the new one");
        // UnInit has to come before Destroy, since the battle manager is a component of the scene
        // object and is reached through it.
        TearDownBattle();
        running->world()->Destroy(running);
        battleScene_.Reset();
    }
    engine::GameObject* scene = prefab->Instantiate();
    if (!scene) {
        Log::Error("BattleModule: the battle scene {0} could not be instantiated", scenePath);
        return;
    }
    StartBattle(*scene);
}

void BattleModule::StartBattle(engine::GameObject& scene) {
    scene.transform()->SetPosition({0, 0, 0});
    scene.transform()->SetRotation(engine::Quaternion::Identity());
    // Stored before Init so that BattleRoot already finds the battle while it initialises. It also
    // stays set when the scene has no BattleManager, which lets ExitBattle destroy that scene.
    battleScene_ = &scene;
    Log::Info("BattleModule: battle scene {0} entered", scene.GetName());
    CallScriptLogged("GameLevelUtils", "setCheckNetworkSwitch", false);
    BattleManager* battle = scene.GetComponent<BattleManager>();
    if (!battle) {
        Log::Error("BattleModule: the battle scene {0} carries no BattleManager; no battle runs", scene.GetName());
        return;
    }
    battle->Init(battleArgs_, tableMgr_);
}

BattleManager* BattleModule::BattleRoot() const {
    engine::GameObject* scene = battleScene_.Get();
    return scene ? scene->GetComponent<BattleManager>() : nullptr;
}

void BattleModule::TearDownBattle() {
    if (BattleManager* battle = BattleRoot()) battle->UnInit();
}

void BattleModule::ResetGame(const lua::LuaTable& luaTable) {
    // The old scene is held by its own handle: the new entry may arrive within EnterBattle and
    // take battleScene_, and only the old object may be destroyed here.
    const engine::Handle<engine::GameObject> old = battleScene_;
    if (!old) {
        Log::Warning("BattleModule: ResetGame without a running battle is ignored");
        return;
    }
    TearDownBattle();
    // With the handle cleared, a scene arriving inside EnterBattle finds no running battle and
    // does not tear the old one down a second time.
    battleScene_.Reset();
    // The empty callbacks replace the stored ones, so a restart announces neither entering nor
    // being ready.
    EnterBattle(luaTable, {}, {});
    if (engine::GameObject* scene = old.Get()) scene->world()->Destroy(scene);
}

void BattleModule::ExitBattle(bool isClearArchives) {
    if (pendingEntry_ != 0) {
        // Left before the scene arrived (a first entry or one re-entering over a running battle):
        // the battle must not start behind the scripts' back.
        Log::Info("BattleModule:ExitBattle while the battle scene loads: the entry is cancelled");
        pendingEntry_ = 0;
    }
    engine::GameObject* scene = battleScene_.Get();
    // When only a pending entry was cancelled, the function ends here and the scripts get no
    // onExitBattle call.
    if (!scene) return;
    Log::Info("BattleModule:ExitBattle");
    TearDownBattle();
    scene->world()->Destroy(scene);
    battleScene_.Reset();
    battleArgs_.Reset();
    if (isClearArchives) LuaManager::CallLuaFunc("StorageUtils", "setString", "BattleArchives", "");
    // Called directly rather than through CallScriptLogged, so a script error reaches the caller.
    // By then the scene and its arguments are already released.
    LuaManager::CallLuaFunc("CSCallLuaUtils", "onExitBattle");
}

void BattleModule::InitFinish() {
    // The callback stays stored after the call, until the next EnterBattle or Reset replaces it.
    if (onEnterBattleEnd) onEnterBattleEnd();
}

// ---------------------------------------------------------------------------------------------
void BattleModule::SetAssetLoader(std::unique_ptr<BattleAssetLoader> loader) { loader_ = std::move(loader); }

BattleAssetLoader& BattleModule::AssetLoader() {
    // Created on first use, so a loader given to SetAssetLoader beforehand is kept. Reset drops
    // either kind, and the next request creates the default one.
    if (!loader_) loader_ = std::make_unique<ResourceBattleAssetLoader>();
    return *loader_;
}

void BattleModule::Reset() {
    // Raised first, so that load answers still outstanding from before the reset are ignored when
    // they arrive.
    ++generation_;
    if (engine::GameObject* scene = battleScene_.Get()) scene->world()->Destroy(scene);
    battleScene_.Reset();
    battleArgs_.Reset();
    pendingEntry_ = 0;
    loader_.reset();
    tableMgr_.reset();
    onEnterBattle = nullptr;
    onEnterBattleEnd = nullptr;
    isSkillEditor = false;
    scenePath = kScenePath;
}

}  // namespace horde::battle
