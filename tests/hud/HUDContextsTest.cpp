// The bars, the floating words and the display component, over a small scene with known sprites.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "HudFixture.h"
#include "engine/core/Debug.h"
#include "hud/UIBattleRenderPassFeature.h"

using namespace horde::hud;
using namespace horde::hud::test;
using horde::engine::LogCapture;

namespace {

// Starts each test from a scene whose Init succeeded; if it fails, the fatal assertion keeps the
// test body from running. Tests that replace the atlas's JumpWord list or the AnimationTime call
// Init again for the change to count, while edits to DicJumpWord or to the curves of
// DefaultAnimation act without it.
class HudTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(scene.hud->Init()); }
    HudScene scene;
    HpContext& hp() { return *scene.hud->HPContext(); }
    JumpWorldContext& jp() { return *scene.hud->JPContext(); }
    // Finds the word by the id of the latest one shown. The result is null once that word has
    // expired, and a call that shows nothing leaves the id alone, so this would return the word
    // before it. Such tests compare TitleId instead.
    HUDJumpWorldTitle* LastWord() { return static_cast<HUDJumpWorldTitle*>(jp().GetTitles().Find(jp().TitleId)); }
    std::vector<int32_t> SpriteIds(const HUDTitle& t) {
        std::vector<int32_t> ids;
        for (const HUDVertexInfo* v : t.VertexList) ids.push_back(v->SpriteId);
        return ids;
    }
};

}  // namespace

TEST_F(HudTest, FitsAQuadToItsSpriteCentredWithTextureCoordinates) {
    struct Case {
        const char* sprite;
        float offsetX;
    };
    // Half the width is taken in whole units: for 21 the offset is -10, not -10.5.
    for (auto [sprite, offsetX] : {Case{"w30", -15}, Case{"w31", -15}, Case{"w21", -10}}) {
        HUDVertexInfo v;
        hp().RefreshVertex(v, scene.Sprite(sprite), -1, -1);
        EXPECT_EQ(v.Offset, (Vector2{offsetX, 0})) << sprite;
    }
    HUDVertexInfo v;
    hp().RefreshVertex(v, scene.Sprite("w21"), -1, -1);  // x 20 ... 41, y 40 ... 50 of 256 x 256
    EXPECT_EQ(v.Width, 21);
    EXPECT_EQ(v.Height, 10);
    EXPECT_EQ(v.uv2RD, (Vector2{21, 10}));
    // The sprite's rows are counted from the top and texture coordinates from the bottom, hence
    // the 1 - y. LU gets the edge at 50, 206 / 256, and RD the edge at 40, 216 / 256, so RD has
    // the larger v.
    EXPECT_EQ(v.uvLU, (Vector2{20.0f / 256, 1 - 50.0f / 256}));
    EXPECT_EQ(v.uvRD, (Vector2{41.0f / 256, 1 - 40.0f / 256}));
    EXPECT_EQ(v.clrLD, (Color32{255, 255, 255, 255}));

    HUDVertexInfo untouched;
    // An id the atlas does not know leaves the quad with no width and zero colours, so it draws
    // nothing.
    hp().RefreshVertex(untouched, 999, -1, -1);
    EXPECT_EQ(untouched.Width, 0);
    EXPECT_EQ(untouched.clrRU, (Color32{0, 0, 0, 0}));
}

TEST_F(HudTest, TitlesFollowTheirObjectThroughTheBattleCameraIntoTheUICamera) {
    auto* target = scene.world->CreateGameObject("monster")->transform();
    target->SetPosition({11, 1.5f, 0});
    // The height 0.5 is added to the object's y of 1.5 before projecting, which makes (11, 2) the
    // point to follow.
    ASSERT_TRUE(hp().CreateHpTitle(HUDHpType::SmallRedHp, 7, 0.5f, target));
    hp().ShowHpTitle(7, true);
    hp().UpdateMesh(scene.Frame(0));

    // (11, 2) is a quarter view right and up of the battle camera: screen (750, 1500) of 1000 x 2000,
    // which is (102, 4) in the UI camera's view around (100, 0).
    const HUDTitle& title = *hp().GetTitles().Find(7);
    EXPECT_EQ(title.ScreenPos, (Vector3{750, 1500, 10}));
    EXPECT_EQ(title.WorldPos, (Vector3{102, 4, 0}));
    for (const HUDVertexInfo* v : title.VertexList) {
        EXPECT_EQ(v->WorldPos, (Vector3{102, 4, 0}));
        EXPECT_EQ(v->ScreenPos, (Vector2{750, 1500}));
    }

    // Once the object is gone the bar stays where the object was last seen.
    scene.world->DestroyImmediate(target->gameObject());
    hp().ShowHpTitle(7, true);
    hp().UpdateMesh(scene.Frame(0.016f));
    EXPECT_EQ(hp().GetTitles().Find(7)->WorldPos, (Vector3{102, 4, 0}));
}

