/*
 * Checks the two jobs of the battle module: the asset preload that InitTableMgr starts, and the
 * life of the battle scene through EnterBattle, ExitBattle and ResetGame. Loads are asynchronous:
 * a request waits in requests until Answer is called with its index, so a test picks the order,
 * the failures and the moment of arrival. Script calls are read back from Calls() as one string,
 * joined in call order. Several cases turn on a late answer, which must not act on a state the
 * module has already left.
 */
#include "battle/BattleModule.h"

#include <gtest/gtest.h>

#include "BattleFixture.h"

using namespace horde;
using namespace horde::battle;
using horde::battle::test::BattleModuleTest;

namespace {

TEST_F(BattleModuleTest, InitTableMgrReadsTheTablesAndRequestsThirteenAssetsInOrder) {
    Module().InitTableMgr();
    ASSERT_TRUE(Module().tableMgr());
    EXPECT_TRUE(Module().tableMgr()->GetUnitConfigInfo(3001001));
    std::vector<std::string> addresses;
    for (const auto& r : *requests) addresses.push_back(r.address);
    // Eleven fixed addresses come first, then the battle scene and the stage background, which
    // makes the thirteen. The comparison is on the whole list, so a changed order fails as well as
    // a missing entry.
    std::vector<std::string> expected(BattleModule::kPreloadAssets.begin(), BattleModule::kPreloadAssets.end());
    expected.push_back("Assets/GameAsset/Prefabs/Scene/BattleScene.prefab");
    expected.push_back("Assets/GameAsset/Battle/Bg/StageBg_1.prefab");
    EXPECT_EQ(addresses, expected);
    EXPECT_EQ(addresses[2], addresses[8]);  // the game-level UI is asked for twice
    EXPECT_EQ(addresses[2], "Assets/GameAsset/Prefabs/UI/GameLevel/UIGameLevel.prefab");
}

TEST_F(BattleModuleTest, ThirteenAnswersFailuresIncludedFinishTheChain) {
    Module().InitTableMgr();
    ASSERT_EQ(requests->size(), 13u);
    for (size_t i = 0; i < 12; ++i) {
        // One load fails in the middle of the run. It must still count, or the chain would stop at
        // twelve and the loading screen would never close.
        if (i == 4) Answer(i, nullptr, "missing");
        else Answer(i, Prefab((*requests)[i].address));
        EXPECT_EQ(Calls(), "") << "after answer " << i + 1;
    }
    EXPECT_NEAR(loading->temp, 0.92f, 1e-4f);  // one step per answer from 0.8
    EXPECT_TRUE(loadingRoot->activeSelf());
    EXPECT_TRUE(log.ContainsSubstring("preload of Assets/GameAsset/Prefabs/Scene/Other/Hero_Hit.prefab failed (missing)"));

    Answer(12, Prefab((*requests)[12].address));
    EXPECT_EQ(Calls(), "gameStateMachineChange prepareGame");
    EXPECT_FALSE(loadingRoot->activeSelf());
    // The thirteenth answer adds the last 0.01 step, 0.92 to 0.93, even though the loading root is
    // hidden by then.
    EXPECT_NEAR(loading->temp, 0.93f, 1e-4f);
    // A stray second answer changes nothing.
    Answer(12, nullptr, "again");
    EXPECT_EQ(Calls(), "gameStateMachineChange prepareGame");
}

TEST_F(BattleModuleTest, AnEmptyStageBackgroundCountsAsLoaded) {
    // Without a background address the chain still waits for thirteen assets, but one of them
    // counts at once, so twelve answers finish it.
    Run("StageBg = nil");
    Module().InitTableMgr();
    ASSERT_EQ(requests->size(), 12u);  // nothing asked for the missing address
    EXPECT_TRUE(log.Contains("BattleModule: an empty preload address counts as loaded"));
    for (size_t i = 0; i < 12; ++i) Answer(i, nullptr, "gone");
    EXPECT_EQ(Calls(), "gameStateMachineChange prepareGame");
    EXPECT_FALSE(loadingRoot->activeSelf());
}

TEST_F(BattleModuleTest, EnteringTheLoadStateAgainCountsEachPreloadApart) {
    Module().InitTableMgr();
    Module().InitTableMgr();
    ASSERT_EQ(requests->size(), 26u);
    // Requests 13 to 25 belong to the second run and finish it alone. The first run then still
    // needs its own thirteen answers: twelve add no call, and answer 12 brings the second one. A
    // counter shared by both runs would mix these up.
    for (size_t i = 13; i < 26; ++i) Answer(i, nullptr, "x");
    EXPECT_EQ(Calls(), "gameStateMachineChange prepareGame");
    for (size_t i = 0; i < 12; ++i) Answer(i, nullptr, "x");
    EXPECT_EQ(Calls(), "gameStateMachineChange prepareGame");
    Answer(12, nullptr, "x");
    EXPECT_EQ(Calls(), "gameStateMachineChange prepareGame | gameStateMachineChange prepareGame");
}

TEST_F(BattleModuleTest, EnterBattleInstantiatesTheSceneAtTheOrigin) {
    int entered = 0;
    // The second argument is called during EnterBattle itself, before the scene has loaded; the
    // count is already 1 while the request is still open.
    Module().EnterBattle(Args("{isSkillEditor = true, gameLevelId = 1}"), [&] { ++entered; });
    EXPECT_TRUE(log.Contains("BattleManager:EnterBattle"));
    EXPECT_EQ(entered, 1);
    EXPECT_TRUE(Module().IsSkillEditor());
    EXPECT_TRUE(Module().IsEnteringBattle());
    EXPECT_FALSE(Module().BattleScene());
    ASSERT_EQ(requests->size(), 1u);
    EXPECT_EQ((*requests)[0].address, "Assets/GameAsset/Prefabs/Scene/BattleScene.prefab");

    // The prefab carries its own position and rotation, so the checks for zero below prove that
    // the module overrides them instead of merely finding defaults.
    Answer(0, Prefab(BattleModule::kScenePath, R"({"name": "BattleScene", "position": [3, 4, 0],
                                                   "rotation": [0, 0, 90], "children": [{"name": "MainRoot"}]})"));
    engine::GameObject* scene = Module().BattleScene();
    ASSERT_TRUE(scene);
    EXPECT_FALSE(Module().IsEnteringBattle());
    EXPECT_TRUE(scene->activeInHierarchy());
    EXPECT_FALSE(scene->sceneName().empty());
    EXPECT_EQ(scene->transform()->position(), (engine::Vector3{0, 0, 0}));
    EXPECT_NEAR(scene->transform()->eulerAngles().z, 0.0f, 1e-4f);
    EXPECT_TRUE(scene->transform()->Find("MainRoot"));
    EXPECT_EQ(Calls(), "setCheckNetworkSwitch false");
    EXPECT_EQ(Module().BattleArgs().Get<int>("gameLevelId"), 1);
}

TEST_F(BattleModuleTest, AFailedSceneStartsNoBattle) {
    Module().EnterBattle(Args("{}"));
    // A failed load must also clear the entering flag, otherwise the module would look busy for
    // good.
    Answer(0, nullptr, "no such asset");
    EXPECT_FALSE(Module().BattleScene());
    EXPECT_FALSE(Module().IsEnteringBattle());
    EXPECT_EQ(Calls(), "");
    EXPECT_TRUE(log.ContainsSubstring("did not load (no such asset); no battle starts"));
}

TEST_F(BattleModuleTest, ExitBattleClearsTheArchiveOnlyWhenAsked) {
    struct Case {
        bool clear;
        const char* calls;
    };
    for (auto [clear, calls] : std::initializer_list<Case>{
             {false, "onExitBattle saved"},
             {true, "setString BattleArchives= | onExitBattle "},
         }) {
        // Set again for each pass, so that the clearing case starts from a filled archive too.
        Run("StorageUtils.data.BattleArchives = 'saved'");
        engine::GameObject* scene = EnterAndArrive();
        ASSERT_TRUE(scene);
        // Drops the calls made while entering, leaving only those of the exit to compare. With
        // clear set, the archive is emptied before onExitBattle runs, so the script sees an empty
        // value there instead of 'saved'.
        ClearCalls();
        Module().ExitBattle(clear);
        EXPECT_TRUE(log.Contains("BattleModule:ExitBattle"));
        EXPECT_EQ(Calls(), calls);
        // The module lets go of the scene at once, while the object itself lives on until the
        // frame ends.
        EXPECT_FALSE(Module().BattleScene());
        world.Step(0.016f);  // destroyed at the end of the frame
        EXPECT_EQ(world.Find("BattleScene"), nullptr);
    }
}

TEST_F(BattleModuleTest, ExitBattleWithoutABattleDoesNothing) {
    // Asks for clearing on purpose: without a battle even the archive stays untouched.
    Module().ExitBattle(true);
    EXPECT_EQ(Calls(), "");
    EXPECT_FALSE(log.Contains("BattleModule:ExitBattle"));
}

TEST_F(BattleModuleTest, LeavingWhileTheSceneLoadsCancelsTheEntry) {
    Module().EnterBattle(Args("{}"));
    Module().ExitBattle(false);
    EXPECT_EQ(Calls(), "");
    // The load cannot be recalled, so its answer still arrives; it has to be dropped without
    // creating a scene or calling a script.
    Answer(0, Prefab(BattleModule::kScenePath));
    EXPECT_FALSE(Module().BattleScene());
    EXPECT_EQ(Calls(), "");
}

TEST_F(BattleModuleTest, LeavingARunningBattleCancelsAReEntryStillLoading) {
    ASSERT_TRUE(EnterAndArrive());
    Module().EnterBattle(Args("{gameLevelId = 2}"));
    // One exit covers both the running battle and the entry still waiting for its scene.
    Module().ExitBattle(false);
    EXPECT_FALSE(Module().IsEnteringBattle());
    ClearCalls();
    // The loader answers after the scripts have left: no battle may start behind their back.
    Answer(requests->size() - 1, Prefab(BattleModule::kScenePath, R"({"name": "Late"})"));
    EXPECT_FALSE(Module().BattleScene());
    EXPECT_EQ(world.Find("Late"), nullptr);
    EXPECT_EQ(Calls(), "");
}

TEST_F(BattleModuleTest, ANewEntrySupersedesOneStillLoading) {
    Module().EnterBattle(Args("{}"));
    Module().EnterBattle(Args("{gameLevelId = 2}"));
    // The older request is answered first and successfully, yet it is ignored because only the
    // latest entry may create a scene. The network switch call therefore appears once, for the
    // second answer.
    Answer(0, Prefab(BattleModule::kScenePath, R"({"name": "First"})"));
    EXPECT_FALSE(Module().BattleScene());
    Answer(1, Prefab(BattleModule::kScenePath, R"({"name": "Second"})"));
    ASSERT_TRUE(Module().BattleScene());
    EXPECT_EQ(Module().BattleScene()->GetName(), "Second");
    EXPECT_EQ(Calls(), "setCheckNetworkSwitch false");
}

TEST_F(BattleModuleTest, EnteringWhileABattleRunsEndsTheRunningOne) {
    engine::GameObject* first = EnterAndArrive();
    engine::GameObject* second = EnterAndArrive();
    ASSERT_TRUE(second);
    EXPECT_NE(first, second);
    // Removal of the first scene takes effect at the end of a frame, so the roots are counted only
    // after a step.
    world.Step(0.016f);
    std::vector<engine::GameObject*> scenes;
    for (engine::GameObject* root : world.roots())
        if (root->GetName() == "BattleScene") scenes.push_back(root);
    EXPECT_EQ(scenes.size(), 1u);
}

TEST_F(BattleModuleTest, ResetGameRestartsWithoutTheFirstReadyCallback) {
    int ready = 0;
    // The third argument is the ready callback, which InitFinish calls. ResetGame starts its new
    // entry without it, so InitFinish leaves the count at 0 after the restart.
    Module().EnterBattle(Args("{}"), {}, [&] { ++ready; });
    Answer(0, Prefab(BattleModule::kScenePath, R"({"name": "BattleScene"})"));
    engine::GameObject* old = Module().BattleScene();
    ASSERT_TRUE(old);

    Module().ResetGame(Args("{gameLevelId = 3}"));
    EXPECT_FALSE(Module().BattleScene());  // the new scene arrives later
    EXPECT_TRUE(Module().IsEnteringBattle());
    ASSERT_EQ(requests->size(), 2u);
    // Both scenes have the same name, so the old one is looked up before the new one arrives;
    // later the search could not tell them apart.
    world.Step(0.016f);
    EXPECT_EQ(world.Find("BattleScene"), nullptr);  // the old one is gone

    Answer(1, Prefab(BattleModule::kScenePath, R"({"name": "BattleScene"})"));
    ASSERT_TRUE(Module().BattleScene());
    EXPECT_EQ(Module().BattleArgs().Get<int>("gameLevelId"), 3);
    Module().InitFinish();
    EXPECT_EQ(ready, 0);
}

TEST_F(BattleModuleTest, ResetGameWithoutABattleDoesNothing) {
    Module().ResetGame(Args("{}"));
    EXPECT_TRUE(requests->empty());
    EXPECT_FALSE(Module().IsEnteringBattle());
}

TEST_F(BattleModuleTest, InitFinishCallsTheReadyCallback) {
    int ready = 0;
    Module().InitFinish();  // none set
    Module().EnterBattle(Args("{}"), {}, [&] { ++ready; });
    Module().InitFinish();
    EXPECT_EQ(ready, 1);
}

}  // namespace
