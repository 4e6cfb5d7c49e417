// The demo's game-loop script against a stand-in battle: how it answers the battle's calls, and
// that it goes on when this build's battle does not offer an operation.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/lua/LuaEnv.h"
#include "engine/lua/LuaTypes.h"

namespace {

std::string ReadDemo(const std::string& rel) {
    const char* root = std::getenv("HORDE_SOURCE_DIR");
    std::ifstream in(std::filesystem::path(root ? root : ".") / "demo/Assets/GameAsset/Lua" / rel);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every call into the stand-in battle lands in Calls; `Offer` says which operations it has.
constexpr const char* kStandIn = R"lua(
Lines, Calls = {}, {}
Log = {info = function(text) Lines[#Lines + 1] = text end}
Game = {frames = 10}
local function op(name, result)
    return function(...)
        local args = {}
        for i, v in ipairs({...}) do args[i] = tostring(v) end
        Calls[#Calls + 1] = name .. "(" .. table.concat(args, ",") .. ")"
        return result
    end
end
function Offer(full)
    local bm = {
        CheckTransition = op("CheckTransition"), HeroRebirth = op("HeroRebirth"),
        GetRebirthCount = op("GetRebirthCount", 1), GetCurLevel = op("GetCurLevel", 3),
        GetCurTime = op("GetCurTime", "01:40"), GetKillMonsterCount = op("GetKillMonsterCount", 57),
    }
    if full then
        bm.GetSkillDropList = op("GetSkillDropList", {20003, 10001, 20001})
        bm.ChooseSkill = op("ChooseSkill")
        bm.GetReward = op("GetReward", {{type = 2, id = 1002, num = 41}, {type = 3, id = 7, num = 1}})
        bm.GetDamageRateDic = op("GetDamageRateDic", {[20001] = 12.5, [10001] = 87.5})
        bm.ChangeToOverState = op("ChangeToOverState")
    end
    Core = {BattleManager = bm, BattleModule = {ExitBattle = op("ExitBattle")},
            SettingProxy = {Instance = {GetPublicString = function(self, name, default) return default end}}}
end
function Joined(list) return table.concat(list, " | ") end
)lua";

class DemoGameLoop : public testing::Test {
protected:
    void Load(bool full) {
        env.DoString(kStandIn, "standin");
        env.DoString(std::string("Offer(") + (full ? "true" : "false") + ")", "offer");
        env.DoString(ReadDemo("Demo/GameLoop.lua.txt"), "GameLoop");
    }
    std::string Eval(const std::string& expr) { return env.LoadString("return " + expr).Call<std::string>(); }
    void Do(const std::string& chunk) { env.DoString(chunk, "test"); }

    horde::lua::LuaEnv env;
};

}  // namespace

// The stated rule: the first offered group in the preference order (the knives before the magnet
// here), then resume; a chest and a revival resume too; the first revival is the free one.
TEST_F(DemoGameLoop, AnswersChoicesByTheRuleAndAcceptsOneRevival) {
    Load(true);
    Do("GameLoop.OnSelectSkill()");
    EXPECT_EQ(Eval("Joined(Calls)"), "GetSkillDropList() | GetCurLevel() | ChooseSkill(2) | CheckTransition()");
    EXPECT_EQ(Eval("GameLoop.Pick({99, 98})"), "1");  // nothing preferred: the first offer
    Do("Calls = {}; GameLoop.OnResurrection()");
    EXPECT_EQ(Eval("Joined(Calls)"), "GetRebirthCount() | HeroRebirth(false) | CheckTransition()");
    // The second fall is not revived: the battle ends as lost (its game over follows from there).
    Do("Calls = {}; GameLoop.OnResurrection(); Game.frames = 11; GameLoop.Update()");
    EXPECT_EQ(Eval("Joined(Calls)"), "ChangeToOverState(false)");
}

// The end: the result, the rewards and the damage shares (in group order) are logged, and the
// battle is left on the next frame, not from inside the battle's own update.
TEST_F(DemoGameLoop, LogsTheResultRewardsAndSharesThenLeaves) {
    Load(true);
    Do("GameLoop.OnGameOver(true)");
    std::string lines = Eval("Joined(Lines)");
    EXPECT_NE(lines.find("[GameLoop] gameOver true at 01:40, kills 57, hero level 3"), std::string::npos) << lines;
    EXPECT_NE(lines.find("[GameLoop] rewards: 2/1002 x41, 3/7 x1"), std::string::npos) << lines;
    EXPECT_NE(lines.find("[GameLoop] damage shares: 10001 87.5%, 20001 12.5%"), std::string::npos) << lines;
    EXPECT_EQ(Eval("Joined(Calls)").find("ExitBattle"), std::string::npos);
    Do("Game.frames = 11; GameLoop.Update(); GameLoop.OnExit()");
    EXPECT_NE(Eval("Joined(Calls)").find("ExitBattle(true)"), std::string::npos);
    EXPECT_NE(Eval("Lines[#Lines]").find("battle left: victory"), std::string::npos);
}

// A battle without the level-up and reward operations: each missing one is reported once, the
// choice still resumes the battle, and the end is still logged and left.
TEST_F(DemoGameLoop, GoesOnWhenTheBattleLacksAnOperation) {
    Load(false);
    Do("GameLoop.OnSelectSkill(); GameLoop.OnSelectSkill(); GameLoop.OnGameOver(false)");
    EXPECT_EQ(Eval("Joined(Calls)"), "CheckTransition() | CheckTransition() | GetCurTime() | GetKillMonsterCount() | GetCurLevel()");
    // Without a way to end the battle, a declined revival leaves it.
    Do("Calls = {}; GameLoop.exitAtFrame = nil; GameLoop.revived = true; GameLoop.OnResurrection(); Game.frames = 11; GameLoop.Update()");
    EXPECT_EQ(Eval("Joined(Calls)"), "ExitBattle(true)");
    std::string lines = Eval("Joined(Lines)");
    size_t first = lines.find("BattleManager.GetSkillDropList is not offered");
    ASSERT_NE(first, std::string::npos) << lines;
    EXPECT_EQ(lines.find("BattleManager.GetSkillDropList is not offered", first + 1), std::string::npos) << lines;
    EXPECT_NE(lines.find("BattleManager.GetReward is not offered"), std::string::npos) << lines;
    EXPECT_NE(lines.find("gameOver false"), std::string::npos) << lines;
}
