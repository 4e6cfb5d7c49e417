/*
 * Drives a flip-book animation step by step and checks which frame its sprite renderer shows, when
 * its callbacks fire and how its clips are chained or swapped. Each generated frame carries its
 * number in its uv, so a run of steps can be compared as a list of numbers. The fixture sets the
 * clips, builds the play sequence from them and then steps the component by hand; one test leaves
 * the start and the stepping to the world's physics step.
 */
#include <vector>

#include <gtest/gtest.h>

#include "battle/units/FramesAnimation.h"
#include "engine/core/World.h"
#include "engine/render/SpriteRenderer.h"

namespace horde::battle {
namespace {

// Frame f of a clip starting at `first` is told apart by its u: (first + f) / 100.
FrameSpriteList Frames(int first, int count) {
    FrameSpriteList out;
    for (int f = 0; f < count; ++f) {
        float u = static_cast<float>(first + f) / 100.0f;
        out.push_back(FrameSprite{nullptr, {u, 0}, {u + 0.01f, 1}});
    }
    return out;
}

class FramesAnimationTest : public testing::Test {
protected:
    engine::World world;
    // The initialisers run in the order of declaration: the object needs the world and the
    // components need the object, so the order must stay.
    engine::GameObject* go = world.CreateGameObject("burst");
    engine::SpriteRenderer* renderer = go->AddComponent<engine::SpriteRenderer>();
    FramesAnimation* anim = go->AddComponent<FramesAnimation>();
    int completes = 0, cycles = 0, ends = 0;

