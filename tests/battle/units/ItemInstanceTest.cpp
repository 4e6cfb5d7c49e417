// Items and obstacles over the stand-in battle: where an item is placed, when it is picked up
// (range, waiting time, boss drops, no hero), the recoil and fly-in, what a pick gives, the
// pick-up effect and the chest arrow arriving late or for an item that is gone, the tutorial step,
// bad table values, and the boss-arena posts.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "NonFinite.h"
#include "SkillFixture.h"
#include "UnitFixture.h"
#include "battle/units/BattleUtils.h"
#include "battle/units/HeroHost.h"
#include "battle/units/ItemInstance.h"

namespace horde::battle::test {
namespace {

using engine::GameObject;
using engine::Vector2;
constexpr float kDt = 1.0f / 60;
constexpr int32_t kChest = 4001002, kCoin = 4001003, kGem = 4001004, kDropped = 4001005;

// Writes the calls an item makes when it goes into one list as text, so that a test checks their
// order as well as their arguments. The screen is a rectangle around rig that reaches half to each
// side; the tests move rig to bring a point into or out of view.
class ItemHost : public FakeHost {
public:
    void TriggerDeathSkills(int32_t id) override { calls.push_back("death-skills " + std::to_string(id)); }
    void DestroySkillsOf(int32_t id) override { calls.push_back("destroy-skills " + std::to_string(id)); }
    void AddReward(int32_t type, int32_t id, int32_t amount) override {
        calls.push_back("reward " + std::to_string(type) + " " + std::to_string(id) + " " + std::to_string(amount));
    }
    void TriggerGuidePlot(int32_t id) override { plots.push_back(id); }
    ConfigRef<LevelBaseConfigInfo> LevelConfig() const override { return level; }
    bool IsBattleOver() const override { return over; }
    bool CreatingSkillParentPos(int32_t skillGuid, Vector2& out) const override {
        // An unknown skill answers false and leaves out alone, which stands for a skill that has
        // gone in the meantime.
        auto it = parents.find(skillGuid);
        if (it == parents.end()) return false;
        out = it->second;
        return true;
    }
    Vector2 CameraRigPosition() const override { return rig; }
    Vector2 ViewHalfSize() const override { return half; }
    bool IsInScreen(Vector2 p) const override {
        return std::fabs(p.x - rig.x) <= half.x && std::fabs(p.y - rig.y) <= half.y;
    }

