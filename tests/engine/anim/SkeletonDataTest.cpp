/*
 * Covers the path from skeleton JSON to drawable points. SkeletonData::Parse turns text into a
 * description linked by indices, or returns an error with a text. A Skeleton built on that
 * description holds the changeable pose: tests write local bone values, call UpdateWorldTransform,
 * then read world positions. AttachmentWorldVertices turns whatever a slot currently shows into
 * points.
 */
#include <gtest/gtest.h>

#include "engine/anim/Skeleton.h"
#include "engine/anim/SkeletonData.h"
#include "AnimTestData.h"

namespace horde::engine {
namespace {

TEST(SkeletonData, ReadsBonesSlotsSkinsAndAnimations) {
    auto d = test::ArmData();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->bones.size(), 2u);
    // Parents are stored as an index into the bone list, so the name in the JSON has been resolved
    // to 0, the root.
    EXPECT_EQ(d->bones[1].parent, 0);
    EXPECT_EQ(d->FindSlot("hand"), 0);
    ASSERT_NE(d->DefaultSkin(), nullptr);
    const AttachmentData* open = d->DefaultSkin()->Find(0, "open");
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->kind, AttachmentData::Kind::Mesh);
    EXPECT_EQ(open->path, "open");
    ASSERT_NE(d->FindAnimation("wave"), nullptr);
    EXPECT_FLOAT_EQ(d->FindAnimation("wave")->duration, 1.0f);
    EXPECT_FLOAT_EQ(d->FindAnimation("walk")->duration, 0.5f);
    EXPECT_EQ(d->events[0].intValue, 3);
}

TEST(SkeletonData, RefusesBrokenData) {
    struct Case { const char* what; const char* json; };
    // Apart from the first entry, the texts are well-formed JSON that breaks a rule of the format.
    // A parent must be listed before its child, key times must not be negative or run backwards,
    // and names must refer to something declared. 1e999 is valid number syntax but lies beyond the
    // range of a double, and three vertex values cannot form x, y pairs.
    for (auto [what, json] : std::initializer_list<Case>{
             {"not json", "{"},
             {"no bones", R"({"bones": []})"},
             {"a bone without a name", R"({"bones": [{}]})"},
             {"a parent after its child", R"({"bones": [{"name": "a", "parent": "b"}, {"name": "b"}]})"},
             {"an infinite number", R"({"bones": [{"name": "a", "x": 1e999}]})"},
             {"a text for a number", R"({"bones": [{"name": "a", "x": "1"}]})"},
             {"a slot on no bone", R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "b"}]})"},
             {"a mesh with an odd vertex list",
              R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a"}],
                 "skins": [{"name": "default", "attachments": {"s": {"m": {"type": "mesh", "vertices": [0, 1, 2]}}}}]})"},
             {"keys out of order",
              R"({"bones": [{"name": "a"}], "animations": {"x": {"bones": {"a": {"rotate": [{"time": 1}, {"time": 0}]}}}}})"},
             {"a negative key time",
              R"({"bones": [{"name": "a"}], "animations": {"x": {"bones": {"a": {"rotate": [{"time": -1}]}}}}})"},
             {"an animation of an unknown bone",
              R"({"bones": [{"name": "a"}], "animations": {"x": {"bones": {"b": {"rotate": [{"time": 0}]}}}}})"},
             {"an unknown event", R"({"bones": [{"name": "a"}], "animations": {"x": {"events": [{"time": 0, "name": "e"}]}}})"},
             {"two bones of one name", R"({"bones": [{"name": "a"}, {"name": "a"}]})"},
         }) {
        auto d = SkeletonData::Parse(json);
        EXPECT_FALSE(d.ok()) << what;
        // A refusal without a text would leave the caller unable to say what is wrong with the
        // data.
        EXPECT_FALSE(d.error().empty()) << what;
    }
}

TEST(Skeleton, WorldTransformComposesParentRotationAndScale) {
    auto d = test::ArmData();
    Skeleton s(d);
    // Root turned 90 degrees and scaled 2: the arm, one unit along the root's x, lands at (0, 2).
    s.bones()[0].rotation = 90;
    s.bones()[0].scaleX = 2;
    s.bones()[0].scaleY = 2;
    // The bone fields set above are local; worldX and worldY follow them only through this call.
    // With the rotation alone the arm would land at (0, 1), so the 2 below proves that scale is
    // inherited too.
    s.UpdateWorldTransform();
    const Bone& arm = s.bones()[1];
    EXPECT_NEAR(arm.worldX, 0.0f, 1e-5f);
    EXPECT_NEAR(arm.worldY, 2.0f, 1e-5f);
    // A point one unit along the arm's x goes another 2 units up.
    Vector2 p = s.LocalToWorld(arm, {1, 0});
    EXPECT_NEAR(p.x, 0.0f, 1e-5f);
    EXPECT_NEAR(p.y, 4.0f, 1e-5f);
}

TEST(Skeleton, FlipMirrorsTheWholeSkeleton) {
    Skeleton s(test::ArmData());
    s.scaleX = -1;
    // The skeleton's own scale applies on top of the bones: the arm at x = 1 ends at -1 with no
    // bone changed.
    s.UpdateWorldTransform();
    EXPECT_NEAR(s.bones()[1].worldX, -1.0f, 1e-6f);
}

TEST(Skeleton, RegionCornersAndAttachmentChanges) {
    Skeleton s(test::ArmData());
    std::vector<Vector2> v;
    s.AttachmentWorldVertices(0, v);
    ASSERT_EQ(v.size(), 4u);  // the 2 x 1 fist centred on the arm at (1, 0)
    // Corners run counter-clockwise from the lower left: x is 1 - 2/2 = 0 and y is 0 - 1/2 = -0.5.
    // Index 2 is the opposite corner, (2, 0.5).
    EXPECT_NEAR(v[0].x, 0.0f, 1e-6f);
    EXPECT_NEAR(v[0].y, -0.5f, 1e-6f);
    EXPECT_NEAR(v[2].x, 2.0f, 1e-6f);
    EXPECT_NEAR(v[2].y, 0.5f, 1e-6f);
    EXPECT_TRUE(s.SetAttachment("hand", "open"));
    s.AttachmentWorldVertices(0, v);
    // The same vector held four points before, so a size of 3 shows that the call replaces its
    // contents instead of appending.
    EXPECT_EQ(v.size(), 3u);
    // An unknown attachment and an unknown slot both report false, so callers can tell that
    // nothing was found.
    EXPECT_FALSE(s.SetAttachment("hand", "missing"));
    EXPECT_FALSE(s.SetAttachment("foot", "open"));
    EXPECT_TRUE(s.SetAttachment("hand", ""));
    s.AttachmentWorldVertices(0, v);
    EXPECT_TRUE(v.empty());
    s.AttachmentWorldVertices(7, v);  // out of range reads as nothing
    EXPECT_TRUE(v.empty());
}

}  // namespace
}  // namespace horde::engine
