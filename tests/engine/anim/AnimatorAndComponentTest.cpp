/*
 * Drives two animation components, one advanced by hand and one by the world. An Animator gets its
 * states directly and moves on with Evaluate, which shows how normalised time follows from elapsed
 * time and state length. A SkeletonAnimation is built from JSON on a template through
 * ComponentTypes, then instantiated and stepped, which shows what copies share and what they own.
 * RegisterAnimComponentTypes runs first, so that ComponentTypes::Create can find the components by
 * name.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/anim/AnimComponentTypes.h"
#include "engine/anim/Animator.h"
#include "engine/anim/SkeletonAnimation.h"
#include "engine/assets/ComponentTypes.h"
#include "engine/core/World.h"
#include "AnimTestData.h"

namespace horde::engine {
namespace {

TEST(Animator, NormalisedTimeKeepsGrowingPastOne) {
    World world;
    auto* go = world.CreateGameObject("door");
    auto* a = go->AddComponent<Animator>();
    a->states = {{"open", 0.5f, 1}, {"idle", 0, 1}};
    EXPECT_TRUE(a->Play("open"));
    a->Evaluate(0.25f);
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("open"));
    EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f);
    // Time adds up over calls: 0.25 s + 0.5 s = 0.75 s in a state 0.5 s long gives 1.5. The value
    // is neither clamped at 1 nor wrapped.
    a->Evaluate(0.5f);
    EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 1.5f);
    // The third argument is the normalised time to start from; it replaces the 1.5 reached so far
    // although the same state is already playing.
    EXPECT_TRUE(a->Play("open", 0, 0.9f));
    EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.9f);
    EXPECT_TRUE(a->Play("idle"));
    EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 1.0f);  // an instant state
    EXPECT_FALSE(a->Play("close"));
    EXPECT_FALSE(a->Play("open", 1));
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(1).name.empty());
}

TEST(SkeletonAnimationComponent, TemplatePlaysItsInitialAnimationOnEveryCopy) {
    RegisterAnimComponentTypes();
    World world;
    GameObject* tmpl = world.CreateTemplate("hero");
    auto props = nlohmann::json::parse(R"({"animation": "walk", "loop": true})");
    props["skeleton"] = nlohmann::json::parse(test::kArmSkeleton);
    auto made = ComponentTypes::Create("SkeletonAnimation", *tmpl, props);
    ASSERT_TRUE(made.ok()) << made.error();

    GameObject* a = world.Instantiate(*tmpl);
    GameObject* b = world.Instantiate(*tmpl);
    auto* sa = a->GetComponent<SkeletonAnimation>();
    auto* sb = b->GetComponent<SkeletonAnimation>();
    ASSERT_TRUE(sa && sb && sa->valid() && sb->valid());
    EXPECT_EQ(sa->data(), sb->data());  // one shared description
    world.Step(0.25f);
    ASSERT_NE(sa->state()->GetCurrent(0), nullptr);
    EXPECT_EQ(sa->state()->GetCurrent(0)->animation().name, "walk");
    // The root walked half its way (2 units over 0.5 s).
    EXPECT_NEAR(sa->skeleton()->bones()[0].x, 1.0f, 1e-4f);
    // Each copy has its own state.
    sb->state()->SetAnimation(0, "wave", false);
    // With shared playback state this would now read "wave", since both copies use one
    // SkeletonData.
    EXPECT_EQ(sa->state()->GetCurrent(0)->animation().name, "walk");
}

TEST(SkeletonAnimationComponent, BadTemplatePropertiesFailTheTemplate) {
    RegisterAnimComponentTypes();
    World world;
    GameObject* tmpl = world.CreateTemplate("bad");
    struct Case { const char* what; const char* props; };
    // Creation has to fail up front instead of leaving a half-built component. The last case shows
    // that a number is not converted to a boolean: 1 does not pass for true.
    for (auto [what, props] : std::initializer_list<Case>{
             {"no skeleton", R"({})"},
             {"broken skeleton", R"({"skeleton": {"bones": []}})"},
             {"unknown initial animation", R"({"skeleton": {"bones": [{"name": "r"}]}, "animation": "run"})"},
             {"loop of the wrong type", R"({"skeleton": {"bones": [{"name": "r"}]}, "loop": 1})"},
         }) {
        EXPECT_FALSE(ComponentTypes::Create("SkeletonAnimation", *tmpl, nlohmann::json::parse(props)).ok()) << what;
    }
    // State names must be unique, because Play looks a state up by its name.
    EXPECT_FALSE(ComponentTypes::Create("Animator", *tmpl, nlohmann::json::parse(
        R"({"states": [{"name": "a"}, {"name": "a"}]})")).ok());
    EXPECT_FALSE(ComponentTypes::Create("Animator", *tmpl, nlohmann::json::parse(
        R"({"states": [{"name": "a", "length": "x"}]})")).ok());
}

}  // namespace
}  // namespace horde::engine
