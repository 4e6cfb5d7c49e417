#include <stdexcept>

#include <gtest/gtest.h>

#include "battle/units/AnimPlayOverEvent.h"
#include "battle/units/SkeletalAnimUtils.h"
#include "engine/anim/AnimTestData.h"
#include "engine/core/World.h"

namespace horde::battle {
namespace {

using U = SkeletalAnimUtils;

class SkeletalAnimUtilsTest : public testing::Test {
protected:
    engine::World world;
    engine::GameObject* go = world.CreateGameObject("hero");
    engine::SkeletonAnimation* s = go->AddComponent<engine::SkeletonAnimation>();
    void SetUp() override { ASSERT_TRUE(s->Initialize(engine::test::ArmData())); }
    std::string Current() {
        auto* e = s->state()->GetCurrent(0);
        return e ? e->animation().name : "";
    }
};

TEST_F(SkeletalAnimUtilsTest, PlayListPlaysAllButTheLastOnceThenLoopsTheLast) {
    auto* last = U::PlayList(s, 0, {"walk", "blink", "wave"}, true);
    ASSERT_NE(last, nullptr);
    EXPECT_TRUE(last->loop());
    EXPECT_EQ(Current(), "walk");
    s->state()->Update(0.5f);
    EXPECT_EQ(Current(), "blink");
    s->state()->Update(0.2f);
    EXPECT_EQ(Current(), "wave");
    s->state()->Update(5.0f);
    EXPECT_EQ(Current(), "wave");
    EXPECT_EQ(U::PlayList(s, 0, {}, true), nullptr);
    EXPECT_FALSE(U::PlayList(s, 0, {"walk"}, false)->loop());
}

TEST_F(SkeletalAnimUtilsTest, OnCompleteAttachesToTheLastQueuedEntry) {
    EXPECT_FALSE(U::OnComplete(s, 0, [] {}));  // an empty track
    U::PlayList(s, 0, {"walk", "blink"}, false);
    std::vector<std::string> heard;
    ASSERT_TRUE(U::OnComplete(s, 0, [&] { heard.push_back(Current()); }));
    s->state()->Update(0.5f);
    EXPECT_TRUE(heard.empty());
    s->state()->Update(0.3f);
    EXPECT_EQ(heard, std::vector<std::string>{"blink"});
}

TEST_F(SkeletalAnimUtilsTest, GotoAndStopShowsThePoseAtTheProgressAndHoldsIt) {
    ASSERT_NE(U::GotoAndStopByProgress(s, "wave", 0.5f), nullptr);
    EXPECT_NEAR(s->skeleton()->bones()[1].rotation, 45.0f, 1e-4f);
    world.Step(0.3f);
    EXPECT_NEAR(s->skeleton()->bones()[1].rotation, 45.0f, 1e-4f);
    U::Resume(s);
    world.Step(0.25f);
    EXPECT_NEAR(s->skeleton()->bones()[1].rotation, 67.5f, 1e-3f);
}

TEST_F(SkeletalAnimUtilsTest, PosesAScratchCopyForBoneAndBoundsQueries) {
    U::Play(s, 0, "walk", true);
    go->transform()->SetPosition({10, 0, 0});
    // The arm sits one unit right of the root; at 0.25 s of "walk" the root has moved 1 right.
    engine::Vector3 p = U::GetBonePosition(s, "arm", "walk", 0.25f);
    EXPECT_NEAR(p.x, 12.0f, 1e-4f);
    engine::Vector3 q = U::GetBonePositionBySlot(s, "hand", "wave", 1.0f);
    EXPECT_NEAR(q.x, 1.0f, 1e-5f);  // in skeleton space, the object's offset not applied
    // Fully waved, the 2 x 1 fist stands upright on the arm.
    auto b = U::GetAttachmentBoundsBySlot(s, "hand", "wave", 0.4f);
    ASSERT_EQ(b.size(), 4u);
    EXPECT_LT(b[0], b[2]);
    auto unposed = U::GetAttachmentBoundsBySlot(s, "hand", "none", 0);  // the setup pose
    EXPECT_NEAR(unposed[0], 0.0f, 1e-5f);
    EXPECT_NEAR(unposed[3], 0.5f, 1e-5f);
    EXPECT_EQ(U::GetAttachmentBoundsBySlot(s, "foot", "wave", 0), (std::vector<float>{0, 0, 0, 0}));
    try {
        U::GetBonePositionBySlot(s, "foot", "wave", 0);
        ADD_FAILURE() << "no error for a missing slot";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Slot not found: foot");
    }
    // The shown skeleton was not disturbed by the queries.
    EXPECT_EQ(Current(), "walk");
    EXPECT_EQ(U::GetAllSlotNameList(s), std::vector<std::string>{"hand"});
}

TEST_F(SkeletalAnimUtilsTest, AttachmentAlphaChangesThisCopyOnly) {
    auto* other = world.CreateGameObject("twin")->AddComponent<engine::SkeletonAnimation>();
    other->Initialize(s->skeleton()->sharedData());
    ASSERT_TRUE(U::SetAttachmentAlpha(s, "default", "hand", "fist", 0.25f));
    EXPECT_FLOAT_EQ(s->skeleton()->slots()[0].attachment->color.a, 0.25f);
    EXPECT_FLOAT_EQ(other->skeleton()->slots()[0].attachment->color.a, 1.0f);
    EXPECT_FALSE(U::SetAttachmentAlpha(s, "default", "hand", "missing", 0.5f));
    EXPECT_FALSE(U::SetAttachmentAlpha(s, "gold", "hand", "fist", 0.5f));
}

TEST(SkeletalAnimUtils, ANullOrEmptyComponentReadsAsNothing) {
    engine::World world;
    auto* empty = world.CreateGameObject("x")->AddComponent<engine::SkeletonAnimation>();
    for (engine::SkeletonAnimation* s : {static_cast<engine::SkeletonAnimation*>(nullptr), empty}) {
        EXPECT_EQ(U::Play(s, "walk"), nullptr);
        EXPECT_EQ(U::PlayList(s, 0, {"a", "b"}, true), nullptr);
        EXPECT_FALSE(U::HasAnimation(s, "walk"));
        EXPECT_EQ(U::GetAnimationDuration(s, "walk"), 0.0f);
        EXPECT_EQ(U::GetTrackTime(s, 0), 0.0f);
        EXPECT_TRUE(U::GetAllSlotNameList(s).empty());
        EXPECT_EQ(U::GetBonePosition(s, "arm", "walk", 0), engine::Vector3{});
        U::Stop(s);
        U::ForceUpdate(s);
    }
}

TEST(AnimPlayOverEvent, ReportsAListenedStateOnceForTheLifeOfTheComponent) {
    engine::World world;
    auto* go = world.CreateGameObject("chest");
    auto* animator = go->AddComponent<engine::Animator>();
    animator->states = {{"open", 1.0f, 1}, {"idle", 1.0f, 1}};
    auto* ev = go->AddComponent<AnimPlayOverEvent>();
    ev->anim = animator;
    ev->startAniName = "open";
    ev->listenAnimNameList = {{"open", 0.9f}};
    std::vector<std::string> heard;
    go->SetActive(false);
    ev->StartPlay([&](std::string n) { heard.push_back(n); });
    EXPECT_TRUE(go->activeSelf());
    for (int i = 0; i < 8; ++i) world.Step(0.1f);
    EXPECT_TRUE(heard.empty());
    for (int i = 0; i < 3; ++i) world.Step(0.1f);
    EXPECT_EQ(heard, std::vector<std::string>{"open"});
    animator->Play("open");
    for (int i = 0; i < 15; ++i) world.Step(0.1f);
    EXPECT_EQ(heard.size(), 1u);
    // Without an animator nothing starts.
    ev->anim = {};
    ev->StartPlay([&](std::string) { ADD_FAILURE(); });
}

}  // namespace
}  // namespace horde::battle