    std::vector<std::string> calls;
    std::vector<int32_t> plots;
    ConfigRef<LevelBaseConfigInfo> level;
    bool over = false;
    std::map<int32_t, Vector2> parents;
    Vector2 rig{};
    Vector2 half{10, 10};
};

class ItemHeroHost : public HeroHost {
public:
    int32_t LevelType() const override { return levelType; }
    HeroMoveBounds HeroMoveMax() const override { return bounds; }
    engine::Transform* ItemRoot() const override { return itemRoot; }
    // Level type 2 applies the bounds, but bounds that are all 0 hold nothing, so items stay where
    // they are dropped until a test sets real ones.
    int32_t levelType = 2;
    HeroMoveBounds bounds{};
    engine::Transform* itemRoot = nullptr;
};

// Sets up items with no hero on the field; a test that needs one calls Hero. The item and gem
// pointers lead into the shared rows, so a test can change a row after set-up and the manager sees
// it with the next item.
class ItemTest : public UnitTest {
protected:
    void SetUp() override {
        UnitTest::SetUp();
        // Items dropped at 2.5 or nearer are within this range; those at 20 are not and depend on
        // their waiting time.
        Row(kHero, UnitType::Player, "Hero").pickRange = 3;
        item = &Row(kItem, UnitType::Item, "Exp");
        item->speed = 10;
        Row(kChest, UnitType::Item, "item_chest").speed = 10;
        Row(kCoin, UnitType::Item, "item_coin").speed = 10;
        gem = &Row(kGem, UnitType::Item, "item_greencandy100_100");
        gem->speed = 10;
        Row(kDropped, UnitType::Item, "Heart");
        // Being in this table is what makes the row a chest with an arrow and a tutorial step; the
        // other items have neither.
        tables.battleBoxGuide = {kChest};
        rec.world = &world;
        // Copied once all rows are made. A test that calls Row again has to copy the table again,
        // as this host would otherwise not know the new row.
        rec.rows = host.rows;
        rec.heroes = host.heroes;
        rec.poolRoot = host.poolRoot;
        rec.tables = &tables;
        rec.mainRoot = world.CreateGameObject("MainRoot")->transform();
        heroHost.itemRoot = world.CreateGameObject("ItemRoot")->transform();
        mgr = std::make_unique<UnitManager>(rec);
        mgr->SetHeroHost(heroHost);
    }
    void TearDown() override {
        mgr.reset();
        UnitTest::TearDown();
    }
    UnitInstance& Hero(Vector2 at = {}) {
        mgr->Init();
        rec.AnswerAll();
        rec.AnswerAll();
        UnitInstance* hero = mgr->PlayerUnitInstance();
        EXPECT_NE(hero, nullptr);
        hero->goPosition = at;
        return *hero;
    }
    UnitHandle Spawn(int32_t templateId, Vector2 at, bool bossDrop = false, int32_t skillGuid = -1) {
        UnitInstanceParam p;
        p.templateId = templateId;
        p.group = 1;
        p.appearPos = {at.x, at.y, 0};
        p.isBossDrop = bossDrop;
        p.skillGuid = skillGuid;
        // A number to look for: what an item drops in its turn must carry the same skill group.
        p.originSkillGroupId = 7;
        // Returns at once with a handle; the object comes only when the host answers its load.
        return mgr->CreateInstance(p);
    }
    // A placed item and its wrapper.
    ItemInstance& Drop(int32_t templateId, Vector2 at, bool bossDrop = false, int32_t skillGuid = -1) {
        UnitHandle h = Spawn(templateId, at, bossDrop, skillGuid);
        rec.AnswerAll();
        ItemInstance* it = mgr->ItemOf(h);
        EXPECT_NE(it, nullptr);
        return *it;
    }
    // Null once the item is gone. The wrapper is kept for reuse and can still be asked for its
    // handle, which is how the tests notice a pick.
    UnitInstance* Unit(const ItemInstance& it) { return mgr->Get(it.w.unit); }
    void Run(float seconds) {
        // Taking 1e-4 off the limit keeps the rounding in the summed t from adding a tick:
        // Run(0.5f) is 30 ticks.
        for (float t = 0; t < seconds - 1e-4f; t += kDt) mgr->TickAllItem(kDt);
    }
    size_t Items() const { return mgr->GetItemInstanceList().size(); }
    // Frames until the item is picked (or ten seconds have passed).
    void UntilPicked(const ItemInstance& it) {
        for (int k = 0; k < 600 && Unit(it); ++k) mgr->TickAllItem(kDt);
    }