    void SetUp() override {
        anim->Framerate = 0;  // one frame per step
        anim->SetCircleEvent([this] { ++cycles; });
        anim->SetEndEvent([this] { ++ends; });
    }
    void Clips(FrameSpriteList one, FrameSpriteList two = {}, FrameSpriteList three = {}) {
        anim->image_list1 = std::move(one);
        anim->image_list2 = std::move(two);
        anim->image_list3 = std::move(three);
        // The sequence holds the indices of the clips that are not empty, so it is rebuilt
        // whenever the lists change; the first and third clips alone give {0, 2}.
        anim->BuildSequence();
    }
    // The frame the renderer shows, by its u (-1 before any frame).
    int Shown() const { return renderer->uvMin.x == 0 && renderer->uvMax.x == 1 ? -1 : static_cast<int>(renderer->uvMin.x * 100.0f + 0.5f); }
    std::vector<int> Run(int steps) {
        std::vector<int> shown;
        for (int i = 0; i < steps; ++i) {
            anim->Step(0.02f);
            shown.push_back(Shown());
        }
        return shown;
    }
};

TEST_F(FramesAnimationTest, WithoutLoopItStopsOnTheLastFrameAndCompletesOnce) {
    Clips(Frames(10, 3));
    anim->OnComplete([this] { ++completes; });
    // Set to true on purpose: the false passed to AnimPlay has to win over it.
    anim->loop = true;
    anim->AnimPlay(false, 0, 0);
    EXPECT_EQ(Run(6), (std::vector<int>{10, 11, 12, 12, 12, 12}));
    EXPECT_EQ(anim->status, anim_status::stop);
    EXPECT_EQ(anim->currentFrameIndex, 2);
    EXPECT_EQ(completes, 1);
    EXPECT_EQ(cycles, 1);
}

TEST_F(FramesAnimationTest, LoopingCallsTheOneShotOnceAndTheCycleEventEveryCycle) {
    Clips(Frames(10, 2));
    anim->OnComplete([this] { ++completes; });
    anim->AnimPlay(true, 0, 0);
    EXPECT_EQ(Run(6), (std::vector<int>{10, 11, 10, 11, 10, 11}));
    EXPECT_EQ(completes, 1);
    // A cycle ends in the step after its last frame, so steps 3 and 5 count and the third cycle is
    // still open after step 6.
    EXPECT_EQ(cycles, 2);
    EXPECT_EQ(anim->status, anim_status::running);
}

TEST_F(FramesAnimationTest, ACompletionThatRearmsKeepsTheNewCallback) {
    Clips(Frames(10, 1));
    anim->OnComplete([this] {
        ++completes;
        // With a one-frame clip, step 2 ends the first cycle and adds 1, step 3 calls the new
        // callback and adds 10, and step 4 finds none: 11. Clearing the callback after calling it
        // would lose the one set here.
        anim->OnComplete([this] { completes += 10; });
    });
    anim->AnimPlay(true, 0, 0);
    Run(4);
    EXPECT_EQ(completes, 11);
}

TEST_F(FramesAnimationTest, PauseHoldsTheShownFrameUntilContinue) {
    Clips(Frames(10, 4));
    anim->AnimPlay(true, 0, 0);
    Run(2);
    anim->AnimPause();
    EXPECT_EQ(Run(5), (std::vector<int>{11, 11, 11, 11, 11}));
    // The index is already that of the next frame to show: the frame numbered 11 is on screen, and
    // playing on starts with 12.
    EXPECT_EQ(anim->currentFrameIndex, 2);
    anim->AnimContinue();
    EXPECT_EQ(Run(2), (std::vector<int>{12, 13}));
    anim->AnimStop();
    EXPECT_EQ(ends, 1);
    anim->AnimContinue();  // only a paused animation continues
    EXPECT_EQ(anim->status, anim_status::stop);
}

TEST_F(FramesAnimationTest, FramesMoveOnceTheFramerateHasRunOut) {
    Clips(Frames(10, 3));
    anim->Framerate = 0.03f;  // with 0.02 s steps: a frame shows for three steps
    anim->AnimPlay(true, 0, 0);
    EXPECT_EQ(Run(7), (std::vector<int>{10, 10, 10, 11, 11, 11, 12}));
}

TEST_F(FramesAnimationTest, NoClipOrFrameEverIndexesOutOfRange) {
    Clips({});
    anim->AnimPlay(true, 0, 0);
    EXPECT_EQ(Run(3), (std::vector<int>{-1, -1, -1}));
    anim->AnimPlaySequence();
    anim->SequenceRule();
    EXPECT_EQ(anim->SequenceID, -1);
    Run(2);
    Clips(Frames(10, 2));
    anim->AnimPlay(true, 7, 0);   // no such clip
    anim->AnimPlay(true, 0, -3);  // no such frame: nothing shown until it counts up to one
    EXPECT_EQ(Run(5), (std::vector<int>{-1, -1, -1, 10, 11}));
    anim->ClearSequence();
    EXPECT_EQ(anim->status, anim_status::stop);
    anim->AnimPlay(false, 0, 5);  // past the end with no sequence: the cycle ends and it stops
    Run(2);
    EXPECT_EQ(anim->status, anim_status::stop);
    EXPECT_EQ(anim->currentFrameIndex, 0);
}

TEST_F(FramesAnimationTest, SequenceRuleAppendsTheNextClipsThenEnds) {
    Clips(Frames(10, 2), {}, Frames(30, 1));
    EXPECT_EQ(anim->Sequence, (std::vector<int32_t>{0, 2}));
    anim->AnimPlaySequence();
    EXPECT_EQ(Shown(), 10);  // at once
    anim->SequenceRule();
    EXPECT_EQ(anim->SequenceID, 1);
    // The third clip's one frame was appended to the two of the first, so the chained clips play
    // as one list; after the last clip the id turns to -1 and stays there.
    ASSERT_EQ(anim->image_list1.size(), 3u);
    EXPECT_EQ(anim->image_list1[2].uvMin.x, 0.30f);
    anim->SequenceRule();
    EXPECT_EQ(anim->SequenceID, -1);
    anim->SequenceRule();
    EXPECT_EQ(anim->SequenceID, -1);
}

TEST_F(FramesAnimationTest, ChangeClipReplacesTheFirstClipNowOrAtTheCycleEnd) {
    Clips(Frames(10, 2));
    anim->AnimPlay(true, 0, 0);
    anim->ChangeClip(Frames(50, 3), false);
    // The old clip finishes its cycle (10, 11) before the new one begins, because the change was
    // asked for with false; the true below swaps the list at once.
    EXPECT_EQ(Run(6), (std::vector<int>{10, 11, 50, 51, 52, 50}));
    EXPECT_FALSE(anim->HasPendingClipChange());
    anim->ChangeClip(Frames(70, 1), true);
    EXPECT_EQ(anim->image_list1.size(), 1u);
    EXPECT_TRUE(anim->HasPendingClipChange());  // repeated, harmlessly, at every cycle end
    EXPECT_EQ(Run(3), (std::vector<int>{70, 70, 70}));
}

TEST_F(FramesAnimationTest, TheWorldStartsAndStepsItOnThePhysicsStep) {
    anim->image_list1 = Frames(10, 2);
    anim->image_list3 = Frames(30, 2);
    anim->AnimPlay(true, 1, 0);  // the second non-empty clip
    // One and a half fixed steps give the world one whole physics step, enough to start the
    // component, which builds its sequence without a call from the test, and to show one frame.
    world.Step(world.time().fixedDeltaTime * 1.5f);
    EXPECT_EQ(anim->Sequence, (std::vector<int32_t>{0, 2}));
    EXPECT_EQ(Shown(), 30);
    // A copy has its own renderer and starts unplayed.
    engine::GameObject* copy = world.Instantiate(*go);
    auto* copied = copy->GetComponent<FramesAnimation>();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->status, anim_status::unstart);
    copied->AnimPlay(true, 0, 1);
    world.Step(world.time().fixedDeltaTime);
    EXPECT_EQ(copy->GetComponent<engine::SpriteRenderer>()->uvMin.x, 0.11f);
}

TEST_F(FramesAnimationTest, TheTestComponentDrivesTheAnimationFromKeys) {
    Clips(Frames(10, 2));
    auto* keys = go->AddComponent<FramesTest>();
    keys->PressKey('A');
    EXPECT_EQ(anim->status, anim_status::running);
    keys->PressKey('P');
    EXPECT_EQ(anim->status, anim_status::pause);
    keys->PressKey('C');
    EXPECT_EQ(anim->status, anim_status::running);
    keys->PressKey('B');
    // B shows the first frame with no step in between, as AnimPlaySequence does.
    EXPECT_EQ(Shown(), 10);
    EXPECT_TRUE(anim->loop);
}

}  // namespace
}  // namespace horde::battle
