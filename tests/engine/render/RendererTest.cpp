// Renderers as data: per-renderer material instances, material tweens, particles and trails.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/MaterialTweens.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/render/TrailRenderer.h"

namespace horde::engine {
namespace {

TEST(Renderer, AWriteMakesTheRendererItsOwnMaterialAndCopiesKeepTheirOwn) {
    World world;
    auto shared = std::make_shared<Material>();
    shared->name = "monster";
    shared->SetFloat("_FillPhase", 0);
    GameObject* a = world.CreateGameObject("a");
    GameObject* b = world.CreateGameObject("b");
    auto* ra = a->AddComponent<MeshRenderer>();
    auto* rb = b->AddComponent<MeshRenderer>();
    ra->SetSharedMaterial(shared);
    rb->SetSharedMaterial(shared);
    EXPECT_EQ(ra->GetFloat("_FillPhase", -1), 0);  // a read makes no instance
    EXPECT_FALSE(ra->hasInstanceMaterial());

    // The first write creates the instance and the second one goes to the same instance, so both
    // values are found together below.
    ra->SetFloat("_FillPhase", 1);
    ra->SetColor("_MainColor", {0.25f, 0.5f, 1, 1});
    EXPECT_EQ(ra->GetFloat("_FillPhase"), 1);
    EXPECT_EQ(ra->GetColor("_MainColor"), (Color{0.25f, 0.5f, 1, 1}));
    EXPECT_EQ(rb->GetFloat("_FillPhase"), 0);
    EXPECT_EQ(shared->GetFloat("_FillPhase"), 0);
    EXPECT_EQ(rb->GetColor("_MainColor"), Color{});  // white when never set

    // A copy (an instantiated template) gets its own copy of the instance.
    GameObject* c = world.Instantiate(*a);
    auto* rc = c->GetComponent<MeshRenderer>();
    ASSERT_NE(rc, nullptr);
    EXPECT_EQ(rc->GetFloat("_FillPhase"), 1);
    // The write goes to the copy's own instance. If the two renderers shared one, the value of a
    // would drop to 0.5 as well.
    rc->SetFloat("_FillPhase", 0.5f);
    EXPECT_EQ(ra->GetFloat("_FillPhase"), 1);

    // A new shared material drops the instance.
    ra->SetSharedMaterial(shared);
    // The shared material still holds 0, so reading 0 instead of 1 shows that the instance is
    // gone.
    EXPECT_EQ(ra->GetFloat("_FillPhase"), 0);
}

TEST(MaterialTweens, AFloatRunsFromItsValueAndDiesWithItsObjectsTweens) {
    World world;
    GameObject* go = world.CreateGameObject("boss");
    auto* r = go->AddComponent<MeshRenderer>();
    r->SetFloat("_Alpha", 1);
    bool done = false;
    // The start is the value at hand, 1. After 0.25 of 0.5 seconds a linear ease is halfway to 0,
    // at 0.5.
    TweenMaterialFloat(world.tweens(), *r, "_Alpha", 0, {.duration = 0.5f, .ease = Ease::Linear, .onComplete = [&] { done = true; }});
    world.tweens().Tick(0.25f, 0.25f);
    EXPECT_FLOAT_EQ(r->GetFloat("_Alpha"), 0.5f);
    world.tweens().Tick(0.25f, 0.25f);
    EXPECT_FLOAT_EQ(r->GetFloat("_Alpha"), 0);
    EXPECT_TRUE(done);

    TweenMaterialColor(world.tweens(), *r, "_MainColor", {0, 0, 0, 1}, {.duration = 1, .ease = Ease::Linear});
    // Neither property was set on this renderer: the color starts from white and this float from
    // 0, so both stand at 0.5 after half a second.
    TweenMaterialFloat(world.tweens(), *r, "_FillPhase", 1, {.duration = 1, .ease = Ease::Linear});
    world.tweens().Tick(0.5f, 0.5f);
    EXPECT_FLOAT_EQ(r->GetColor("_MainColor").r, 0.5f);
    // The tweens are filed under the id of the game object, not under the renderer. The finished
    // one for "_Alpha" no longer counts, which leaves 2.
    EXPECT_EQ(world.tweens().KillByTarget(go->Id()), 2);
    world.tweens().Tick(0.5f, 0.5f);
    EXPECT_FLOAT_EQ(r->GetFloat("_FillPhase"), 0.5f);  // stopped where it was
}

TEST(ParticleSystem, EmitsByTimeAndDistanceAndRunsOut) {
    World world;
    GameObject* go = world.CreateGameObject("fx");
    auto* p = go->AddComponent<ParticleSystem>();
    p->playOnAwake = false;
    p->rateOverTime = 10;
    p->startLifetime = 0.35f;
    p->startSpeed = 0;
    // Duration and lifetime lie between multiples of the 0.1 step, so float rounding cannot tip a
    // particle to the other side of a limit.
    p->duration = 0.95f;
    p->loop = false;
    p->Play();
    for (int i = 0; i < 10; ++i) p->Simulate(0.1f);
    // One per 0.1 s, each living 0.35 s; the last step runs past the duration and emits nothing.
    EXPECT_EQ(p->particleCount(), 3u);
    EXPECT_FALSE(p->isEmitting());
    // The youngest particle dates from 0.9, so four more steps outlast it too.
    for (int i = 0; i < 4; ++i) p->Simulate(0.1f);
    EXPECT_EQ(p->particleCount(), 0u);
    EXPECT_FALSE(p->IsAlive());

    // Along a moving object, by distance: the step's particles are spread over its segment.
    p->rateOverTime = 0;
    p->rateOverDistance = 2;
    p->startLifetime = 10;
    p->Play();
    p->Simulate(0);  // the first step only records where the emitter is
    go->transform()->SetPosition({2, 0, 0});
    // No time passes, yet the distance counts: 2 units at 2 per unit give 4 particles, at x = 0.5,
    // 1, 1.5 and 2.
    p->Simulate(0.0f);
    ASSERT_EQ(p->particleCount(), 4u);
    for (size_t i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(p->particles()[i].position.x, 0.5f * static_cast<float>(i + 1));

    p->Stop();
    p->Simulate(0.1f);
    EXPECT_EQ(p->particleCount(), 4u);  // stopping lets them live out
    p->Stop(true);
    EXPECT_EQ(p->particleCount(), 0u);
}

TEST(ParticleSystem, CapsAtMaxParticlesAndRepeatsItsSeed) {
    World world;
    auto run = [&](float x) {
        GameObject* go = world.CreateGameObject("fx");
        go->transform()->SetPosition({x, 0, 0});
        auto* p = go->AddComponent<ParticleSystem>();
        p->maxParticles = 5;
        // Half a second at this rate asks for 50 particles, so the cap of 5 decides.
        p->rateOverTime = 100;
        p->Simulate(0.5f);  // played on awake
        return p;
    };
    ParticleSystem* a = run(0);
    ParticleSystem* b = run(0);
    ASSERT_EQ(a->particleCount(), 5u);
    ASSERT_EQ(b->particleCount(), 5u);
    // Equal velocities in two separate systems show that both draw the same random sequence from
    // the start.
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(a->particles()[i].velocity.x, b->particles()[i].velocity.x);
    // A NaN step would spread into the ages and positions it is added to, and they would never
    // recover.
    a->Simulate(NAN);  // ignored
    EXPECT_EQ(a->particleCount(), 5u);
}

TEST(TrailRenderer, FollowsItsObjectAndAgesOut) {
    World world;
    GameObject* go = world.CreateGameObject("bullet");
    auto* t = go->AddComponent<TrailRenderer>();
    t->time = 0.3f;
    t->minVertexDistance = 0.5f;
    t->maxPoints = 3;
    t->startWidth = 1;
    t->endWidth = 0;
    // The first step puts down a point where the object stands, and the distance to the next one
    // is measured from it.
    t->Simulate(0.1f);
    go->transform()->SetPosition({0.2f, 0, 0});  // too close: no point
    t->Simulate(0.1f);
    EXPECT_EQ(t->positionCount(), 1u);
    go->transform()->SetPosition({1, 0, 0});
    t->Simulate(0.1f);
    ASSERT_EQ(t->positionCount(), 2u);
    EXPECT_EQ(t->GetPosition(1).x, 1);
    // Index 0 is the oldest point. It has aged by two steps, 0.2 of 0.3 seconds, so a third of the
    // way from end width 0 to start width 1 is left.
    EXPECT_NEAR(t->WidthAt(0), 1 - 0.2f / 0.3f, 1e-5f);
    EXPECT_EQ(t->WidthAt(1), 1);
    go->transform()->SetPosition({2, 0, 0});
    t->Simulate(0.05f);
    go->transform()->SetPosition({3, 0, 0});
    t->Simulate(0.01f);
    ASSERT_EQ(t->positionCount(), 3u);  // capped: the oldest went
    // The fourth point would exceed maxPoints, so the one at x = 0 made room and the one at x = 1
    // moved to the front.
    EXPECT_EQ(t->GetPosition(0).x, 1);
    t->emitting = false;
    // A step as long as the trail time ages out the points that are left, and with emitting off no
    // new one replaces them.
    t->Simulate(0.3f);
    EXPECT_EQ(t->positionCount(), 0u);
    t->emitting = true;
    // Even a step of zero length starts the trail again with a point at the present position.
    t->Simulate(0);
    EXPECT_EQ(t->positionCount(), 1u);
    t->Clear();
    EXPECT_EQ(t->positionCount(), 0u);
}

}  // namespace
}  // namespace horde::engine