    ItemHost rec;
    ItemHeroHost heroHost;
    TableManager tables;
    UnitConfigInfo* item = nullptr;
    UnitConfigInfo* gem = nullptr;
};

// --- placement ------------------------------------------------------------------------------------------

TEST(ItemRules, PickEffectNamesComeFromTheCandyGraphics) {
    struct Case {
        const char* resPath;
        const char* effect;
    };
    // A graphic outside the three candies gives an empty name, and such an item flies off without
    // waiting for an effect.
    for (auto [resPath, effect] : std::initializer_list<Case>{{"item_greencandy100_100", "Effect_Jingyan_Green"},
                                                               {"item_bluecandy100_100", "Effect_Jingyan_Blue"},
                                                               {"item_goldcandy100_100", "Effect_Jingyan_Gold"},
                                                               {"item_coin", ""},
                                                               {"", ""}})
        EXPECT_EQ(ItemInstance::PickEffectName(resPath), effect) << resPath;
}

TEST(ItemRules, BoundsHoldOnlyTheSidesThatAreBounded) {
    struct Case {
        Vector2 in;
        HeroMoveBounds bounds;
        Vector2 out;
    };
    // The bounds are left, right, top, bottom. A side counts only when it lies on its own side of
    // 0, left and bottom below it, right and top above it. So {-20, 3} moves to x = -10 while its
    // y stays.
    for (auto [in, bounds, out] : std::initializer_list<Case>{
             {{-20, 3}, {-10, 10, 8, -8}, {-10, 3}},
             {{20, 3}, {-10, 10, 8, -8}, {10, 3}},
             {{0, 12}, {-10, 10, 8, -8}, {0, 8}},
             {{0, -12}, {-10, 10, 8, -8}, {0, -8}},
             {{-20, 12}, {0, 0, 0, 0}, {-20, 12}},         // no bounds
             {{-20, 12}, {5, -5, -1, 1}, {-20, 12}},       // bounds on the wrong side of 0 hold nothing
             {{3, 4}, {kNaN, kNaN, kNaN, kNaN}, {3, 4}}})  // nor do bad ones
        EXPECT_EQ(ItemInstance::ClampToBounds(in, bounds), out) << in.x << "," << in.y;
}

TEST_F(ItemTest, PlacedAtItsDropUnderTheItemRootNamedAfterItsId) {
    ItemInstance& it = Drop(kItem, {2, 3});
    UnitInstance& u = *Unit(it);
    EXPECT_TRUE(u.isInitFinish);
    EXPECT_EQ(u.goPosition, (Vector2{2, 3}));
    GameObject* object = u.UnitSceneObject.Get();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->transform()->parent(), heroHost.itemRoot);
    EXPECT_EQ(object->GetName(), std::to_string(u.Guid));
    EXPECT_EQ(object->transform()->position(), (engine::Vector3{2, 3, 0}));
    EXPECT_EQ(object->transform()->localScale(), (engine::Vector3{1, 1, 1}));
}

TEST_F(ItemTest, AppearRulesScatterAroundTheDrop) {
    item->appearParam1 = 2;
    for (int32_t type : {3, 4}) {
        item->appearType = type;
        // The place is random, so it is drawn 20 times. Type 3 puts the item on the circle of
        // radius 2 and type 4 anywhere within it.
        for (int k = 0; k < 20; ++k) {
            ItemInstance& it = Drop(kItem, {5, 5});
            float d = BattleUtils::Distance(Unit(it)->goPosition, {5, 5});
            if (type == 3) EXPECT_NEAR(d, 2, 1e-4f);
            else EXPECT_LE(d, 2 + 1e-4f);
        }
    }
}

TEST_F(ItemTest, ASkillsItemStandsOffTheCastersPlaceOrTheOrigin) {
    item->appearParam1 = 90;  // to the right
    item->appearParam2 = 3;
    // Parameter 1 is a direction in degrees and parameter 2 a distance, so 90 and 3 add (3, 0):
    // from the caster at (1, 1) to (4, 1), from the origin to (3, 0) when the skill is unknown. A
    // drop position other than zero is taken as it is, with no offset.
    rec.parents[2000005] = {1, 1};
    EXPECT_EQ(Unit(Drop(kItem, {}, false, 2000005))->goPosition, (Vector2{4, 1}));
    EXPECT_EQ(Unit(Drop(kItem, {}, false, 2000009))->goPosition, (Vector2{3, 0})) << "the skill is gone";
    EXPECT_EQ(Unit(Drop(kItem, {6, 6}, false, 2000005))->goPosition, (Vector2{6, 6})) << "a position of its own";
}

TEST_F(ItemTest, OutsideTheBoundsItIsHeldInsideExceptInLevelTypeOne) {
    heroHost.bounds = {-10, 10, 8, -8};
    struct Case {
        int32_t levelType;
        Vector2 drop, placed;
    };
    for (auto [levelType, drop, placed] : std::initializer_list<Case>{
             {2, {15, -12}, {10, -8}}, {3, {-15, 12}, {-10, 8}}, {1, {15, -12}, {15, -12}}}) {
        heroHost.levelType = levelType;
        EXPECT_EQ(Unit(Drop(kItem, drop))->goPosition, placed) << levelType;
    }
}

TEST_F(ItemTest, AnItemGoneBeforeItsObjectArrivesIsNeverPlaced) {
    UnitHandle h = Spawn(kItem, {1, 1});
    // The load is still open when the unit goes, so its answer has no unit to place and must leave
    // the item root without a child.
    ASSERT_TRUE(mgr->DestroyUnit(h));
    mgr->ReleasePending();
    rec.AnswerAll();
    EXPECT_EQ(heroHost.itemRoot->childCount(), 0);
    EXPECT_EQ(Items(), 0u);
}

// --- picking up -----------------------------------------------------------------------------------------

TEST_F(ItemTest, WithoutAHeroNothingIsPickedUp) {
    item->pickWaitTime = 0.5f;
    ItemInstance& it = Drop(kItem, {1, 1});  // (1, 1) is where the manager says a missing hero stands
    // Two seconds are far beyond the wait of 0.5 s, so neither the range nor the waiting time may
    // bring an item while there is no hero.
    Run(2);
    EXPECT_FALSE(it.isPicking);
    ASSERT_NE(Unit(it), nullptr);
    Hero({1, 1});
    Run(0.5f);
    EXPECT_EQ(Unit(it), nullptr) << "picked once the hero is there";
}

TEST_F(ItemTest, CloseByItRecoilsThenSpeedsUpAndIsPickedWithinSixTenths) {
    Hero();
    ItemInstance& it = Drop(kItem, {1.5f, 0});
    int recoilFrames = 0, rampFrames = 0;
    float lastX = 1.5f, closest = 1e9f;
    for (int frame = 0; frame < 200 && Unit(it); ++frame) {
        mgr->TickAllItem(kDt);
        if (!Unit(it)) break;
        float x = Unit(it)->goPosition.x;
        // The item lies at positive x with the hero at 0, so a growing x is the recoil. After it,
        // frames with a speed rate below 1 are the ramp; the frame that reaches 1 is missed by
        // this count and is added back below.
        if (x > lastX) ++recoilFrames;
        else if (it.pickUpSpeedRate < 1) ++rampFrames;
        closest = std::min(closest, std::fabs(x));
        lastX = x;
    }
    EXPECT_NEAR(recoilFrames * kDt, 0.3f, kDt + 1e-4f);
    EXPECT_NEAR((rampFrames + 1) * kDt, 0.25f, kDt + 1e-4f);
    EXPECT_EQ(Unit(it), nullptr);
    // At speed 10 a frame covers up to 10 / 60 = 0.17, so the last position seen can be that far
    // inside 0.6; the 0.2 allows for it.
    EXPECT_GE(closest, 0.6f - 0.2f) << "it goes when it comes within 0.6, not at the hero";
    EXPECT_EQ(Items(), 0u);
}

TEST_F(ItemTest, AFarItemComesAfterItsWaitingTimeWithoutRecoil) {
    Hero();
    struct Case {
        float pickWaitTime;
        bool bossDrop;
        float comesAt;
    };
    for (auto [pickWaitTime, bossDrop, comesAt] :
         std::initializer_list<Case>{{5, false, 5}, {5, true, 1}, {0, true, 1}}) {
        item->pickWaitTime = pickWaitTime;
        ItemInstance& it = Drop(kItem, {20, 0}, bossDrop);
        // Sampled 0.05 s before and after the expected moment. A boss drop comes after 1 s whether
        // its row says 5 or 0; a plain item goes by its row.
        Run(comesAt - 0.05f);
        EXPECT_FALSE(it.isPicking) << pickWaitTime << " " << bossDrop;
        Run(0.1f);
        EXPECT_TRUE(it.isPicking) << pickWaitTime << " " << bossDrop;
        EXPECT_EQ(it.pickUpTime, 0);
        mgr->DestroyUnit(it.w.unit);
    }
    item->pickWaitTime = 0;
    ItemInstance& never = Drop(kItem, {20, 0});
    Run(30);
    EXPECT_FALSE(never.isPicking) << "no waiting time: only the range brings it";
}

TEST_F(ItemTest, AtTheBattlesEndOnlyBossDropsMove) {
    Hero();
    // Both lie within the range, so only the boss flag can tell them apart once the battle is
    // over.
    ItemInstance& plain = Drop(kItem, {1, 0});
    ItemInstance& boss = Drop(kItem, {1, 1}, true);
    rec.over = true;
    Run(1);
    EXPECT_FALSE(plain.isPicking);
    EXPECT_EQ(Unit(boss), nullptr) << "picked";
}

TEST_F(ItemTest, PickedItGivesItsSkillsDropsAndRewardOnce) {
    Hero();
    auto level = std::make_shared<LevelBaseConfigInfo>();
    level->dropCoinMin = 3;
    level->dropCoinMax = 3;
    rec.level = level;
    UnitConfigInfo& coin = Row(kCoin, UnitType::Item, "item_coin");
    coin.itemType = 2;
    coin.itemId = 1002;
    coin.itemNum = 2.5f;
    coin.dropItemEntity = {kDropped, kDropped};
    rec.rows = host.rows;
    ItemInstance& it = Drop(kCoin, {0.3f, 0});
    const int32_t guid = Unit(it)->Guid;
    Vector2 at{};
    for (int k = 0; k < 600 && Unit(it); ++k) {
        // Read before each tick, so after the loop it holds the last place the item was seen,
        // where its drops have to appear.
        at = Unit(it)->goPosition;
        mgr->TickAllItem(kDt);
    }
    ASSERT_EQ(Unit(it), nullptr);
    const std::string id = std::to_string(guid);
    // The order matters: skills that act on death run while the item still has them, then the
    // reward is paid, and only then are its skills destroyed. The reward is 2.5 x 3 = 7.5, rounded
    // down to 7.
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"death-skills " + id, "reward 2 1002 7", "destroy-skills " + id}));
    ASSERT_EQ(Items(), 2u);
    for (UnitHandle h : mgr->GetItemInstanceList()) {
        const UnitInstance* d = mgr->Get(h);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->unitInstanceParam.templateId, kDropped);
        EXPECT_EQ(d->unitInstanceParam.appearPos, (engine::Vector3{at.x, at.y, 0}));
        EXPECT_EQ(d->Group, 1);
        EXPECT_EQ(d->unitInstanceParam.originSkillGroupId, 7);
        EXPECT_FALSE(d->unitInstanceParam.isBossDrop);
    }
    rec.AnswerAll();  // the drops' objects
    Run(1);
    EXPECT_EQ(Items(), 0u);
    // Each of the two drops adds a death-skills and a destroy-skills call but no reward, as its
    // row names none.
    EXPECT_EQ(rec.calls.size(), 3u + 2 * 2) << "the drops are picked in turn, the coin never again";
}

