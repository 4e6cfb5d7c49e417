/*
 * Drives SkeletalAnimUtils on a small arm skeleton and AnimPlayOverEvent on a stub chest, with
 * exact clock steps in place of a running game. The first fixture covers queued playback, pose
 * queries and attachment alpha; the second adds an atlas and checks pictures, regions and
 * materials on the slot. Time moves in two ways: a direct update of the animation state, or a step
 * of the whole world, which also lets components react. Expected numbers follow from the arm data
 * and from the sizes written in each test.
 */
#include <stdexcept>

#include <gtest/gtest.h>

#include "battle/units/AnimPlayOverEvent.h"
#include "battle/units/SkeletalAnimUtils.h"
#include "engine/anim/AnimTestData.h"
#include "engine/core/World.h"

namespace horde::battle {
namespace {

using U = SkeletalAnimUtils;

// Members initialise in declaration order, so the world must stay first: the object is created
// from it, and the component from the object. A failed assertion in SetUp keeps the test body from
// running on a component without a skeleton.
class SkeletalAnimUtilsTest : public testing::Test {
protected:
    engine::World world;
    engine::GameObject* go = world.CreateGameObject("hero");
    engine::SkeletonAnimation* s = go->AddComponent<engine::SkeletonAnimation>();
    void SetUp() override { ASSERT_TRUE(s->Initialize(engine::test::ArmData())); }
    std::string Current() {
        auto* e = s->state()->GetCurrent(0);
        return e ? e->animation().name : "";
    }
};

TEST_F(SkeletalAnimUtilsTest, PlayListPlaysAllButTheLastOnceThenLoopsTheLast) {
    // PlayList hands back the entry of the last name, not the one now playing, which is why the
    // returned entry loops while "walk" is still current.
    auto* last = U::PlayList(s, 0, {"walk", "blink", "wave"}, true);
    ASSERT_NE(last, nullptr);
    EXPECT_TRUE(last->loop());
    EXPECT_EQ(Current(), "walk");
    s->state()->Update(0.5f);
    EXPECT_EQ(Current(), "blink");
    s->state()->Update(0.2f);
    EXPECT_EQ(Current(), "wave");
    s->state()->Update(5.0f);
    EXPECT_EQ(Current(), "wave");
    EXPECT_EQ(U::PlayList(s, 0, {}, true), nullptr);
    // With a single name the first entry is also the last, so it takes the loop flag as given.
    EXPECT_FALSE(U::PlayList(s, 0, {"walk"}, false)->loop());
}

TEST_F(SkeletalAnimUtilsTest, OnCompleteAttachesToTheLastQueuedEntry) {
    EXPECT_FALSE(U::OnComplete(s, 0, [] {}));  // an empty track
    U::PlayList(s, 0, {"walk", "blink"}, false);
    std::vector<std::string> heard;
    // The callback belongs to "blink", the end of the queue. "walk" finishing at 0.5 s must stay
    // silent; the next 0.3 s carries "blink" past its end, and the callback then still sees
    // "blink" as current. The list is captured by reference, so it has to outlive the updates.
    ASSERT_TRUE(U::OnComplete(s, 0, [&] { heard.push_back(Current()); }));
    s->state()->Update(0.5f);
    EXPECT_TRUE(heard.empty());
    s->state()->Update(0.3f);
    EXPECT_EQ(heard, std::vector<std::string>{"blink"});
}

TEST_F(SkeletalAnimUtilsTest, GotoAndStopShowsThePoseAtTheProgressAndHoldsIt) {
    ASSERT_NE(U::GotoAndStopByProgress(s, "wave", 0.5f), nullptr);
    // "wave" turns the arm 90 degrees in one second, so half progress gives 45 degrees.
    EXPECT_NEAR(s->skeleton()->bones()[1].rotation, 45.0f, 1e-4f);
    // Stepping the world instead of the state runs the component's own update, which would move
    // the arm on if the pose were not held.
    world.Step(0.3f);
    EXPECT_NEAR(s->skeleton()->bones()[1].rotation, 45.0f, 1e-4f);
    U::Resume(s);
    world.Step(0.25f);
    // Playback goes on from the held pose: 45 + 0.25 s x 90 degrees a second = 67.5.
    EXPECT_NEAR(s->skeleton()->bones()[1].rotation, 67.5f, 1e-3f);
}

TEST_F(SkeletalAnimUtilsTest, PosesAScratchCopyForBoneAndBoundsQueries) {
    // Something has to be playing before the queries, so that the check on the current animation
    // at the end can show they left it alone.
    U::Play(s, 0, "walk", true);
    go->transform()->SetPosition({10, 0, 0});
    // The arm sits one unit right of the root; at 0.25 s of "walk" the root has moved 1 right.
    engine::Vector3 p = U::GetBonePosition(s, "arm", "walk", 0.25f);
    // World space: 10 from the object, 1 from the walking root and 1 from the arm's offset make
    // 12.
    EXPECT_NEAR(p.x, 12.0f, 1e-4f);
    engine::Vector3 q = U::GetBonePositionBySlot(s, "hand", "wave", 1.0f);
    EXPECT_NEAR(q.x, 1.0f, 1e-5f);  // in skeleton space, the object's offset not applied
    // Fully waved, the 2 x 1 fist stands upright on the arm.
    auto b = U::GetAttachmentBoundsBySlot(s, "hand", "wave", 0.4f);
    ASSERT_EQ(b.size(), 4u);
    EXPECT_LT(b[0], b[2]);
    // No animation is called "none", so no pose is applied. The fist, 2 wide and 1 high, is
    // centred on the arm at x = 1 and spans x 0 to 2 and y -0.5 to 0.5. The four values are
    // therefore min x, min y, max x, max y.
    auto unposed = U::GetAttachmentBoundsBySlot(s, "hand", "none", 0);  // the setup pose
    EXPECT_NEAR(unposed[0], 0.0f, 1e-5f);
    EXPECT_NEAR(unposed[3], 0.5f, 1e-5f);
    // The two slot queries treat an unknown slot differently: the bounds query returns four zeros,
    // while the bone query below throws with the slot's name in the message.
    EXPECT_EQ(U::GetAttachmentBoundsBySlot(s, "foot", "wave", 0), (std::vector<float>{0, 0, 0, 0}));
    try {
        U::GetBonePositionBySlot(s, "foot", "wave", 0);
        ADD_FAILURE() << "no error for a missing slot";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Slot not found: foot");
    }
    // The shown skeleton was not disturbed by the queries.
    EXPECT_EQ(Current(), "walk");
    EXPECT_EQ(U::GetAllSlotNameList(s), std::vector<std::string>{"hand"});
}

TEST_F(SkeletalAnimUtilsTest, AttachmentAlphaChangesThisCopyOnly) {
    auto* other = world.CreateGameObject("twin")->AddComponent<engine::SkeletonAnimation>();
    // The twin is built from the very same shared data, so an alpha written into that data instead
    // of a private copy would show up on it as 0.25.
    other->Initialize(s->skeleton()->sharedData());
    ASSERT_TRUE(U::SetAttachmentAlpha(s, "default", "hand", "fist", 0.25f));
    EXPECT_FLOAT_EQ(s->skeleton()->slots()[0].attachment->color.a, 0.25f);
    EXPECT_FLOAT_EQ(other->skeleton()->slots()[0].attachment->color.a, 1.0f);
    // An unknown attachment and an unknown skin are each reported by false.
    EXPECT_FALSE(U::SetAttachmentAlpha(s, "default", "hand", "missing", 0.5f));
    EXPECT_FALSE(U::SetAttachmentAlpha(s, "gold", "hand", "fist", 0.5f));
}

TEST(SkeletalAnimUtils, ANullOrEmptyComponentReadsAsNothing) {
    engine::World world;
    auto* empty = world.CreateGameObject("x")->AddComponent<engine::SkeletonAnimation>();
    // Two kinds of nothing go through the same checks: a null pointer and a component never given
    // skeleton data. The cast is needed because a bare nullptr has another type, and the list's
    // element type could not be deduced.
    for (engine::SkeletonAnimation* s : {static_cast<engine::SkeletonAnimation*>(nullptr), empty}) {
        EXPECT_EQ(U::Play(s, "walk"), nullptr);
        EXPECT_EQ(U::PlayList(s, 0, {"a", "b"}, true), nullptr);
        EXPECT_FALSE(U::HasAnimation(s, "walk"));
        EXPECT_EQ(U::GetAnimationDuration(s, "walk"), 0.0f);
        EXPECT_EQ(U::GetTrackTime(s, 0), 0.0f);
        EXPECT_TRUE(U::GetAllSlotNameList(s).empty());
        EXPECT_EQ(U::GetBonePosition(s, "arm", "walk", 0), engine::Vector3{});
        // These two return nothing to compare; getting past them without a crash is the check.
        U::Stop(s);
        U::ForceUpdate(s);
    }
}

TEST(AnimPlayOverEvent, ReportsAListenedStateOnceForTheLifeOfTheComponent) {
    engine::World world;
    auto* go = world.CreateGameObject("chest");
    auto* animator = go->AddComponent<engine::Animator>();
    animator->states = {{"open", 1.0f, 1}, {"idle", 1.0f, 1}};
    auto* ev = go->AddComponent<AnimPlayOverEvent>();
    ev->anim = animator;
    ev->startAniName = "open";
    ev->listenAnimNameList = {{"open", 0.9f}};
    std::vector<std::string> heard;
    // The object is switched off first so that the check after StartPlay proves the call itself
    // activates it.
    go->SetActive(false);
    ev->StartPlay([&](std::string n) { heard.push_back(n); });
    EXPECT_TRUE(go->activeSelf());
    // The state lasts one second and is listened to at 0.9. Eight steps reach about 0.8 and stay
    // silent; three more reach about 1.1 and cross the mark.
    for (int i = 0; i < 8; ++i) world.Step(0.1f);
    EXPECT_TRUE(heard.empty());
    for (int i = 0; i < 3; ++i) world.Step(0.1f);
    EXPECT_EQ(heard, std::vector<std::string>{"open"});
    // The state runs past 0.9 a second time here, yet the count stays at one: a name already
    // reported is not reported again.
    animator->Play("open");
    for (int i = 0; i < 15; ++i) world.Step(0.1f);
    EXPECT_EQ(heard.size(), 1u);
    // Without an animator nothing starts.
    ev->anim = {};
    ev->StartPlay([&](std::string) { ADD_FAILURE(); });
}

}  // namespace
}  // namespace horde::battle

