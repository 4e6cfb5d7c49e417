#pragma once
// The door between the scripts and the battle. At asset-loading time it builds the battle tables
// and preloads the assets every battle needs, then tells the scripts "prepareGame" and hides the
// loading screen; afterwards the scripts enter a battle with an argument table, restart it and
// leave it. It owns the one live battle scene object.
//
// A process-wide singleton (Instance), not registered with the module manager. Main thread only.
//
//   Hooks().initTableMgr = [] { battle::BattleModule::Instance().InitTableMgr(); };   // wiring
//   Core.BattleModule.EnterBattle({gameLevelId = 1, heroId = 1001, ...})                  -- scripts
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "battle/BattleAssetLoader.h"
#include "battle/TableManager.h"
#include "engine/core/GameObject.h"
#include "engine/lua/LuaTypes.h"
#include "shell/GameModule.h"

namespace horde::battle {

class BattleManager;

class BattleModule final : public GameBaseModule {
public:
    static BattleModule& Instance();

    // The assets preloaded before the first battle, in request order; the battle scene
    // (scenePath) and the stage background the scripts name (CSCallLuaUtils.getCurrentStageBg)
    // follow them. The game-level UI stands in the list twice and is requested twice.
    static constexpr std::array<const char*, 11> kPreloadAssets = {
        "Assets/GameAsset/Prefabs/UI/Main/UIMain.prefab",
        "Assets/GameAsset/Prefabs/UI/Main/UIStaticBar.prefab",
        "Assets/GameAsset/Prefabs/UI/GameLevel/UIGameLevel.prefab",
        "Assets/GameAsset/Prefabs/Scene/Other/Hero_Normalized_Guide.prefab",
        "Assets/GameAsset/Prefabs/Scene/Other/Hero_Hit.prefab",
        "Assets/GameAsset/Prefabs/Scene/Other/Hero_Blood.prefab",
        "Assets/GameAsset/Prefabs/Scene/Other/Boss_Appear_Warning.prefab",
        "Assets/GameAsset/Prefabs/Scene/Bullet/Monster_deathfragments.prefab",
        "Assets/GameAsset/Prefabs/UI/GameLevel/UIGameLevel.prefab",
        "Assets/GameAsset/Prefabs/UI/Guide/UIOpeningAnimation/UIOpeningAnimation2.prefab",
        "Assets/GameAsset/Prefabs/Scene/Other/Box_Guide.prefab",
    };
    static constexpr const char* kScenePath = "Assets/GameAsset/Prefabs/Scene/BattleScene.prefab";

    std::function<void()> onEnterBattle;
    std::function<void()> onEnterBattleEnd;  // called when the battle is ready (InitFinish)
    std::string scenePath = kScenePath;
    bool isSkillEditor = false;

    // Asset loading, once per entry into the launch state: builds and reads a new TableManager,
    // then requests the preloaded assets all at once. Every answer - a failed load, or an empty
    // address, counted as done and logged - advances the loading screen one step; the last one
    // tells the scripts "prepareGame" and hides the loading screen.
    void InitTableMgr();
    // The addresses InitTableMgr requests (asks the scripts for the stage background).
    std::vector<std::string> PreloadAddresses() const;

    // Logs "BattleManager:EnterBattle", reads "isSkillEditor" from the argument table, calls
    // `enter`, keeps `ready` as onEnterBattleEnd and loads the battle scene. When it arrives it
    // is instantiated at the origin, unrotated, and the scripts hear
    // GameLevelUtils.setCheckNetworkSwitch(false). A scene that fails to load is logged and no
    // battle starts. Entering again while a scene is loading supersedes that entry; entering
    // while a battle runs ends the running one when the new scene arrives.
    void EnterBattle(const lua::LuaTable& luaTable, std::function<void()> enter = {}, std::function<void()> ready = {});
    // Restarts the running battle with the argument table: the battle is torn down, a new one is
    // entered without callbacks (the earlier ready callback is dropped) and the old scene object
    // destroyed. Without a running battle nothing happens.
    void ResetGame(const lua::LuaTable& luaTable);
    // Leaves the running battle: logs "BattleModule:ExitBattle", destroys the scene object, with
    // `isClearArchives` stores "" under "BattleArchives" (StorageUtils.setString), then calls
    // CSCallLuaUtils.onExitBattle. An entry whose scene is still loading is cancelled either way;
    // without a running battle that is all it does.
    void ExitBattle(bool isClearArchives);
    bool IsSkillEditor() const { return isSkillEditor; }
    // The battle is ready: calls onEnterBattleEnd if set.
    void InitFinish();

    const std::shared_ptr<TableManager>& tableMgr() const { return tableMgr_; }
    void SetTableMgr(std::shared_ptr<TableManager> tables) { tableMgr_ = std::move(tables); }

    // The live battle scene object, null when no battle runs; and whether an entry waits for it.
    engine::GameObject* BattleScene() const { return battleScene_.Get(); }
    // The battle manager of the live battle scene object, or null.
    BattleManager* BattleRoot() const;
    bool IsEnteringBattle() const { return pendingEntry_ != 0; }
    // The argument table of the running (or arriving) battle.
    const lua::LuaTable& BattleArgs() const { return battleArgs_; }

    // The source of templates; a ResourceBattleAssetLoader over the game's asset manager unless
    // one is set. Setting one drops the old loader and every answer it still owed.
    void SetAssetLoader(std::unique_ptr<BattleAssetLoader> loader);
    BattleAssetLoader& AssetLoader();

    // Forgets the battle, the tables, the loader and the callbacks (end of run, tests). Answers
    // still due to an earlier preload or entry are ignored.
    void Reset();

private:
    BattleModule() = default;
    struct Preload;

    void PreloadAnswered(const std::shared_ptr<Preload>& preload);
    void SceneArrived(uint64_t entry, const std::shared_ptr<engine::TemplateAsset>& prefab, const std::string& error);
    void StartBattle(engine::GameObject& scene);
    // Ends the running battle's work; the scene object is the caller's to destroy.
    void TearDownBattle();

    std::shared_ptr<TableManager> tableMgr_;
    std::unique_ptr<BattleAssetLoader> loader_;
    engine::Handle<engine::GameObject> battleScene_;
    lua::LuaTable battleArgs_;
    uint64_t nextEntry_ = 0;
    uint64_t pendingEntry_ = 0;  // the entry whose scene is loading; 0 when none
    uint64_t generation_ = 0;    // bumped by Reset: earlier answers are stale
};

}  // namespace horde::battle