TEST_F(ItemTest, RewardsOfBadRowsAreClampedNotWrapped) {
    Hero();
    struct Case {
        float itemNum;
        const char* reward;
    };
    UnitConfigInfo& coin = Row(kCoin, UnitType::Item, "item_coin");
    rec.rows = host.rows;
    coin.itemType = 3;
    coin.itemId = 9;
    for (auto [itemNum, reward] : std::initializer_list<Case>{
             {1e30f, "reward 3 9 2147483647"}, {-1e30f, "reward 3 9 -2147483648"}, {kNaN, "reward 3 9 0"}}) {
        coin.itemNum = itemNum;
        // Cleared for each case, so that the reward is again the second of three calls. Values too
        // large for 32 bits end at the nearest limit and NaN becomes 0.
        rec.calls.clear();
        UntilPicked(Drop(kCoin, {0.1f, 0}));
        ASSERT_EQ(rec.calls.size(), 3u);
        EXPECT_EQ(rec.calls[1], reward);
    }
}

TEST_F(ItemTest, ItWaitsForItsPickUpEffectWhichThenRidesAlongAndReturnsToThePool) {
    Hero();
    ItemInstance& it = Drop(kGem, {2.5f, 0});
    mgr->TickAllItem(kDt);
    EXPECT_TRUE(it.isPicking);
    EXPECT_TRUE(it.isWaitGoLoadFinish);
    Run(0.5f);
    EXPECT_EQ(Unit(it)->goPosition, (Vector2{2.5f, 0})) << "no move before the effect is there";
    // One request after more than 30 ticks: the waiting item does not ask again every frame.
    ASSERT_EQ(rec.requests.size(), 1u);
    EXPECT_EQ(rec.requests[0].address, "Assets/GameAsset/Prefabs/Scene/Other/Effect_Jingyan_Green.prefab");
    rec.AnswerAll();
    GameObject* effect = it.pickEffectGo.Get();
    ASSERT_NE(effect, nullptr);
    EXPECT_TRUE(effect->activeSelf());
    EXPECT_FALSE(it.isWaitGoLoadFinish);
    mgr->TickAllItem(kDt);
    EXPECT_EQ(effect->transform()->position().x, Unit(it)->goPosition.x);
    Run(2);
    ASSERT_EQ(Unit(it), nullptr);
    EXPECT_FALSE(effect->activeSelf()) << "back in the pool";
    ItemInstance& next = Drop(kGem, {2.5f, 0});
    mgr->TickAllItem(kDt);
    // There was no AnswerAll for this one, so the effect can only have come from the pool.
    EXPECT_EQ(next.pickEffectGo.Get(), effect) << "the next one takes it at once";
}

