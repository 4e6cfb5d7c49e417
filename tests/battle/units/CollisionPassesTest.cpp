/*
 * Runs whole frames, or single pairs, through the collision passes and checks the Enter, Stay and
 * Exit events they log. The small scenes place units by hand and state the expected events, in
 * order where the order is part of the contract. The random scenes build two equal battles and
 * step them together, one through the normal passes and one through the brute force. After each
 * frame both must agree on events, enemy health, contact counts and number of bullets, so a change
 * to the pairing order fails here even if the set of pairs is the same.
 */
#include <gtest/gtest.h>

#include <random>

#include "CollisionFixture.h"

namespace horde::battle::test {
namespace {

using engine::Vector2;
using Kind = CollisionEvent::Kind;

// Events of one pair in a log.
int EventsOf(const std::vector<CollisionEvent>& log, int32_t a, int32_t b, Kind kind) {
    // Accepts the pair in either order, because the order depends on the pass: the grid logs the
    // enemy before my bullet, the boss phase my bullet before the enemy.
    int n = 0;
    for (const CollisionEvent& e : log) n += e.kind == kind && ((e.a == a && e.b == b) || (e.a == b && e.b == a));
    return n;
}

// All four near units overlap one another, yet only four pairs may be logged. The hero and my own
// bullet are 0.61 apart with radii summing to 1, and the monster overlaps the other bullet too,
// but units of one side are not paired.
TEST_F(CollisionTest, GridPassesPairTheHeroEnemiesAndBulletsOfBothSides) {
    UnitInstance& hero = Hero({0, 0});
    UnitInstance& monster = Make(kCMonster, {0.6f, 0}, kGroupOther);
    UnitInstance& mine = Make(kCMyBullet, {0.6f, 0.1f}, kGroupMy);
    UnitInstance& theirs = Make(kCOtherBullet, {0.5f, -0.1f}, kGroupOther);
    UnitInstance& farMonster = Make(kCMonster, {4, 4}, kGroupOther);
    std::vector<CollisionEvent> log;
    // The passes write through this raw pointer, so the vector has to outlive the ticks. The test
    // clears it between frames to see one frame at a time.
    mgr->Collisions().eventLog = &log;
    mgr->Tick(1.0f / 60);
    // Hero: enemies then the other side's bullets; per cell: my bullet against enemies, then
    // against the other side's bullets (the other unit first).
    EXPECT_EQ(log, (std::vector<CollisionEvent>{{Kind::Enter, hero.Guid, monster.Guid},
                                                {Kind::Enter, hero.Guid, theirs.Guid},
                                                {Kind::Enter, monster.Guid, mine.Guid},
                                                {Kind::Enter, theirs.Guid, mine.Guid}}));
    log.clear();
    mgr->Tick(1.0f / 60);
    ASSERT_EQ(log.size(), 4u);
    for (const CollisionEvent& e : log) EXPECT_EQ(e.kind, Kind::Stay);
    // Moving apart within the same cells ends the contact.
    theirs.goPosition = {0.2f, -1.2f};
    // The hero and the other bullet are now 0.7 and 1.7 apart on the axes, a distance of 1.84
    // against a radius sum of 1.
    hero.goPosition = {-0.5f, 0.5f};
    log.clear();
    mgr->Tick(1.0f / 60);
    EXPECT_EQ(EventsOf(log, hero.Guid, theirs.Guid, Kind::Exit), 1);
    // Asked from both sides, since each unit has its own contact set and an exit must clear both.
    EXPECT_FALSE(mgr->Collisions().IsTouching(hero, theirs.Guid));
    EXPECT_FALSE(mgr->Collisions().IsTouching(theirs, hero.Guid));
    EXPECT_EQ(mgr->Collisions().ContactCount(farMonster), 0u);
}

TEST_F(CollisionTest, AnOversizeBulletTestsEachNeighbourOncePerPass) {
    Hero({0, 20});  // far away: only the cell pass acts
    const CellGridManager& grid = host.grid;
    int32_t cell = grid.GetCellGridIndexByPosition(-1, 0, 0);
    const CellGridManager::CellGrid& c = *grid.GetCell(cell);
    float left = c.topLeft.x, right = c.rightBottom.x, top = c.topLeft.y;
    // The bullet sits midway between the cell's sides. Each enemy is then half a cell width plus
    // 0.2 away, which must stay below the radius sum of 1.5 + 0.3 = 1.8 for both to touch.
    UnitInstance& big = Make(kCMyBullet, {(left + right) / 2, top - 0.6f}, kGroupMy, 1.5f);
    big.aroundSize = 1;
    // Two enemies in two different neighbour cells, both overlapping the bullet.
    UnitInstance& e1 = Make(kCMonster, {left - 0.2f, top - 0.6f}, kGroupOther, 0.3f);
    UnitInstance& e2 = Make(kCMonster, {right + 0.2f, top - 0.6f}, kGroupOther, 0.3f);
    // Guards the setup: if an enemy were registered in this cell, the test would no longer show
    // that neighbour cells are searched.
    ASSERT_NE(grid.RegisteredCell(e1.Handle().index), cell);
    ASSERT_NE(grid.RegisteredCell(e2.Handle().index), cell);
    std::vector<CollisionEvent> log;
    mgr->Collisions().eventLog = &log;
    // pairsTested is a running total, so only the difference over the tick counts. Two enemies
    // tested once each give 2.
    uint64_t before = mgr->Collisions().pairsTested;
    mgr->Tick(1.0f / 60);
    EXPECT_EQ(EventsOf(log, e1.Guid, big.Guid, Kind::Enter), 1);
    EXPECT_EQ(EventsOf(log, e2.Guid, big.Guid, Kind::Enter), 1);
    EXPECT_EQ(EventsOf(log, e1.Guid, big.Guid, Kind::Stay), 0);  // no re-test after the second cell
    EXPECT_EQ(mgr->Collisions().pairsTested - before, 2u);
}

// There is no tick between the two calls, so the second one must work out the box corners afresh.
// At first the bullet spans 0 to 1 on both axes and its corner (0, 0) lies inside the monster's
// -0.5 to 0.5. After the move it spans 2.5 to 3.5 and the contact has to end.
TEST_F(CollisionTest, APairTestedOnItsOwnSeesWhereTheBoxesAreNow) {
    Hero({0, 20});
    UnitInstance& monster = Make(kCMonster, {0, 0}, kGroupOther, 0, {1, 1});
    UnitInstance& bullet = Make(kCMyBullet, {0.5f, 0.5f}, kGroupMy, 0, {1, 1});
    CollisionPasses& passes = mgr->Collisions();
    passes.DealCollision(monster, bullet);
    ASSERT_TRUE(passes.IsTouching(monster, bullet.Guid));
    bullet.goPosition = {3, 3};
    passes.DealCollision(monster, bullet);
    EXPECT_FALSE(passes.IsTouching(monster, bullet.Guid));
}

TEST_F(CollisionTest, UnregisteringAUnitDropsItFromItsPartnersSets) {
    UnitInstance& hero = Hero({0, 0});
    UnitInstance& monster = Make(kCMonster, {0.5f, 0}, kGroupOther);
    // Copied now because the monster reference must not be read once the unit is released. The
    // later checks go by id alone.
    int32_t id = monster.Guid;
    mgr->Tick(1.0f / 60);
    ASSERT_TRUE(mgr->Collisions().IsTouching(hero, id));
    monster.isDeath = true;
    // Its own update plays the death and then releases it.
    for (int frame = 0; frame < 120 && mgr->GetUnitByGuid(id); ++frame) mgr->Tick(1.0f / 60);
    // The loop stops as soon as the unit is gone. If it is still there after 120 frames, two
    // seconds of battle time, this check fails.
    EXPECT_EQ(mgr->GetUnitByGuid(id), nullptr);
    EXPECT_FALSE(mgr->Collisions().IsTouching(hero, id));
    EXPECT_EQ(mgr->Collisions().ContactCount(hero), 0u);
}

TEST_F(CollisionTest, AUnitCreatedDuringAPassJoinsNextFrame) {
    UnitInstance& hero = Hero({0, 20});
    (void)hero;
    UnitInstance& monster = Make(kCMonster, {0, 0}, kGroupOther);
    Make(kCMyBullet, {0, 0}, kGroupMy);
    UnitHandle made{};
    host.skills.onContact = [&] {
        // Makes one bullet only. Without the guard each further contact trigger, including those
        // of the next frame, would create another.
        if (made) return;
        UnitInstanceParam p{.templateId = kCMyBullet, .group = kGroupMy, .appearPos = {0, 0, 0}};
        made = mgr->CreateInstance(p);
        host.AnswerAll();
        // Collider and position are set inside the trigger, so the new bullet already overlaps the
        // monster while the pass is running. A missing shape cannot be the reason why it is not
        // paired.
        mgr->Get(made)->circleColliderRadius = 0.5f;
        mgr->Get(made)->SetPosition({0, 0});  // over the monster, wherever its appear rule put it
    };
    std::vector<CollisionEvent> log;
    mgr->Collisions().eventLog = &log;
    mgr->Tick(1.0f / 60);
    ASSERT_TRUE(made);
    int32_t newId = mgr->Get(made)->Guid;
    // No Enter in the frame of creation, then exactly one in the next, although nothing in the
    // test moves either unit in between.
    EXPECT_EQ(EventsOf(log, monster.Guid, newId, Kind::Enter), 0);
    log.clear();
    mgr->Tick(1.0f / 60);
    EXPECT_EQ(EventsOf(log, monster.Guid, newId, Kind::Enter), 1);
}

TEST_F(CollisionTest, BossPhaseTestsAllPairsWithoutTheGrid) {
    host.bossTime = true;
    UnitInstance& hero = Hero({0, 0});
    UnitInstance& farMonster = Make(kCMonster, {30, 30}, kGroupOther);  // outside the grid's band
    UnitInstance& mine = Make(kCMyBullet, {30.2f, 30}, kGroupMy);
    UnitInstance& theirs = Make(kCOtherBullet, {30, 30.2f}, kGroupOther);
    UnitInstance& near = Make(kCMonster, {0.5f, 0}, kGroupOther);
    std::vector<CollisionEvent> log;
    mgr->Collisions().eventLog = &log;
    mgr->Tick(1.0f / 60);
    // Three of the six tested pairs overlap. The far monster is 0.2 from my bullet, and the two
    // bullets are 0.28 apart, so both contacts are found although they lie outside the grid.
    EXPECT_EQ(log, (std::vector<CollisionEvent>{{Kind::Enter, hero.Guid, near.Guid},
                                                {Kind::Enter, mine.Guid, farMonster.Guid},
                                                {Kind::Enter, theirs.Guid, mine.Guid}}));
    EXPECT_EQ(mgr->Collisions().pairsTested, 2u + 1u + 2u + 1u);  // hero x 2 enemies + 1 bullet, 2, 1
}

// --- the grid against the brute force on random scenes -------------------------------------------------------

constexpr int32_t kBouncer = 2001003;

// The manager is built on `host` and the passes point at `log`, so a Battle must stay where it is
// once SetUpBattle has run.
struct Battle {
    CollisionHost host;
    std::unique_ptr<UnitManager> mgr;
    std::vector<CollisionEvent> log;
};

void SetUpBattle(Battle& b, engine::World& world, const std::map<int32_t, ConfigRef<UnitConfigInfo>>& rows, bool boss) {
    b.host.world = &world;
    b.host.rows = rows;
    b.host.heroes[1001] = std::make_shared<HeroConfigInfo>(HeroConfigInfo{.id = 1001, .entity = kCHero});
    b.host.grid.Init(4.5f, 8.0f, 2.0f);
    b.host.bossTime = boss;
    b.mgr = std::make_unique<UnitManager>(b.host);
    b.mgr->Collisions().eventLog = &b.log;
}

// One unit of a scene as plain values, so that the same scene can be placed in two battles. A
// radius of 0 means the box is used.
struct Spawn {
    int32_t templateId;
    int32_t group;
    Vector2 at;
    float radius;
    Vector2 box;
    Vector2 offset;
    float rotation;
    int32_t aroundSize;
};

// The result depends on the generator state and on the order of the draws. Adding or moving a draw
// changes every later unit of the scene, and the moves Frame draws afterwards.
std::vector<Spawn> RandomScene(std::mt19937& rng, int enemies, int bullets) {
    std::uniform_real_distribution<float> x(-8, 8), y(-11, 11), size(0.2f, 1.2f), angle(0, 360), off(-0.3f, 0.3f), u01(0, 1);
    std::vector<Spawn> out;
    auto shape = [&](Spawn& s) {
        // Half the units become circles with a radius of 0.1 to 0.6, the others boxes with sides
        // of 0.2 to 1.2. The field not drawn stays 0.
        if (u01(rng) < 0.5f) s.radius = size(rng) / 2;
        else s.box = {size(rng), size(rng)};
        s.offset = {off(rng), off(rng)};
        s.rotation = angle(rng);
    };
    for (int i = 0; i < enemies; ++i) {
        Spawn s{kCMonster, kGroupOther, {x(rng), y(rng)}, 0, {}, {}, 0, 0};
        shape(s);
        out.push_back(s);
    }
    for (int i = 0; i < bullets; ++i) {
        // About 60% of the bullets are mine, and 30% of those are bouncers. Of 120 bullets that is
        // roughly 50 plain ones, 22 bouncers and 48 of the other side.
        bool mine = u01(rng) < 0.6f;
        Spawn s{mine ? (u01(rng) < 0.3f ? kBouncer : kCMyBullet) : kCOtherBullet, mine ? kGroupMy : kGroupOther, {x(rng), y(rng)}, 0, {}, {}, 0, 0};
        shape(s);
        if (mine && u01(rng) < 0.1f) {
            // Gives 1, 2 or 3: a draw of 0.5 becomes 1 + 1 = 2, and the radius 1.6. The remainder
            // keeps a draw that rounds up to 1 from giving 4. Setting the radius turns a unit
            // drawn as a box into a circle.
            s.aroundSize = 1 + static_cast<int32_t>(u01(rng) * 3) % 3;
            s.radius = 0.8f * static_cast<float>(s.aroundSize);
        }
        out.push_back(s);
    }
    return out;
}

// Creates the units in scene order. Both battles must be filled by the same sequence of calls,
// because Frame and the comparisons match units by Guid.
void Place(Battle& b, const std::vector<Spawn>& scene, bool withHero) {
    if (withHero) {
        b.mgr->Init();
        b.host.AnswerAll();
        UnitInstance& hero = *b.mgr->PlayerUnitInstance();
        hero.circleColliderRadius = 0.4f;
        hero.curHp = 100000;
    }
    for (const Spawn& s : scene) {
        UnitInstanceParam p{.templateId = s.templateId, .group = s.group, .appearPos = {s.at.x, s.at.y, 0}};
        UnitHandle h = b.mgr->CreateInstance(p);
        b.host.AnswerAll();
        UnitInstance& u = *b.mgr->Get(h);
        u.circleColliderRadius = s.radius;
        u.boxColliderSize = s.box;
        u.colliderOffset = s.offset;
        u.goEulerAngles.z = s.rotation;
        u.aroundSize = s.aroundSize;
        // A circle's offset is applied along this direction, so it needs a value for the random
        // offsets to shift the circles.
        u.normalized = {0, 1};
        u.curHp = 200;
    }
}

// Moves every unit of both battles alike (by id), then runs their frame: updates, then the grid
// passes in one and the brute force in the other.
void Frame(Battle& fast, Battle& reference, std::mt19937& rng) {
    std::uniform_real_distribution<float> step(-0.15f, 0.15f);
    std::map<int32_t, Vector2> moves;
    for (const UnitHandle& h : fast.mgr->GetEnemyInstanceList()) moves[fast.mgr->Get(h)->Guid] = {};
    for (const UnitHandle& h : fast.mgr->GetBulletInstanceList()) moves[fast.mgr->Get(h)->Guid] = {};
    // Drawn once, before the loop over the battles, so both get the same step. The map is sorted
    // by id, which ties each draw to a unit whatever the order of the manager's lists.
    for (auto& [id, d] : moves) d = {step(rng), step(rng)};
    for (Battle* b : {&fast, &reference}) {
        for (auto& [id, d] : moves)
            if (UnitInstance* u = b->mgr->GetUnitByGuid(id)) u->goPosition = u->goPosition + d;
        if (UnitInstance* hero = b->mgr->PlayerUnitInstance()) hero->goPosition = hero->goPosition + Vector2{0.05f, 0.02f};
        // The parts of a frame are called one by one instead of through Tick, because the two
        // battles must differ in the collision step alone.
        b->mgr->ReleasePending();
        b->mgr->TickPlayer(1.0f / 60);
        b->mgr->TickEnemy(1.0f / 60);
        b->mgr->TickBullet(1.0f / 60);
        b->mgr->TickAllItem(1.0f / 60);
        // Cleared after the updates, so the comparison sees just the events of the collision step
        // that follows.
        b->log.clear();
    }
    fast.mgr->DealCollisionAllEntity();
    reference.mgr->Collisions().RunReference();
}

TEST(CollisionOracle, GridAndBossPassesAgreeWithTheBruteForceOnRandomScenes) {
    engine::World world;
    engine::LogCapture quiet;
    std::map<int32_t, ConfigRef<UnitConfigInfo>> rows;
    // Returns the shared row, so the fields set below also show in `rows`. Both battles read these
    // same rows.
    auto row = [&](int32_t id, UnitType type, const char* res) {
        auto r = std::make_shared<UnitConfigInfo>();
        r->templateId = id;
        r->type = static_cast<int32_t>(type);
        r->resPath = res;
        r->size = 1;
        r->hpAddition = 1;
        r->attackType = 1;
        r->attackAddition = 1;
        rows[id] = r;
        return r;
    };
    row(kCHero, UnitType::Player, "Hero");
    auto monster = row(kCMonster, UnitType::Enemy, "Monster");
    monster->collisionDamage = {1, 3};
    // 0.1 seconds is six frames at 1/60, so a run of 30 frames spans several intervals and a
    // repeated hit can show up in the compared health.
    monster->damageInterval = 0.1f;
    auto mine = row(kCMyBullet, UnitType::Bullet, "Bullet");
    mine->collisionDamage = {2, 1};
    mine->penetrate = 0;  // dies on its first enemy: order decides which one it hits
    mine->isIntercept = true;
    auto bouncer = row(kBouncer, UnitType::Bullet, "Bouncer");
    bouncer->collisionDamage = {1, 1};
    bouncer->rebound = 3;
    bouncer->reboundParam = {1};
    auto theirs = row(kCOtherBullet, UnitType::Bullet, "Bullet2");
    theirs->collisionDamage = {1, 3};
    theirs->penetrate = 2;
    theirs->isInterceptOther = true;

    struct Case { uint32_t seed; int enemies; int bullets; bool hero; bool boss; };
    for (auto [seed, enemies, bullets, hero, boss] : std::initializer_list<Case>{
             {1, 60, 120, true, false}, {2, 150, 300, true, false}, {3, 40, 80, false, false}, {4, 30, 60, true, true}}) {
        // The same generator builds the scene and then supplies the moves, so the seed fixes the
        // whole run and a failure can be repeated from the seed in its message.
        std::mt19937 rng(seed);
        std::vector<Spawn> scene = RandomScene(rng, enemies, bullets);
        Battle fast, reference;
        SetUpBattle(fast, world, rows, boss);
        SetUpBattle(reference, world, rows, boss);
        Place(fast, scene, hero);
        Place(reference, scene, hero);
        size_t events = 0;
        for (int frame = 0; frame < 30; ++frame) {
            Frame(fast, reference, rng);
            // Stops at the first difference. From there on the battles hold different units, and
            // later frames would only report the consequences.
            ASSERT_EQ(fast.log, reference.log) << "seed " << seed << " frame " << frame;
            events += fast.log.size();
            for (const UnitHandle& h : fast.mgr->GetEnemyInstanceList()) {
                UnitInstance* a = fast.mgr->Get(h);
                // Looked up by id, and checked before use, since an enemy may have been released
                // in one battle only.
                UnitInstance* b = reference.mgr->GetUnitByGuid(a->Guid);
                ASSERT_NE(b, nullptr);
                EXPECT_EQ(a->curHp, b->curHp);
                EXPECT_EQ(fast.mgr->Collisions().ContactCount(*a), reference.mgr->Collisions().ContactCount(*b));
            }
            EXPECT_EQ(fast.mgr->GetBulletInstanceList().size(), reference.mgr->GetBulletInstanceList().size());
        }
        EXPECT_GT(events, 20u) << "seed " << seed;  // the scenes do collide
        // Compares the work done, which the log cannot show: a pair that never touches leaves no
        // event, but testing it too often or not at all changes this total.
        EXPECT_EQ(fast.mgr->Collisions().pairsTested, reference.mgr->Collisions().pairsTested);
    }
}

}  // namespace
}  // namespace horde::battle::test
