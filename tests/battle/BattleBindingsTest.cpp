/*
 * Drives the battle module from Lua through its registered bindings and checks the effects from
 * both sides, by evaluating script expressions and by reading the C++ module directly. Scene loads
 * stay pending until a test answers them, and the order of script calls is compared as one joined
 * string.
 */
#include "battle/BattleBindings.h"

#include <gtest/gtest.h>

#include "BattleFixture.h"
#include "engine/lua/LuaException.h"

using namespace horde;
using namespace horde::battle;

namespace {

class BattleBindingsTest : public battle::test::BattleModuleTest {
protected:
    void SetUp() override {
        BattleModuleTest::SetUp();
        RegisterBattleBindings(env);
    }
    template <typename T>
    T Eval(const std::string& expression) {
        // The "return " prefix turns a bare expression into a chunk that yields its value, so
        // statements have to go through Run instead.
        return env.LoadString("return " + expression).Call<T>();
    }
};

TEST_F(BattleBindingsTest, ScriptsEnterRestartAndLeaveABattle) {
    Run(R"(
        Core.BattleModule.EnterBattle({isSkillEditor = true}, function() Calls[#Calls + 1] = "entering" end,
                                      function() Calls[#Calls + 1] = "ready" end)
    )");
    EXPECT_TRUE(Eval<bool>("Core.BattleModule.IsSkillEditor()"));
    ASSERT_EQ(requests->size(), 1u);
    // The flag above is already readable while the scene is still pending; "ready" needs both this
    // answer and InitFinish.
    Answer(0, Prefab(BattleModule::kScenePath, R"({"name": "BattleScene"})"));
    Run("Core.BattleModule.InitFinish()");
    EXPECT_EQ(Calls(), "entering | setCheckNetworkSwitch false | ready");

    ClearCalls();
    Run("Core.BattleModule.ResetGame({})");
    ASSERT_EQ(requests->size(), 2u);
    // Answered requests stay in the list, so the restart's load is index 1.
    Answer(1, Prefab(BattleModule::kScenePath, R"({"name": "BattleScene"})"));
    Run("Core.BattleModule.Instance:ExitBattle(true)");
    // The trailing space matters: onExitBattle appends the stored BattleArchives, which started as
    // "saved" and has been emptied by then, so this pins clearing before the exit hook.
    EXPECT_EQ(Calls(), "setCheckNetworkSwitch false | setString BattleArchives= | onExitBattle ");
    EXPECT_FALSE(Eval<bool>("Core.BattleModule.Instance:IsSkillEditor()"));
}

TEST_F(BattleBindingsTest, TheTableManagerIsSharedWithTheScripts) {
    EXPECT_TRUE(Eval<bool>("Core.BattleModule.tableMgr == nil"));
    Module().InitTableMgr();
    // Entries are split at '|', and the malformed "x" is dropped, leaving 2 of 3.
    EXPECT_EQ(Eval<int>("#Core.BattleModule.tableMgr:GetRefreshInfo('10;1001,1002|x|20;1003')"), 2);
    EXPECT_EQ(Eval<int>("Core.BattleModule.tableMgr:GetRefreshInfo('10;1001,1002')[1].monsterIdList[2]"), 1002);
    EXPECT_EQ(Eval<double>("Core.BattleModule.tableMgr:GetRefreshInfo('10.5;1')[1].refreshStartTime"), 10.5);
    EXPECT_EQ(Eval<int>("Core.BattleModule.tableMgr:GetTreasureProbability({{4001002, 30}, {9}})[4001002]"), 30);

    // This reference keeps the manager alive while the script sets the field to nil, and gives the
    // identity to compare after it is put back.
    std::shared_ptr<TableManager> tables = Module().tableMgr();
    Run("Core.BattleModule.Instance.tableMgr:UnInit()");
    EXPECT_TRUE(tables->UnitTable().empty());
    Run("local t = Core.BattleModule.tableMgr; Core.BattleModule.tableMgr = nil; Core.BattleModule.tableMgr = t");
    EXPECT_EQ(Module().tableMgr(), tables);
}

TEST_F(BattleBindingsTest, AScriptErrorInACallbackReachesTheScript) {
    try {
        // No load is answered here: the first callback runs inside EnterBattle, so its error
        // surfaces from this call.
        Run("Core.BattleModule.EnterBattle({}, function() error('boom') end)");
        FAIL() << "no error";
    } catch (const lua::LuaException& e) {
        EXPECT_NE(e.Message().find("boom"), std::string::npos) << e.Message();
    }
}

}  // namespace
