/*
 * Follows templates from JSON files in a content folder to instances in a world, through the asset
 * system's instantiate operations. The fixture registers two component types, writes good and
 * broken templates, and only then creates the asset system. The tests request an instance, step
 * the world to let the operation finish, and check the tree, reference counts or error text.
 * Counting Awake calls shows which components came to life, and weak handles show when instances
 * and templates are really gone.
 */
#include "engine/assets/TemplateAsset.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/assets/AssetSystem.h"
#include "engine/assets/ComponentTypes.h"
#include "engine/assets/TempContent.h"
#include "engine/core/World.h"

using namespace horde::engine;
using horde::test::TempContent;

namespace {

// Counts Awake calls across all its objects, so the count also reveals a template whose own
// components wake by mistake. Being cloneable is what lets it be copied into instances.
struct Spinner : Cloneable<Spinner> {
    float speed = 0;
    static inline int awakes = 0;
    void Awake() override { ++awakes; }
    const char* TypeName() const override { return "Spinner"; }
};

struct Plain : Component {  // cannot be copied into instances
};

// Holds three Spinners in different states: on the active root, disabled on "Body", and on the
// inactive "Shield". "Glow" is active itself but sits below an inactive parent.
const char* kHero = R"({
  "name": "Hero", "layer": 8, "tag": "Player", "position": [1, 2], "scale": [2, 2, 2],
  "components": [{"type": "Spinner", "props": {"speed": 3.5}}],
  "children": [
    {"name": "Body", "rotation": [0, 0, 90], "components": [{"type": "Spinner", "enabled": false}]},
    {"name": "Shield", "active": false, "components": [{"type": "Spinner"}],
     "children": [{"name": "Glow"}]}
  ]
})";

class TemplateTest : public testing::Test {
protected:
    void SetUp() override {
        // The count is static and would otherwise carry over from the test before.
        Spinner::awakes = 0;
        // Nested 100000 arrays deep, to check that such a file is refused with an error instead of
        // exhausting the stack.
        const std::string deep = R"({"children": )" + std::string(100000, '[') + std::string(100000, ']') + "}";
        // A missing "speed" gives 1. A value of the wrong type makes the JSON library throw, and
        // "Prefabs/BadProps" relies on that turning into a failed load.
        ComponentTypes::Register<Spinner>("Spinner", [](Spinner& s, const nlohmann::json& p) {
            s.speed = p.value("speed", 1.0f);
        });
        ComponentTypes::Register<Plain>("Plain");
        // "prefab" and "template" are both used as type names here, and both must load as
        // templates.
        content.Add("Prefabs/Hero", "Prefabs/Hero.json", "prefab", kHero)
            .Add("Prefabs/Hidden", "Prefabs/Hidden.json", "template",
                 R"({"active": false, "components": [{"type": "Spinner"}]})")
            .Add("Prefabs/Unknown", "Prefabs/Unknown.json", "template", R"({"components": [{"type": "Nope"}]})")
            .Add("Prefabs/Plain", "Prefabs/Plain.json", "template", R"({"components": [{"type": "Plain"}]})")
            .Add("Prefabs/BadProps", "Prefabs/BadProps.json", "template",
                 R"({"components": [{"type": "Spinner", "props": {"speed": "fast"}}]})")
            .Add("Prefabs/BadShape", "Prefabs/BadShape.json", "template", R"({"position": [1]})")
            .Add("Prefabs/NotJson", "Prefabs/NotJson.json", "template", "{")
            .Add("Prefabs/HugeLayer", "Prefabs/HugeLayer.json", "template", R"({"layer": 1e30})")
            .Add("Prefabs/Deep", "Prefabs/Deep.json", "template", deep.c_str())
            .Add("Text", "Text.txt", "text", "hi")
            .Write();
        // Created after Write, so the complete catalog is on disk. The tests never start the
        // initialization themselves; the first request has to bring it about.
        assets = std::make_unique<AssetSystem>(AssetSystemDef{.contentFolder = content.folder()});
    }
    // The registry is reached through static calls and outlives the fixture, so both types are
    // taken out again before other tests run.
    void TearDown() override {
        ComponentTypes::Unregister("Spinner");
        ComponentTypes::Unregister("Plain");
    }

