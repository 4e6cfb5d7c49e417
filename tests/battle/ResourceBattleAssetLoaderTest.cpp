/*
 * Exercises the loader that turns prefab addresses into templates, first on its own and then at
 * the end of the launch chain. The loader tests write a small content folder, open an asset system
 * on it and gather the callbacks' answers in a vector that is inspected between world steps, so
 * the time of an answer is checked as well as its content. The chain test starts from the launch
 * state, lets world steps carry the preloading through to the scripts and then enters a battle.
 * Reference counts on the asset system show what is still held.
 */
#include "battle/ResourceBattleAssetLoader.h"

#include <gtest/gtest.h>

#include "BattleFixture.h"
#include "engine/assets/AssetSystem.h"
#include "engine/assets/TempContent.h"
#include "shell/GameStateMachine.h"
#include "shell/LaunchHooks.h"

using namespace horde;
using namespace horde::battle;
using horde::test::TempContent;

namespace {

// One callback's arguments, kept for later checks. A success has a prefab and an empty error, a
// failure a null prefab and a text.
struct Answer {
    std::shared_ptr<engine::TemplateAsset> prefab;
    std::string error;
};

class ResourceBattleAssetLoaderTest : public testing::Test {
protected:
    void SetUp() override {
        // The entries cover the possible outcomes: two templates that load, one asset of another
        // type, and one whose null body gives a catalog entry with no file behind it.
        content.Add("Prefabs/Scene", "Scene.json", "template", R"({"name": "Scene"})")
            .Add("Prefabs/Other", "Other.json", "template", R"({"name": "Other"})")
            .Add("Text", "Text.txt", "text", "hello")
            .Add("Prefabs/Missing", "Missing.json", "template", nullptr)
            .Write();
        assets = std::make_unique<engine::AssetSystem>(engine::AssetSystemDef{.contentFolder = content.folder()});
    }
    // The callback holds the vector by reference, so the vector must outlive any request still
    // pending. Answers are appended in the order they arrive.
    BattleAssetLoader::Callback Into(std::vector<Answer>& answers) {
        return [&answers](std::shared_ptr<engine::TemplateAsset> prefab, const std::string& error) {
            answers.push_back({std::move(prefab), error});
        };
    }
    // Answers that are not given at once arrive during these steps, so a test decides here when
    // they may come in.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Step(0.016f);
    }

    engine::World world;
    TempContent content{"battle-loader"};
    // The loader is never handed this pointer, yet its presence decides whether requests can
    // succeed. Declared last, it is destroyed first, while the content folder and the world still
    // exist.
    std::unique_ptr<engine::AssetSystem> assets;
};

TEST_F(ResourceBattleAssetLoaderTest, AnswersEveryRequestInALaterFrame) {
    ResourceBattleAssetLoader loader;
    std::vector<Answer> answers;
    loader.LoadPrefabAsset("Prefabs/Scene", Into(answers));
    loader.LoadPrefabAsset("Prefabs/Scene", Into(answers));
    loader.LoadPrefabAsset("Text", Into(answers));            // not a template
    loader.LoadPrefabAsset("Prefabs/Missing", Into(answers));  // catalogued, file missing
    loader.LoadPrefabAsset("Nowhere", Into(answers));          // not catalogued
    // Even the address that is not in the catalog is answered after the call has returned, not
    // inside it.
    EXPECT_TRUE(answers.empty());
    Frames(3);
    ASSERT_EQ(answers.size(), 5u);
    ASSERT_TRUE(answers[0].prefab);
    EXPECT_EQ(answers[0].prefab, answers[1].prefab);  // one load per address
    EXPECT_EQ(answers[0].error, "");
    // Wrong type, missing file and unknown address all end the same way: a null prefab with some
    // error text. The wording is left open.
    for (size_t i = 2; i < 5; ++i) {
        EXPECT_FALSE(answers[i].prefab) << i;
        EXPECT_FALSE(answers[i].error.empty()) << i;
    }
    // Two requests for one address leave a count of 1: the loader holds a reference per address,
    // not per request.
    EXPECT_EQ(assets->RefCount("Prefabs/Scene"), 1);
}

TEST_F(ResourceBattleAssetLoaderTest, KeepsLoadsUntilItGoes) {
    // Declared outside the loader's scope, so an answer arriving after the loader's end would be
    // counted here and not written to a dead vector.
    std::vector<Answer> answers;
    {
        ResourceBattleAssetLoader loader;
        loader.LoadPrefabAsset("Prefabs/Scene", Into(answers));
        Frames(2);
        EXPECT_EQ(assets->RefCount("Prefabs/Scene"), 1);
        loader.LoadPrefabAsset("Prefabs/Scene", Into(answers));  // loaded: answered at once
        EXPECT_EQ(answers.size(), 2u);
        loader.LoadPrefabAsset("Prefabs/Other", Into(answers));  // answered later; the loader goes first
    }
    // The loader's end gives back the one reference it held, taking the count from 1 to 0.
    EXPECT_EQ(assets->RefCount("Prefabs/Scene"), 0);
    Frames(2);
    // The request for Prefabs/Other is dropped without a callback, not even one with an error, so
    // the count stays at 2.
    EXPECT_EQ(answers.size(), 2u);
}