// Pictures, regions and materials on slots.
#include "engine/render/ShaderLibrary.h"

namespace horde::battle {
namespace {

using U = SkeletalAnimUtils;

// The pixel array is filled to exactly w x h, row by row, which the packing test relies on when it
// looks up single pixels by index.
std::shared_ptr<engine::Texture> Solid(const char* name, int w, int h, engine::Color32 c) {
    auto t = std::make_shared<engine::Texture>();
    t->name = name;
    t->width = w;
    t->height = h;
    t->pixels.assign(static_cast<size_t>(w * h), c);
    return t;
}

// Adds a one-page atlas to the arm: a 100 x 50 page whose material carries a float property, with
// regions "fist" and "claw". The float serves as a marker, since finding 0.5 on another material
// shows that it was derived from the page's.
class SlotPicturesTest : public testing::Test {
protected:
    engine::World world;
    engine::GameObject* go = world.CreateGameObject("hero");
    engine::SkeletonAnimation* s = go->AddComponent<engine::SkeletonAnimation>();
    std::shared_ptr<const engine::Atlas> atlas;
    void SetUp() override {
        ASSERT_TRUE(s->Initialize(engine::test::ArmData()));
        auto parsed = engine::Atlas::Parse(R"({"name": "arm", "pages": [ { "name": "arm.png", "width": 100, "height": 50,
            "material": { "name": "arm", "floats": { "_FillPhase": 0.5 } } } ],
            "regions": [ { "name": "fist", "x": 0, "y": 0, "width": 20, "height": 10 },
                         { "name": "claw", "x": 50, "y": 25, "width": 50, "height": 25 } ] })");
        ASSERT_TRUE(parsed) << parsed.error();
        atlas = parsed.value();
        s->atlases.push_back(atlas);
    }
    // Reads the slot afresh on each call, because replacing or clearing an attachment changes the
    // pointer. Slot 0 is "hand", the skeleton's sole slot.
    const engine::AttachmentData* Hand() { return s->skeleton()->slots()[0].attachment; }
};