TEST_F(ItemTest, AnEffectForAnItemThatWentMeanwhileGoesToThePool) {
    Hero();
    ItemInstance& it = Drop(kGem, {2.5f, 0});
    mgr->TickAllItem(kDt);
    mgr->DestroyUnit(it.w.unit);
    mgr->ReleasePending();
    rec.AnswerAll();  // the effect arrives
    std::vector<GameObject*> pooled;
    // The callback runs inside the call when the pool has an effect, so the count can be checked
    // right after it without answering a load.
    mgr->GetPickItemEffect("Effect_Jingyan_Green", [&](GameObject* go) { pooled.push_back(go); });
    ASSERT_EQ(pooled.size(), 1u) << "answered from the pool at once";
    EXPECT_FALSE(pooled[0]->activeSelf());
}

TEST_F(ItemTest, AMissingEffectLeavesTheItemWaiting) {
    Hero();
    rec.missing.insert("Assets/GameAsset/Prefabs/Scene/Other/Effect_Jingyan_Green.prefab");
    ItemInstance& it = Drop(kGem, {1, 0});
    mgr->TickAllItem(kDt);
    rec.AnswerAll();
    Run(3);
    ASSERT_NE(Unit(it), nullptr);
    // Nothing clears the wait when the effect cannot be loaded, so the item stays put although it
    // lies well within range.
    EXPECT_TRUE(it.isWaitGoLoadFinish);
}

