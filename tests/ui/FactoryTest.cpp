// Widgets built from numbers, as the scripts build the demo's UI scene: what each builder makes,
// that the widgets work under pointer input, and that a missing parent makes nothing.
#include "UiFixture.h"
#include "engine/ui/ScrollRect.h"
#include "ui/buttons/ToggleButton.h"
#include "ui/common/CommonHelper.h"
#include "ui/factory/UIFactory.h"
#include "ui/guide/GuidePoint.h"
#include "ui/scroll/UIMultiScroller.h"
#include "ui/scroll/UIScrollPage.h"

namespace horde::ui::test {
namespace {

using F = UIFactory;
using UIFactoryTest = UiTest;

// Builds widgets through the factory's numeric calls, then works them with simulated pointer and
// wheel events to show that the parts were wired together. Offsets are measured from the parent's
// centre and the canvas centre is at (540, 960) on screen, which is how the click positions are
// worked out. Missing or unsuitable parents must give null or false instead of a half-built
// widget.
TEST_F(UIFactoryTest, RefusesAMissingParentOrGroup) {
    GameObject* bare = world.CreateGameObject("NoRect");
    EXPECT_EQ(F::CreateImage(nullptr, "I", 0, 0, 1, 1, 1, 1, 1, 1), nullptr);
    EXPECT_EQ(F::CreateRect(bare, "R", 0, 0, 1, 1), nullptr);
    EXPECT_EQ(F::CreateList(nullptr, "L", 0, 0, 100, 100, 100, 10, 0, 3, 1, 1, 1), nullptr);
    EXPECT_EQ(F::CreateToggle(canvasGo, "T", 0, 0, 10, 10), nullptr);  // not a group
    EXPECT_EQ(F::CreateGuideMask(nullptr, "M"), nullptr);
    EXPECT_FALSE(F::SetText(nullptr, "x"));
    EXPECT_FALSE(F::SetColor(bare, 1, 1, 1, 1));
}

TEST_F(UIFactoryTest, CanvasMakesOneUiCamera) {
    GameObject* a = F::CreateCanvas("A", 3);
    // The second canvas is here for the camera count: if each canvas made its own, the loop below
    // would find two.
    F::CreateCanvas("B", 0);
    ASSERT_TRUE(a && a->GetComponent<Canvas>() && a->GetComponent<GraphicRaycaster>());
    EXPECT_EQ(a->GetComponent<Canvas>()->sortingOrder, 3);
    int cameras = 0;
    for (GameObject* root : world.roots()) cameras += root->GetName() == "UICamera";
    EXPECT_EQ(cameras, 1);
}

TEST_F(UIFactoryTest, ListRecyclesAThousandRowsUnderTheWheel) {
    // View 400 x 300 centred at (540, 960): rows of 40 + 10, 8 lines live.
    GameObject* list = F::CreateList(canvasGo, "List", 0, 0, 400, 300, 400, 40, 10, 8, 1, 1, 1);
    auto* scroller = list->GetComponent<UIMultiScroller>();
    std::vector<int> created;
    // Set before SetDataCount, so that the first rows already go through the handler and get their
    // text.
    scroller->OnItemCreate = [&](int i, GameObject* item) {
        created.push_back(i);
        F::SetText(item, "Row " + std::to_string(i));
    };
    scroller->SetDataCount(1000);
    world.Step(0.02f);
    // A thousand rows of data, yet only the eight line objects exist; scrolling reuses them.
    EXPECT_EQ(scroller->Count(), 8);
    EXPECT_EQ(created.front(), 0);
    events.Scroll({540, 960}, {0, -3});  // three notches down: three rows
    world.Step(0.02f);
    // A row takes 40 + 10 = 50 units, so three rows are 150 units of travel.
    EXPECT_EQ(scroller->FirstVisibleLine(), 3);
    EXPECT_EQ(scroller->GetItemByIndex(10)->GetComponentInChildren<Text>()->text, "Row 10");
}

TEST_F(UIFactoryTest, TogglesFormARadioGroupAndTheGuideHoleTakesTheClick) {
    GameObject* group = F::CreateToggleGroup(canvasGo, "Tabs", 0, -400, 600, 100);
    GameObject* t1 = F::CreateToggle(group, "T1", -150, 0, 100, 80);
    GameObject* t2 = F::CreateToggle(group, "T2", 150, 0, 100, 80);
    ASSERT_TRUE(t1 && t2);
    // The group's centre is at (540, 960 - 400) and the toggle lies 150 to its left: (390, 560).
    Click({390, 560});
    EXPECT_EQ(t1->GetComponent<ToggleButton>()->GetState(), ToggleButton::E_State::Checked);
    Click({690, 560});
    // No click touched the first toggle again; the group unchecked it when the second was chosen.
    EXPECT_EQ(t1->GetComponent<ToggleButton>()->GetState(), ToggleButton::E_State::UnChecked);
    EXPECT_EQ(t2->GetComponent<ToggleButton>()->GetState(), ToggleButton::E_State::Checked);
    EXPECT_TRUE(t2->transform()->Find("Checked")->gameObject()->activeSelf());

    GameObject* button = F::CreateImage(canvasGo, "Button", 0, 500, 200, 100, 1, 1, 0, 1);
    GameObject* maskGo = F::CreateGuideMask(canvasGo, "Mask");
    auto* mask = maskGo->GetComponent<UIGuideMask>();
    int clicks = 0;
    mask->OnClickTargetRect = [&] { ++clicks; };
    CommonHelper::CreateGuideHole(mask, RectTransform::Of(button), 2);
    // The hole is only drawn: over the button the mask is still hit first, and it reports clicks
    // in the hole through OnClickTargetRect.
    EXPECT_EQ(events.Raycast({540, 1460}), maskGo);  // the mask takes every touch
    Click({540, 1460});
    // The hole spans x 440 to 640 and y 1410 to 1510, so this click reaches the mask but must not
    // count.
    Click({690, 560});  // outside the hole
    EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace horde::ui::test