TEST_F(SlotPicturesTest, APictureReplacesTheSlotsAttachmentInACustomSkin) {
    engine::Material* page = atlas->pages[0].material.get();
    EXPECT_EQ(U::GetSlotMaterial(s, "hand"), page);  // the data's attachment, by its region
    auto tex = Solid("sword", 50, 100, {255, 0, 0, 255});
    ASSERT_TRUE(U::ReplaceSlotAttachment(s, "hand", "fist", tex));
    EXPECT_EQ(s->skeleton()->skin()->name, "custom");
    ASSERT_NE(Hand(), nullptr);
    EXPECT_FLOAT_EQ(Hand()->width, 0.5f);  // 100 pixels a unit
    EXPECT_FLOAT_EQ(Hand()->height, 1);
    engine::Material* m = U::GetSlotMaterial(s, "hand");
    ASSERT_NE(m, nullptr);
    EXPECT_NE(m, page);
    EXPECT_EQ(m->mainTexture, tex);
    EXPECT_EQ(m->GetFloat("_FillPhase"), 0.5f);  // the first atlas material's properties
    // The new material is a copy, so putting the sword on it must leave the page's own texture in
    // place for whatever else draws from the atlas.
    EXPECT_EQ(page->mainTexture->name, "arm.png");
    // The other attachment of the slot still comes from the default skin.
    EXPECT_TRUE(U::SetAttachment(s, "hand", "open"));
    EXPECT_EQ(Hand()->material, nullptr);
    EXPECT_FALSE(U::ReplaceSlotAttachment(s, "nope", "fist", tex));
    EXPECT_FALSE(U::ReplaceSlotAttachment(s, "hand", "nope", tex));
}