TEST_F(ItemTest, BadSpeedsNeverMakeBadPositions) {
    Hero();
    for (float speed : {kNaN, std::numeric_limits<float>::infinity(), 1e30f, -1e30f}) {
        item->speed = speed;
        ItemInstance& it = Drop(kItem, {2.5f, 0});
        // Each tick is checked, not just the end, because one bad position would spread to the
        // later ones. Being picked early also ends the loop.
        for (int k = 0; k < 120 && Unit(it); ++k) {
            mgr->TickAllItem(kDt);
            if (UnitInstance* u = Unit(it)) {
                EXPECT_TRUE(BattleUtils::IsFinite(u->goPosition)) << speed;
            }
        }
        if (speed == 1e30f) {
            EXPECT_EQ(Unit(it), nullptr) << "a huge speed lands it on the hero";
        }
        mgr->DestroyUnit(it.w.unit);
    }
    item->speed = 10;
    item->appearType = 3;
    item->appearParam1 = kNaN;
    EXPECT_EQ(Unit(Drop(kItem, {4, 4}))->goPosition, (Vector2{4, 4})) << "a bad scatter keeps the drop point";
}

// --- the chest's arrow and the tutorial -------------------------------------------------------------------

TEST(ItemRules, TheArrowStandsInsideTheViewAndPointsAtTheItem) {
    struct Case {
        Vector2 item;
        Vector2 position;
        float rotationZ;
    };
    // The view reaches from 5 to 15 in x and from 12 to 28 in y. The arrow keeps 0.5 off the left,
    // right and bottom edges and 3 off the top, hence 14.5, 5.5, 12.5 and 25. The angle is 0
    // upwards and grows counterclockwise, measured from the centre of the view: the corner item is
    // (20, 20) away, so -45.
    const Vector2 c{10, 20}, half{5, 8};
    for (auto [item, position, rotationZ] : std::initializer_list<Case>{
             {{10, 40}, {10, 25}, 0},      // above: held 3 units below the top edge
             {{30, 20}, {14.5f, 20}, -90},  // right
             {{-10, 20}, {5.5f, 20}, 90},   // left
             {{10, 0}, {10, 12.5f}, 180},   // below
             {{30, 40}, {14.5f, 25}, -45}}) {
        ItemInstance::BoxGuidePose pose = ItemInstance::BoxGuideAt(item, c, half);
        EXPECT_NEAR(pose.position.x, position.x, 1e-4f);
        EXPECT_NEAR(pose.position.y, position.y, 1e-4f);
        EXPECT_NEAR(pose.rotationZ, rotationZ, 1e-3f) << item.x << "," << item.y;
    }
    // A view too small for the margins still answers a point, and bad input never a bad one.
    ItemInstance::BoxGuidePose tiny = ItemInstance::BoxGuideAt({100, 100}, {0, 0}, {0.1f, 0.1f});
    EXPECT_TRUE(std::isfinite(tiny.position.x) && std::isfinite(tiny.position.y));
    // An item right at the centre has no direction, and the answer is then 0.
    EXPECT_EQ(ItemInstance::BoxGuideAt({0, 0}, {0, 0}, {5, 5}).rotationZ, 0);
}

