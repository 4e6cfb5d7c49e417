// The tutorial hole from a known rectangle through the UI camera, guide points, and the lift.
#include "UiFixture.h"
#include "engine/ui/RectTransformUtility.h"
#include "ui/common/CommonHelper.h"
#include "ui/common/UiScripts.h"
#include "ui/guide/GuidePoint.h"

namespace horde::ui::test {
namespace {

// Tests the tutorial mask, the guide points and the lift on a canvas seen through a camera, where
// canvas units, world units and screen pixels all differ. The fixture places the camera and the
// scaled canvas, and hands both to the guide code through script hooks that are removed again at
// the end. Hole shapes are read back from the mask's material, while clicks and the lift are
// checked through the event system.
class GuideTest : public UiTest {
protected:
    GuideTest() {
        // A camera canvas as the game sets it up: 1 canvas unit = 0.01 world units.
        GameObject* camGo = world.CreateGameObject("UICamera");
        camGo->transform()->SetLocalPosition({3, 2, -10});
        camera = camGo->AddComponent<UICamera>();
        // Half the view's height: 1920 canvas units * 0.01 = 19.2 world units, so the camera shows
        // exactly the whole canvas.
        camera->orthographicSize = 9.6f;
        canvas->renderMode = Canvas::RenderMode::ScreenSpaceCamera;
        canvas->worldCamera = camera;
        // The same (3, 2) as the camera keeps the canvas centred in view but away from the world
        // origin. A hole worked out from raw world positions would be off by (300, 200) canvas
        // units.
        canvasGo->transform()->SetLocalPosition({3, 2, 0});
        canvasGo->transform()->SetLocalScale({0.01f, 0.01f, 0.01f});
        UiScripts().getUiCanvas = [this] { return canvas; };
        UiScripts().getCamera = [this] { return camera; };
        RectTransform* m = MakeTarget("Mask", {1080, 1920});
        mask = m->gameObject()->AddComponent<UIGuideMask>();
        target = MakeRect("Button", {100, 100}, {200, 300, 0});
    }
    // The hooks capture this fixture, so they must go before it does.
    ~GuideTest() override { ResetUiScripts(); }

