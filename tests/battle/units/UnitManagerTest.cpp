/*
 * Checks how the manager creates, lists, removes and pools units, with a host that holds asset
 * requests back until AnswerAll. Creation registers a unit under a new id at once, and its scene
 * object arrives later. Destroying takes it out of lists and lookups at once, while the record
 * goes to its template's pool only in ReleasePending, which also happens at the end of Tick. A
 * handle joins a slot index with a generation, so one from an earlier life resolves to null after
 * the slot is reused. Late objects are dropped when their unit, battle or manager is gone.
 */
#include <gtest/gtest.h>

#include "UnitFixture.h"

namespace horde::battle::test {
namespace {

using engine::Vector2;

TEST_F(UnitTest, IdsCountFromOneMillionAndOneAndARefusedCreationSpendsItsId) {
    EXPECT_EQ(mgr->GetPlayerUnitGuid(), 0);
    // With no hero, the position query falls back to (1, 1), not to the origin.
    EXPECT_EQ(mgr->GetPlayerPosition(), (Vector2{1, 1}));
    UnitInstance& hero = StartHero();
    EXPECT_EQ(hero.Guid, 1000001);
    EXPECT_EQ(mgr->GetPlayerUnitGuid(), 1000001);
    EXPECT_EQ(host.initFinishCount, 1);

    UnitHandle a = Create(kMonster);
    EXPECT_EQ(mgr->Get(a)->Guid, 1000002);
    // Wrong types and unknown templates create nothing, log the creation error and spend the id.
    for (int32_t refused : {kWrongType, kObstacle, 777}) {
        log.Clear();
        EXPECT_FALSE(Create(refused)) << refused;
        EXPECT_TRUE(log.ContainsSubstring("实体创建失败 实体Id为" + std::to_string(refused))) << refused;
    }
    // The hero took 1000001, the monster 1000002 and the three refusals 1000003 to 1000005, so
    // this bullet gets 1000006. A spent id belongs to nobody, and looking it up gives null.
    UnitHandle b = Create(kBullet);
    EXPECT_EQ(mgr->Get(b)->Guid, 1000006);
    EXPECT_EQ(mgr->GetEnemyInstanceList().size(), 1u);
    EXPECT_EQ(mgr->GetBulletInstanceList().size(), 1u);
    EXPECT_EQ(mgr->GetUnitByType(UnitType::Player)->size(), 1u);
    EXPECT_EQ(mgr->GetUnitByGuid(1000003), nullptr);
    EXPECT_EQ(mgr->GetUnitByTemplateId(kWrongType), nullptr);
    EXPECT_EQ(mgr->Store().LiveCount(), 3u);  // hero, monster, bullet: nothing of the refused ones
}

TEST_F(UnitTest, BossArenaRingsTheHeroWithPostsEveryHalfUnitAndSetsTheClamps) {
    StartHero({10, -4});
    mgr->CreateAllObstacle(7, 4);  // half sizes 3 and 2, truncated
    EXPECT_EQ(mgr->bossObstacleSizeX, 3.0f);
    EXPECT_EQ(mgr->bossObstacleSizeY, 2.0f);
    // The hero is kept 0.3 inside the ring: 3 - 0.3 = 2.7 and 2 - 0.3 = 1.7.
    EXPECT_FLOAT_EQ(mgr->heroMoveLimitX, 2.7f);
    EXPECT_FLOAT_EQ(mgr->heroMoveLimitY, 1.7f);
    EXPECT_EQ(mgr->bossObstacleCenter, (Vector2{10, -4}));
    const auto& posts = mgr->GetObstacleInstanceList();
    // Four posts stand at each half-unit step d. The half width 3 has the 7 steps 0 to 3, so 28
    // posts, and the half height 2 has the 5 steps 0 to 2, so 20.
    ASSERT_EQ(posts.size(), 28u + 20u);
    struct Case { size_t index; Vector2 at; };
    for (auto [index, at] : std::initializer_list<Case>{
             {0, {10, -2}}, {1, {10, -6}}, {2, {10, -2}}, {3, {10, -6}},     // d = 0: coincident pairs
             {4, {10.5f, -2}}, {7, {9.5f, -6}}, {27, {7, -6}},               // d = 6 reaches the corner
             {28, {13, -4}}, {29, {13, -4}}, {30, {7, -4}}, {44, {13, -2}}, {47, {7, -6}}}) {
        // Dividing the index by 4 gives the step: 4 and 7 are the first and last post of d = 0.5,
        // and 27 is the last of d = 3, at x = 10 - 3 = 7. The upright sides begin at 28, so 44 is
        // step (44 - 28) / 4 = 4, d = 2, at y = -4 + 2 = -2.
        EXPECT_EQ(mgr->Get(posts[index])->goPosition, at) << index;
    }
    // Posts are not looked up by id, type or template, and the ids moved on.
    EXPECT_EQ(mgr->GetUnitByTemplateId(kObstacle), nullptr);
    EXPECT_EQ(mgr->CurrentGuid(), 1000001 + 48);
    EXPECT_EQ(host.startedSkills.size(), 1u + 48u);  // the hero's row, then each post

    mgr->DestroyAllObstacle();
    EXPECT_TRUE(mgr->GetObstacleInstanceList().empty());
    EXPECT_EQ(mgr->Get(posts.empty() ? UnitHandle{} : UnitHandle{}), nullptr);
}

TEST_F(UnitTest, NoArenaPostsWithoutTheirRow) {
    StartHero();
    // The row is removed only after the hero has started, because CreateAllObstacle looks it up
    // when called. It then logs the missing id and places no posts.
    host.rows.erase(kObstacle);
    mgr->CreateAllObstacle(2, 2);
    EXPECT_TRUE(mgr->GetObstacleInstanceList().empty());
    EXPECT_TRUE(log.ContainsSubstring("Entity表未找到 id = 5001001 的配置"));
}

TEST_F(UnitTest, DestroyIsIdempotentAndReleasesAtTheSafePoint) {
    StartHero();
    UnitHandle e = Create(kMonster);
    UnitHandle b = Create(kBullet);
    UnitHandle i = Create(kItem);
    host.AnswerAll();
    EnemyInstance* enemy = mgr->EnemyOf(e);
    BulletInstance* bullet = mgr->BulletOf(b);
    ItemInstance* item = mgr->ItemOf(i);
    ASSERT_TRUE(enemy && bullet && item);
    // Taken before the destroys, since mgr->Get gives null afterwards. The pointer may be read
    // only until ReleasePending hands the record to the pool.
    UnitInstance* enemyUnit = mgr->Get(e);
    // The second round destroys records that are already removed but not yet released, and must
    // change nothing. DestroyUnit answers false even in the first round, because
    // DestroyEnemyInstance has come before it.
    for (int round = 0; round < 2; ++round) {
        mgr->DestroyEnemyInstance(*enemy);
        mgr->DestroyBulletInstance(*bullet);
        mgr->DestroyItemInstance(*item);
        EXPECT_FALSE(mgr->DestroyUnit(e));
    }
    // Gone from every list and table at once, handles null; the record still readable this frame.
    EXPECT_EQ(mgr->Get(e), nullptr);
    EXPECT_EQ(mgr->GetUnitByGuid(1000002), nullptr);
    EXPECT_EQ(mgr->GetEnemyInstance(1000002), nullptr);
    EXPECT_TRUE(mgr->GetEnemyInstanceList().empty());
    // A template that has had a unit keeps its list, so this is an empty list and not the null
    // given for a template that never had one.
    EXPECT_TRUE(mgr->GetUnitByTemplateId(kMonster)->empty());
    EXPECT_EQ(enemyUnit->Guid, 1000002);
    EXPECT_EQ(mgr->EnemyPoolSize(kMonster), 0u);

    // The second call must find nothing pending. A record put into the pool twice could later be
    // handed to two units at the same time.
    mgr->ReleasePending();
    mgr->ReleasePending();
    EXPECT_EQ(mgr->EnemyPoolSize(kMonster), 1u);
    EXPECT_EQ(mgr->BulletPoolSize(kBullet), 1u);
    EXPECT_EQ(mgr->Store().LiveCount(), 1u);  // the hero
}

TEST_F(UnitTest, PoolsHandBackTheLastRecycledWrapperOfTheSameTemplateOnly) {
    StartHero();
    UnitHandle a = Create(kMonster), b = Create(kMonster);
    host.AnswerAll();
    engine::GameObject* objectB = mgr->Get(b)->UnitSceneObject.Get();
    // The order matters for the reuse below: b is recycled last, so it is the first to be handed
    // out again.
    mgr->DestroyUnit(a);
    mgr->DestroyUnit(b);
    mgr->ReleasePending();
    EXPECT_EQ(objectB->transform()->parent(), host.poolRoot);

    UnitHandle other = Create(kOtherMonster);
    EXPECT_EQ(mgr->EnemyPoolSize(kMonster), 2u);  // another template never takes them
    UnitHandle c = Create(kMonster, {2, 3});
    EXPECT_EQ(c.index, b.index);  // last recycled, first reused
    // The slot is the same but its generation has moved on. That is what makes the old handle b
    // give null on the next line instead of reaching the new unit.
    EXPECT_NE(c.generation, b.generation);
    EXPECT_EQ(mgr->Get(b), nullptr);
    UnitInstance* unit = mgr->Get(c);
    EXPECT_EQ(unit->UnitSceneObject.Get(), objectB);  // the pooled object, placed again at once
    // No AnswerAll has run since this unit was created, so its initialisation finished inside
    // Create.
    EXPECT_TRUE(unit->isInitFinish);
    EXPECT_EQ(objectB->transform()->position(), (engine::Vector3{2, 3, 0}));
    EXPECT_EQ(mgr->GetEnemyInstance(unit->Guid), mgr->EnemyOf(c));
    (void)other;
}

TEST_F(UnitTest, ALateObjectForAReleasedUnitOrAnEndedBattleIsNeverPlaced) {
    StartHero();
    host.Template(UnitManager::GetResourcePath("Exp", UnitType::Item));  // the template is no unit's object
    size_t objectsBefore = world.ObjectCount();
    // With this off, even an address that has been loaded before waits for AnswerAll, which leaves
    // time to remove units between the request and its answer.
    host.answerCachedAtOnce = false;
    UnitHandle gone = Create(kItem);
    UnitHandle kept = Create(kItem);
    mgr->DestroyUnit(gone);
    mgr->ReleasePending();
    UnitHandle reused = Create(kItem);  // may take the released slot: a new generation
    host.epoch = 1;
    host.AnswerAll();
    // The answer meant for gone must be matched by generation too; by slot index alone it could be
    // given to reused.
    EXPECT_EQ(world.ObjectCount(), objectsBefore + 2);  // kept and reused, not gone
    EXPECT_TRUE(mgr->Get(kept)->HasObject());
    EXPECT_TRUE(mgr->Get(reused)->HasObject());

    // The battle moved on (a new epoch) before the answer.
    UnitHandle late = Create(kItem);
    // The unit is still alive and its handle valid, so the changed epoch alone is what turns this
    // object away.
    host.epoch = 2;
    host.AnswerAll();
    EXPECT_FALSE(mgr->Get(late)->HasObject());
    EXPECT_EQ(world.ObjectCount(), objectsBefore + 2);

    // The manager itself is gone.
    Create(kItem);
    // The pending answer now outlives the manager and must not touch it. The items placed earlier
    // go as well, which brings the count back to objectsBefore.
    mgr.reset();
    host.AnswerAll();
    world.Step(0.02f);
    EXPECT_EQ(world.ObjectCount(), objectsBefore);
}

TEST_F(UnitTest, AMissingAssetLeavesTheUnitRegisteredWithoutAnObject) {
    StartHero();
    host.missing.insert(UnitManager::GetResourcePath("Monster", UnitType::Enemy));
    UnitHandle e = Create(kMonster);
    host.AnswerAll();
    EXPECT_TRUE(log.Contains("EntityBase config id = 1001  resPath = Monster is not find") ||
                log.ContainsSubstring("EntityBase config id = 1001  resPath = Monster is not find"));
    ASSERT_NE(mgr->Get(e), nullptr);
    // The rules go on without a picture: the unit keeps its handle and its place in the enemy
    // list, so code that uses UnitSceneObject has to ask HasObject first.
    EXPECT_FALSE(mgr->Get(e)->HasObject());
    EXPECT_EQ(mgr->GetEnemyInstanceList().size(), 1u);
}

TEST_F(UnitTest, AUnitRemovedDuringTheEnemyPassLetsTheOneBehindSkipTheFrame) {
    StartHero();
    UnitHandle a = Create(kMonster), b = Create(kMonster), c = Create(kMonster);
    host.AnswerAll();
    mgr->Get(b)->isDeath = true;
    // The pass goes by position. At index 1 it removes b, c moves from 2 to 1, and the pass goes
    // on with index 2, which is now past the end, so c gets no update until the next tick.
    mgr->Tick(0.5f);
    ASSERT_EQ(mgr->GetEnemyInstanceList().size(), 2u);
    EXPECT_EQ(mgr->GetEnemyInstanceList()[0], a);
    EXPECT_EQ(mgr->GetEnemyInstanceList()[1], c);  // shifted into b's place, order kept
    EXPECT_EQ(mgr->Get(a)->curLifeTime, 0.5f);
    EXPECT_EQ(mgr->Get(c)->curLifeTime, 0.0f);  // skipped this frame
    mgr->Tick(0.5f);
    EXPECT_EQ(mgr->Get(c)->curLifeTime, 0.5f);
    EXPECT_EQ(mgr->EnemyPoolSize(kMonster), 1u);  // released at the end of the frame
}

TEST_F(UnitTest, KillAllEnemySparesBossesAndTheEndClearsKeepBossDrops) {
    StartHero();
    // The two monsters differ in the last argument alone; 3 makes the second one a boss, which
    // KillAllEnemy spares here.
    UnitHandle little = Create(kMonster, {}, 2, 1);
    UnitHandle boss = Create(kMonster, {}, 2, 3);
    UnitInstanceParam drop{.templateId = kItem, .isBossDrop = true};
    UnitHandle bossDrop = mgr->CreateInstance(drop);
    UnitHandle plainDrop = Create(kItem);
    UnitHandle bullet = Create(kBullet);
    host.AnswerAll();
    // This only marks units as dead. Their handles still resolve, and it is a later Tick that
    // takes marked units out.
    mgr->KillAllEnemy(true);
    EXPECT_TRUE(mgr->Get(little)->isDeath);
    EXPECT_TRUE(mgr->Get(little)->isDeathCount);
    EXPECT_FALSE(mgr->Get(boss)->isDeath);

    mgr->ClearAllItem();
    mgr->ClearAllBullet();
    EXPECT_TRUE(mgr->Get(bossDrop)->HasObject());
    // A cleared item no longer has an object, while the cleared bullet still points at its own,
    // now parked under the pool root.
    EXPECT_FALSE(mgr->Get(plainDrop)->HasObject());
    EXPECT_EQ(mgr->Get(bullet)->UnitSceneObject->transform()->parent(), host.poolRoot);
    // Cleared units stay listed until UnInit.
    EXPECT_EQ(mgr->GetItemInstanceList().size(), 2u);
    EXPECT_EQ(mgr->GetBulletInstanceList().size(), 1u);
    mgr->UnInit();
    mgr->UnInit();
    EXPECT_EQ(mgr->Get(boss), nullptr);
    EXPECT_TRUE(mgr->GetEnemyInstanceList().empty());
    EXPECT_EQ(mgr->GetPlayerUnitGuid(), 0);
    UnitHandle next = Create(kMonster);
    // The hero, two monsters, two drops and the bullet used the ids up to 1000006. UnInit does not
    // restart the count, so an id remembered from before cannot name a new unit.
    EXPECT_GT(mgr->Get(next)->Guid, 1000006);  // ids keep counting
}

TEST_F(UnitTest, LookupsByTemplateAndSkill) {
    StartHero();
    UnitHandle m1 = Create(kMonster), o = Create(kOtherMonster), m2 = Create(kMonster);
    UnitInstanceParam shot{.templateId = kBullet, .skillGuid = 2000001, .group = 1};
    UnitHandle s = mgr->CreateInstance(shot);
    UnitManager::HandleList out;
    mgr->GetUnitByTemplateId({kOtherMonster, kMonster}, out);
    // The result follows the order of the templates asked for and then the order of creation, so o
    // comes first although m1 is older.
    EXPECT_EQ(out, (UnitManager::HandleList{o, m1, m2}));
    // The list is replaced and not extended: the three handles of the call before must be gone.
    mgr->GetUnitBySkillGuid(2000001, out);
    EXPECT_EQ(out, (UnitManager::HandleList{s}));
    // An enemy's prefab lies in the Bullet folder, and a type without a folder gives an empty
    // path.
    EXPECT_EQ(UnitManager::GetResourcePath("Slime", UnitType::Enemy), "Assets/GameAsset/Prefabs/Scene/Bullet/Slime.prefab");
    EXPECT_EQ(UnitManager::GetResourcePath("Post", UnitType::Obstacle), "Assets/GameAsset/Prefabs/Scene/Obstacle/Post.prefab");
    EXPECT_EQ(UnitManager::GetResourcePath("X", UnitType::None), "");
}

TEST_F(UnitTest, ANonFinitePositionNeverReachesTheTransformOrTheGrid) {
    host.grid.Init(4.5f, 8, 2);
    StartHero();
    float nan = std::numeric_limits<float>::quiet_NaN();
    // One bad component discards the whole point: {nan, 1} becomes (0, 0), not (0, 1).
    UnitHandle e = Create(kMonster, {nan, 1});
    host.AnswerAll();
    UnitInstance* unit = mgr->Get(e);
    EXPECT_EQ(unit->goPosition, (Vector2{0, 0}));
    EXPECT_FALSE(unit->SetPosition({1, std::numeric_limits<float>::infinity()}));
    // Writing the field directly bypasses the check in SetPosition, so the tick has to test the
    // value again before it moves the transform or picks a cell. -1 stands for no cell, both in
    // the unit and in the grid, which knows units by handle index.
    unit->goPosition = {nan, nan};  // written past the guard
    mgr->Tick(0.1f);
    engine::Vector3 p = unit->UnitSceneObject->transform()->position();
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
    EXPECT_EQ(unit->cellGridIndex, -1);
    EXPECT_EQ(host.grid.RegisteredCell(e.index), -1);
}

TEST_F(UnitTest, TheHeroArrivesFromItsTemplateOrAtOnceWithoutOne) {
    // Init is called directly, so that the time between the request for the hero's object and its
    // answer can be looked at.
    mgr->Init();
    EXPECT_EQ(mgr->GetPlayerUnitGuid(), 0);  // its object is still loading
    EXPECT_EQ(host.initFinishCount, 0);
    ASSERT_EQ(host.requests.size(), 1u);
    EXPECT_EQ(host.requests[0].address, "Assets/GameAsset/Prefabs/Scene/Hero/Hero.prefab");
    host.AnswerAll();
    EXPECT_EQ(host.initFinishCount, 1);
    EXPECT_EQ(*mgr->GetUnitByTemplateId(kHero), (UnitManager::HandleList{mgr->PlayerUnitInstance()->Handle()}));

    // This second manager shares the host, so initFinishCount goes on from 1 to 2. No AnswerAll
    // follows, as nothing has to be loaded.
    UnitManager bare(host);
    host.heroes.clear();  // no Hero row: no template, a bare object at once
    bare.Init();
    EXPECT_EQ(host.initFinishCount, 2);
    ASSERT_NE(bare.PlayerUnitInstance(), nullptr);
    EXPECT_TRUE(bare.PlayerUnitInstance()->HasObject());
}

TEST_F(UnitTest, PickUpEffectsComeBackFromTheirPool) {
    std::vector<engine::GameObject*> got;
    mgr->GetPickItemEffect("Pick", [&](engine::GameObject* go) { got.push_back(go); });
    host.AnswerAll();
    ASSERT_EQ(got.size(), 1u);
    // Recycling switches the object off and keeps it under its name. The null in the next line
    // must be ignored, or the pool could later hand it out.
    mgr->RecyclePickItemEffect("Pick", got[0]);
    mgr->RecyclePickItemEffect("Pick", nullptr);
    EXPECT_FALSE(got[0]->activeSelf());
    // This time there is no AnswerAll: a pooled effect is handed over inside the call itself.
    mgr->GetPickItemEffect("Pick", [&](engine::GameObject* go) { got.push_back(go); });
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1], got[0]);
}

}  // namespace
}  // namespace horde::battle::test