TEST_F(ItemTest, AChestShowsItsArrowOnlyWhileOffScreen) {
    host.prefabJson = R"({"name": "Box_Guide", "children": [{"name": "Bg"}]})";
    rec.prefabJson = host.prefabJson;
    Hero();
    ItemInstance& plain = Drop(kItem, {30, 0});
    ItemInstance& chest = Drop(kChest, {30, 0});
    EXPECT_TRUE(chest.IsShowBoxGuide(*mgr));
    EXPECT_FALSE(plain.IsShowBoxGuide(*mgr));
    rec.AnswerAll();  // the arrow
    GameObject* arrow = chest.goBoxGuide.Get();
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(plain.goBoxGuide.Get(), nullptr);
    EXPECT_EQ(arrow->transform()->parent(), heroHost.itemRoot);
    EXPECT_EQ(arrow->transform()->localScale(), (engine::Vector3{0.75f, 0.75f, 0.75f}));
    ASSERT_NE(chest.transBoxGuideBg.Get(), nullptr);

    mgr->TickAllItem(kDt);
    EXPECT_TRUE(arrow->activeSelf());
    // The right edge is at 10 and the arrow stays 0.5 inside it.
    EXPECT_NEAR(arrow->transform()->position().x, 9.5f, 1e-4f);
    // The angle may be read back as -90 or 270, so it is brought into 0 to 360 before comparing.
    EXPECT_NEAR(std::fmod(chest.transBoxGuideBg.Get()->eulerAngles().z + 360.0f, 360.0f), 270, 1e-2f);  // -90
    // The chest is now 5 from the centre of the view, inside its half width of 10.
    rec.rig = {25, 0};
    mgr->TickAllItem(kDt);
    EXPECT_FALSE(arrow->activeSelf()) << "on screen";
    rec.rig = {0, 0};
    mgr->TickAllItem(kDt);
    EXPECT_TRUE(arrow->activeSelf());

    mgr->DestroyUnit(chest.w.unit);
    mgr->ReleasePending();
    EXPECT_TRUE(arrow->IsDestroyQueued()) << "the arrow goes with its chest";
}

TEST_F(ItemTest, AnArrowArrivingForAChestThatWentIsNotMade) {
    Hero();
    ItemInstance& chest = Drop(kChest, {30, 0});
    mgr->DestroyUnit(chest.w.unit);
    mgr->ReleasePending();
    int before = heroHost.itemRoot->childCount();
    rec.AnswerAll();
    EXPECT_EQ(heroHost.itemRoot->childCount(), before);
}

TEST_F(ItemTest, TheTutorialChestAsksForItsStepHalfASecondAfterPlacement) {
    Drop(kChest, {30, 0});
    // A plain item beside the chest shows that the step is asked for by the chest alone.
    Drop(kItem, {30, 0});
    Run(0.45f);
    EXPECT_TRUE(rec.plots.empty());
    Run(0.1f);
    EXPECT_EQ(rec.plots, (std::vector<int32_t>{ItemInstance::kGuidePlotId}));
    Run(2);
    EXPECT_EQ(rec.plots.size(), 1u);
}

// --- with the skills --------------------------------------------------------------------------------------

// The benefit of a pick comes from the item's on-death skills; a monster's on-death skill can drop
// items in turn.
class ItemSkillTest : public SkillTest {
protected:
    void SetUp() override {
        SkillTest::SetUp();
        host.viewHalf = {10, 10};
    }
    UnitConfigInfo& ItemRow(int32_t id, int32_t skill) {
        // The Exp graphic has no pick-up effect, so even the gem's id, given this row, can be
        // picked with no effect to load.
        UnitConfigInfo& row = Row(id, UnitType::Item, "Exp");
        row.speed = 10;
        row.skillList = {skill};
        return row;
    }
    SkillConfigInfo& OnDeath(int32_t id, int32_t effectType) {
        SkillConfigInfo& s = Skill(id, id / 1000);
        s.triggerType = 3;
        s.triggerParam1 = 100;
        s.effectType = effectType;
        return s;
    }
    // Creates an item with no place of its own and ticks until it is picked, for at most 120 ticks
    // or 2 s. The load is answered first, as only a placed item can be picked.
    void PickUp(int32_t templateId) {
        UnitInstanceParam p;
        p.templateId = templateId;
        p.group = 1;
        UnitHandle h = units->CreateInstance(p);
        host.AnswerAll();
        for (int k = 0; k < 120 && units->Get(h); ++k) units->TickAllItem(kDt);
        EXPECT_EQ(units->Get(h), nullptr) << templateId << " picked";
    }
};

