// The demo's progression content: the first minute of its battle reaches level-ups, and a level-up
// there has skills to offer. The tables are read the way the game reads them, through the demo's
// own scripts.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "battle/TableManager.h"
#include "engine/core/Debug.h"
#include "engine/lua/LuaEnv.h"
#include "script/LuaManager.h"

using namespace horde;
using namespace horde::battle;

namespace {

// Without HORDE_SOURCE_DIR in the environment the path is relative to the working directory, so
// the test then has to run from the source root to find the demo's scripts.
std::filesystem::path DemoLuaRoot() {
    const char* root = std::getenv("HORDE_SOURCE_DIR");
    return std::filesystem::path(root ? root : ".") / "demo/Assets/GameAsset/Lua";
}

class DemoProgressTest : public testing::Test {
protected:
    void SetUp() override {
        // Maps a dotted module name to a script file: 'Utils.GameLevelUtils' is read from
        // Utils/GameLevelUtils.lua.txt under the demo's Lua folder. A file that cannot be opened
        // gives nullopt instead of an empty script, and binary mode keeps the bytes as they are on
        // disk.
        env.AddLoader([](std::string& path) -> std::optional<std::string> {
            std::string file = path;
            std::replace(file.begin(), file.end(), '.', '/');
            std::ifstream in(DemoLuaRoot() / (file + ".lua.txt"), std::ios::binary);
            if (!in) return std::nullopt;
            std::stringstream text;
            text << in.rdbuf();
            return text.str();
        });
        // The manager is a singleton that holds a plain pointer to this fixture's env. It is reset
        // before the pointer is set, and TearDown resets it again while env is still alive.
        script::LuaManager::Instance().Reset();
        script::LuaManager::Instance().LuaEnv = &env;
        // Log is defined before the two modules are required, so a script that calls Log.info
        // while loading finds it. The tables are initialised last, once the scripts are loaded.
        env.DoString("Log = {info = function() end} require 'Utils.LuaDataTableUtils' require 'Utils.GameLevelUtils'");
        ASSERT_TRUE(tables.Init());
    }
    void TearDown() override { script::LuaManager::Instance().Reset(); }

    // The experience a monster template leaves behind: its drops' experience effects.
    int32_t ExperienceOf(int32_t monster) const {
        int32_t exp = 0;
        // The lookup takes two steps, because a drop is itself a unit template: monster to
        // dropItemEntity, then drop to skillList. Only skills with effectType 4 count, each with
        // its first parameter, and an empty parameter list adds nothing.
        for (int32_t drop : tables.GetUnitConfigInfo(monster)->dropItemEntity)
            for (int32_t skillId : tables.GetUnitConfigInfo(drop)->skillList)
                if (ConfigRef<SkillConfigInfo> s = tables.GetSkillConfigInfo(skillId); s && s->effectType == 4)
                    exp += s->effectParam1.empty() ? 0 : s->effectParam1[0];
        return exp;
    }

    engine::LogCapture log;
    lua::LuaEnv env;
    TableManager tables;
};

TEST_F(DemoProgressTest, TheFirstMinuteDropsExperienceForSeveralLevels) {
    ConfigRef<LevelBaseConfigInfo> level = tables.GetLevelConfigInfo(1);
    ASSERT_TRUE(level);
    constexpr float kMinute = 60;
    int64_t exp = 0;
    for (int32_t waveId : level->monsterRefresh) {
        ConfigRef<MonsterRefreshConfigInfo> wave = tables.GetMonsterRefreshConfigInfo(waveId);
        ASSERT_TRUE(wave);
        for (size_t slot = 0; slot < wave->startTime.size(); ++slot) {
            // A slot lasts until the next one starts or the minute ends, whichever is first. Start
            // times 0 and 40 give the windows 0 to 40 and 40 to 60.
            const float open = static_cast<float>(wave->startTime[slot]);
            const float close = std::min(kMinute, slot + 1 < wave->startTime.size()
                                                      ? static_cast<float>(wave->startTime[slot + 1])
                                                      : kMinute);
            for (size_t e = 0; e < wave->entityId[slot].size(); ++e) {
                const float every = wave->refreshInterval[slot][e];
                // One spawn as the slot opens plus one for each whole interval: a window of 40
                // with an interval of 10 gives 5. An interval of 0 gives a single spawn, and a
                // slot that opens at or after the minute gives none.
                int64_t spawns = open < close ? (every > 0 ? static_cast<int64_t>((close - open) / every) + 1 : 1) : 0;
                // A negative refreshNum means no limit; otherwise it caps the count, so 5 spawns
                // with a limit of 3 become 3.
                if (wave->refreshNum[slot][e] >= 0) spawns = std::min<int64_t>(spawns, wave->refreshNum[slot][e]);
                exp += spawns * wave->num[slot][e] * ExperienceOf(wave->entityId[slot][e]);
            }
        }
    }
    // A hero who picks up a third of it still rises three levels.
    int64_t threeLevels = 0;
    // The index is clamped to the last entry, so a table shorter than three levels repeats its
    // final cost.
    for (size_t i = 0; i < 3; ++i) threeLevels += tables.LevelUpExp[std::min(i, tables.LevelUpExp.size() - 1)];
    EXPECT_GE(exp / 3, threeLevels) << "experience in the first minute: " << exp;
}

TEST_F(DemoProgressTest, ALevelUpHasSkillsToOfferAndFallbackItems) {
    ConfigRef<LevelBaseConfigInfo> level = tables.GetLevelConfigInfo(1);
    ASSERT_TRUE(level);
    EXPECT_GT(level->activeSkillNum, 1);  // the hero's weapon and at least one more
    EXPECT_GT(level->passiveSkillNum, 0);
    const int32_t lastStage = script::LuaManager::CallLuaFunc<int32_t>("GameLevelUtils", "getLastStageId");
    int offered = 0;
    for (const auto& [id, row] : tables.DropTable()) {
        // A row whose group has no level 1 skill could not be offered to a hero who lacks that
        // skill, so every row is checked, including those the count below leaves out.
        ConfigRef<SkillConfigInfo> first = tables.GetSkillConfigInfoByGroupIdAndLevel(row->groupId, 1);
        ASSERT_TRUE(first) << "drop " << id;
        EXPECT_TRUE(first->activeSkill == 1 || first->activeSkill == 2) << "drop " << id;
        // Counts what a hero with no skills yet can draw: no super weapon, no precondition, and
        // unlocked by the last stage the script reports.
        if (!row->isSuperWeapon && row->precondition.empty() && row->unlockLevel <= lastStage) ++offered;
    }
    EXPECT_GE(offered, 3);  // a fresh hero's first draw fills all three choices
    EXPECT_FALSE(level->fullFall.empty());
    // The comparison is strict, so a coin range of a single value fails too.
    EXPECT_LT(level->dropCoinMin, level->dropCoinMax);
}

}  // namespace
