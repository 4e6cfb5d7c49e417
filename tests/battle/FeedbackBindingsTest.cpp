/*
 * Runs Lua scripts against the feedback bindings to check number formatting, text colours, the
 * fragment pool and frame animations. The fixture builds a two-frame animation in C++ and hands
 * its object to Lua as a global. The test then alternates: a script starts the animation, C++
 * steps it, and a second script checks how it ended.
 */
#include <gtest/gtest.h>

#include "battle/FeedbackBindings.h"
#include "battle/ScriptFixture.h"
#include "battle/units/FramesAnimation.h"
#include "engine/core/World.h"
#include "engine/lua/LuaClass.h"
#include "engine/render/SpriteRenderer.h"

namespace horde::battle {
namespace {

class FeedbackBindingsTest : public test::ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        RegisterFeedbackBindings(env);
        lua::LuaClass<engine::GameObject>(env, "GameObject");
        go = world.CreateGameObject("burst");
        go->AddComponent<engine::SpriteRenderer>();
        anim = go->AddComponent<FramesAnimation>();
        // The frame data is set before BuildSequence, which prepares the animation for AnimPlay.
        anim->Framerate = 0;
        anim->image_list1 = {FrameSprite{}, FrameSprite{}};
        anim->BuildSequence();
        env.SetGlobal("burst", go);
    }
    engine::World world;
    engine::GameObject* go = nullptr;
    FramesAnimation* anim = nullptr;
};

TEST_F(FeedbackBindingsTest, ScriptsFormatNumbersAndDriveFrameAnimations) {
    // The variables a and done are left global on purpose: the second script runs as a separate
    // chunk and could not see locals of this one. The smallest integer is included because it has
    // no positive counterpart in 64 bits.
    Run(R"(
        local J = Core.JumpNumberManager
        assert(J.GetFormatStr(-12345) == "-12.3K", J.GetFormatStr(-12345))
        assert(J.GetFormatStr(math.mininteger) == "-9223372036854.8M")
        assert(J.TextColor.Red == 4)
        J.CreateInstance(burst, -5)                 -- no battle: nothing happens
        assert(Core.FragmentManager.GetFragmentFromPool() == nil)
        local F = Core.FramesAnimation
        a = F.Get(burst)
        done = 0
        a:OnComplete(function() done = done + 1 end)
        a:AnimPlay(false, 0, 0)
        assert(a.status == F.anim_status.running)
    )");
    // Four steps are enough to finish two frames, and done must then be exactly 1: the callback
    // runs once per play.
    for (int i = 0; i < 4; ++i) anim->Step(0.02f);
    Run(R"(
        assert(done == 1, tostring(done))
        assert(a.status == Core.FramesAnimation.anim_status.stop and a.currentFrameIndex == 1)
        a.Framerate = 0 / 0                          -- not finite: kept
        assert(a.Framerate == 0)
    )");
}

}  // namespace
}  // namespace horde::battle
