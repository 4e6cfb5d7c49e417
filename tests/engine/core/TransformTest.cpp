// World placement through rotated and scaled parents, against values worked by hand, and the
// cached world values staying true as the chain above changes.
#include <gtest/gtest.h>

#include "engine/core/World.h"

using namespace horde::engine;

namespace {

constexpr float kSin120 = 0.8660254f;  // also cos 30

struct Chain : testing::Test {
    // g: at (10, 0), turned 90 degrees about z, scaled (2, 4, 1)
    // p: under g at (1, 0.5), turned 30 degrees, scaled (0.5, 0.5, 3)
    // c: under p at (1, 0), scaled (3, 1, 1)
    void SetUp() override {
        g = world.CreateGameObject("g")->transform();
        p = world.CreateGameObject("p", g)->transform();
        c = world.CreateGameObject("c", p)->transform();
        g->SetLocalPosition({10, 0, 0});
        g->SetLocalEulerAngles({0, 0, 90});
        g->SetLocalScale({2, 4, 1});
        p->SetLocalPosition({1, 0.5f, 0});
        p->SetLocalEulerAngles({0, 0, 30});
        p->SetLocalScale({0.5f, 0.5f, 3});
        c->SetLocalPosition({1, 0, 0});
        c->SetLocalScale({3, 1, 1});
    }
    World world;
    Transform* g = nullptr;
    Transform* p = nullptr;
    Transform* c = nullptr;
};

}  // namespace

TEST_F(Chain, WorldValuesThroughARotatedAndScaledParent) {
    // p: (10, 0) + rot90 * (1 * 2, 0.5 * 4) = (10 - 2, 2)
    EXPECT_TRUE(NearlyEqual(p->position(), {8, 2, 0}));
    // c: p + rot120 * (1 * 1, 0) with p's lossy scale (1, 2, 3)
    EXPECT_TRUE(NearlyEqual(p->lossyScale(), {1, 2, 3}));
    EXPECT_TRUE(NearlyEqual(c->position(), {7.5f, 2 + kSin120, 0}));
    EXPECT_TRUE(NearlyEqual(c->lossyScale(), {3, 2, 3}));
    EXPECT_NEAR(c->eulerAngles().z, 120.0f, 1e-3f);
    // A point of c: (1, 1) scaled by (3, 2) is (3, 2); turned 120 degrees it is
    // (-1.5 - 2 sin120, 3 sin120 - 1).
    EXPECT_TRUE(NearlyEqual(c->TransformPoint({1, 1, 0}), {7.5f - 1.5f - 2 * kSin120, 2 + kSin120 + 3 * kSin120 - 1, 0}));
    // Back through g: (8, 2) - (10, 0) = (-2, 2), turned back 90 degrees (2, 2), unscaled (1, 0.5).
    EXPECT_TRUE(NearlyEqual(g->InverseTransformPoint({8, 2, 0}), {1, 0.5f, 0}));
    for (Vector3 v : {Vector3{0, 0, 0}, Vector3{1, 1, 0}, Vector3{-2.5f, 4, 1}})
        EXPECT_TRUE(NearlyEqual(c->InverseTransformPoint(c->TransformPoint(v)), v));
}

TEST_F(Chain, RotationsComposeParentFirst) {
    Transform* a = world.CreateGameObject("a")->transform();
    Transform* b = world.CreateGameObject("b", a)->transform();
    a->SetLocalEulerAngles({90, 0, 0});
    b->SetLocalEulerAngles({0, 0, 90});
    // b's own turn takes x to y, then a's turn about x takes y to z. The other order would give y.
    EXPECT_TRUE(NearlyEqual(b->rotation() * Vector3{1, 0, 0}, {0, 0, 1}));
    EXPECT_TRUE(NearlyEqual(b->TransformPoint({1, 0, 0}), {0, 0, 1}));
}

TEST_F(Chain, CachedValuesFollowEveryChangeAbove) {
    EXPECT_TRUE(NearlyEqual(c->position(), {7.5f, 2 + kSin120, 0}));  // cached now
    g->SetLocalPosition({});
    g->SetLocalRotation(Quaternion::Identity());
    // p: (2, 2); c: p + rot30 * (1, 0)
    EXPECT_TRUE(NearlyEqual(c->position(), {2 + kSin120, 2.5f, 0}));
    EXPECT_NEAR(c->eulerAngles().z, 30.0f, 1e-3f);
    g->SetLocalScale(Vector3::One());
    // p: (1, 0.5), lossy (0.5, 0.5, 3); c: p + rot30 * (0.5, 0)
    EXPECT_TRUE(NearlyEqual(c->position(), {1 + 0.5f * kSin120, 0.75f, 0}));
    EXPECT_TRUE(NearlyEqual(c->lossyScale(), {1.5f, 0.5f, 3}));
    // Leaving the chain keeps the world placement; coming back without keeping it reads the locals.
    c->SetParent(nullptr, true);
    EXPECT_TRUE(NearlyEqual(c->localPosition(), {1 + 0.5f * kSin120, 0.75f, 0}));
    EXPECT_TRUE(NearlyEqual(c->lossyScale(), {1.5f, 0.5f, 3}));
    c->SetParent(p, false);
    c->SetLocalPosition({1, 0, 0});
    c->SetLocalScale({3, 1, 1});
    c->SetLocalRotation(Quaternion::Identity());
    EXPECT_TRUE(NearlyEqual(c->position(), {1 + 0.5f * kSin120, 0.75f, 0}));
}