    UICamera* camera;
    UIGuideMask* mask;
    RectTransform* target;
};

TEST_F(GuideTest, CircleAndRectangleHolesInCanvasUnits) {
    ASSERT_TRUE(mask->material);
    EXPECT_NE(mask->material, Graphic::DefaultMaterial());  // its own copy
    CommonHelper::CreateGuideHole(mask, target, 1);
    Vector4 o = mask->material->GetVector("_Origin");
    EXPECT_EQ(mask->material->GetFloat("_MaskType"), 0);
    EXPECT_NEAR(o.x, 200, 1e-2f);
    EXPECT_NEAR(o.y, 300, 1e-2f);
    // For a circle, x and y are the centre and z the radius. Half the diagonal of a 100 x 100
    // button is sqrt(50^2 + 50^2) = 70.71, so the corners are inside the hole.
    EXPECT_NEAR(o.z, 70.7107f, 1e-2f);
    EXPECT_EQ(o.w, 20);
    CommonHelper::CreateGuideHole(mask, target, 2);
    o = mask->material->GetVector("_Origin");
    EXPECT_EQ(mask->material->GetFloat("_MaskType"), 1);
    // For a rectangle the same vector holds the left, bottom, right and top edges: 200 - 50, 300 -
    // 50, 200 + 50, 300 + 50.
    EXPECT_NEAR(o.x, 150, 1e-2f);
    EXPECT_NEAR(o.y, 250, 1e-2f);
    EXPECT_NEAR(o.z, 250, 1e-2f);
    EXPECT_NEAR(o.w, 350, 1e-2f);
    CommonHelper::CreateGuideHole(mask, target, 0);  // no such kind: nothing changes
    EXPECT_EQ(mask->material->GetFloat("_MaskType"), 1);
    CommonHelper::ResetGuideHole(mask);
    // A radius of 0 closes the hole.
    EXPECT_EQ(mask->material->GetVector("_Origin"), (Vector4{0, 0, 0, 20}));
    CommonHelper::CreateGuideHole(nullptr, target, 1);
}

TEST_F(GuideTest, ClickInsideTheHoleTellsTheScriptsAndDisableClears) {
    int clicks = 0;
    mask->OnClickTargetRect = [&] { ++clicks; };
    mask->CreateCircleMask(target);
    // The click needs screen pixels, so the target's world position is projected through the same
    // camera the mask uses.
    Vector2 inside = RectTransformUtility::WorldToScreenPoint(camera, target->transform()->position());
    Click(inside);
    Click({5, 5});
    EXPECT_EQ(clicks, 1);
    // Disabling drops both the target and the handler, so a later click cannot reach the handler
    // of a finished guide step.
    mask->SetEnabled(false);
    EXPECT_FALSE(mask->targetRect);
    EXPECT_FALSE(mask->OnClickTargetRect);
}

TEST_F(GuideTest, GuidePointsFindTheFirstItemAndRegister) {
    auto* point = world.CreateGameObject("Point")->AddComponent<GuidePoint>();
    point->guideItemList.resize(3);
    point->guideItemList[0].guideId = 1;
    point->guideItemList[1].guideId = 7;
    point->guideItemList[1].SetGuidePath("a/b");
    // Shares id 7 with the item before it but has no path, so the lookup shows which of the two
    // was returned.
    point->guideItemList[2].guideId = 7;
    EXPECT_EQ(point->GetItemByGuideId(7)->GetGuideItemParam().itemPath, "a/b");
    EXPECT_EQ(point->GetItemByGuideId(9), nullptr);
    int registered = 0, removed = 0;
    UiScripts().registGuidePoint = [&](GuidePoint* p) { registered += p == point; };
    UiScripts().removeGuidePoint = [&](GuidePoint* p) { removed += p == point; };
    point->RegistGuidePoint();
    point->RemoveGuidePoint();
    EXPECT_EQ(registered, 1);
    EXPECT_EQ(removed, 1);
    // Three items went in; once the point has been registered and removed, none are left.
    EXPECT_TRUE(point->GetGuideItemList().empty());
}

TEST_F(GuideTest, LiftRestoresWhatItFoundAndIgnoresADestroyedTarget) {
    auto* lift = world.CreateGameObject("Lift")->AddComponent<GuideInteractive>();
    auto* own = target->gameObject()->AddComponent<Canvas>();
    own->sortingOrder = 5;
    lift->target = target->gameObject();
    lift->Trigger();
    // By now the canvas already holds the lifted values. Recording them as the original would make
    // EndTrigger leave the order at 100 instead of 5.
    lift->Trigger();  // twice: still restores the original
    EXPECT_TRUE(own->overrideSorting);
    EXPECT_EQ(own->sortingOrder, 100);
    // A canvas that overrides its sorting needs its own raycaster, or the raised target would be
    // visible but could not be touched.
    EXPECT_NE(target->gameObject()->GetComponent<GraphicRaycaster>(), nullptr);
    lift->EndTrigger();
    EXPECT_FALSE(own->overrideSorting);
    EXPECT_EQ(own->sortingOrder, 5);
    lift->Trigger();
    world.DestroyImmediate(target->gameObject());
    // The target was destroyed while lifted, so the saved values have nothing to go back to and
    // the call must not reach for the old canvas.
    lift->EndTrigger();  // nothing to touch
}

TEST_F(GuideTest, LiftedButtonTakesTheTouchAboveTheMask) {
    RectTransform* button = MakeTarget("Lifted", {100, 100}, {-300, 0, 0});
    button->transform()->SetAsLastSibling();
    // Moved to the end after the button, so the mask is the later sibling and is hit first.
    mask->transform()->SetAsLastSibling();  // the mask covers the button
    Vector2 at = RectTransformUtility::WorldToScreenPoint(camera, button->transform()->position());
    EXPECT_EQ(events.Raycast(at), mask->gameObject());
    auto* lift = world.CreateGameObject("Lift")->AddComponent<GuideInteractive>();
    lift->target = button->gameObject();
    lift->Trigger();
    // Sibling order has not changed; the lifted sorting order alone puts the button in front.
    EXPECT_EQ(events.Raycast(at), button->gameObject());
    lift->EndTrigger();
    // This test gave the button no canvas, so ending the lift has to undo whatever the lift set
    // up, or the button would stay above the mask.
    EXPECT_EQ(events.Raycast(at), mask->gameObject());
}

}  // namespace
}  // namespace horde::ui::test