TEST_F(SlotPicturesTest, RepackingPutsEveryPictureOnOneTexture) {
    auto red = Solid("red", 4, 4, {255, 0, 0, 255});
    auto blue = Solid("blue", 3, 2, {0, 0, 255, 255});
    ASSERT_TRUE(U::ReplaceSlotAttachments(s, {"hand", "hand"}, {"fist", "open"},
                                          {engine::Picture::WholeTexture(red), engine::Picture::WholeTexture(blue)}, true));
    const engine::SkinData* skin = s->skeleton()->skin();
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->name, "Repacked");
    const engine::AttachmentData* fist = skin->Find(0, "fist");
    const engine::AttachmentData* open = skin->Find(0, "open");
    ASSERT_TRUE(fist && open && fist->material);
    // One shared material is the point of repacking; separate ones would mean the pictures had not
    // been merged.
    EXPECT_EQ(fist->material, open->material);
    const engine::Texture& packed = *fist->material->mainTexture;
    // Tallest first, 2 pixels apart: red at x 0, blue at x 6.
    EXPECT_EQ(packed.width, 9);
    EXPECT_EQ(packed.height, 4);
    EXPECT_EQ(packed.pixels[0], (engine::Color32{255, 0, 0, 255}));
    EXPECT_EQ(packed.pixels[6], (engine::Color32{0, 0, 255, 255}));
    EXPECT_EQ(packed.pixels[4], (engine::Color32{0, 0, 0, 0}));  // the gap
    EXPECT_FLOAT_EQ(fist->uvMax.x, 4.0f / 9);
    EXPECT_FLOAT_EQ(open->uvMin.x, 6.0f / 9);
    // Texture v runs upward from the bottom, so blue, filling the top 2 of 4 rows, starts at 0.5.
    EXPECT_FLOAT_EQ(open->uvMin.y, 0.5f);  // 2 of 4 rows, from the top
    // Too large to pack: shown unpacked.
    auto huge = Solid("huge", 1025, 1, {});
    ASSERT_TRUE(U::ReplaceSlotAttachment(s, "hand", "fist", huge, true));
    EXPECT_EQ(s->skeleton()->skin()->name, "custom");
}

