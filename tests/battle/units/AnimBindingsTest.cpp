/*
 * Drives the skeletal animation bindings from Lua against a real skeleton. The fixture registers
 * the bindings and publishes a game object as the global `hero`; the scripts make most of the
 * checks themselves with assert, while the C++ side steps the world, destroys the object or looks
 * at the skeleton between chunks. All chunks of a test run in one environment, so globals such as
 * `s` and `done` carry over from one to the next.
 */
#include <gtest/gtest.h>

#include "battle/units/AnimBindings.h"
#include "battle/units/AnimPlayOverEvent.h"
#include "engine/anim/AnimTestData.h"
#include "engine/anim/SkeletonAnimation.h"
#include "engine/core/World.h"
#include "engine/lua/LuaClass.h"
#include "battle/ScriptFixture.h"

namespace horde::battle {
namespace {

class AnimBindingsTest : public test::ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        RegisterAnimBindings(env);
        // The object's own Lua type is registered as well, before `hero` is handed to the scripts.
        lua::LuaClass<engine::GameObject>(env, "GameObject");
        go = world.CreateGameObject("hero");
        skel = go->AddComponent<engine::SkeletonAnimation>();
        // The skeleton needs its data before a script can ask for animations or slots, so a
        // failure ends the test here.
        ASSERT_TRUE(skel->Initialize(engine::test::ArmData()));
        env.SetGlobal("hero", go);
    }
    engine::World world;
    engine::GameObject* go = nullptr;
    engine::SkeletonAnimation* skel = nullptr;
};

TEST_F(AnimBindingsTest, ScriptsPlayQueryAndHearCompletion) {
    // A positive result means that something was started and 0 that nothing was, as for the
    // unknown "fly". Play works with or without a track number before the name. An unknown slot
    // raises a Lua error instead, which pcall turns into a checkable message.
    Run(R"(
        local U = Core.SkeletalAnimUtils
        s = U.Get(hero)
        assert(U.HasAnimation(s, "wave") and not U.HasAnimation(s, "fly"))
        assert(U.GetAnimationDuration(s, "walk") == 0.5)
        assert(U.Play(s, "walk", true) > 0)
        assert(U.Play(s, 1, "blink", false) > 0)
        assert(U.Play(s, "fly") == 0)
        done = 0
        assert(U.PlayWithCallback(s, "wave", function() done = done + 1 end) > 0)
        local names = U.GetAllSlotNameList(s)
        assert(#names == 1 and names[1] == "hand")
        local x, y = U.GetBonePositionBySlot(s, "hand", "wave", 0)
        assert(x == 1 and y == 0)
        local ok, err = pcall(U.GetBonePositionBySlot, s, "foot", "wave", 0)
        assert(not ok and string.find(err, "Slot not found: foot", 1, true))
    )");
    // Twelve steps of 0.1 make 1.2 seconds of playing, during which the callback must fire exactly
    // once.
    for (int i = 0; i < 12; ++i) world.Step(0.1f);
    Run("assert(done == 1, tostring(done))");
}

TEST_F(AnimBindingsTest, ADestroyedObjectOrBadArgumentsDoNothing) {
    // An empty list, a negative track and a huge track number give 0, and listening on entry 0
    // gives false. None of them raises an error that would end the script.
    Run(R"(
        local U = Core.SkeletalAnimUtils
        s = U.Get(hero)
        assert(U.PlayList(s, {}, true) == 0)
        assert(U.Play(s, -3, "walk", true) == 0)
        assert(U.Play(s, 1e9, "walk", true) == 0)
        assert(U.OnComplete(s, 0, function() end) == false)
    )");
    // `s` is a global and still refers to the skeleton after this, which is the situation the next
    // chunk examines.
    world.DestroyImmediate(go);
    Run(R"(
        -- A destroyed skeleton reads as none: nothing plays, nothing crashes.
        assert(Core.SkeletalAnimUtils.Play(s, "walk", true) == 0)
        assert(Core.SkeletalAnimUtils.HasAnimation(s, "walk") == false)
    )");
}

TEST_F(AnimBindingsTest, ScriptsReadAndOverrideSlotMaterials) {
    auto atlas = engine::Atlas::Parse(R"({"pages": [ { "name": "arm.png", "width": 8, "height": 8,
        "material": { "name": "arm", "floats": { "_FillPhase": 0 } } } ],
        "regions": [ { "name": "fist", "width": 8, "height": 8 } ] })");
    ASSERT_TRUE(atlas) << atlas.error();
    // The page material that the script asks for comes from this atlas, so it must be attached
    // before the chunk runs.
    skel->atlases.push_back(atlas.value());
    // The color is set with three numbers and read back with an alpha of 1. Overrides report false
    // for the unknown shader and the slot "foot", and a value that is not a picture is refused as
    // an attachment.
    Run(R"(
        local U = Core.SkeletalAnimUtils
        s = U.Get(hero)
        local page = U.GetSlotMaterial(s, "hand")
        assert(page and page.name == "arm" and page:HasFloat("_FillPhase"))
        assert(U.GetSlotMaterial(s, "foot") == nil)
        assert(U.SetMaterialOverride(s, "NoSuchShader", 3000) == false)
        local own = Core.Material.New("own")
        own:SetColor("_MainColor", 0.5, 0.25, 1)
        local r, g, b, a = own:GetColor("_MainColor")
        assert(r == 0.5 and g == 0.25 and b == 1 and a == 1)
        assert(U.SetSlotMaterialOverride(s, "hand", own))
        assert(not U.SetSlotMaterialOverride(s, "foot", own))
        assert(U.ReplaceSlotAttachment(s, "hand", "fist", "not a picture") == false)
    )");
    // Slot 0 is "hand", the skeleton's single slot, and it now draws with the script's material.
    EXPECT_EQ(skel->DrawnMaterial(0)->name, "own");
    // Clearing takes the override away, and the slot falls back to the material of its atlas page.
    Run("Core.SkeletalAnimUtils.ClearCustomSlotMaterials(s)");
    EXPECT_EQ(skel->DrawnMaterial(0)->name, "arm");
}

}  // namespace
}  // namespace horde::battle