    World world;
    TempContent content;
    // Declared last and therefore destroyed first, while the world and the content folder still
    // exist.
    std::unique_ptr<AssetSystem> assets;
};

TEST_F(TemplateTest, InstantiateBuildsTheTreeWithItsComponentsAndFlags) {
    GameObject* parent = world.CreateGameObject("Battle");
    parent->transform()->SetLocalPosition({10, 0, 0});
    AsyncOperationHandle h = assets->InstantiateAsync("Prefabs/Hero", parent->transform());
    // The request only queues the work; the instance appears during the next step.
    EXPECT_EQ(h.Instance(), nullptr);
    world.Step(0.016f);
    ASSERT_EQ(h.Status(), AsyncOperationStatus::Succeeded) << h.Error();
    GameObject* hero = h.Instance();
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->GetName(), "Hero");
    EXPECT_EQ(hero->layer(), 8);
    EXPECT_EQ(hero->tag(), "Player");
    EXPECT_EQ(hero->transform()->parent(), parent->transform());
    EXPECT_FLOAT_EQ(hero->transform()->position().x, 11);  // local placement under the parent
    EXPECT_FLOAT_EQ(hero->transform()->localScale().y, 2);
    ASSERT_NE(hero->GetComponent<Spinner>(), nullptr);
    EXPECT_FLOAT_EQ(hero->GetComponent<Spinner>()->speed, 3.5f);

    Transform* body = hero->transform()->Find("Body");
    Transform* shield = hero->transform()->Find("Shield");
    ASSERT_TRUE(body && shield);
    EXPECT_NEAR(body->localEulerAngles().z, 90, 1e-3);
    EXPECT_FALSE(body->gameObject()->GetComponent<Spinner>()->enabled());
    EXPECT_FALSE(shield->gameObject()->activeSelf());  // inactive as authored
    // This flag is the object's own and is not changed by the inactive parent.
    EXPECT_TRUE(shield->Find("Glow")->gameObject()->activeSelf());
    EXPECT_EQ(Spinner::awakes, 2);  // hero and body; the inactive shield's spinner sleeps

    // The template itself stays outside the scene.
    auto tpl = h.ResultAs<TemplateAsset>();
    ASSERT_TRUE(tpl && tpl->root());
    // The one root is "Battle": the hero hangs below it, and the template's root must not be
    // listed.
    EXPECT_EQ(world.roots().size(), 1u);
    EXPECT_FALSE(tpl->root()->activeSelf());
}

TEST_F(TemplateTest, InstancesAreIndependentCopiesReleasedWithTheirOperation) {
    AsyncOperationHandle a = assets->InstantiateAsync("Prefabs/Hero");
    AsyncOperationHandle b = assets->InstantiateAsync("Prefabs/Hero");
    world.Step(0.016f);
    ASSERT_TRUE(a.Instance() && b.Instance());
    EXPECT_NE(a.Instance(), b.Instance());
    // Changing one copy must not reach the other, which keeps the 3.5 of the template.
    a.Instance()->GetComponent<Spinner>()->speed = 9;
    EXPECT_FLOAT_EQ(b.Instance()->GetComponent<Spinner>()->speed, 3.5f);
    // Both operations share one loaded template, and each holds a reference to it.
    EXPECT_EQ(assets->RefCount("Prefabs/Hero"), 2);

    // A handle turns false once its object is destroyed, so it can be tested afterwards where a
    // raw pointer could not.
    Handle<GameObject> first = a.Instance();
    EXPECT_TRUE(assets->ReleaseInstance(a.Instance()));
    // A second release is refused and must not lower the count again: it goes from 2 to 1, not to
    // 0.
    EXPECT_FALSE(assets->ReleaseInstance(a.Instance()));
    world.Step(0.016f);
    EXPECT_FALSE(first);
    EXPECT_EQ(assets->RefCount("Prefabs/Hero"), 1);
    Handle<GameObject> second = b.Instance();
    // Taken before the release, so the template's root can still be watched once the operation is
    // gone.
    Handle<GameObject> tplRoot = b.ResultAs<TemplateAsset>()->root();
    // Releasing the operation itself also destroys the instance it made, without a call to
    // ReleaseInstance.
    b.Release();
    world.Step(0.016f);
    EXPECT_FALSE(second);
    EXPECT_FALSE(tplRoot);  // the last reference took the template with it
    EXPECT_EQ(assets->LoadedCount(), 0u);
}