TEST_F(SlotPicturesTest, RegionsReplaceOrClearSlots) {
    struct Case {
        std::shared_ptr<const engine::Atlas> atlas;
        std::string region;
        bool shown;
    };
    for (const Case& c : std::initializer_list<Case>{{atlas, "claw", true}, {nullptr, "claw", false}, {atlas, "", false},
                                                     {atlas, "wing", false}}) {
        // Each case starts from a fresh skeleton. Otherwise a slot cleared by one case would still
        // be empty in the next, and that case would pass without clearing anything.
        ASSERT_TRUE(s->Initialize(engine::test::ArmData()));
        s->atlases = {atlas};
        // The result counts slots that received a region: the unknown slot "nope" adds nothing,
        // and neither does a slot that was cleared.
        EXPECT_EQ(U::ReplaceRegionAttachments(s, {"hand", "nope"}, {c.atlas, c.atlas}, {c.region, c.region}), c.shown ? 1 : 0);
        ASSERT_EQ(Hand() != nullptr, c.shown) << c.region;
        if (!c.shown) continue;
        EXPECT_EQ(Hand()->path, "claw");
        EXPECT_FLOAT_EQ(Hand()->width, 50);  // pixels times the data's scale (1)
        // "claw" starts at x 50 of 100, hence u 0.5. It covers the lower half of the page, y 25 to
        // 50 from the top, so its v ends at 0.5.
        EXPECT_FLOAT_EQ(Hand()->uvMin.x, 0.5f);
        EXPECT_FLOAT_EQ(Hand()->uvMax.y, 0.5f);
        EXPECT_EQ(U::GetSlotMaterial(s, "hand"), atlas->pages[0].material.get());
    }
    // An empty slot gets a new region attachment.
    U::SetAttachment(s, "hand", "");
    EXPECT_EQ(U::ReplaceRegionAttachments(s, {"hand"}, {atlas}, {"fist"}), 1);
    ASSERT_NE(Hand(), nullptr);
    EXPECT_EQ(Hand()->name, "fist");
    EXPECT_EQ(Hand()->kind, engine::AttachmentData::Kind::Region);
}

TEST_F(SlotPicturesTest, MaterialOverridesStackSlotOverPageOverride) {
    engine::Material* page = atlas->pages[0].material.get();
    EXPECT_FALSE(U::SetMaterialOverride(s, "Spine/Fill", 3100));  // unknown shader: nothing
    EXPECT_EQ(s->DrawnMaterial(0), page);
    auto shader = std::make_shared<engine::Shader>();
    shader->name = "Spine/Fill";
    engine::ShaderLibrary::Register(shader);
    ASSERT_TRUE(U::SetMaterialOverride(s, "Spine/Fill", 3100));
    // The page override is a separate material that takes the shader and queue but keeps the
    // page's properties. The pointer is held so that the same override can be recognised once the
    // slot overrides are gone.
    const engine::Material* drawn = s->DrawnMaterial(0);
    ASSERT_NE(drawn, page);
    EXPECT_EQ(drawn->shader, shader);
    EXPECT_EQ(drawn->renderQueue, 3100);
    EXPECT_EQ(drawn->GetFloat("_FillPhase"), 0.5f);
    EXPECT_EQ(U::GetSlotMaterial(s, "hand"), page);  // the page material itself, not what is drawn
    auto own = std::make_shared<engine::Material>();
    EXPECT_TRUE(U::SetSlotMaterialOverride(s, "hand", own));
    EXPECT_FALSE(U::SetSlotMaterialOverride(s, "nope", own));
    EXPECT_EQ(s->DrawnMaterial(0), own.get());
    // Clearing removes the slot layer alone, so the page override beneath it is drawn again.
    U::ClearCustomSlotMaterials(s);
    EXPECT_EQ(s->DrawnMaterial(0), drawn);
    U::SetAllSlotMaterialOverride(s, own);
    EXPECT_EQ(s->DrawnMaterial(0), own.get());
    // The shader library is shared by the whole process, so the shader registered here must not
    // stay behind for other tests.
    engine::ShaderLibrary::Clear();
}

}  // namespace
}  // namespace horde::battle
