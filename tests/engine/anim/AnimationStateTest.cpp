#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/anim/AnimationState.h"
#include "AnimTestData.h"

namespace horde::engine {
namespace {

const char* Name(AnimEventType t) {
    switch (t) {
        case AnimEventType::Start: return "start";
        case AnimEventType::Interrupt: return "interrupt";
        case AnimEventType::End: return "end";
        case AnimEventType::Dispose: return "dispose";
        case AnimEventType::Complete: return "complete";
        case AnimEventType::Event: return "event";
    }
    return "?";
}

// Records "kind:animation" for every notification of the state.
struct Recorder {
    std::vector<std::string> log;
    explicit Recorder(AnimationState& s) {
        s.AddListener([this](AnimEventType t, TrackEntry& e, const EventData*) {
            log.push_back(std::string(Name(t)) + ":" + e.animation().name);
        });
    }
};

TEST(AnimationState, CompletesANonLoopingEntryOnceAtItsEnd) {
    AnimationState s(test::ArmData());
    Recorder r(s);
    TrackEntry* e = s.SetAnimation(0, "wave", false);
    ASSERT_NE(e, nullptr);
    s.Update(0.6f);
    s.Update(0.39f);
    EXPECT_FALSE(e->isComplete());
    s.Update(0.02f);
    s.Update(1.0f);
    EXPECT_TRUE(e->isComplete());
    EXPECT_EQ(r.log, (std::vector<std::string>{"start:wave", "complete:wave"}));
    EXPECT_FLOAT_EQ(e->AnimationTime(), 1.0f);  // held on its last pose
}

TEST(AnimationState, LoopingReplacedAndClearedEntriesNeverComplete) {
    AnimationState s(test::ArmData());
    Recorder r(s);
    s.SetAnimation(0, "walk", true);
    s.Update(2.0f);  // four cycles
    s.SetAnimation(0, "wave", false);
    s.Update(0.5f);
    s.ClearTrack(0);
    s.Update(1.0f);
    std::vector<std::string> kinds;
    for (const auto& l : r.log)
        if (l.rfind("event", 0) != 0) kinds.push_back(l);
    EXPECT_EQ(kinds, (std::vector<std::string>{"start:walk", "interrupt:walk", "end:walk", "start:wave",
                                               "dispose:walk", "end:wave", "dispose:wave"}));
    EXPECT_EQ(s.GetCurrent(0), nullptr);
}

TEST(AnimationState, QueuedEntriesPlayInTurnAndTheLastLoops) {
    // The shape of a play list: the first and middle once, the last looping.
    AnimationState s(test::ArmData());
    Recorder r(s);
    s.SetAnimation(0, "wave", false);
    s.AddAnimation(0, "walk", false, 0);
    TrackEntry* last = s.AddAnimation(0, "blink", true, 0);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(s.GetLast(0), last);
    s.Update(1.0f);   // wave ends; walk starts with no time left over
    EXPECT_EQ(s.GetCurrent(0)->animation().name, "walk");
    s.Update(0.6f);   // walk ends 0.1 s ago: blink has played 0.1 s
    ASSERT_EQ(s.GetCurrent(0), last);
    EXPECT_NEAR(last->trackTime, 0.1f, 1e-5f);
    s.Update(10.0f);
    EXPECT_EQ(s.GetCurrent(0), last);
    EXPECT_FALSE(last->isComplete());
    std::vector<std::string> kinds;
    for (const auto& l : r.log)
        if (l.rfind("event", 0) != 0) kinds.push_back(l);
    EXPECT_EQ(kinds, (std::vector<std::string>{"start:wave", "complete:wave", "interrupt:wave", "end:wave",
                                               "start:walk", "dispose:wave", "complete:walk", "interrupt:walk",
                                               "end:walk", "start:blink", "dispose:walk"}));
}

TEST(AnimationState, OnCompleteOfTheLastQueuedEntry) {
    AnimationState s(test::ArmData());
    s.SetAnimation(0, "walk", false);
    s.AddAnimation(0, "wave", false, 0);
    int completions = 0;
    s.GetLast(0)->OnComplete([&](TrackEntry& e) {
        EXPECT_EQ(e.animation().name, "wave");
        ++completions;
    });
    s.Update(0.5f);
    EXPECT_EQ(completions, 0);
    s.Update(1.0f);
    s.Update(1.0f);
    EXPECT_EQ(completions, 1);
}

TEST(AnimationState, EventKeysFireEveryCycleOfALoop) {
    AnimationState s(test::ArmData());
    int steps = 0, value = 0;
    s.AddListener([&](AnimEventType t, TrackEntry&, const EventData* ev) {
        if (t == AnimEventType::Event) {
            ++steps;
            value = ev->intValue;
        }
    });
    s.SetAnimation(0, "walk", true);
    s.Update(0.1f);  // the key at 0
    EXPECT_EQ(steps, 1);
    s.Update(0.2f);  // 0.25
    EXPECT_EQ(steps, 2);
    s.Update(0.5f);  // through 0.5 (=0) and 0.75 (=0.25)
    EXPECT_EQ(steps, 4);
    EXPECT_EQ(value, 3);
    // A hostile delta passes a bounded number of cycles instead of spinning.
    s.Update(1e30f);
    EXPECT_LT(steps, 4 + 2 * 70);
}

TEST(AnimationState, AppliesKeysRelativeToTheSetupPose) {
    auto d = test::ArmData();
    AnimationState s(d);
    Skeleton sk(d);
    s.SetAnimation(0, "wave", false);
    s.Update(0.25f);
    s.Apply(sk);
    EXPECT_NEAR(sk.bones()[1].rotation, 22.5f, 1e-4f);
    EXPECT_EQ(sk.slots()[0].attachment->name, "fist");  // the key at 0.5 is not reached yet
    s.Update(0.5f);
    s.Apply(sk);
    EXPECT_EQ(sk.slots()[0].attachment->name, "open");
    // A higher track overrides: blink hides the hand at its start.
    s.SetAnimation(1, "blink", false);
    s.Apply(sk);
    EXPECT_EQ(sk.slots()[0].attachment, nullptr);
}

TEST(AnimationState, TimeScaleZeroFreezesAnEntry) {
    AnimationState s(test::ArmData());
    TrackEntry* e = s.SetAnimation(0, "wave", false);
    e->timeScale = 0;
    e->trackTime = 0.5f;
    s.Update(3.0f);
    EXPECT_FLOAT_EQ(e->AnimationTime(), 0.5f);
    EXPECT_FALSE(e->isComplete());
}

TEST(AnimationState, RefusesUnknownAnimationsAndTracks) {
    AnimationState s(test::ArmData());
    EXPECT_EQ(s.SetAnimation(0, "fly", true), nullptr);
    EXPECT_EQ(s.SetAnimation(-1, "wave", true), nullptr);
    EXPECT_EQ(s.SetAnimation(AnimationState::kMaxTracks, "wave", true), nullptr);
    EXPECT_EQ(s.AddAnimation(0, "fly", true, 0), nullptr);
    EXPECT_EQ(s.GetCurrent(99), nullptr);
    s.Update(std::numeric_limits<float>::quiet_NaN());  // no effect, no crash
}

TEST(AnimationState, ListenersMayReplaceTheAnimationTheyHear) {
    AnimationState s(test::ArmData());
    Recorder r(s);
    TrackEntry* first = s.SetAnimation(0, "walk", false);
    uint64_t firstId = first->id();
    first->OnComplete([&](TrackEntry&) { s.SetAnimation(0, "wave", true); });
    s.Update(0.6f);
    ASSERT_NE(s.GetCurrent(0), nullptr);
    EXPECT_EQ(s.GetCurrent(0)->animation().name, "wave");
    EXPECT_EQ(s.FindEntry(firstId), nullptr);  // disposed: only its id is safe to keep
    std::vector<std::string> kinds;
    for (const auto& l : r.log)
        if (l.rfind("event", 0) != 0) kinds.push_back(l);
    EXPECT_EQ(kinds, (std::vector<std::string>{"start:walk", "complete:walk", "interrupt:walk", "end:walk",
                                               "start:wave", "dispose:walk"}));
}

TEST(AnimationState, AThrowingListenerLeavesTheStateUsable) {
    AnimationState s(test::ArmData());
    bool raise = true;
    int starts = 0;
    s.AddListener([&](AnimEventType t, TrackEntry&, const EventData*) {
        if (t != AnimEventType::Start) return;
        ++starts;
        if (raise) throw std::runtime_error("script error");
    });
    EXPECT_THROW(s.SetAnimation(0, "walk", true), std::runtime_error);
    raise = false;
    ASSERT_NE(s.SetAnimation(0, "wave", false), nullptr);
    EXPECT_EQ(starts, 2);  // delivery still works
    s.Update(0.1f);
}

}  // namespace
}  // namespace horde::engine
