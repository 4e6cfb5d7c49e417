// Greying and restoring, the localised text's fonts and material, unescaping, the blur, the
// overlapping row, the sorting override and the spinner.
#include <cmath>

#include "UiFixture.h"
#include "ui/common/UiScripts.h"
#include "ui/effects/TextPlusSdf.h"
#include "ui/effects/UIEffects.h"
#include "ui/effects/UIGray.h"

namespace horde::ui::test {
namespace {

// Exercises the visual effects with shader loading under the test's control: the fixture's loader
// only counts requests and keeps the completion callback, and Arrive later delivers the shader.
// The grey state, the script hooks and the global shader textures live outside the fixture, so
// they are reset around the tests that use them. Components that read their fields on activation
// are added to an inactive object, filled in and then switched on. Layout and rotation are
// compared with hand-worked numbers.
class EffectsTest : public UiTest {
protected:
    EffectsTest() {
        UIGray::Reset();
        // Keeping the callback instead of calling it leaves a gap between request and arrival, in
        // which a test can ungrey or destroy images. There is room for one callback, so a second
        // request would replace the first; loads shows whether that happened.
        UIGray::SetShaderLoader([this](const std::string& address, auto done) {
            ++loads;
            loadedAddress = address;
            pendingLoad = std::move(done);
        });
    }
    ~EffectsTest() override {
        UIGray::Reset();
        // The loader captures this fixture, so it must not outlive it.
        UIGray::SetShaderLoader(nullptr);
        // Hooks set by a test capture that test's locals and would dangle in the next one.
        ResetUiScripts();
    }
    void Arrive() {
        // The callback is moved out and the slot emptied before the call, so a second Arrive does
        // nothing and a load requested from inside the callback is not wiped out.
        auto done = std::move(pendingLoad);
        pendingLoad = nullptr;
        if (done) done(std::make_shared<Shader>(Shader{"UIImageGray", {}}), "");
    }

