// The hero inside a real battle: a death in the frame offers the revival or loses the battle, and
// a revival spends one of its kind only for a dead hero.
#include "BattleManagerFixture.h"
#include "battle/BattleBindings.h"
#include "battle/units/SkillManager.h"
#include "battle/units/UnitManager.h"

namespace horde::battle::test {
namespace {

class HeroBattleTest : public BattleManagerTest {
protected:
    // Looks the hero up on each call instead of keeping a reference, so it follows the battle
    // through UnInit and a new Start.
    UnitInstance& Hero() { return *battle->UnitMgr()->PlayerUnitInstance(); }
    // Brings the battle to the point where the hero is loaded and the fight runs, then clears the
    // recorded calls so that a test sees only those it causes itself.
    void StartFight() {
        Start();
        HeroArrives();
        ASSERT_EQ(battle->CurrentState(), S::Doing);
        ClearCalls();
    }
};

TEST_F(HeroBattleTest, AHeroKilledInTheFrameIsOfferedARevivalOrLoses) {
    struct Case {
        int rebirths;
        bool guidePassed;
        S state;
        const char* calls;
    };
    // A revival is offered only when one is left and the guide is passed. With one left but the
    // guide not passed the battle still saves, then is lost; with none left it is lost without
    // saving.
    for (const Case& c : std::initializer_list<Case>{
             {1, true, S::Pause, "save | openResurrectionView"},
             {1, false, S::Over, "save | gameOver false"},
             {0, true, S::Over, "gameOver false"},
         }) {
        StartFight();
        Run(std::string("GuidePassed = ") + (c.guidePassed ? "true" : "false"));
        battle->RebirthCount = c.rebirths;
        battle->AdRebirthCount = 0;
        // Hit points are set to zero directly, so the death is noticed by the next unit tick and
        // not by a damage call.
        Hero().curHp = 0;
        battle->TickUnits(0.016f);
        battle->TickUnits(0.016f);  // processed once
        EXPECT_EQ(battle->CurrentState(), c.state) << c.rebirths << c.guidePassed;
        EXPECT_EQ(Calls(), c.calls) << c.rebirths << c.guidePassed;
        EXPECT_FALSE(battle->IsPass);
        // Ends this battle so that the next case can start its own.
        battle->UnInit();
    }
}

TEST_F(HeroBattleTest, ARevivalIsRefusedWithoutOneLeftOrForALivingHero) {
    StartFight();
    battle->RebirthCount = 1;
    battle->AdRebirthCount = 0;
    Hero().curHp = 10;
    // The argument picks which count is spent: true the advert revivals, false the ordinary ones.
    battle->HeroRebirth(false);  // alive
    EXPECT_EQ(battle->RebirthCount, 1);
    // A refused revival does not heal the living hero either: 10 stays 10.
    EXPECT_EQ(Hero().curHp, 10);

    Hero().curHp = 0;
    battle->TickUnits(0.016f);
    ASSERT_EQ(battle->CurrentState(), S::Pause);
    battle->HeroRebirth(true);  // no advert revival left
    EXPECT_EQ(battle->AdRebirthCount, 0);
    EXPECT_TRUE(Hero().isDeath);

    battle->HeroRebirth(false);
    EXPECT_EQ(battle->RebirthCount, 0);
    EXPECT_FALSE(Hero().isDeath);
    EXPECT_EQ(Hero().curHp, Hero().GetMaxHp());
    battle->HeroRebirth(false);  // alive again, and none left
    // The count stays at 0 and does not drop to -1.
    EXPECT_EQ(battle->RebirthCount, 0);
}

TEST_F(HeroBattleTest, TheHeroMovesWithTheJoystickAndCarriesTheCameraRig) {
    Run("Tables.EntityBase[1].speed = 4");
    // Init runs again after the Lua row is changed, so that the battle starts with the new speed.
    ASSERT_TRUE(tables->Init());
    StartFight();
    engine::Transform* rig = battle->CameraParentTransform();
    ASSERT_NE(rig, nullptr);
    EXPECT_EQ(rig->parent(), Hero().UnitSceneObject.Get()->transform());
    battle->SetHV(1, 0);
    battle->TickUnits(0.5f);
    // Speed 4 for half a second with the joystick fully to the right gives 4 x 0.5 = 2.
    EXPECT_FLOAT_EQ(Hero().goPosition.x, 2);
    EXPECT_EQ(Hero().goPosition.y, 0);
    // The rig is a child of the hero's object, so it moves along without being set itself.
    EXPECT_NEAR(rig->position().x, Hero().goPosition.x, 1e-5f);
}

TEST_F(HeroBattleTest, BeforeTheHeroArrivesHeroRelativePlacesUseTheStandInPosition) {
    Run("Tables.Entity[2001001] = {id = 2001001, type = 1, entityBase = 1}");
    ASSERT_TRUE(tables->Init());
    Start();  // the hero is still loading
    battle->CreateUnit(2001001);
    const auto& enemies = battle->UnitMgr()->GetEnemyInstanceList();
    ASSERT_EQ(enemies.size(), 1u);
    // Without a hero to measure from, the enemy is placed at (1, 1).
    EXPECT_EQ(battle->UnitMgr()->Get(enemies[0])->goPosition, (engine::Vector2{1, 1}));
}

TEST_F(HeroBattleTest, ScriptsShowTheHitEffectAndFinishASkillOnTheLiveHero) {
    RegisterBattleBindings(env);
    Run("Core.PlayerInstance.SetHitVisible(true) Core.PlayerInstance.SkillFinish()");  // no battle: nothing
    StartFight();
    PlayerInstance& player = *battle->UnitMgr()->Player();
    engine::GameObject* hit = world.CreateGameObject("Hit");
    // Both flags start out opposite to what the script asks for, so the checks below can only pass
    // if the calls reached the live hero.
    hit->SetActive(false);
    player.hitGo = hit;
    player.isSkillFinish = false;
    Run("Core.PlayerInstance.SetHitVisible(true) Core.PlayerInstance.SkillFinish()");
    EXPECT_TRUE(hit->activeSelf());
    EXPECT_TRUE(player.isSkillFinish);
}

}  // namespace
}  // namespace horde::battle::test
