/*
 * Fires bullets through a skill of the hero and steps them frame by frame, checking their paths,
 * deaths, effects and reuse from the pool. A test starts the hero, sets up the gun, edits the
 * bullet's row and only then fires, because the bullet is made from that row. Loads are answered
 * by hand through the host, so a test can look at a bullet before its object or effects arrive.
 * The later fixtures build on the first one, adding lead-in and ending effects and then a drawn
 * look with trail, particles and skeleton.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "SkillFixture.h"
#include "battle/units/BattleUtils.h"
#include "engine/anim/AnimComponentTypes.h"

namespace horde::battle::test {

namespace {

class BulletTest : public SkillTest {
protected:
    // A skill of the hero that fires one bullet of kBullet per cast.
    SkillConfigInfo& Gun(int32_t targetType = 3) {
        // 9000 is the id Fire asks for, so the two have to stay the same.
        SkillConfigInfo& s = Skill(9000, 900);
        s.effectType = 1;
        s.effectParam1 = {kBullet};
        s.effectParam2 = {1};
        s.targetType = targetType;
        return s;
    }
    // Gives the host's own row and not a copy, so an edit made through it is what the next bullet
    // is built from.
    UnitConfigInfo& BulletRow() { return const_cast<UnitConfigInfo&>(*host.rows[kBullet]); }
    UnitInstance& Fire() {
        SkillInstance* s = skills->SetOrAddSkillInstance(units->GetPlayerUnitGuid(), 9000, 0);
        EXPECT_NE(s, nullptr);
        s->UseSkill();
        // One round delivers the bullet's object. Effects that the arriving object asks for are
        // new requests and need another AnswerAll.
        host.AnswerAll();
        // The newest bullet is at the back of the list, so earlier bullets may still be flying
        // when this is called.
        UnitInstance* b = units->Get(units->GetBulletInstanceList().back());
        EXPECT_NE(b, nullptr);
        return *b;
    }
    // Advances the bullets alone. Released objects go back to the pool only when a test calls
    // ReleasePending as well.
    void Frames(int n, float dt) {
        for (int i = 0; i < n; ++i) units->TickBullet(dt);
    }
};

// The tolerance takes up the rounding that many small steps add together.
bool Near(engine::Vector2 a, engine::Vector2 b) { return std::fabs(a.x - b.x) < 1e-3f && std::fabs(a.y - b.y) < 1e-3f; }

}  // namespace

TEST_F(BulletTest, ActionPathsAtKnownTimes) {
    // The hero stands at the origin and the gun fires to the right, so the straight bullet covers
    // 2 x 10 x 0.1 = 2 along x.
    struct Case {
        const char* name;
        int32_t actionType;
        // For the orbits p1 is the radius, and a p2 of 1 turns the other way, which only changes
        // the sign of x. For the follower p1 is the distance and p2 the angle.
        float p1, p2, speed;
        int frames;
        float dt;
        engine::Vector2 expected;
    } cases[] = {
        {"straight", 0, 0, 0, 2, 10, 0.1f, {2, 0}},
        // 6 degrees per frame whatever the frame time: 5 frames -> 30 degrees on a radius of 2
        {"orbit", 9, 2, 0, 6, 5, 0.5f, {2 * std::sin(30 * 3.14159265f / 180), 2 * std::cos(30 * 3.14159265f / 180)}},
        {"orbit back", 9, 2, 1, 6, 5, 0.01f, {-2 * std::sin(30 * 3.14159265f / 180), 2 * std::cos(30 * 3.14159265f / 180)}},
        // 10 degrees a frame, the radius grows 5 per second: after 9 frames of 0.1 s, 90 degrees at 4.5
        {"spiral", 12, 0, 0, 10, 9, 0.1f, {4.5f, 0}},
        // follows the caster at its offset dir(90) * 1.5
        {"follow", 7, 1.5f, 90, 0, 3, 0.1f, {1.5f, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp and TearDown are called by hand inside the loop so that each row starts with a new
        // hero and no bullet of the row before.
        SetUp();
        StartHero();
        Gun();
        UnitConfigInfo& row = BulletRow();
        row.actionType = c.actionType;
        row.actionParam1 = c.p1;
        row.actionParam2 = c.p2;
        row.speed = c.speed;
        UnitInstance& b = Fire();
        Frames(c.frames, c.dt);
        EXPECT_TRUE(Near(b.goPosition, c.expected)) << b.goPosition.x << ", " << b.goPosition.y;
        TearDown();
    }
}

TEST_F(BulletTest, ArcBumpsSidewaysAndDiesAfterItsTime) {
    StartHero();
    Gun();
    BulletRow().actionType = 14;
    UnitInstance& b = Fire();
    // Replaces the target the skill aimed at. With start and target both at y 0, whatever y shows
    // up on the way is the bump alone.
    b.targetPos = {4, 0};
    Frames(1, 0.25f);  // t = 0: at the start
    EXPECT_TRUE(Near(b.goPosition, {0, 0}));
    Frames(1, 0.25f);  // t = 0.5: half way, full bump, downward for an even index
    EXPECT_TRUE(Near(b.goPosition, {2, -1})) << b.goPosition.x << ", " << b.goPosition.y;
    // Each 0.25 s moves t on by 0.5, so the third frame reaches 1. The fourth has to hold the
    // target and not fly past it.
    Frames(2, 0.25f);
    EXPECT_TRUE(Near(b.goPosition, {4, 0}));
    Frames(2, 0.25f);
    EXPECT_TRUE(units->GetBulletInstanceList().empty());
}

TEST_F(BulletTest, LobTurnsTowardItsSideAndBendsDownWithHeight) {
    std::vector<float> finalY;
    // The two runs differ in this factor alone, so any difference in the final direction comes
    // from it.
    for (float p2 : {0.0f, 2.0f}) {
        SetUp();
        StartHero();
        SkillConfigInfo& gun = Gun(9);
        gun.targetParam1 = {1};
        gun.targetParam2 = {0};
        UnitConfigInfo& row = BulletRow();
        row.actionType = 10;
        row.actionParam1 = 1;
        row.actionParam2 = p2;
        row.speed = 1;
        UnitInstance& b = Fire();
        // The side the lob turns to depends on this flag. With 1 it turns toward positive x, which
        // the loop below relies on.
        ASSERT_EQ(b.unitInstanceParam.flipFace, 1);
        // Starts straight up, where x is 0, so that even the first small turn shows in x.
        b.normalized = {0, 1};
        float lastX = b.normalized.x;
        for (int i = 0; i < 5; ++i) {
            Frames(1, 0.1f);
            EXPECT_GT(b.normalized.x, lastX);
            lastX = b.normalized.x;
        }
        finalY.push_back(b.normalized.y);
        TearDown();
    }
    EXPECT_LT(finalY[1], finalY[0]);  // a height factor bends it downward
}

TEST_F(BulletTest, BorderBounceHasACooldownPerAxis) {
    StartHero();
    Gun();
    host.viewHalf = {5, 5};
    UnitConfigInfo& row = BulletRow();
    row.isScreenBorderRebound = true;
    row.speed = 1;
    UnitInstance& b = Fire();
    // Just past the right edge at 5 and still heading outward.
    b.goPosition = {5.1f, 0};
    Frames(1, 0.1f);
    EXPECT_TRUE(Near(b.normalized, {-1, 0}));
    b.normalized = {1, 0};
    // The same place and heading as before the first bounce, so only the cool-down can make the
    // result differ.
    b.goPosition = {5.1f, 0};
    Frames(1, 0.1f);  // within 0.5 s: no second bounce
    EXPECT_TRUE(Near(b.normalized, {1, 0}));
    b.goPosition = {0, -5.2f};
    b.normalized = {0, -1};
    Frames(1, 0.1f);  // the other axis has its own cool-down
    EXPECT_TRUE(Near(b.normalized, {0, 1}));
    // 0.2 s have gone by since the bounce in x. These five frames add 0.5 s and so end its
    // cool-down.
    Frames(5, 0.1f);
    b.goPosition = {5.1f, 0};
    b.normalized = {1, 0};
    Frames(1, 0.1f);
    EXPECT_TRUE(Near(b.normalized, {-1, 0}));
    EXPECT_EQ(b.curReboundTime, 0);  // border bounces are not counted
}

TEST_F(BulletTest, DeathCounts) {
    // A count kills only when it goes past the row's limit: 2 of 2 lives on, 3 of 2 dies. A limit
    // of 0 is skipped by this check, so even 9 and 9 leave the bullet alive.
    struct Case {
        int32_t penetrate, rebound, penetrations, rebounds;
        bool dies;
    } cases[] = {{2, 0, 2, 0, false}, {2, 0, 3, 0, true}, {0, 1, 0, 1, false}, {0, 1, 0, 2, true}, {0, 0, 9, 9, false}};
    for (const Case& c : cases) {
        SetUp();
        StartHero();
        Gun();
        UnitConfigInfo& row = BulletRow();
        row.penetrate = c.penetrate;
        row.rebound = c.rebound;
        UnitInstance& b = Fire();
        // The counts are set directly, so that the bullet's own frame decides and no collision
        // takes part.
        b.curPenetrateTime = c.penetrations;
        b.curReboundTime = c.rebounds;
        Frames(1, 0.016f);
        EXPECT_EQ(units->GetBulletInstanceList().empty(), c.dies) << c.penetrate << " " << c.penetrations;
        TearDown();
    }
}

TEST_F(BulletTest, LifeTimeAndRangeGrowWithTheRates) {
    UnitInstance& hero = StartHero();
    Gun();
    BulletRow().lifeTime = 2;
    BulletRow().distance = 10;
    UnitInstance& b = Fire();
    b.Group = static_cast<int32_t>(UnitGroup::My);
    b.curDurationRate = 25;
    hero.curDurationRate = 25;
    hero.curRangeAddRate = 50;
    // The bullet's rate and the hero's are added before they are applied: 2 x (1 + 0.25 + 0.25) =
    // 3. Applied one after the other they would give 3.125.
    EXPECT_FLOAT_EQ(BulletInstance::GetLifeTime(*units, b), 3);
    // The hero's range rate of 50 % makes 10 into 15.
    EXPECT_FLOAT_EQ(BulletInstance::GetMaxDistance(*units, b), 15);
    b.Group = static_cast<int32_t>(UnitGroup::Other);
    // For the other side even the bullet's own 25 % is left out; with it this would be 2.5.
    EXPECT_FLOAT_EQ(BulletInstance::GetLifeTime(*units, b), 2);
}

TEST_F(BulletTest, DeathFiresTriggerThreeDropsItemsAndDestroysItsSkills) {
    StartHero();
    Gun();
    // Over in the fourth frame of 0.016 s, so the five frames below are enough.
    BulletRow().lifeTime = 0.05f;
    BulletRow().dropItemEntity = {kItem};
    BulletRow().skillList = {9100};
    SkillConfigInfo& own = Skill(9100, 910);
    own.triggerType = 3;
    own.triggerParam1 = 100;
    own.effectType = 4;
    own.effectParam1 = {7};
    UnitInstance& b = Fire();
    // Kept because the bullet is dead when its skills are looked up again.
    int32_t guid = b.Guid;
    std::vector<SkillInstance*> list;
    skills->GetInstancesByUnitGuid(guid, list);
    // Shows that the bullet had its skill, so the empty list at the end means it was destroyed.
    ASSERT_EQ(list.size(), 1u);
    Frames(5, 0.016f);
    EXPECT_TRUE(units->GetBulletInstanceList().empty());
    EXPECT_EQ(units->GetItemInstanceList().size(), 1u);
    EXPECT_EQ(services.exp, 7);
    // The same vector is passed again, so the lookup has to drop what it held from the first call.
    skills->GetInstancesByUnitGuid(guid, list);
    EXPECT_TRUE(list.empty());
}

TEST_F(BulletTest, LateObjectIsRegisteredInTheCellItsIndexNames) {
    host.grid.Init(4.5f, 8, 2);
    StartHero({1, 1});
    Gun();
    host.answerCachedAtOnce = false;  // the bullet's object arrives frames later
    // The steps of Fire are done by hand here, since Fire would deliver the object at once.
    SkillInstance* s = skills->SetOrAddSkillInstance(units->GetPlayerUnitGuid(), 9000, 0);
    s->UseSkill();
    UnitInstance* b = units->Get(units->GetBulletInstanceList().back());
    ASSERT_NE(b, nullptr);
    EXPECT_FALSE(b->isInitFinish);
    host.AnswerAll();
    ASSERT_TRUE(b->isInitFinish);
    // The cell comes from the collider's position, which need not be the object's own.
    int32_t expected = host.grid.GetCellGridIndexByPosition(-1, b->ColliderPosition().x, b->ColliderPosition().y);
    EXPECT_GE(expected, 0);
    EXPECT_EQ(b->cellGridIndex, expected);
    // The bullet's field and the grid's record must name the same cell, or the two would disagree
    // on where the bullet is.
    EXPECT_EQ(host.grid.RegisteredCell(b->Handle().index), expected);
}

TEST_F(BulletTest, AppearanceRules) {
    UnitInstance& hero = StartHero({1, 2});
    Gun();
    struct Case {
        int32_t appearType;
        float a1, a2;
        engine::Vector2 expected;
    } cases[] = {{0, 0, 0, {1, 2}}, {2, 2, 90, {3, 2}}, {5, 1, 0, {2, 2}}};
    for (const Case& c : cases) {
        UnitConfigInfo& row = BulletRow();
        row.appearType = c.appearType;
        row.appearParam1 = c.a1;
        row.appearParam2 = c.a2;
        UnitInstance& b = Fire();
        EXPECT_TRUE(Near(b.goPosition, c.expected)) << c.appearType << ": " << b.goPosition.x << ", " << b.goPosition.y;
    }
    (void)hero;
}

}  // namespace horde::battle::test

namespace horde::battle::test {

namespace {

// A life of 1 s with an ending of 0.2 s means that the ending begins at 0.8 s; the lead-in takes
// the first 0.1 s. The frame counts in the tests follow from these times.
class BulletEffectsTest : public BulletTest {
protected:
    void SetUp() override {
        // Has to come first, because it makes the row that is changed below.
        BulletTest::SetUp();
        UnitConfigInfo& row = BulletRow();
        row.preResPath = "Pre";
        row.prePlayTime = 0.1f;
        row.endResPath = "End";
        row.endPlayTime = 0.2f;
        row.lifeTime = 1;
    }
    BulletInstance* Wrapper(const UnitInstance& b) { return units->BulletOf(b.Handle()); }
};

}  // namespace

TEST_F(BulletEffectsTest, LeadInShowsUnderTheBulletAndTheEndingShowsNearTheEnd) {
    StartHero();
    Gun();
    UnitInstance& b = Fire();  // the bullet's object; its effects are being loaded
    BulletInstance* w = Wrapper(b);
    ASSERT_NE(w, nullptr);
    // State 1 is the lead-in, 0 the flight and 2 the ending.
    EXPECT_EQ(w->bulletState, 1);
    EXPECT_EQ(w->goPre.Get(), nullptr);
    host.AnswerAll();
    engine::GameObject* pre = w->goPre.Get();
    engine::GameObject* end = w->goEnd.Get();
    ASSERT_NE(pre, nullptr);
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(b.UnitSceneObject.Get()->GetName(), std::to_string(b.Guid));
    EXPECT_EQ(pre->transform()->parent(), b.UnitSceneObject.Get()->transform());
    EXPECT_EQ(end->transform()->parent(), b.UnitSceneObject.Get()->transform());
    EXPECT_TRUE(pre->activeSelf());
    // The ending is loaded along with the lead-in but stays hidden until its time.
    EXPECT_FALSE(end->activeSelf());
    // 8 x 0.016 = 0.128 s, just past the lead-in.
    Frames(8, 0.016f);
    EXPECT_EQ(w->bulletState, 0);  // lead-in over after 0.1 s
    Frames(45, 0.016f);            // 0.85 s: the ending's 0.2 s have begun
    EXPECT_EQ(w->bulletState, 2);
    EXPECT_TRUE(end->activeSelf());
}

TEST_F(BulletEffectsTest, PooledBulletReusesItsEffectsAndLateAnswersForDeadBulletsAreDropped) {
    StartHero();
    Gun();
    UnitInstance& first = Fire();
    BulletInstance* w = Wrapper(first);
    host.AnswerAll();
    engine::GameObject* pre = w->goPre.Get();
    ASSERT_NE(pre, nullptr);
    // The flag is acted on in the next bullet frame, and ReleasePending then finishes the release,
    // so both have to run before the object can be expected back.
    first.isDeath = true;
    Frames(1, 0.016f);
    units->ReleasePending();
    // Reused from the pool: the same effect objects, the lead-in shown again, the ending hidden.
    UnitInstance& second = Fire();
    ASSERT_EQ(Wrapper(second), w);
    EXPECT_EQ(w->goPre.Get(), pre);
    EXPECT_TRUE(pre->activeSelf());
    EXPECT_FALSE(w->goEnd.Get()->activeSelf());
    // Nothing is requested again, as the effects stayed with the pooled object.
    EXPECT_TRUE(host.requests.empty());

    // A fresh template whose effects are still loading when its bullet dies.
    UnitConfigInfo& other = Row(kBullet + 1, UnitType::Bullet, "Bullet2");
    other.preResPath = "Pre2";
    other.lifeTime = 1;
    // Points the same skill at the new template, so Fire can be used unchanged.
    services.skills[9000]->effectParam1 = {kBullet + 1};
    UnitInstance& late = Fire();
    ASSERT_EQ(host.requests.size(), 1u);
    // Taken while the bullet lives. The object outlasts it, so the child count can still be read
    // after the death.
    engine::Transform* parent = late.UnitSceneObject.Get()->transform();
    const int children = parent->childCount();
    late.isDeath = true;
    Frames(1, 0.016f);
    host.AnswerAll();
    // An effect attached now would stay under an object that is no longer in use.
    EXPECT_EQ(parent->childCount(), children);
}

TEST_F(BulletTest, DeathPaysTheRowsRewardWithCoinsScaledByTheLevel) {
    StartHero();
    Gun();
    auto level = std::make_shared<LevelBaseConfigInfo>();
    // Equal bounds leave nothing to chance: 4 coins at level value 3 pay 12. The type 3 reward
    // stays at 4, and type 0 pays nothing although it has an id; -1 marks that case.
    level->dropCoinMin = level->dropCoinMax = 3;
    host.level = level;
    struct Case {
        int32_t type, id, num, paid;
    } cases[] = {{2, 1002, 4, 12}, {3, 7, 4, 4}, {0, 1002, 4, -1}};
    for (const Case& c : cases) {
        // The host keeps its rewards from one case to the next, so they are cleared first.
        host.rewards.clear();
        BulletRow().itemType = c.type;
        BulletRow().itemId = c.id;
        BulletRow().itemNum = c.num;
        Fire().isDeath = true;
        Frames(1, 0.016f);
        if (c.paid < 0) EXPECT_TRUE(host.rewards.empty());
        else EXPECT_EQ(host.rewards, (std::vector<SkillHost::Reward>{{c.type, c.id, c.paid}})) << c.id;
    }
}

}  // namespace horde::battle::test

namespace horde::battle::test {

namespace {

// A bullet drawn with a trail, two particle systems (the first leaves particles along its path)
// and a skeleton with a "run" clip.
constexpr const char* kDrawnBullet = R"({"components": [
  {"type": "TrailRenderer", "props": {"time": 10, "minVertexDistance": 0.01}},
  {"type": "SkeletonAnimation", "props": {"skeleton": {"bones": [{"name": "root"}], "animations": {
     "run": {"bones": {"root": {"rotate": [{"time": 0, "value": 0}, {"time": 0.4, "value": 10}]}}}}}}}],
  "children": [
  {"name": "Sparks", "components": [{"type": "ParticleSystem", "props":
     {"rateOverTime": 0, "rateOverDistance": 10, "startLifetime": 10, "startSpeed": 0}}]},
  {"name": "Glow", "components": [{"type": "ParticleSystem", "props": {"rateOverTime": 10}}]}]})";

class BulletLookTest : public BulletEffectsTest {
protected:
    void SetUp() override {
        // The prefab names its components by type, so the types have to be registered before an
        // object is built from it.
        engine::RegisterAnimComponentTypes();
        BulletEffectsTest::SetUp();
        UnitConfigInfo& row = BulletRow();
        // The effects and the life of 1 s set by the base would get in the way here; tests that
        // need them put them back.
        row.preResPath.clear();
        row.endResPath.clear();
        row.lifeTime = 0;
        row.speed = 10;
    }
    // The hero without the bullet's look; the bullets (and their effects) with it.
    void Start(engine::Vector2 at = {}) {
        StartHero(at);
        host.prefabJson = kDrawnBullet;
        Gun();
    }
    // A frame of the bullets, then of their effects, as the engine steps them.
    void Frame(BulletInstance& w, float dt = 0.1f) {
        Frames(1, dt);
        // Ticking the bullets does not move these components on, so without the calls the trail
        // would get no points and the systems no particles.
        for (auto& t : w.trailRenderers) t->Simulate(dt);
        for (auto& p : w.bulletParticleSystems) p->Simulate(dt);
        if (engine::SkeletonAnimation* s = w.skeleton.Get()) s->state()->Update(dt);
    }
    static std::string Playing(BulletInstance& w) {
        engine::SkeletonAnimation* s = w.skeleton.Get();
        engine::TrackEntry* t = s ? s->state()->GetCurrent(0) : nullptr;
        return t ? t->animation().name : "";
    }
    // Takes the bullet through death and release, so the next Fire can reuse its object. The
    // reference should not be used afterwards.
    void Kill(UnitInstance& b) {
        b.isDeath = true;
        Frames(1, 0.016f);
        units->ReleasePending();
    }
};

bool Within(engine::Vector3 p, engine::Vector2 centre, float radius) {
    return std::hypot(p.x - centre.x, p.y - centre.y) <= radius;
}

}  // namespace

TEST_F(BulletLookTest, APooledBulletsTrailAndParticlesStartWhereItIsPlacedAgain) {
    Start();
    UnitInstance& first = Fire();
    // The wrapper belongs to the pooled object and not to one life, so this reference serves for
    // the second bullet too.
    BulletInstance& w = *Wrapper(first);
    ASSERT_EQ(w.trailRenderers.size(), 1u);
    ASSERT_EQ(w.bulletParticleSystems.size(), 2u);
    for (int i = 0; i < 3; ++i) Frame(w);
    engine::TrailRenderer& trail = *w.trailRenderers[0].Get();
    engine::ParticleSystem& sparks = *w.bulletParticleSystems[0].Get();
    // There must be something to clear, or the zero counts below would prove nothing.
    ASSERT_GE(trail.positionCount(), 2u);
    ASSERT_GT(sparks.particleCount(), 0u);
    Kill(first);
    // The trail and the sparks would last 10 s and only about 0.3 s have passed, so they are gone
    // because they were cleared and not because they ran out.
    EXPECT_EQ(trail.positionCount(), 0u);  // nothing of this life is left to draw
    EXPECT_EQ(sparks.particleCount(), 0u);

    // Reused far from where it died: every point and particle of its new life is near its new
    // path (the bullet moves 1 a frame), none on the line back to its old place.
    units->PlayerUnitInstance()->goPosition = {50, 50};
    UnitInstance& second = Fire();
    ASSERT_EQ(Wrapper(second), &w);
    ASSERT_TRUE(Near(second.goPosition, {50, 50}));
    // Being moved to the new place must not add a point either, as the next one would then draw a
    // line across the field.
    EXPECT_EQ(trail.positionCount(), 0u);
    for (int i = 0; i < 2; ++i) Frame(w);
    ASSERT_GE(trail.positionCount(), 1u);
    // Two frames at 1 unit each stay within 2.5 of the start, while the old place is some 70 units
    // away.
    for (size_t i = 0; i < trail.positionCount(); ++i) EXPECT_TRUE(Within(trail.GetPosition(i), {50, 50}, 2.5f)) << i;
    ASSERT_GT(sparks.particleCount(), 0u);
    for (const engine::Particle& p : sparks.particles()) EXPECT_TRUE(Within(p.position, {50, 50}, 2.5f));
}

TEST_F(BulletLookTest, LeadInHoldsTheFirstParticlesBackTheEndingStopsThemAndReuseStartsThemAgain) {
    Start();
    BulletRow().preResPath = "Pre";
    BulletRow().endResPath = "End";
    BulletRow().lifeTime = 1;
    UnitInstance& first = Fire();
    BulletInstance& w = *Wrapper(first);
    host.AnswerAll();
    // The effect objects under the bullet keep their own systems out of the bullet's list.
    ASSERT_EQ(w.bulletParticleSystems.size(), 2u);
    // The list keeps the prefab's order, Sparks and then Glow. The lead-in holds back only the
    // first.
    engine::ParticleSystem& lead = *w.bulletParticleSystems[0].Get();
    engine::ParticleSystem& glow = *w.bulletParticleSystems[1].Get();
    EXPECT_EQ(Playing(w), "run");
    EXPECT_FALSE(lead.isPlaying());
    EXPECT_TRUE(glow.isPlaying());
    // Drawn at the hero's side's order; the lead-in's own particles over it.
    ASSERT_EQ(first.Group, static_cast<int32_t>(UnitGroup::My));
    EXPECT_EQ(glow.sortingOrder, 4);
    // The effects are built from the same prefab, so they have particle systems of their own. True
    // includes inactive objects in the search.
    EXPECT_EQ(w.goPre->GetComponentInChildren<engine::ParticleSystem>(true)->sortingOrder, 6);
    for (int i = 0; i < 8; ++i) Frame(w, 0.016f);  // the lead-in's 0.1 s are over
    EXPECT_EQ(w.bulletState, 0);
    EXPECT_TRUE(lead.isPlaying());
    for (int i = 0; i < 45; ++i) Frame(w, 0.016f);  // the ending has begun
    EXPECT_EQ(w.bulletState, 2);
    EXPECT_FALSE(lead.isPlaying());
    engine::ParticleSystem* preSparks = w.goPre->GetComponentInChildren<engine::ParticleSystem>(true);
    preSparks->Stop();  // a lead-in burst that has run out
    Kill(first);

    // Its next life has no lead-in: the system the ending stopped plays from the start.
    BulletRow().preResPath.clear();
    // With no lead-in to wait for, the first system has to start at once although the last life
    // ended with it stopped.
    UnitInstance& second = Fire();
    ASSERT_EQ(Wrapper(second), &w);
    EXPECT_TRUE(lead.isPlaying());
    EXPECT_TRUE(glow.isPlaying());
    EXPECT_EQ(Playing(w), "run");
    Kill(second);

    // And with its lead-in again, the same lead-in object shows its particles from the start.
    BulletRow().preResPath = "Pre";
    UnitInstance& third = Fire();
    ASSERT_EQ(Wrapper(third), &w);
    EXPECT_TRUE(w.goPre->activeSelf());
    // The lead-in object was kept through a life that did not use it, so this pointer still holds.
    // Making the object active is not enough here; its stopped system has to be played again.
    EXPECT_TRUE(preSparks->isPlaying());
    EXPECT_FALSE(lead.isPlaying());
}

}  // namespace horde::battle::test