    int loads = 0;
    std::string loadedAddress;
    std::function<void(std::shared_ptr<Shader>, const std::string&)> pendingLoad;
};

TEST_F(EffectsTest, GreyTwiceUngreyOnceRestoresTextColours) {
    RectTransform* panel = MakeRect("Panel", {100, 100});
    auto* text = MakeRect("T", {10, 10}, {}, panel->transform())->gameObject()->AddComponent<Text>();
    auto* sdf = MakeRect("S", {10, 10}, {}, panel->transform())->gameObject()->AddComponent<SdfTextUGUI>();
    text->color = {1, 0, 0, 1};
    sdf->color = {0, 1, 0, 0.5f};
    UIGray::SetGray(panel->gameObject(), true);
    // A second greying must not record the grey as the original colour, or the single ungrey below
    // would bring back 0.25 instead of red.
    UIGray::SetGray(panel->gameObject(), true);
    EXPECT_EQ(text->color, (Color{0.25f, 0.25f, 0.25f, 1}));
    UIGray::SetGray(panel->gameObject(), false);
    EXPECT_EQ(text->color, (Color{1, 0, 0, 1}));
    EXPECT_EQ(sdf->color, (Color{0, 1, 0, 0.5f}));
}

TEST_F(EffectsTest, GreyMaterialIsMadeOnceAndAppliedWhenItArrives) {
    RectTransform* panel = MakeRect("Panel", {100, 100});
    auto* img = MakeTarget("I", {10, 10}, {}, panel->transform())->gameObject()->GetComponent<Image>();
    UIGray::SetGray(panel->gameObject(), true);
    // Asks again while the first load is still pending; it has to share that load, so the count
    // stays at 1.
    UIGray::SetGray(panel->gameObject(), true);
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(loadedAddress, "Assets/GameAsset/Shaders/CommonShader/UIImageGray.shader");
    // Until the shader arrives the image keeps its own material, so nothing is drawn with a
    // half-made one.
    EXPECT_FALSE(img->HasCustomMaterial());
    Arrive();
    ASSERT_TRUE(UIGray::grayMat());
    EXPECT_EQ(img->material(), UIGray::grayMat());
    UIGray::SetGray(panel->gameObject(), false);
    EXPECT_EQ(img->material(), Graphic::DefaultMaterial());
    UIGray::SetGray(panel->gameObject(), true);  // loaded: at once, no new load
    EXPECT_EQ(img->material(), UIGray::grayMat());
    EXPECT_EQ(loads, 1);
}

TEST_F(EffectsTest, LateGreyMaterialSparesUngreyedAndDestroyedImages) {
    RectTransform* a = MakeRect("A", {100, 100});
    RectTransform* b = MakeRect("B", {100, 100});
    auto* ia = MakeTarget("I", {10, 10}, {}, a->transform())->gameObject()->GetComponent<Image>();
    MakeTarget("J", {10, 10}, {}, b->transform());
    UIGray::SetGray(a->gameObject(), true);
    UIGray::SetGray(b->gameObject(), true);
    UIGray::SetGray(a->gameObject(), false);  // before the material arrived: the default material
    EXPECT_EQ(ia->material(), Graphic::DefaultMaterial());
    world.DestroyImmediate(b->gameObject());  // the panel closed
    // Two requests are outstanding: one image is no longer grey and the other no longer exists.
    // The arrival has to check both before applying anything, yet still keep the material for
    // later use.
    Arrive();
    EXPECT_EQ(ia->material(), Graphic::DefaultMaterial());
    EXPECT_TRUE(UIGray::grayMat());
}

TEST_F(EffectsTest, NotAShaderLogs) {
    RectTransform* panel = MakeTarget("P", {10, 10});
    UIGray::SetGray(panel->gameObject(), true);
    LogCapture log;
    // Called directly because Arrive delivers a valid shader; this is a load that finishes without
    // one.
    pendingLoad(nullptr, "");
    EXPECT_TRUE(log.Contains("can not found ImageGray shader..."));
    EXPECT_FALSE(UIGray::grayMat());
}

TEST_F(EffectsTest, ChineseKeepsTheFontWithoutAChineseFontButTakesItsSizes) {
    auto enFont = std::make_shared<SdfFontAsset>(SdfFontAsset{"English_Ordinary", std::make_shared<Material>()});
    UiScripts().getLanguage = [] { return std::string("ChineseSimplified"); };
    // Only the English font can be found, so a lookup for any other name, a Chinese font included,
    // returns null.
    UiScripts().getFontAsset = [&](std::string_view name) {
        return name == "English_Ordinary" ? enFont : nullptr;
    };
    UiScripts().getLocalizationString = [](std::string_view key) { return "L:" + std::string(key); };
    GameObject* go = world.CreateGameObject("Text");
    // Kept inactive while the fields are set, so that activation does not run on a half-filled
    // component.
    go->SetActive(false);
    auto* t = go->AddComponent<TextPlusSdf>();
    t->font = std::make_shared<SdfFontAsset>(SdfFontAsset{"LiberationSans SDF", std::make_shared<Material>()});
    t->Localization = true;
    t->Key = "hello";
    t->cn.min = 10;
    t->cn.max = 30;
    go->SetActive(true);  // no launcher here: creation leaves it raw, so run its creation steps
    // Activation alone has not looked the key up; the text is still empty until the steps below
    // run.
    EXPECT_EQ(t->text, "");
    t->RefreshText();
    t->AutoLoadFont();
    t->SetFont();
    EXPECT_EQ(t->font, enFont);  // swapped by name, and no Chinese font to replace it
    EXPECT_EQ(t->fontSize, 18);
    EXPECT_EQ(t->fontSizeMin, 10);
    // The 10 and 30 come from the cn settings, so the language's sizes apply even though its font
    // is missing.
    EXPECT_EQ(t->fontSizeMax, 30);
    EXPECT_EQ(t->text, "L:hello");
}

TEST_F(EffectsTest, OwnMaterialCopyCarriesKeywordsAndProperties) {
    auto font = std::make_shared<SdfFontAsset>(SdfFontAsset{"F", std::make_shared<Material>()});
    GameObject* go = world.CreateGameObject("Text");
    go->SetActive(false);
    auto* t = go->AddComponent<TextPlusSdf>();
    t->font = font;
    t->m_Outline = true;
    t->m_OutlineThickness = 0.2f;
    t->m_Underlay = true;
    t->m_UnderlayType = 2;
    t->m_UnderlayOffsetX = 1.5f;
    // Activation makes the copy and writes the outline and underlay fields into it, so they have
    // to be set before this.
    go->SetActive(true);
    ASSERT_TRUE(t->ownMaterial());
    EXPECT_NE(t->ownMaterial(), font->material);
    EXPECT_EQ(t->fontMaterial(), t->ownMaterial());
    // Holding the pointer keeps the first copy alive, both for the reference m and for the
    // comparison at the end: a freed copy could give its address to the new one and make them look
    // equal.
    std::shared_ptr<Material> copy = t->ownMaterial();
    const Material& m = *copy;
    EXPECT_TRUE(m.IsKeywordEnabled("OUTLINE_ON"));
    EXPECT_FLOAT_EQ(m.GetFloat("_OutlineWidth"), 0.2f);
    // Underlay type 2 selects the inner keyword, and the plain one must then be off.
    EXPECT_TRUE(m.IsKeywordEnabled("UNDERLAY_INNER"));
    EXPECT_FALSE(m.IsKeywordEnabled("UNDERLAY_ON"));
    EXPECT_FLOAT_EQ(m.GetFloat("_UnderlayOffsetX"), 1.5f);
    EXPECT_FALSE(font->material->IsKeywordEnabled("OUTLINE_ON"));  // the shared one is untouched
    t->m_Outline = false;
    t->m_Underlay = false;
    // Changing the fields does not touch the material; this call writes them over. It updates the
    // same copy, which is why m sees the result.
    t->RefreshProperty();
    EXPECT_FALSE(m.IsKeywordEnabled("OUTLINE_ON"));
    // The thickness field still holds 0.2, so switching the outline off has to write a width of 0
    // by itself.
    EXPECT_FLOAT_EQ(m.GetFloat("_OutlineWidth"), 0);
    EXPECT_FALSE(m.IsKeywordEnabled("UNDERLAY_INNER"));
    // A new font: the copy is remade from it.
    t->font = std::make_shared<SdfFontAsset>(SdfFontAsset{"G", std::make_shared<Material>()});
    t->RefreshMaterial();
    EXPECT_NE(t->ownMaterial(), copy);
    // The bound matches the three times the material was made or rewritten: activation,
    // RefreshProperty and RefreshMaterial.
    EXPECT_GE(t->meshPaddingUpdates(), 3);
}

TEST_F(EffectsTest, UnescapingNeverThrows) {
    struct Case { const char* in; const char* out; };
    for (auto c : {Case{"a\\nb", "a\nb"}, Case{"tab\\tend", "tab\tend"}, Case{"q\\\"x\\\\", "q\"x\\"},
                   Case{"\\u4e2d", "中"}, Case{"bad\\u12", "bad\\u12"}, Case{"bad\\uZZZZ", "bad\\uZZZZ"},
                   Case{"end\\", "end\\"}, Case{"\\q", "\\q"}, Case{"\\ud800", "\\ud800"}}) {
        EXPECT_EQ(TextExtentions::Unescape(c.in), c.out) << c.in;
    }
    auto* t = world.CreateGameObject("T")->AddComponent<SdfTextUGUI>();
    TextExtentions::SetTextEx(t, "x\\ny");
    EXPECT_EQ(t->text, "x\ny");
    // A null text must be ignored without a crash.
    TextExtentions::SetTextEx(nullptr, "x");
}

TEST_F(EffectsTest, BlurCopiesTheStaticBlurIntoItsOwnTexture) {
    auto blurred = std::make_shared<Texture>();
    blurred->name = "static blur";
    ShaderGlobals::SetTexture("_StaticBlurTexture", blurred);
    RectTransform* panel = MakeRect("Panel", {100, 100});
    auto* panelCanvas = panel->gameObject()->AddComponent<Canvas>();
    GameObject* go = MakeRect("Blur", {100, 100}, {}, panel->transform())->gameObject();
    go->SetActive(false);
    auto* raw = go->AddComponent<RawImage>();
    // The image and its material must be there before activation, because the blur writes its
    // colour and texture to them.
    raw->SetMaterial(std::make_shared<Material>());
    auto* blur = go->AddComponent<UIBlur>();
    blur->m_color = {0.5f, 0.5f, 0.5f, 1};
    go->SetActive(true);
    ASSERT_TRUE(blur->m_renderTextures);
    EXPECT_EQ(blur->m_renderTextures->name, "BlurRT");
    EXPECT_EQ(blur->m_renderTextures->copiedFrom, "static blur");
    // The image shows the blur's own copy, so a later change to the global texture does not alter
    // this panel.
    EXPECT_EQ(raw->texture, blur->m_renderTextures);
    // This canvas sits on the parent panel, not on the blur's object, so the blur has to look up
    // the hierarchy for it.
    EXPECT_TRUE(panelCanvas->enabled());
    EXPECT_TRUE(panelCanvas->overrideSorting);
    EXPECT_EQ(raw->material()->GetColor("_GrColor"), (Color{0.5f, 0.5f, 0.5f, 1}));
    // The global texture would otherwise remain set for whichever test runs next.
    ShaderGlobals::Clear();
}

TEST_F(EffectsTest, OverlappingRowSpacing) {
    RectTransform* row = MakeRect("Row", {400, 100});
    GameObject* card = world.CreateTemplate("Card");
    RectTransform::Ensure(card)->sizeDelta = {100, 100};
    auto* over = row->gameObject()->AddComponent<UIOverlapping>();
    over->itemTemp = card;
    over->content = row;
    over->Refresh(5);
    ASSERT_EQ(over->cache().size(), 5u);
    // Five cards of 100 in a row of 400: the last takes its full width and the other four share
    // the rest, (400 - 100) / 4 = 75.
    EXPECT_FLOAT_EQ(over->Spacing(5), 75);
    // Cards are laid from the right: the first sits at 4 * 75 = 300 and the last at 0.
    EXPECT_FLOAT_EQ(over->cache()[0]->transform()->localPosition().x, 300);
    EXPECT_FLOAT_EQ(over->cache()[4]->transform()->localPosition().x, 0);
    EXPECT_EQ(over->cache()[0]->transform()->GetSiblingIndex(), 0);  // drawn first, beneath
    over->maxCalculateSpaceNum = 3;
    // The limit of 3 replaces the count of 5: (400 - 100) / 2 = 150. Without the cap, gaps would
    // open between the cards.
    EXPECT_FLOAT_EQ(over->Spacing(5), 100);  // 150, capped at a card's width
    over->maxCalculateSpaceNum = 1;          // one card shares the width: no division by zero
    EXPECT_FLOAT_EQ(over->Spacing(5), 0);
    over->maxCalculateSpaceNum = -1;
    over->Refresh(2);
    // Shrinking from five cards to two hides the spare ones but keeps them in the cache for a
    // later, longer row.
    EXPECT_FALSE(over->cache()[3]->activeSelf());
    // A single card has no gaps to share the width, so the divisor 1 - 1 must not be reached.
    EXPECT_FLOAT_EQ(over->Spacing(1), 0);
}

TEST_F(EffectsTest, SortingOverrideAndSpinner) {
    GameObject* go = MakeRect("Sorted", {10, 10})->gameObject();
    go->SetActive(false);
    auto* s = go->AddComponent<UPUISortingOrder>();
    s->sortCount = 42;
    s->needGraphicRaycaster = true;
    go->SetActive(true);
    // The order is checked after a step, which gives the component's start-up and update a chance
    // to run.
    world.Step(0.02f);
    ASSERT_NE(go->GetComponent<Canvas>(), nullptr);
    EXPECT_EQ(go->GetComponent<Canvas>()->sortingOrder, 42);
    EXPECT_TRUE(go->GetComponent<Canvas>()->overrideSorting);
    EXPECT_EQ(s->SortingOrder, 42);
    EXPECT_NE(go->GetComponent<GraphicRaycaster>(), nullptr);

    auto* spin = world.CreateGameObject("Spin")->AddComponent<Rotate>();
    world.Step(0.5f);  // Start, then one update of 50 degrees
    EXPECT_NEAR(spin->angle.y, 50, 1e-3f);
    // 1000 s at 100 degrees a second is 100000 degrees, over 277 turns. The angle has to wrap into
    // 0 to 360, because a float that kept growing would lose precision and turn unevenly.
    for (int i = 0; i < 10000; ++i) world.Step(0.1f);
    EXPECT_GE(spin->angle.y, 0);
    EXPECT_LT(spin->angle.y, 360);
}

}  // namespace
}  // namespace horde::ui::test