TEST_F(HudTest, WithoutAUICameraTitlesKeepTheirPlace) {
    hp().CreateHpTitle(HUDHpType::SmallRedHp, 1, 0, nullptr);
    hp().ShowHpTitle(1, true);
    scene.world->DestroyImmediate(scene.uiCamera->gameObject());
    LogCapture log;
    // Goes through the component's own Update, which looks for the camera, instead of handing
    // UpdateMesh a ready frame. With no camera the projection is skipped and the bar stays at the
    // origin.
    scene.hud->Update();
    EXPECT_TRUE(log.Contains("not find cameraUI in scene"));
    EXPECT_EQ(hp().GetTitles().Find(1)->WorldPos, (Vector3{}));
}

TEST_F(HudTest, BarFillFollowsTheClampedRate) {
    ASSERT_TRUE(hp().CreateHpTitle(HUDHpType::SmallRedHp, 3, 0, nullptr));
    struct Case {
        float rate;
        int32_t width;
        float recorded;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A full bar is 81 wide, and 0.5 * 81 = 40.5 rounds up to 41. Rates outside 0 to 1 are clamped
    // both for the width and for the recorded rate. NaN must end as 0: its comparisons are all
    // false, so it can slip through a plain clamp.
    for (auto [rate, width, recorded] : {Case{0.5f, 41, 0.5f}, Case{1, 81, 1}, Case{0, 0, 0}, Case{-0.5f, 0, 0},
                                         Case{3, 81, 1}, Case{nan, 0, 0}}) {
        hp().SetHpRate(3, rate);
        const HUDTitle& bar = *hp().GetTitles().Find(3);
        EXPECT_EQ(bar.BloodVertex->Width, width) << rate;
        // The offset comes from the full width, 81 / 2 = 40, whatever the rate. The left edge thus
        // stays in place and the fill shrinks from the right.
        EXPECT_EQ(bar.BloodVertex->Offset, (Vector2{-40, 0})) << rate;
        EXPECT_EQ(bar.HpRate, recorded) << rate;
    }
}

TEST_F(HudTest, ABarShowsForOneAndAHalfSecondsAfterEachShow) {
    ASSERT_TRUE(hp().CreateHpTitle(HUDHpType::SmallBlueHp, 5, 0, nullptr));
    // Creating a bar does not show it: until ShowHpTitle it adds no quads to the mesh.
    EXPECT_EQ(hp().mesh()->SpriteVertex.size(), 0);
    hp().ShowHpTitle(5, true);
    hp().UpdateMesh(scene.Frame(0, 1.0f));
    EXPECT_EQ(hp().mesh()->SpriteVertex.size(), 2);
    // The render pass reads the mesh through a static, which the update has to set.
    EXPECT_EQ(UIBattleHudPass::HpMesh, hp().mesh());
    hp().UpdateMesh(scene.Frame(1, 0.6f));  // 1.5 - 1.0 - 0.6 < 0
    EXPECT_FALSE(hp().GetTitles().Find(5)->Show);
    // The bar leaves the mesh in the same update that hides it, but its title stays and can be
    // shown again with the full time. Words differ in both respects.
    EXPECT_EQ(hp().mesh()->SpriteVertex.size(), 0);
    hp().ShowHpTitle(5, true);
    EXPECT_FLOAT_EQ(hp().GetTitles().Find(5)->ShowTime, 1.5f);
}

TEST_F(HudTest, ADuplicateBarIdIsAFailureAndKeepsTheFirstBar) {
    auto* a = scene.world->CreateGameObject("a")->transform();
    EXPECT_EQ(scene.hud->CreateHpTitle(HUDHpType::SmallRedHp, 9, 1, a), 9);
    LogCapture log;
    EXPECT_EQ(scene.hud->CreateHpTitle(HUDHpType::SmallBlueHp, 9, 2, nullptr), std::nullopt);
    EXPECT_TRUE(log.ContainsSubstring("already has a bar"));
    // Still the first bar's height 1 and not the 2 of the rejected call.
    EXPECT_EQ(hp().GetTitles().Find(9)->OffsetY, 1);
}

TEST_F(HudTest, AWholeNumberIsHeadsThenItsDigitsDroppingUnresolvedGlyphs) {
    scene.atlas->JumpWord = {NumberKind(JumpWorldType::WHITE, {}, {scene.Sprite("w20")})};
    // Init builds the DicJumpWord table from the JumpWord list, so it has to run again after the
    // list is replaced.
    ASSERT_TRUE(scene.hud->Init());
    jp().ShowJumpWorld(JumpWorldType::WHITE, nullptr, -1205, 0, 0);
    // The sign is dropped and a digit d has the glyph id d + 1 here: 1205 gives 2, 3, 1, 6 after
    // the head sprite.
    EXPECT_EQ(SpriteIds(*LastWord()), (std::vector<int32_t>{scene.Sprite("w20"), 2, 3, 1, 6}));

    // Changes the built table directly, so no Init is needed. An id of 0 means an unresolved
    // glyph, which is left out of the row instead of being given an empty quad.
    scene.atlas->DicJumpWord[JumpWorldType::WHITE].NumberSpriteId[0] = 0;  // a font without its 0
    jp().ShowJumpWorld(JumpWorldType::WHITE, nullptr, -1205, 0, 0);
    const HUDTitle& gap = *LastWord();
    EXPECT_EQ(SpriteIds(gap), (std::vector<int32_t>{scene.Sprite("w20"), 2, 3, 6}));
    // widths 20, 11, 12, 15: W = 58, the row starts at -29 with no gap where the 0 was
    EXPECT_EQ(gap.VertexList.Get(3)->Offset, (Vector2{-29 + 20 + 11 + 12, 2}));

    // Zero makes a title without any quads, not even the head.
    jp().ShowJumpWorld(JumpWorldType::WHITE, nullptr, 0, 0, 0);
    EXPECT_EQ(LastWord()->VertexList.size(), 0);
    const int32_t before = jp().TitleId;
    LogCapture log;
    // The lowest int32 has no positive counterpart, so its digits cannot be had by negating it.
    // The call shows nothing and uses up no id.
    jp().ShowJumpWorld(JumpWorldType::WHITE, nullptr, std::numeric_limits<int32_t>::min(), 0, 0);
    EXPECT_EQ(jp().TitleId, before);
}

TEST_F(HudTest, ANumberTextIsOneGlyphPerCharacterAndSkipsUnknownOnes) {
    jp().ShowJumpWorld(JumpWorldType::WHITE, nullptr, "+12.5K", 0, 0);
    // Digits again map to d + 1, while '+', '.' and 'K' have the ids 11, 15 and 13. No head is put
    // in front here.
    EXPECT_EQ(SpriteIds(*LastWord()), (std::vector<int32_t>{11, 2, 3, 15, 6, 13}));
    LogCapture log;
    jp().ShowJumpWorld(JumpWorldType::WHITE, nullptr, "1,2", 0, 0);
    EXPECT_EQ(SpriteIds(*LastWord()), (std::vector<int32_t>{2, 3}));
    EXPECT_TRUE(log.Contains("spriteId ERROR Char is : ,"));
    // The character takes three bytes in UTF-8. It is logged whole, so the text is walked by
    // characters and not by bytes.
    jp().ShowJumpWorld(JumpWorldType::WHITE, nullptr, "暴", 0, 0);
    EXPECT_TRUE(log.Contains("spriteId ERROR Char is : 暴"));
}

TEST_F(HudTest, AWordIsItsSpriteThenItsHeadsInACentredLiftedRow) {
    jp().ShowJumpWorld(JumpWorldType::NONE, nullptr, "ignored", 0, 0);
    const HUDTitle& word = *LastWord();
    ASSERT_EQ(word.VertexList.size(), 3);
    // Each offset is the left edge of its quad. The first two quads are 20 and 21 wide, so the row
    // runs -30, -10, 11.
    EXPECT_EQ(word.VertexList.Get(0)->Offset, (Vector2{-30, 2}));
    EXPECT_EQ(word.VertexList.Get(1)->Offset, (Vector2{-10, 2}));
    EXPECT_EQ(word.VertexList.Get(2)->Offset, (Vector2{11, 2}));
    // a kind without settings shows nothing
    const int32_t before = jp().TitleId;
    jp().ShowJumpWorld(JumpWorldType::RED, nullptr, 5, 0, 0);
    EXPECT_EQ(jp().TitleId, before);
}

TEST_F(HudTest, WordsFollowTheirCurvesScaledByScreenWidth) {
    scene.animation->DefaultAnimation.AlphaCurve = {{0, 1.2f}, {1, -0.3f}};
    scene.animation->DefaultAnimation.ScaleCurve = {{0, 1}, {1, 3}};
    scene.animation->DefaultAnimation.MoveXCurve = {{0, 2}};
    scene.animation->DefaultAnimation.MoveYCurve = {{0, 0}, {1, 4}};
    jp().ShowJumpWorld(JumpWorldType::NONE, nullptr, "", 0, 10.0f);
    HUDJumpWorldTitle* word = LastWord();

    struct Case {
        float time;
        int32_t screenWidth;
        uint8_t alpha;
        float scale;
        Vector2 move;
    };
    // The expected scale is the curve's value times screen width / 216: 1 * 10 at 2160, 3 * 5 at
    // 1080, 2 * 2.5 at 540. Moves are multiplied by that whole scale, so at 11.0 they are 2 * 15
    // and 4 * 15. Alpha is clamped first, 1.2 to 1 and -0.3 to 0; halfway it is 0.45 * 255 =
    // 114.75, rounded to 115.
    for (auto c : {Case{10.0f, 2160, 255, 10, {20, 0}}, Case{11.0f, 1080, 0, 15, {30, 60}},
                   Case{10.5f, 540, 115, 5, {10, 10}}}) {
        jp().UpdateMesh(scene.Frame(c.time, 0.016f, c.screenWidth));
        for (const HUDVertexInfo* v : word->VertexList) {
            EXPECT_EQ(v->clrLU.a, c.alpha) << c.time;
            EXPECT_EQ(v->clrRD.a, c.alpha) << c.time;
            EXPECT_FLOAT_EQ(v->Scale, c.scale) << c.time;
            EXPECT_EQ(v->Move, c.move) << c.time;
        }
    }
}

TEST_F(HudTest, WordsExpireAfterTheirShowTimeAndAreRecycled) {
    jp().ShowJumpWorld(JumpWorldType::NONE, nullptr, "", 0, 10.0f);
    const int32_t id = jp().TitleId;
    // Exactly one second has passed. The word is still shown, as it expires only once its time is
    // exceeded.
    jp().UpdateMesh(scene.Frame(11.0f));
    ASSERT_NE(jp().GetTitles().Find(id), nullptr);
    EXPECT_TRUE(jp().GetTitles().Find(id)->Show);
    EXPECT_EQ(jp().mesh()->SpriteVertex.size(), 3);

    jp().UpdateMesh(scene.Frame(11.016f));
    EXPECT_EQ(jp().GetTitles().Find(id), nullptr);
    EXPECT_EQ(jp().mesh()->SpriteVertex.size(), 3);  // erased after the rebuild: gone at the next one
    jp().UpdateMesh(scene.Frame(11.032f));
    EXPECT_EQ(jp().mesh()->SpriteVertex.size(), 0);

    // Many cycles of many words reuse what the pools hold.
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 15; ++i) jp().ShowJumpWorld(JumpWorldType::WHITE, nullptr, 123, 0, 20.0f + static_cast<float>(round) * 2);
        jp().UpdateMesh(scene.Frame(20.0f + static_cast<float>(round) * 2));
        // 1.5 seconds after the start all 15 words expire, which returns them to the pools before
        // the next round begins.
        jp().UpdateMesh(scene.Frame(21.5f + static_cast<float>(round) * 2));
    }
    // 15 words of three digits need 15 titles and 45 quads at once. The totals include the single
    // word shown earlier, whose title and three quads were reused; without recycling the three
    // rounds would make 45 titles and 135 quads.
    EXPECT_EQ(jp().titlesMade(), 15u);
    EXPECT_EQ(jp().quadsMade(), 45u);
    EXPECT_EQ(jp().idleTitles(), 15u);
}

