/*
 * Checks that an object instantiated from a template gets collider components of its own with the
 * template's offset, size and radius.
 */
#include "engine/physics/Collider.h"

#include <gtest/gtest.h>

#include "engine/core/World.h"

using namespace horde::engine;

TEST(Collider, ShapesAreCopiedIntoInstances) {
    World world;
    GameObject* tpl = world.CreateTemplate("Monster");
    auto* box = tpl->AddComponent<BoxCollider2D>();
    box->offset = {0.5f, -1};
    box->size = {2, 3};
    auto* circle = tpl->AddComponent<CircleCollider2D>();
    circle->offset = {0, 0.25f};
    circle->radius = 0.75f;
    GameObject* copy = world.Instantiate(*tpl);
    auto* b = copy->GetComponent<BoxCollider2D>();
    auto* c = copy->GetComponent<CircleCollider2D>();
    ASSERT_NE(b, nullptr);
    ASSERT_NE(c, nullptr);
    // The value checks below would also pass with a component shared with the template, so the
    // pointers are compared first.
    EXPECT_NE(b, box);
    EXPECT_EQ(b->offset, (Vector2{0.5f, -1}));
    EXPECT_EQ(b->size, (Vector2{2, 3}));
    EXPECT_EQ(c->offset, (Vector2{0, 0.25f}));
    EXPECT_EQ(c->radius, 0.75f);
}