TEST_F(Chain, SettingWorldValuesUnderATurnedScaledParent) {
    p->SetPosition({10, 0, 0});
    EXPECT_TRUE(NearlyEqual(p->localPosition(), {0, 0, 0}));
    // c: (10, 0) + rot120 * (1, 0) with p's lossy (1, 2, 3)
    EXPECT_TRUE(NearlyEqual(c->position(), {9.5f, kSin120, 0}));
    c->SetPosition({10, 2, 0});
    // (0, 2) turned back 120 degrees is (2 sin120, -1), divided by p's lossy (1, 2) is (sin120 * 2, -0.5)
    EXPECT_TRUE(NearlyEqual(c->localPosition(), {2 * kSin120, -0.5f, 0}));
    EXPECT_TRUE(NearlyEqual(c->position(), {10, 2, 0}));
    c->SetRotation(Quaternion::Euler(0, 0, 45));
    EXPECT_NEAR(c->localEulerAngles().z, 45.0f + 360 - 120, 1e-3f);
    EXPECT_NEAR(c->eulerAngles().z, 45.0f, 1e-3f);
}

TEST(ActiveInHierarchy, FollowsReparentingUnderAnInactiveParentAndBack) {
    struct Watch : Component {
        int enables = 0, disables = 0, updates = 0;
        void OnEnable() override { ++enables; }
        void OnDisable() override { ++disables; }
        void Update() override { ++updates; }
    };
    World world;
    GameObject* root = world.CreateGameObject("root");
    GameObject* off = world.CreateGameObject("off");
    off->SetActive(false);
    GameObject* a = world.CreateGameObject("a", root->transform());
    GameObject* b = world.CreateGameObject("b", a->transform());
    auto* w = b->AddComponent<Watch>();
    world.Step(0.016f);
    EXPECT_EQ(w->updates, 1);

    a->transform()->SetParent(off->transform());
    EXPECT_FALSE(a->activeInHierarchy());
    EXPECT_FALSE(b->activeInHierarchy());
    EXPECT_TRUE(b->activeSelf());
    EXPECT_FALSE(w->isActiveAndEnabled());
    EXPECT_EQ(w->disables, 1);
    world.Step(0.016f);
    EXPECT_EQ(w->updates, 1);

    a->SetActive(false);  // inactive itself as well, then moved back: still off
    a->transform()->SetParent(root->transform());
    EXPECT_FALSE(b->activeInHierarchy());
    EXPECT_EQ(w->enables, 1);
    a->SetActive(true);
    EXPECT_TRUE(a->activeInHierarchy());
    EXPECT_TRUE(b->activeInHierarchy());
    EXPECT_EQ(w->enables, 2);
    world.Step(0.016f);
    EXPECT_EQ(w->updates, 2);

    off->SetActive(true);  // the parent it left changes nothing for it
    root->SetActive(false);
    EXPECT_FALSE(b->activeInHierarchy());
    b->transform()->SetParent(off->transform());  // b alone leaves for the now active one
    EXPECT_TRUE(b->activeInHierarchy());
    EXPECT_FALSE(a->activeInHierarchy());
    EXPECT_EQ(w->enables, 3);
    EXPECT_EQ(w->disables, 2);
}

TEST(ActiveInHierarchy, TemplatesAreInactiveAndTheirCopiesActive) {
    World world;
    GameObject* tpl = world.CreateTemplate("Unit");
    GameObject* body = world.CreateGameObject("Body", tpl->transform());
    EXPECT_FALSE(tpl->activeInHierarchy());
    EXPECT_FALSE(body->activeInHierarchy());
    EXPECT_TRUE(body->activeSelf());
    GameObject* copy = world.Instantiate(*tpl);
    EXPECT_TRUE(copy->activeInHierarchy());
    EXPECT_TRUE(copy->transform()->GetChild(0)->gameObject()->activeInHierarchy());
    world.Destroy(copy);
    EXPECT_TRUE(copy->activeInHierarchy());  // until the end of the frame
}