TEST_F(HudTest, AShortOrZeroAnimationTimeGivesOneSecond) {
    // 0 and 0.01 are both too short and are replaced by one second, whereas the 0.75 below is
    // kept. Init picks the value up, so it runs after each change.
    for (float t : {0.0f, 0.01f}) {
        scene.animation->AnimationTime = t;
        ASSERT_TRUE(scene.hud->Init());
        EXPECT_EQ(jp().ShowTime, 1.0f) << t;
    }
    scene.animation->AnimationTime = 0.75f;
    ASSERT_TRUE(scene.hud->Init());
    EXPECT_EQ(jp().ShowTime, 0.75f);
}

TEST_F(HudTest, ARecycledQuadForAMissingSpriteDrawsNothing) {
    jp().ShowJumpWorld(JumpWorldType::NONE, nullptr, "", 0, 0);
    jp().UpdateMesh(scene.Frame(0));
    jp().UpdateMesh(scene.Frame(2));  // expired, its quads back in the pool
    scene.atlas->DicJumpWord[JumpWorldType::NONE].HeadIDs = {999};
    jp().ShowJumpWorld(JumpWorldType::NONE, nullptr, "", 0, 3);
    // Index 0 is the word's own sprite, so 1 is its first head, the one with the missing id.
    const HUDVertexInfo* missing = LastWord()->VertexList.Get(1);
    EXPECT_EQ(missing->SpriteId, 999);
    // The quad comes from the pool still carrying the size and colours of an expired word. They
    // have to be cleared when the sprite is not found, or the old glyph would be drawn again.
    EXPECT_EQ(missing->Width, 0);
    EXPECT_EQ(missing->uv2RD, (Vector2{}));
    EXPECT_EQ(missing->clrRD, (Color32{0, 0, 0, 0}));
}

