#pragma once
// A battle manager on a scene built by hand (camera rig, named roots, a "CameraMain" scene camera),
// real scripts for the tables and for what the battle tells GameLevelUtils, and a recorder of the
// battle's frame steps.
#include <memory>
#include <string>
#include <vector>

#include "BattleFixture.h"
#include "battle/BattleManager.h"
#include "battle/LevelManager.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"

namespace horde::battle::test {

inline constexpr const char* kLevelScripts = R"(
local function record(text) Calls[#Calls + 1] = text end
GameLevelUtils = GameLevelUtils or {}
GuidePassed = true
function GameLevelUtils:playSound(id) record("playSound " .. tostring(id)) end
function GameLevelUtils:gameOver(won) record("gameOver " .. tostring(won)) end
function GameLevelUtils:refreshMonster() record("refreshMonster") end
function GameLevelUtils:getIsPassGuideStage() return GuidePassed end
function GameLevelUtils:openResurrectionView() record("openResurrectionView") end
-- A saved battle is recorded as "save" (its text is checked where it matters).
function StorageUtils:setString(key, text)
    record((key == "BattleArchives" and text ~= "") and "save" or ("setString " .. key .. "=" .. text))
    self.data[key] = text
end
Tables.ConstConfig = {cameraSizes = {{0, 8}, {5, 9}, {10, 11}}, timeCameraSize = {{60, 10}},
                      monsterHitSound = 1001, monsterHitInterval = 0.1}
Tables.GameLevel = {
    [1] = {id = 1, levelType = 1, resurrectionCount = 1, adResurrectionCount = 2, bossRefresh = {21},
           soundBgm = 3001, bossSound = {2001}, width = 14, height = 10},
    [2] = {id = 2, levelType = 2, soundBgm = 3002},
}
Tables.Hero = {[1001] = {id = 1001, entity = 3001001, hp = 100}}
Tables.MonsterRefresh = {[21] = {id = 21, startTime = {75}, entityId = {{2001001, 2001002}}, num = {{1, 1}},
                                 refreshInterval = {{0, 0}}, refreshNum = {{1, 1}}}}
)";

class BattleManagerTest : public BattleModuleTest {
protected:
    using S = BattleStateMachine::StateType;

    void SetUp() override {
        BattleModuleTest::SetUp();
        Run(kLevelScripts);
        engine::Screen::Reset();  // 1080 x 1920: a size-8 camera sees 4.5 x 8 half extents
        engine::Input::ResetAxes();
        tables = std::make_shared<TableManager>();
        ASSERT_TRUE(tables->Init());
        BattleManager::SetTraceHook([this](const char* step) { trace.push_back(step); });

        engine::GameObject* main = world.CreateGameObject("CameraMain");
        sceneCamera = main->AddComponent<engine::Camera>();
        battle = NewScene();
    }
    void TearDown() override {
        BattleManager::SetTraceHook(nullptr);
        engine::Input::ResetAxes();
        BattleModuleTest::TearDown();
    }

    // A battle scene as the demo content shapes it.
    BattleManager* NewScene() {
        engine::GameObject* scene = world.CreateGameObject("BattleScene");
        engine::GameObject* rig = world.CreateGameObject("CameraRoot", scene->transform());
        engine::GameObject* camera = world.CreateGameObject("BattleCamera", rig->transform());
        camera->AddComponent<engine::Camera>()->SetOrthographicSize(8);
        for (const char* name : {"MainRoot", "ItemRoot", "BulletRoot", "JumpNumberRoot", "RecyclePoolRoot"})
            world.CreateGameObject(name, scene->transform());
        engine::GameObject* bg = world.CreateGameObject("BgRoot", scene->transform());
        for (const char* name : {"LevelType1", "LevelType2", "LevelType3"})
            world.CreateGameObject(name, bg->transform())->SetActive(false);
        return scene->AddComponent<BattleManager>();
    }

    // Starts the battle; the hero's object is the request `heroRequest` until answered (HeroArrives).
    void Start(const std::string& args = "{gameLevelId = 1, heroId = 1001, baseHp = 100, baseAttack = 10}") {
        battle->Init(Args(args), tables);
        heroRequest = requests->size() - 1;
        trace.clear();
        ClearCalls();
    }
    void HeroArrives() { Answer(heroRequest, Prefab((*requests)[heroRequest].address, R"({"name": "Hero"})")); }
    // Puts the battle in a state without the entry work of Boss (the fight counts as open).
    void Force(S state) {
        if (state == S::Boss) battle->LevelMgr()->isBossTime = true;
        battle->StateMachine()->ChangeState(state, true);
        trace.clear();
    }
    std::string Trace() const {
        std::string out;
        for (const std::string& step : trace) out += (out.empty() ? "" : ", ") + step;
        return out;
    }

    std::shared_ptr<TableManager> tables;
    engine::Camera* sceneCamera = nullptr;
    BattleManager* battle = nullptr;
    std::vector<std::string> trace;
    size_t heroRequest = 0;
};

}  // namespace horde::battle::test
