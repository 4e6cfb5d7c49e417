/*
 * Exercises the pool of burst animations without a battle, using a factory that builds them in a
 * local world and counts how many it made. A burst moves from the pool to the active list when
 * taken, and its completion callback parks it and puts it back. The tests follow that cycle
 * through reuse order, repeated recycling, destroyed objects, shutdown in mid-play and a factory
 * that has nothing to give.
 */
#include <vector>

#include <gtest/gtest.h>

#include "battle/FragmentManager.h"
#include "battle/units/FramesAnimation.h"
#include "engine/core/World.h"
#include "engine/render/SpriteRenderer.h"

namespace horde::battle {
namespace {

class FragmentManagerTest : public testing::Test {
protected:
    engine::World world;
    // Counts factory calls, which tells a reused burst from a new one.
    int made = 0;
    // The factory uses world and made, so both are declared before the pool and outlive it.
    FragmentManager pool{[this]() -> FramesAnimation* {
        ++made;
        engine::GameObject* go = world.CreateGameObject("Monster_deathfragments");
        go->AddComponent<engine::SpriteRenderer>();
        auto* anim = go->AddComponent<FramesAnimation>();
        anim->Framerate = 0;
        anim->image_list1 = {FrameSprite{}, FrameSprite{}};
        anim->BuildSequence();
        return anim;
    }};

    void SetUp() override { pool.Init(); }
    // What a dying enemy does: place the burst and play it once.
    FramesAnimation* Burst(engine::Vector3 at) {
        FramesAnimation* a = pool.GetFragmentFromPool();
        if (a) {
            // The burst is placed before it plays, since it comes out of the pool at the parking
            // place.
            a->transform()->SetPosition(at);
            a->AnimPlay(false, 0, 0);
        }
        return a;
    }
    static void PlayOut(FramesAnimation* a) {
        for (int i = 0; i < 4; ++i) a->Step(0.02f);
    }
    static bool Parked(FramesAnimation* a) {
        engine::Vector3 p = a->transform()->position();
        // Exact comparison is fine here: 99999 is a whole number that a float holds without
        // rounding.
        return p.x == 99999.0f && p.y == 99999.0f && p.z == 0.0f;
    }
};

TEST_F(FragmentManagerTest, FinishedBurstsAreParkedAndReusedLastRecycledFirst) {
    // Init reserves room for at least ten bursts in both lists.
    EXPECT_GE(pool.fragmentList.capacity(), 10u);
    EXPECT_GE(pool.fragmentPoolList.capacity(), 10u);
    FramesAnimation* a = Burst({1, 2, 0});
    FramesAnimation* b = Burst({3, 4, 0});
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_EQ(made, 2);
    EXPECT_EQ(pool.fragmentList.size(), 2u);
    EXPECT_FALSE(Parked(a));

    PlayOut(a);
    PlayOut(b);
    EXPECT_TRUE(Parked(a) && Parked(b));
    EXPECT_TRUE(pool.fragmentList.empty());
    ASSERT_EQ(pool.fragmentPoolList.size(), 2u);

    // The pool works as a stack: a finished first and b second, so b comes out first and a after
    // it, with no new object made.
    EXPECT_EQ(Burst({5, 5, 0}), b);
    EXPECT_EQ(Burst({6, 6, 0}), a);
    EXPECT_EQ(made, 2);
    EXPECT_EQ(Burst({7, 7, 0})->transform()->position().x, 7.0f);  // the pool is empty again: a new one
    EXPECT_EQ(made, 3);
}

TEST_F(FragmentManagerTest, ANewBurstStartsParked) {
    FramesAnimation* a = pool.GetFragmentFromPool();
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(Parked(a));
}

TEST_F(FragmentManagerTest, RecyclingTwiceOrAStrangerChangesNothing) {
    FramesAnimation* a = Burst({1, 1, 0});
    PlayOut(a);
    // PlayOut has already recycled a through its callback, so this is the second time for the same
    // burst.
    pool.RecycleFragmentPool(a);
    pool.RecycleFragmentPool(nullptr);
    engine::GameObject* other = world.CreateGameObject("other");
    FramesAnimation* stranger = other->AddComponent<FramesAnimation>();
    pool.RecycleFragmentPool(stranger);
    EXPECT_EQ(pool.fragmentPoolList.size(), 1u);
    // The stranger stays where it was: the pool parks only bursts it handed out.
    EXPECT_EQ(other->transform()->position().x, 0.0f);
    EXPECT_EQ(Burst({1, 1, 0}), a);
    // Had a been stored twice, this second call would return it again while it is still playing.
    EXPECT_NE(Burst({1, 1, 0}), a);
}

TEST_F(FragmentManagerTest, DestroyedIdleBurstsAreSkipped) {
    FramesAnimation* a = Burst({});
    FramesAnimation* b = Burst({});
    PlayOut(a);
    PlayOut(b);
    // b was recycled last and would be next out. Destroying it makes the pool pass over it and
    // return a, without asking the factory for a third.
    world.DestroyImmediate(b->gameObject());
    EXPECT_EQ(pool.GetFragmentFromPool(), a);
    EXPECT_EQ(made, 2);
}

TEST_F(FragmentManagerTest, UnInitEmptiesTheListsAndUnhooksBurstsStillPlaying) {
    FramesAnimation* a = Burst({});
    // The burst is still playing here, so its callback has to be cleared; otherwise finishing
    // later would put it back into the emptied pool.
    pool.UnInit();
    EXPECT_TRUE(pool.fragmentList.empty() && pool.fragmentPoolList.empty());
    EXPECT_FALSE(a->onComplete);
    PlayOut(a);
    EXPECT_TRUE(pool.fragmentPoolList.empty());
}

TEST(FragmentManagerNoAssetTest, NoAnimationIsNull) {
    // A null from the factory is passed on to the caller and does not enter the active list.
    FragmentManager pool{[]() -> FramesAnimation* { return nullptr; }};
    pool.Init();
    EXPECT_EQ(pool.GetFragmentFromPool(), nullptr);
    EXPECT_TRUE(pool.fragmentList.empty());
}

}  // namespace
}  // namespace horde::battle