// Does not use the fixture, because the scene has to be broken before Init first runs.
TEST(HUDBehaviour, AFailedInitLeavesEveryEntryPointInert) {
    struct Case {
        const char* what;
        // A plain function pointer is enough, since the lambdas in the table capture nothing.
        void (*breakScene)(HudScene&);
    };
    for (auto c : {Case{"repeated kind", [](HudScene& s) { s.atlas->JumpWord.push_back(NumberKind(JumpWorldType::WHITE)); }},
                   Case{"repeated animation", [](HudScene& s) {
                            s.animation->AnimationAttributes = {AnimationAttribute{.name = "a"}, AnimationAttribute{.name = "a"}};
                        }},
                   Case{"missing sibling", [](HudScene& s) { s.world->DestroyImmediate(s.animation); }}}) {
        HudScene scene;
        c.breakScene(scene);
        LogCapture log;
        EXPECT_FALSE(scene.hud->Init()) << c.what;
        EXPECT_FALSE(scene.hud->IsInit()) << c.what;
        scene.hud->ShowJumpWorld(JumpWorldType::WHITE, nullptr, "12", 0);
        EXPECT_EQ(scene.hud->CreateHpTitle(HUDHpType::SmallRedHp, 1, 0, nullptr), std::nullopt) << c.what;
        scene.hud->SetHpRate(1, 0.5f);
        scene.hud->ShowHpTitle(1, true);
        scene.hud->Update();
        EXPECT_TRUE(log.ContainsSubstring("HUDBehaviour.ShowJumpWorld: the display is not initialised")) << c.what;
        // No context exists after a failed Init, so code that fetches it directly has to check for
        // null.
        EXPECT_EQ(scene.hud->HPContext(), nullptr);
    }
}

