/*
 * Test support that lets a battle be stepped through by hand: asset loads are recorded as
 * requests, and a test later completes them with a prefab or an error. The fixture installs the
 * script stubs, resets the shared module, gives it the recording loader and builds the loading
 * screen. A typical test enters a battle, answers the newest request, then reads Calls to see what
 * the scripts heard.
 */
#pragma once
// The battle module between real scripts, a world with a loading screen, and a loader the test
// answers by hand.
#include <memory>
#include <string>
#include <vector>

#include "ScriptFixture.h"
#include "battle/BattleModule.h"
#include "engine/assets/ContentCatalog.h"
#include "engine/assets/TemplateAsset.h"
#include "engine/core/World.h"
#include "shell/LoadingComponent.h"

namespace horde::battle::test {

// What the scripts hear, in order, in the global list Calls.
inline constexpr const char* kBattleScripts = R"(
Calls = {}
local function record(text) Calls[#Calls + 1] = text end
StageBg = "Assets/GameAsset/Battle/Bg/StageBg_1.prefab"
CSCallLuaUtils = {}
function CSCallLuaUtils:gameStateMachineChange(text) record("gameStateMachineChange " .. text) end
function CSCallLuaUtils:getCurrentStageBg() return StageBg end
function CSCallLuaUtils:onExitBattle() record("onExitBattle " .. StorageUtils.data.BattleArchives) end
StorageUtils = {data = {BattleArchives = "saved"}}
function StorageUtils:setString(key, text) record("setString " .. key .. "=" .. text); self.data[key] = text end
GameLevelUtils = {}
function GameLevelUtils:setCheckNetworkSwitch(on) record("setCheckNetworkSwitch " .. tostring(on)) end
for _, name in ipairs({"ConstConfig", "DropSkill", "Skill", "GameLevel", "MonsterRefresh", "Hero"}) do
    Tables[name] = {}
end
Tables.EntityBase = {[1] = {id = 1, resPath = "Hero"}}
Tables.Entity = {[3001001] = {id = 3001001, type = 3, entityBase = 1}}
)";

// Stands in for asynchronous loading: it never calls back by itself, so a test can inspect the
// state between request and arrival.
class HandLoader final : public BattleAssetLoader {
public:
    struct Request {
        std::string address;
        Callback callback;
    };
    // The module takes ownership of the loader, so the list is shared to let the fixture read
    // requests without holding a pointer to the loader.
    explicit HandLoader(std::shared_ptr<std::vector<Request>> requests) : requests_(std::move(requests)) {}
    void LoadPrefabAsset(std::string_view address, Callback callback) override {
        // The address is copied because a string_view may not outlive this call, while the request
        // is kept until the test ends.
        requests_->push_back({std::string(address), std::move(callback)});
    }

private:
    std::shared_ptr<std::vector<Request>> requests_;
};

class BattleModuleTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        Run(kBattleScripts);
        // The module is a single instance shared by all tests, so state left by an earlier one is
        // dropped before the new loader goes in.
        Module().Reset();
        Module().SetAssetLoader(std::make_unique<HandLoader>(requests));
        loadingRoot = world.CreateGameObject("LoadingRoot");
        loading = loadingRoot->AddComponent<LoadingComponent>();
        loading->goRoot = loadingRoot;
    }
    void TearDown() override {
        // Runs before the base teardown and before the world member is destroyed, so the
        // longer-lived module is reset while the objects it was given still exist.
        Module().Reset();
        ScriptTest::TearDown();
    }

    static BattleModule& Module() { return BattleModule::Instance(); }

    // Joins the recorded texts in call order, for example "entering | ready"; with nothing
    // recorded the result is an empty string.
    std::string Calls() { return env.LoadString("return table.concat(Calls, ' | ')").Call<std::string>(); }
    // Swapping in a new table works because record looks up the global Calls on every call, so
    // later entries start again at index 1.
    void ClearCalls() { Run("Calls = {}"); }
    lua::LuaTable Args(const std::string& expression) {
        return env.LoadString("return " + expression).Call<lua::LuaTable>();
    }

    // A template of the given JSON, built in the test's world.
    std::shared_ptr<engine::TemplateAsset> Prefab(const std::string& address, const std::string& json = "{}") {
        engine::CatalogEntry entry{.address = address, .file = "Prefab.json", .kind = engine::AssetKind::Template};
        auto built = engine::TemplateAsset::Build(entry, json, world);
        // A failed build marks the test as failed without stopping it, and the function then
        // returns null; error() is evaluated only in that case.
        EXPECT_TRUE(built) << built.error();
        return built ? built.value() : nullptr;
    }
    // Completes one recorded load; a null prefab with an error text plays a failed one. The bounds
    // assertion leaves only this function, so the calling test carries on after it fails.
    void Answer(size_t request, std::shared_ptr<engine::TemplateAsset> prefab, const std::string& error = "") {
        ASSERT_LT(request, requests->size());
        (*requests)[request].callback(std::move(prefab), error);
    }
    // Enters a battle and delivers its scene.
    engine::GameObject* EnterAndArrive(const std::string& args = "{}") {
        Module().EnterBattle(Args(args));
        // The newest request is taken as the scene's, so this also works after earlier loads. With
        // no requests, size() - 1 wraps to the largest size_t and the check in Answer fails
        // instead of indexing.
        Answer(requests->size() - 1, Prefab(BattleModule::kScenePath, R"({"name": "BattleScene"})"));
        return Module().BattleScene();
    }

    engine::World world;
    std::shared_ptr<std::vector<HandLoader::Request>> requests = std::make_shared<std::vector<HandLoader::Request>>();
    engine::GameObject* loadingRoot = nullptr;
    LoadingComponent* loading = nullptr;
};

}  // namespace horde::battle::test
