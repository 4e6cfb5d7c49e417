/*
 * Creates sprite renderers through the component type registry, with textures read from a
 * temporary content folder. The fixture writes one real image and one file that only has an
 * image's name, then registers the type with that folder as its root. The tests then pass JSON
 * properties to the registry and check either the finished component or that a refusal left none
 * on the object.
 */
#include "engine/assets/SpriteComponentType.h"

#include <gtest/gtest.h>

#include "TempContent.h"
#include "engine/assets/ComponentTypes.h"
#include "engine/core/World.h"
#include "engine/render/Image.h"
#include "engine/render/SpriteRenderer.h"

namespace horde::engine {
namespace {

using Json = nlohmann::json;

class SpriteComponentTypeTest : public testing::Test {
protected:
    // Runs before each test, so the type is registered again with the folder of the current
    // fixture. The directory has to exist before the image is written into it.
    void SetUp() override {
        FrameImage image(2, 2, {200, 10, 10, 255});
        std::string error;
        std::filesystem::create_directories(dir.path() / "sprites");
        ASSERT_TRUE(WritePng((dir.path() / "sprites/red.png").string(), image, error)) << error;
        // The name ends like an image but the bytes are plain text, so reading it must fail at
        // decoding and not at finding the file.
        test::WriteFile(dir.path() / "sprites/not.png", "text");
        RegisterSpriteRendererComponentType(dir.path().string());
    }

    // Declared before the world, so it is destroyed after it and the folder outlives the objects.
    test::TempDir dir{"sprites"};
    World world;
};

TEST_F(SpriteComponentTypeTest, ReadsEveryPropertyAndSharesATextureByName) {
    GameObject* a = world.CreateGameObject("a");
    GameObject* b = world.CreateGameObject("b");
    const Json props = Json::parse(R"({"texture": "sprites/red.png", "size": [1.5, 0.5], "color": [1, 0.5, 0, 2],
        "sortingOrder": -7, "uvMin": [0, 0.5], "uvMax": [0.5, 1], "flipX": true})");
    ASSERT_TRUE(ComponentTypes::Create("SpriteRenderer", *a, props));
    ASSERT_TRUE(ComponentTypes::Create("SpriteRenderer", *b, Json::parse(R"({"texture": "sprites/red.png"})")));
    const SpriteRenderer* r = a->GetComponent<SpriteRenderer>();
    ASSERT_TRUE(r && r->texture);
    EXPECT_EQ(r->texture->width, 2);
    // The image has a single colour, so the result does not depend on where it is sampled or how
    // it is filtered.
    EXPECT_EQ(r->texture->Sample({0.5f, 0.5f}), (Color32{200, 10, 10, 255}));
    EXPECT_FALSE(r->texture->repeat);
    EXPECT_EQ(r->size, (Vector2{1.5f, 0.5f}));
    // The 0.5 becomes 127.5 of 255 and is rounded up to 128; the alpha of 2 is cut to 1 and
    // becomes 255.
    EXPECT_EQ(r->color, (Color32{255, 128, 0, 255}));  // clamped to 0..1
    EXPECT_EQ(r->sortingOrder, -7);
    EXPECT_EQ(r->uvMin, (Vector2{0, 0.5f}));
    EXPECT_EQ(r->uvMax, (Vector2{0.5f, 1}));
    EXPECT_TRUE(r->flipX);
    // Compares pointers: the same texture name must give the same loaded texture, not an equal
    // copy.
    EXPECT_EQ(b->GetComponent<SpriteRenderer>()->texture, r->texture);

    GameObject* plain = world.CreateGameObject("plain");
    ASSERT_TRUE(ComponentTypes::Create("SpriteRenderer", *plain, Json::object()));
    EXPECT_EQ(plain->GetComponent<SpriteRenderer>()->texture, nullptr);  // a plain colour
}

TEST_F(SpriteComponentTypeTest, RefusesFilesOutsideTheContentAndBadNumbers) {
    // Covers paths that leave the folder, a missing file, an undecodable one, wrong JSON types, a
    // negative size and arrays that are too short. A colour needs its alpha, so three numbers are
    // refused.
    for (const char* props : {R"({"texture": "../sprites/red.png"})", R"({"texture": "/etc/hostname"})",
                              R"({"texture": "sprites/missing.png"})", R"({"texture": "sprites/not.png"})",
                              R"({"texture": 3})", R"({"size": [-1, 1]})", R"({"size": [1]})",
                              R"({"color": [1, 1, 1]})", R"({"sortingOrder": 1.5})", R"({"repeat": "yes"})"}) {
        // A new object for each case, so a component found on it could only come from the refused
        // call.
        GameObject* go = world.CreateGameObject("bad");
        EXPECT_FALSE(ComponentTypes::Create("SpriteRenderer", *go, Json::parse(props))) << props;
        EXPECT_EQ(go->GetComponent<SpriteRenderer>(), nullptr) << props;
    }
}

}  // namespace
}  // namespace horde::engine