// Words share what they can within a frame (one projection per followed object, one pose per
// start time and kind). Against the direct computation for every word: several words over one
// object at different heights and start times, objects that move between frames, one destroyed.
TEST_F(HudTest, SharedProjectionsAndPosesMatchTheDirectComputationForEveryWord) {
    scene.animation->DefaultAnimation.AlphaCurve = {{0, 1}, {1, 0}};
    scene.animation->DefaultAnimation.ScaleCurve = {{0, 1}, {0.2f, 1.5f}, {1, 1}};
    scene.animation->DefaultAnimation.MoveYCurve = {{0, 0}, {1, 40}};
    std::vector<horde::engine::Transform*> targets;
    for (int i = 0; i < 3; ++i) {
        targets.push_back(scene.world->CreateGameObject("monster")->transform());
        targets.back()->SetPosition({9.0f + static_cast<float>(i), 0.5f * static_cast<float>(i), 0});
    }
    struct Shown {
        int32_t id;
        size_t target;  // 3: none
        float offsetY;
        float begin;
    };
    std::vector<Shown> shown;
    auto show = [&](size_t target, float offsetY, float begin) {
        // Index 3 stands for a word without an object, which is then expected to start from the
        // origin.
        jp().ShowJumpWorld(JumpWorldType::WHITE, target < 3 ? targets[target] : nullptr, -12, offsetY, begin);
        shown.push_back({jp().TitleId, target, offsetY, begin});
    };
    // Two start times, four targets and two heights make 16 words: eight share a start time and
    // four share an object, so shared results are used many times.
    for (float begin : {0.0f, 0.1f})
        for (size_t t = 0; t < 4; ++t)
            for (float offsetY : {0.0f, 0.5f}) show(t, offsetY, begin);

    Vector3 last[3];
    for (int frame = 0; frame < 3; ++frame) {
        const float now = 0.2f + 0.1f * static_cast<float>(frame);
        // The move would expose a projection kept over from the previous frame.
        if (frame == 1) targets[1]->SetPosition({12, -1, 0});
        if (frame == 2) {
            // The position is saved before the object is destroyed. Clearing the pointer makes the
            // loop below skip it, so the saved value stays the expected anchor.
            last[2] = targets[2]->position();
            scene.world->DestroyImmediate(targets[2]->gameObject());
            targets[2] = nullptr;
        }
        for (size_t t = 0; t < 3; ++t)
            if (targets[t]) last[t] = targets[t]->position();
        jp().UpdateMesh(scene.Frame(now));
        const AnimationAttribute& curves = scene.animation->DefaultAnimation;
        for (const Shown& s : shown) {
            const HUDTitle* title = jp().GetTitles().Find(s.id);
            ASSERT_NE(title, nullptr) << s.id;
            const Vector3 followed = s.target < 3 ? last[s.target] : Vector3{};
            // The height is added in world space before projecting, so two words over one object
            // land on different screen points even when the work for the object is shared.
            const Vector3 screen = scene.battleCamera->WorldToScreenPoint(followed + Vector3{0, s.offsetY, 0});
            const Vector3 anchor = scene.uiCamera->ScreenToWorldPoint(screen);
            const float t = now - s.begin;
            // The 5 is the factor for a screen 1080 wide, as in the curve test above.
            const float scale = curves.ScaleCurve.Evaluate(t) * 5;
            // Adding 0.5 before the cast rounds to the nearest value, where the cast alone would
            // cut the fraction off.
            const auto alpha = static_cast<uint8_t>(static_cast<double>(curves.AlphaCurve.Evaluate(t)) * 255.0 + 0.5);
            EXPECT_EQ(title->WorldPos, anchor) << frame << " " << s.id;
            for (const HUDVertexInfo* v : title->VertexList) {
                EXPECT_EQ(v->ScreenPos, (Vector2{screen.x, screen.y})) << frame << " " << s.id;
                // EXPECT_EQ compares floats exactly, without the tolerance of EXPECT_FLOAT_EQ. A
                // shared pose therefore has to give the very same number as evaluating the curve
                // for this word alone.
                EXPECT_EQ(v->Scale, scale) << frame << " " << s.id;
                EXPECT_EQ(v->Move, (Vector2{0, scale * curves.MoveYCurve.Evaluate(t)})) << frame << " " << s.id;
                EXPECT_EQ(v->clrLU.a, alpha) << frame << " " << s.id;
            }
        }
    }
}
