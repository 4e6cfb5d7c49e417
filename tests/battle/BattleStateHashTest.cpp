/*
 * Builds one small running battle and uses it to check the state hash and the view handed to the
 * auto-pilot. The fixture brings the battle up to its fighting state and keeps raw pointers to the
 * hero, a monster, an item and a skill. The hash tests then read the hash, change a field through
 * those pointers or the managers, and read it again, so a part that misses a change or reacts to
 * another part's shows up by name. The last test reads the auto-pilot's view three times:
 * mid-fight, with the fence up and the threats dead, and after the battle is torn down.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <initializer_list>

#include "BattleManagerFixture.h"
#include "battle/BattleAutopilotSource.h"
#include "battle/BattleStateHash.h"
#include "battle/units/SkillInstance.h"
#include "battle/units/SkillManager.h"
#include "battle/units/UnitManager.h"
#include "engine/core/Random.h"

namespace horde::battle::test {
namespace {

// A battle in Doing with its hero, one monster, one item and one hero skill.
class BattleStateHashTest : public BattleManagerTest {
protected:
    // The order matters: the Lua rows must exist before the tables are initialised, and the battle
    // must have started and received its hero before units and skills can be hung on it. The
    // asserts stop here, so the tests may use the pointers without checking them again.
    void SetUp() override {
        BattleManagerTest::SetUp();
        Run(R"(
Tables.EntityBase[2] = {id = 2, resPath = "Monster"}
Tables.Entity[1001001] = {id = 1001001, type = 1, entityBase = 2, actionType = 1}
Tables.Entity[4001001] = {id = 4001001, type = 4, entityBase = 2}
Tables.Entity[5001001] = {id = 5001001, type = 5, entityBase = 2}
Tables.Entity[2001001] = {id = 2001001, type = 2, entityBase = 2}
Tables.Skill = {[10001001] = {id = 10001001, group = 10001, level = 1, maxLevel = 1, activeSkill = 1,
                              triggerType = 1, triggerParam1 = 2, effectType = 0}}
)");
        tables = std::make_shared<TableManager>();
        ASSERT_TRUE(tables->Init());
        Start();
        HeroArrives();
        ASSERT_EQ(battle->CurrentState(), S::Doing);
        units = battle->UnitMgr();
        hero = units->PlayerUnitInstance();
        ASSERT_NE(hero, nullptr);
        enemy = units->Get(units->CreateInstance({.templateId = 1001001, .group = 2, .monsterType = 1, .appearPos = {3, 1, 0}}));
        item = units->Get(units->CreateInstance({.templateId = 4001001, .group = 1, .appearPos = {-2, 2, 0}}));
        ASSERT_NE(enemy, nullptr);
        ASSERT_NE(item, nullptr);
        skill = battle->SkillMgr()->SetOrAddSkillInstance(hero->Guid, 10001001, 0);
        ASSERT_NE(skill, nullptr);
    }

    // Passes the world's random source explicitly, so that the random part is filled. The first
    // test checks that combining these parts gives the same value as the one-argument hash.
    BattleStateHashParts Parts() { return HashBattleStateParts(*battle, &world.random()); }

    UnitManager* units = nullptr;
    UnitInstance* hero = nullptr;
    UnitInstance* enemy = nullptr;
    UnitInstance* item = nullptr;
    SkillInstance* skill = nullptr;
};

// Gives the next representable float, so a hash that rounds or compares with a tolerance would
// miss the change.
float NextUp(float v) { return std::nextafter(v, INFINITY); }

}  // namespace

// Hashing twice gives the same value and moves nothing: the random source draws the same next
// number as an untouched copy of it.
TEST_F(BattleStateHashTest, IsStableAndReadsWithoutChanging) {
    // A copy, not a reference: it keeps the generator's state from before the hashing. Had a hash
    // drawn a number, the live source would be one step ahead and the two next numbers below would
    // differ.
    engine::Random before = world.random();
    uint64_t first = HashBattleState(*battle);
    EXPECT_EQ(HashBattleState(*battle), first);
    EXPECT_EQ(Parts().Combined(), first);
    EXPECT_EQ(world.random().Next(), before.Next());
    EXPECT_NE(HashBattleState(*battle), first);  // ... and the draw itself shows
    // The text form is sixteen lower-case hex digits padded with zeros, so 1 becomes fifteen zeros
    // and a 1.
    EXPECT_EQ(FormatStateHash(0x0123456789abcdefull), "0123456789abcdef");
    EXPECT_EQ(FormatStateHash(1), "0000000000000001");
}

// Each component, changed by the least step it can take, changes its part and the whole.
TEST_F(BattleStateHashTest, ShowsTheLeastChangeOfEachComponent) {
    struct Case {
        const char* name;
        std::function<void()> change;
        // A pointer to member names the part that should move, so one loop can compare that part
        // and leave the rest to the inner loop.
        uint64_t BattleStateHashParts::*part;
    };
    using P = BattleStateHashParts;
    // The changes are made to the same battle and are not undone, so they pile up from case to
    // case. That is why the state before is read afresh inside the loop; a new case must still
    // work on a monster marked dead or, after the pause case, on a paused battle.
    for (const Case& c : std::initializer_list<Case>{
             {"hero x by one ulp", [&] { hero->goPosition.x = NextUp(hero->goPosition.x); }, &P::units},
             {"monster y by one ulp", [&] { enemy->goPosition.y = NextUp(enemy->goPosition.y); }, &P::units},
             {"item position", [&] { item->goPosition.x += 1; }, &P::units},
             {"monster hit points", [&] { enemy->curHp -= 1; }, &P::units},
             {"hero id", [&] { hero->Guid += 1; }, &P::units},
             {"monster state", [&] { enemy->state = UnitInstanceState::Die; }, &P::units},
             {"unit id counter", [&] { units->GenerateGuid(); }, &P::units},
             {"skill timer by one ulp", [&] { skill->curTime = NextUp(skill->curTime); }, &P::skills},
             {"skill use count", [&] { skill->useCount += 1; }, &P::skills},
             {"level clock by one ulp", [&] { battle->LevelMgr()->curTime = NextUp(battle->LevelMgr()->curTime); }, &P::level},
             {"boss kills", [&] { battle->LevelMgr()->killBossCount += 1; }, &P::level},
             {"random draw", [&] { world.random().Next(); }, &P::random},
             {"battle state", [&] { battle->StateMachine()->ChangeState(S::Pause, true); }, &P::battle},
             {"kills", [&] { battle->killMonsterCount += 1; }, &P::battle},
             {"stick", [&] { battle->H = 0.5f; }, &P::battle},
         }) {
        P before = Parts();
        c.change();
        P after = Parts();
        EXPECT_NE(after.*c.part, before.*c.part) << c.name;
        EXPECT_NE(after.Combined(), before.Combined()) << c.name;
        // Only that part: the others are independent of it.
        for (uint64_t P::*other : {&P::battle, &P::level, &P::units, &P::skills, &P::random})
            if (other != c.part) {
                EXPECT_EQ(after.*other, before.*other) << c.name;
            }
    }
}

// The auto-pilot's view of a live battle: the hero, the monsters alive, the items, and the arena
// only while its fence stands.
TEST_F(BattleStateHashTest, AutopilotSourceSeesHeroMonstersItemsAndTheArena) {
    // A shot of the monsters' side is a threat, one of the hero's is not.
    UnitInstance* shot = units->Get(units->CreateInstance({.templateId = 2001001, .group = 2, .appearPos = {0, 4, 0}}));
    UnitInstance* own = units->Get(units->CreateInstance({.templateId = 2001001, .group = 1, .appearPos = {0, -4, 0}}));
    ASSERT_NE(shot, nullptr);
    ASSERT_NE(own, nullptr);
    BattleAutopilotSource source(*battle);
    engine::AutopilotView view;
    // Two entries are put in beforehand, as many as the read should yield, so only the position
    // checks below can tell new content from old.
    view.threats = {{9, 9}, {8, 8}};  // stale content is replaced
    source.Read(view);
    ASSERT_TRUE(view.hasHero);
    EXPECT_EQ(view.hero, hero->goPosition);
    ASSERT_EQ(view.threats.size(), 2u);
    // The monster comes first and the enemy shot second; the hero's own shot at (0, -4) appears
    // nowhere.
    EXPECT_EQ(view.threats[0], enemy->goPosition);
    EXPECT_EQ(view.threats[1], shot->goPosition);
    // The reach list runs parallel to the threats, one entry for each, so both have to be rebuilt
    // together.
    EXPECT_EQ(view.threatReach.size(), view.threats.size());
    ASSERT_EQ(view.pickups.size(), 1u);
    EXPECT_EQ(view.pickups[0], item->goPosition);
    EXPECT_FALSE(view.hasArena);

    // The fence is given by its full size and the view by half sizes with 0.3 taken off: 14 / 2 -
    // 0.3 = 6.7 and 10 / 2 - 0.3 = 4.7. Its centre is where the hero stands.
    units->CreateAllObstacle(14, 10);
    // Only the death flag is set and the units are not removed, so the source has to skip the dead
    // by itself.
    enemy->isDeath = true;
    shot->isDeath = true;
    source.Read(view);
    EXPECT_TRUE(view.threats.empty());
    ASSERT_TRUE(view.hasArena);
    EXPECT_EQ(view.arenaCenter, hero->goPosition);
    EXPECT_FLOAT_EQ(view.arenaHalfSize.x, 6.7f);
    EXPECT_FLOAT_EQ(view.arenaHalfSize.y, 4.7f);

    // The source outlives the battle's content here and must then report no hero and empty lists,
    // rather than leave the last view standing. The unit pointers of the fixture are not used
    // after this point.
    battle->UnInit();
    source.Read(view);
    EXPECT_FALSE(view.hasHero);
    EXPECT_TRUE(view.threats.empty() && view.pickups.empty());
}

}  // namespace horde::battle::test