TEST_F(ResourceBattleAssetLoaderTest, WithoutAnAssetSystemEveryRequestFails) {
    assets.reset();
    ResourceBattleAssetLoader loader;
    std::vector<Answer> answers;
    loader.LoadPrefabAsset("Prefabs/Scene", Into(answers));
    // No frame has been stepped: with no system to wait for, the failure is given inside the call.
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].error, "no asset system");
}

// The whole chain on real content: the launch state enters asset loading, the thirteen assets
// come from the catalog (one of them missing), the scripts hear "prepareGame", the loading screen
// hides, and a battle entered by the scripts shows its scene.
class LaunchChainTest : public battle::test::ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        Run(battle::test::kBattleScripts);
        for (const char* address : BattleModule::kPreloadAssets) {
            // Leaving this one out makes a single preload fail, which the test later looks for in
            // the log.
            if (std::string_view(address).find("Hero_Blood") != std::string_view::npos) continue;  // missing
            if (content.catalog().dump().find(address) != std::string::npos) continue;  // asked for twice
            content.Add(address, std::string(address) + ".json", "template", "{}");
        }
        content.Add(BattleModule::kScenePath, "BattleScene.json", "template",
                    R"({"name": "BattleScene", "children": [{"name": "MainRoot"}]})")
            .Add("Assets/GameAsset/Battle/Bg/StageBg_1.prefab", "StageBg_1.json", "template", "{}")
            .Write();
        assets = std::make_unique<engine::AssetSystem>(engine::AssetSystemDef{.contentFolder = content.folder()});
        // The module is one instance shared by the whole process, so it is reset before and after
        // the test to keep state from leaking between tests.
        BattleModule::Instance().Reset();
        // The hooks are global too. This copy is put back in TearDown, after which the lambda set
        // below is gone.
        saved = Hooks();
        Hooks().initTableMgr = [] { BattleModule::Instance().InitTableMgr(); };
        loadingRoot = world.CreateGameObject("LoadingRoot");
        // The component's root is its own object, so hiding the loading screen shows up as
        // activeSelf turning false on it.
        loadingRoot->AddComponent<LoadingComponent>()->goRoot = loadingRoot;
    }
    void TearDown() override {
        // The module is reset while the script environment is still installed; the base class
        // takes that away last.
        BattleModule::Instance().Reset();
        Hooks() = saved;
        ScriptTest::TearDown();
    }
    // Joins the script-side list of recorded calls into one text, which is empty until the first
    // call is recorded.
    std::string Calls() { return env.LoadString("return table.concat(Calls, ' | ')").Call<std::string>(); }

    engine::World world;
    TempContent content{"battle-chain"};
    std::unique_ptr<engine::AssetSystem> assets;
    LaunchHooks saved;
    engine::GameObject* loadingRoot = nullptr;
};

TEST_F(LaunchChainTest, LoadAssetStatePreloadsAndTheScriptsEnterABattle) {
    GameStateMachine machine;
    machine.ChangeState(GameStateMachine::LoadStateType::LoadAsset);
    // No step has run yet, so entering the state must itself have run the table hook.
    EXPECT_TRUE(BattleModule::Instance().tableMgr());
    // Stops at the first recorded call, or after five steps if none comes, so a broken chain fails
    // the check below and does not hang.
    for (int i = 0; i < 5 && Calls().empty(); ++i) world.Step(0.016f);
    EXPECT_EQ(Calls(), "gameStateMachineChange prepareGame");
    EXPECT_FALSE(loadingRoot->activeSelf());
    // The failed preload is reported, but the scripts were still told to go on.
    EXPECT_TRUE(log.ContainsSubstring("preload of Assets/GameAsset/Prefabs/Scene/Other/Hero_Blood.prefab failed"));
    // Each template stays loaded for the battles to come.
    EXPECT_EQ(assets->RefCount(BattleModule::kScenePath), 1);

    BattleModule::Instance().EnterBattle(env.LoadString("return {}").Call<lua::LuaTable>());
    // The scene appears in a later step, hence the same bounded wait as above.
    for (int i = 0; i < 5 && !BattleModule::Instance().BattleScene(); ++i) world.Step(0.016f);
    ASSERT_TRUE(BattleModule::Instance().BattleScene());
    EXPECT_TRUE(world.Find("BattleScene/MainRoot"));
    EXPECT_EQ(Calls(), "gameStateMachineChange prepareGame | setCheckNetworkSwitch false");
}

}  // namespace
