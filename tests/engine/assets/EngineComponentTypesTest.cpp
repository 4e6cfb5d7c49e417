/*
 * Builds templates from JSON text, instantiates them in a world and reads the resulting cameras,
 * colliders and renderers back through their public members. The first two tests follow good
 * properties from the text through the template to an instance, including the defaults for omitted
 * ones. The last test feeds one bad property at a time and expects the build itself to fail with a
 * telling message and to leave no objects behind.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/assets/ComponentTypes.h"
#include "engine/assets/ContentCatalog.h"
#include "engine/assets/TemplateAsset.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/render/TrailRenderer.h"

using namespace horde::engine;

namespace {

// Stands in for the asset system: the catalog entry is filled in by hand and the JSON is passed
// directly, so no content folder or asynchronous load is needed. The caller must check the outcome
// before using its value.
Outcome<std::shared_ptr<TemplateAsset>> BuildTemplate(World& world, std::string json) {
    CatalogEntry entry;
    entry.address = "Prefabs/Scene/BattleScene.prefab";
    entry.file = "BattleScene.json";
    entry.kind = AssetKind::Template;
    return TemplateAsset::Build(entry, std::move(json), world);
}

}  // namespace

TEST(EngineComponentTypes, ABattleSceneCarriesItsCameraAndColliders) {
    World world;
    // The child "Defaults" covers both ways to ask for default values: components with no "props"
    // at all and one with an empty object.
    auto built = BuildTemplate(world, R"({
      "name": "BattleScene",
      "children": [
        {"name": "BattleCamera", "tag": "MainCamera", "position": [0, 0, -10],
         "components": [{"type": "Camera", "props": {"orthographicSize": 12.5, "depth": -1}}]},
        {"name": "Obstacle",
         "components": [{"type": "BoxCollider2D", "props": {"offset": [0.5, -1], "size": [4, 2]}},
                        {"type": "CircleCollider2D", "props": {"offset": [0, 1], "radius": 0.75}}]},
        {"name": "Defaults", "components": [{"type": "Camera"}, {"type": "BoxCollider2D"},
                                            {"type": "CircleCollider2D", "props": {}}]}
      ]})");
    // The assertions stop the test here, because the lines below dereference the built template
    // and then the scene.
    ASSERT_TRUE(built) << built.error();
    GameObject* scene = built.value()->Instantiate();
    ASSERT_NE(scene, nullptr);
    auto* cam = scene->transform()->Find("BattleCamera")->gameObject()->GetComponent<Camera>();
    ASSERT_NE(cam, nullptr);
    // The fractions used in this test, such as 12.5 and 0.75, are exact in binary, so plain
    // equality is enough.
    EXPECT_EQ(cam->orthographicSize(), 12.5f);
    EXPECT_EQ(cam->depth(), -1);
    // The scene holds two cameras, but the one under "Defaults" has no MainCamera tag, so the
    // tagged one must be chosen.
    EXPECT_EQ(Camera::main(), cam);
    GameObject* obstacle = scene->transform()->Find("Obstacle")->gameObject();
    auto* box = obstacle->GetComponent<BoxCollider2D>();
    auto* circle = obstacle->GetComponent<CircleCollider2D>();
    ASSERT_NE(box, nullptr);
    ASSERT_NE(circle, nullptr);
    EXPECT_EQ(box->offset, (Vector2{0.5f, -1}));
    EXPECT_EQ(box->size, (Vector2{4, 2}));
    EXPECT_EQ(circle->offset, (Vector2{0, 1}));
    EXPECT_EQ(circle->radius, 0.75f);
    GameObject* defaults = scene->transform()->Find("Defaults")->gameObject();
    // These values come from the component types themselves: an orthographic size of 5, a box of 1
    // by 1 and a radius of 0.5.
    EXPECT_EQ(defaults->GetComponent<Camera>()->orthographicSize(), 5.0f);
    EXPECT_EQ(defaults->GetComponent<BoxCollider2D>()->size, (Vector2{1, 1}));
    EXPECT_EQ(defaults->GetComponent<CircleCollider2D>()->radius, 0.5f);
}

TEST(EngineComponentTypes, RenderersCarryTheirMaterialAndSettings) {
    World world;
    // Most of the values are chosen to be told apart from one another, and the false flags must
    // each arrive as false. The material is described inline, inside the renderer's properties.
    auto built = BuildTemplate(world, R"({
      "name": "Monster",
      "components": [
        {"type": "MeshRenderer", "props": {"sortingOrder": 7, "material": {"name": "monster",
            "floats": {"_FillPhase": 0, "_Alpha": 1}, "colors": {"_MainColor": [1, 1, 1]}}}},
        {"type": "ParticleSystem", "props": {"rateOverTime": 0, "rateOverDistance": 4, "maxParticles": 8,
            "loop": false, "playOnAwake": false, "simulationSpace": "Local", "gravity": [0, -9.8], "seed": 7}},
        {"type": "TrailRenderer", "props": {"time": 0.25, "minVertexDistance": 0.05, "startWidth": 0.2,
            "emitting": false, "maxPoints": 16}}]})");
    ASSERT_TRUE(built) << built.error();
    // Two instances of one template are needed to tell what they share, the material, from what
    // each keeps for itself.
    GameObject* a = built.value()->Instantiate();
    GameObject* b = built.value()->Instantiate();
    auto* ra = a->GetComponent<MeshRenderer>();
    auto* rb = b->GetComponent<MeshRenderer>();
    ASSERT_NE(ra, nullptr);
    EXPECT_EQ(ra->sortingOrder, 7);
    EXPECT_EQ(ra->sharedMaterial(), rb->sharedMaterial());  // one material per template
    EXPECT_EQ(ra->sharedMaterial()->name, "monster");
    // A value set through one renderer stays with that renderer. Both point to the same material,
    // so if this wrote into the material, the other renderer would read 1 instead of 0.
    ra->SetFloat("_FillPhase", 1);
    EXPECT_EQ(rb->GetFloat("_FillPhase"), 0);
    // Nothing was set on this renderer, so the value is the one given in the template's material.
    EXPECT_EQ(rb->GetFloat("_Alpha"), 1);
    auto* p = a->GetComponent<ParticleSystem>();
    ASSERT_NE(p, nullptr);
    // With "playOnAwake" false the instance must stay stopped after it is created.
    EXPECT_FALSE(p->isPlaying());
    EXPECT_EQ(p->maxParticles, 8);
    EXPECT_EQ(p->rateOverDistance, 4);
    EXPECT_EQ(p->simulationSpace, ParticleSystem::Space::Local);
    // The suffix matters: -9.8 has no exact binary form, so a float holding it would not equal the
    // double -9.8.
    EXPECT_EQ(p->gravity.y, -9.8f);
    EXPECT_EQ(p->seed, 7u);
    auto* t = a->GetComponent<TrailRenderer>();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->time, 0.25f);
    EXPECT_FALSE(t->emitting);
    EXPECT_EQ(t->maxPoints, 16);
}

TEST(EngineComponentTypes, BadPropertiesFailTheTemplate) {
    // Pairs one component's JSON with the failure it must cause. The value 1e39 fits a double but
    // is beyond the float limit of about 3.4e38, so it counts as not finite. For "depth", 1e10 is
    // refused as not whole because the JSON parser stores a number with an exponent as floating
    // point, while 4294967296 is read as an integer and then found too large for 32 bits. The size
    // [1, -1e39] is both too large and negative, and the message about finiteness is the one
    // expected.
    struct Case {
        const char* component;
        const char* error;  // a piece of the failure text
    } cases[] = {
        {R"({"type": "Camera", "props": {"orthographicSize": 1e39}})", "\"orthographicSize\" is not a finite number"},
        {R"({"type": "Camera", "props": {"orthographicSize": 0}})", "\"orthographicSize\" must be positive"},
        {R"({"type": "Camera", "props": {"orthographicSize": "big"}})", "\"orthographicSize\" is not a number"},
        {R"({"type": "Camera", "props": {"depth": 1.5}})", "\"depth\" is not a whole number"},
        {R"({"type": "Camera", "props": {"depth": 1e10}})", "\"depth\" is not a whole number"},
        {R"({"type": "Camera", "props": {"depth": 4294967296}})", "\"depth\" is out of range"},
        {R"({"type": "BoxCollider2D", "props": {"size": [1, -1e39]}})", "\"size\" is not a pair of finite numbers"},
        {R"({"type": "BoxCollider2D", "props": {"size": [1, -2]}})", "\"size\" must not be negative"},
        {R"({"type": "BoxCollider2D", "props": {"offset": [1]}})", "\"offset\" needs two numbers"},
        {R"({"type": "BoxCollider2D", "props": {"offset": [1, "a"]}})", "\"offset\" needs two numbers"},
        {R"({"type": "CircleCollider2D", "props": {"radius": -0.5}})", "\"radius\" must not be negative"},
        {R"({"type": "CircleCollider2D", "props": {"radius": 1e300}})", "\"radius\" is not a finite number"},
        {R"({"type": "CircleCollider2D", "props": {"offset": [1e39, 0]}})", "\"offset\" is not a pair of finite numbers"},
        {R"({"type": "MeshRenderer", "props": {"material": {"floats": {"_FillPhase": "x"}}}})", "float \"_FillPhase\""},
        {R"({"type": "MeshRenderer", "props": {"material": {"colors": {"_MainColor": [1, 1]}}}})", "colour \"_MainColor\""},
        {R"({"type": "ParticleSystem", "props": {"maxParticles": -1}})", "\"maxParticles\" must be within"},
        {R"({"type": "ParticleSystem", "props": {"simulationSpace": "Screen"}})", "\"simulationSpace\""},
        {R"({"type": "ParticleSystem", "props": {"startLifetime": -1}})", "\"startLifetime\" must not be negative"},
        {R"({"type": "TrailRenderer", "props": {"maxPoints": 0}})", "\"maxPoints\" must be within"},
    };
    for (const Case& c : cases) {
        // Each case gets its own world, so the object count below cannot include leftovers from an
        // earlier case.
        World world;
        // Wraps the single component in the smallest template that can hold it; there is no name
        // and no child to cause another failure.
        auto built = BuildTemplate(world, std::string(R"({"components": [)") + c.component + "]}");
        ASSERT_FALSE(built) << c.component;
        // Looks for a piece of the message only, since the full text also carries context around
        // it.
        EXPECT_NE(built.error().find(c.error), std::string::npos) << built.error();
        // Destroyed objects leave at the end of a frame, so a step has to pass before they are
        // counted.
        world.Step(0.016f);
        EXPECT_EQ(world.ObjectCount(), 0u) << c.component;  // the refused tree is gone
    }
}