TEST_F(ItemSkillTest, AGemGivesExperienceAndAChestOpensOnce) {
    StartHero();
    OnDeath(60001001, 4).effectParam1 = {5};
    SkillConfigInfo& chest = OnDeath(60003001, 8);
    chest.effectParam1 = {70, 30};
    chest.effectParam2 = {1, 3};
    chest.effectParam3 = {1, 2};
    ItemRow(kGem, 60001001);
    ItemRow(kChest, 60003001);
    PickUp(kGem);
    EXPECT_EQ(services.exp, 5);
    // The weights are 70 and 30, so a draw of 80 goes past the first and lands in the second: box
    // 3 with 2.
    services.random = 80;
    PickUp(kChest);
    EXPECT_EQ(services.boxes, (std::vector<std::pair<int32_t, float>>{{3, 2.0f}}));
    // The count is taken after a tick of the skills, which gives them the chance to clear out
    // instances of items that are gone.
    skills->Tick(kDt);
    EXPECT_EQ(skills->InstanceCount(), 0u) << "the items' skills went with them";
}

TEST_F(ItemSkillTest, AMonstersOnDeathSkillDropsItems) {
    StartHero();
    Row(kCoin, UnitType::Item, "Exp");
    SkillConfigInfo& drop = OnDeath(50003001, 3);
    drop.effectParam1 = {100};
    drop.effectParam2 = {kCoin};
    drop.effectParam3 = {2};
    host.rows[kMonster] = [&] {
        auto row = std::make_shared<UnitConfigInfo>(*host.rows[kMonster]);
        row->skillList = {50003001};
        return row;
    }();
    UnitHandle h = Monster({3, 4});
    EnemyInstance* monster = units->EnemyOf(h);
    ASSERT_NE(monster, nullptr);
    units->TickEnemy(0);
    units->Get(h)->curHp = 0;
    monster->EnemyHurt(*units, 1);
    // The number of items comes from effectParam3 and their template from effectParam2, and each
    // appears where the monster died.
    ASSERT_EQ(units->GetItemInstanceList().size(), 2u);
    for (UnitHandle item : units->GetItemInstanceList())
        EXPECT_EQ(units->Get(item)->unitInstanceParam.appearPos, (engine::Vector3{3, 4, 0}));
}

// --- obstacles ----------------------------------------------------------------------------------------------

TEST_F(ItemTest, ObstaclesStandWhereTheRingPutsThemAndGoWithTheArena) {
    Hero({1, 2});
    mgr->CreateAllObstacle(2, 2);
    rec.AnswerAll();
    const auto& posts = mgr->GetObstacleInstanceList();
    ASSERT_FALSE(posts.empty());
    // The objects are noted here because the handles are of no use once the posts are destroyed,
    // and the last check needs them.
    std::vector<GameObject*> objects;
    for (UnitHandle h : posts) {
        UnitInstance* u = mgr->Get(h);
        ASSERT_NE(u, nullptr);
        EXPECT_TRUE(u->isInitFinish);
        GameObject* object = u->UnitSceneObject.Get();
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->GetName(), std::to_string(u->Guid));
        EXPECT_EQ(object->transform()->parent(), rec.mainRoot);
        EXPECT_EQ(mgr->GetUnitByGuid(u->Guid), nullptr) << "posts are in no lookup table";
        objects.push_back(object);
    }
    // The first post stands 1 above the hero, who is at (1, 2).
    EXPECT_EQ(mgr->Get(posts[0])->goPosition, (Vector2{1, 3}));
    mgr->Tick(1);
    EXPECT_EQ(mgr->Get(posts[0])->goPosition, (Vector2{1, 3})) << "posts never move";
    mgr->DestroyAllObstacle();
    mgr->ReleasePending();
    EXPECT_TRUE(mgr->GetObstacleInstanceList().empty());
    for (GameObject* object : objects) EXPECT_TRUE(object->IsDestroyQueued());
}

}  // namespace
}  // namespace horde::battle::test
