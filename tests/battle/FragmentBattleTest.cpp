/*
 * Checks that a death burst can be built from a loaded template inside a real battle, and that
 * malformed frame data is refused. The battle test asks for the asset, answers the request with a
 * JSON prefab, then takes a burst from the battle's fragment manager, plays it to its end and
 * takes it again. The template test passes bad properties straight to the component factory.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "BattleManagerFixture.h"
#include "battle/FragmentManager.h"
#include "battle/units/FramesAnimation.h"
#include "engine/assets/ComponentTypes.h"

namespace horde::battle {
namespace {

constexpr const char* kBurst = R"({"name": "Monster_deathfragments", "components": [{"type": "FramesAnimation",
    "props": {"framerate": 0, "loop": false, "image_list1": [[0, 0, 0.5, 1], [0.5, 0, 1, 1]]}}]})";

class FragmentBattleTest : public test::BattleManagerTest {
protected:
    void SetUp() override {
        BattleManagerTest::SetUp();
        RegisterFramesComponentTypes();
    }
};

TEST_F(FragmentBattleTest, BurstsComeFromTheCachedTemplateUnderMainRoot) {
    Start();
    // Without the asset there is no burst.
    EXPECT_EQ(battle->FragmentMgr()->GetFragmentFromPool(), nullptr);
    // The callback is empty because only the loaded asset matters here. The request this call adds
    // is the last in the list, which is why the next line answers size() - 1.
    battle->GetAsset(FragmentManager::kFragmentAddress, [](std::shared_ptr<engine::TemplateAsset>) {});
    Answer(requests->size() - 1, Prefab(FragmentManager::kFragmentAddress, kBurst));

    FramesAnimation* a = battle->FragmentMgr()->GetFragmentFromPool();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->transform()->parent(), battle->MainRoot());
    // A burst comes out of the pool at the parking place, and it is up to the caller to move it.
    EXPECT_EQ(a->transform()->position().x, 99999.0f);
    EXPECT_EQ(a->image_list1.size(), 2u);
    EXPECT_FALSE(a->loop);
    a->BuildSequence();
    a->AnimPlay(false, 0, 0);
    for (int i = 0; i < 4; ++i) a->Step(0.02f);
    EXPECT_EQ(battle->FragmentMgr()->fragmentPoolList.size(), 1u);
    // The finished burst went back to the pool by itself, so the same object is handed out instead
    // of a second one.
    EXPECT_EQ(battle->FragmentMgr()->GetFragmentFromPool(), a);
}

TEST(FramesTemplateTest, BadFramesFailTheTemplate) {
    RegisterFramesComponentTypes();
    engine::World world;
    engine::GameObject* go = world.CreateGameObject("x");
    // Each entry breaks one rule: a framerate that is text, a loop flag that is a number, a frame
    // with three values instead of four, an object in place of the frame list, and a frame value
    // that is text.
    for (const char* props : {R"({"framerate": "fast"})", R"({"loop": 1})", R"({"image_list2": [[0, 0, 1]]})",
                              R"({"image_list1": {"a": 1}})", R"({"image_list3": [[0, 0, 1, "x"]]})"}) {
        EXPECT_FALSE(engine::ComponentTypes::Create("FramesAnimation", *go, nlohmann::json::parse(props))) << props;
    }
}

}  // namespace
}  // namespace horde::battle