TEST_F(TemplateTest, AnInactiveRootMakesInactiveInstancesThatDoNotWake) {
    AsyncOperationHandle h = assets->InstantiateAsync("Prefabs/Hidden");
    world.Step(0.016f);
    ASSERT_NE(h.Instance(), nullptr);
    EXPECT_EQ(h.Instance()->GetName(), "Hidden");  // named after the asset by default
    EXPECT_FALSE(h.Instance()->activeSelf());
    // Neither the template's Spinner nor the instance's has woken.
    EXPECT_EQ(Spinner::awakes, 0);
    // Activation wakes the component within the call, with no step in between.
    h.Instance()->SetActive(true);
    EXPECT_EQ(Spinner::awakes, 1);
}

TEST_F(TemplateTest, BrokenTemplatesFailWithTheirReason) {
    struct Case {
        const char* address;
        const char* error;
    };
    // The full text is compared. "Text" loads without trouble and is refused only for its kind, so
    // its message lacks the "cannot load" start of the others.
    for (const auto& c : std::initializer_list<Case>{
             {"Prefabs/Unknown", "cannot load 'Prefabs/Unknown': bad template: unknown component type 'Nope'"},
             {"Prefabs/Plain",
              "cannot load 'Prefabs/Plain': bad template: component type 'Plain' cannot be copied into instances"},
             {"Prefabs/BadShape", "cannot load 'Prefabs/BadShape': bad template: \"position\" needs two or three numbers"},
             {"Prefabs/NotJson", "cannot load 'Prefabs/NotJson': bad template: the file is not a JSON object"},
             {"Prefabs/HugeLayer", "cannot load 'Prefabs/HugeLayer': bad template: \"layer\" is out of range"},
             {"Prefabs/Deep", "cannot load 'Prefabs/Deep': bad template: the file is not a JSON object"},
             {"Text", "the asset at 'Text' is a text, not a template"},
         }) {
        // All cases share one asset system, so a failed template must not disturb the requests
        // after it.
        AsyncOperationHandle h = assets->InstantiateAsync(c.address);
        world.Step(0.016f);
        EXPECT_EQ(h.Status(), AsyncOperationStatus::Failed) << c.address;
        EXPECT_EQ(h.Error(), c.error);
    }
    // Checked apart from the table because the end of this message comes from the JSON library;
    // only the part naming the component type is compared.
    AsyncOperationHandle props = assets->InstantiateAsync("Prefabs/BadProps");
    world.Step(0.016f);
    EXPECT_EQ(props.Status(), AsyncOperationStatus::Failed);
    EXPECT_NE(props.Error().find("component type 'Spinner': "), std::string::npos) << props.Error();
    // Gives objects destroyed during the failed builds another frame to leave the world.
    world.Step(0.016f);
    EXPECT_EQ(world.roots().size(), 0u);  // nothing half-built is left behind
}

TEST_F(TemplateTest, ADestroyedParentFailsTheInstantiation) {
    GameObject* parent = world.CreateGameObject("Parent");
    AsyncOperationHandle h = assets->InstantiateAsync("Prefabs/Hero", parent->transform());
    // The parent dies after the request but before the step that carries it out, so the operation
    // has to notice this and not use the old pointer.
    world.DestroyImmediate(parent);
    world.Step(0.016f);
    EXPECT_EQ(h.Status(), AsyncOperationStatus::Failed);
    EXPECT_EQ(h.Error(), "the parent for an instance of 'Prefabs/Hero' was destroyed");
}

}  // namespace
