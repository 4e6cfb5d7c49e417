// The pager: page placement, snapping moves, flick page counts, automatic advance, and the empty and
// single-page pagers; navigation to an item.
#include <cmath>
#include <vector>

#include "UiFixture.h"
#include "engine/ui/ScrollRect.h"
#include "ui/scroll/UIScrollPage.h"

namespace horde::ui::test {
namespace {

// Drives a pager built over a real ScrollRect and checks where it comes to rest. Build wires up
// the objects but does not start the pager, so a test can set options first and then call Init,
// which creates the pages. Positions are normalised from 0 to 1, with page i of n at i / (n - 1)
// when horizontal. Page changes are collected in one list, and time passes in steps of 0.02 s.
class ScrollPageTest : public UiTest {
protected:
    UIScrollPage* Build(int items, PageScrollType type = PageScrollType::Horizontal) {
        root = MakeRect("Pager", {100, 100});
        RectTransform* viewport = MakeRect("Viewport", {100, 100}, {}, root->transform());
        // Counts at least one page, so an empty pager still has content as large as its viewport
        // and not a size of zero.
        content = MakeRect("Content", type == PageScrollType::Horizontal ? Vector2{100.0f * std::max(items, 1), 100}
                                                                          : Vector2{100, 100.0f * std::max(items, 1)},
                           {}, viewport->transform(), {0, 1});
        // The content's pivot is its top left corner, and (-50, 50) is that corner of the 100 x
        // 100 viewport, so scrolling starts at the first page.
        content->SetAnchoredPosition({-50, 50});
        scroll = root->gameObject()->AddComponent<ScrollRect>();
        scroll->content = content;
        scroll->viewport = viewport;
        scroll->horizontal = type == PageScrollType::Horizontal;
        scroll->vertical = !scroll->horizontal;
        temp = world.CreateTemplate("Page");
        RectTransform::Ensure(temp);
        pager = root->gameObject()->AddComponent<UIScrollPage>();
        pager->pageScrollType = type;
        pager->itemTemp = temp;
        pager->itemCount = items;
        pager->OnPageChange = [this](int p) { changes.push_back(p); };
        return pager;
    }
    void Run(float seconds) {
        int n = static_cast<int>(std::lround(seconds / 0.02f));
        for (int i = 0; i < n; ++i) world.Step(0.02f);
    }

    RectTransform* root = nullptr;
    RectTransform* content = nullptr;
    ScrollRect* scroll = nullptr;
    GameObject* temp = nullptr;
    UIScrollPage* pager = nullptr;
    std::vector<int> changes;
};

TEST_F(ScrollPageTest, PagePositions) {
    Build(5);
    EXPECT_EQ(pager->GetPages(5), (std::vector<float>{0, 0.25f, 0.5f, 0.75f, 1}));
    // Dividing by n - 1 would be a division by zero here.
    EXPECT_EQ(pager->GetPages(1), std::vector<float>{0});  // one page sits at 0
    EXPECT_TRUE(pager->GetPages(0).empty());
    pager->pageScrollType = PageScrollType::Vertical;
    // Vertical scroll positions run from 1 at the top to 0 at the bottom, so the order is
    // reversed.
    EXPECT_EQ(pager->GetPages(5), (std::vector<float>{1, 0.75f, 0.5f, 0.25f, 0}));
}

TEST_F(ScrollPageTest, InitCreatesPagesAndJumpsClamped) {
    Build(5);
    int created = 0;
    pager->OnItemCreate = [&](int, GameObject*) { ++created; };
    // Page 2 of five sits at 2 / 4 = 0.5, where the pager should be straight after Init.
    pager->startPage = 2;
    ASSERT_TRUE(pager->Init());
    EXPECT_EQ(created, 5);
    EXPECT_EQ(content->transform()->childCount(), 5);
    EXPECT_NEAR(pager->Position(), 0.5f, 1e-5f);
    pager->MomentToPage(9);
    EXPECT_EQ(pager->currentPage, 4);
    EXPECT_NEAR(pager->Position(), 1, 1e-5f);
    EXPECT_EQ(changes.back(), 4);
    pager->ResetScroll(true);
    // A reset must not add a second set: five pages, not ten.
    EXPECT_EQ(content->transform()->childCount(), 5);
}

TEST_F(ScrollPageTest, MovesInAStraightLineOverMoveTime) {
    Build(5);
    pager->Init();
    pager->ScrollToPage(2);
    // The whole move takes 0.3 s, 15 steps of 0.02 s, so the position is 8 / 15 of the way to 0.5,
    // about 0.267.
    Run(0.16f);  // 8 of 15 steps
    EXPECT_NEAR(pager->Position(), 0.5f * 8 / 15, 1e-4f);
    Run(0.3f);
    EXPECT_NEAR(pager->Position(), 0.5f, 1e-5f);
    EXPECT_FALSE(pager->isMoving);
    pager->ScrollToPage(-3);  // clamped
    // The current page changes in the call, before the content has moved.
    EXPECT_EQ(pager->currentPage, 0);
}

TEST_F(ScrollPageTest, FlickPageCounts) {
    Build(5);
    pager->Init();
    PointerEventData e;
    struct Case { float duration; float moveTo; int expected; };
    // 0.2 s: 5 pages capped at 4; 0.45 s: 2 pages; 2 s: the nearest; 0 s: the fastest flick.
    for (auto c : {Case{0.2f, 0.1f, 4}, Case{0.45f, 0.1f, 2}, Case{2.0f, 0.3f, 1}, Case{0.0f, 0.1f, 4}}) {
        pager->MomentToPage(0);
        pager->OnBeginDrag(e);
        // Moved after OnBeginDrag, so the pager sees a shift from where the drag began. For the
        // quick drags only its direction matters; in the 2 s case 0.3 is nearest to page 1 at
        // 0.25.
        scroll->SetHorizontalNormalizedPosition(c.moveTo);
        Run(c.duration);
        pager->OnEndDrag(e);
        EXPECT_EQ(pager->currentPage, c.expected) << c.duration;
    }
    // Backwards from the last page.
    pager->MomentToPage(4);
    pager->OnBeginDrag(e);
    scroll->SetHorizontalNormalizedPosition(0.9f);
    Run(0.45f);
    pager->OnEndDrag(e);
    // The same 0.45 s counts two pages again, this time backwards: 4 - 2 = 2.
    EXPECT_EQ(pager->currentPage, 2);
}

TEST_F(ScrollPageTest, ZeroDurationIsTheFastestFlick) {
    Build(5);
    pager->Init();
    EXPECT_EQ(pager->CalculateMinDistancePage(0), 0);  // no movement: stays
    scroll->SetHorizontalNormalizedPosition(0.3f);
    // The nearest page to 0.3 would be 1; a duration of zero has to count as a very fast flick and
    // not be divided by.
    EXPECT_EQ(pager->CalculateMinDistancePage(0), 4);
    EXPECT_EQ(pager->CalculateMinDistancePage(-1), 4);
}

TEST_F(ScrollPageTest, AutoAdvanceCyclesAndADragRestartsTheWait) {
    Build(5);
    pager->Init();
    pager->IsAutoScroll = true;
    // Fewer than the five pages built, so the cycle turns back after page 2.
    pager->pageCount = 3;
    changes.clear();
    Run(6.1f);
    // One change every 2 s, at 2, 4 and 6 s, with the third wrapping to page 0.
    EXPECT_EQ(changes, (std::vector<int>{1, 2, 0}));
    PointerEventData e;
    // Leaves 0.5 s of the wait. If the wait ran on through the 1 s drag, a change would come too
    // early.
    Run(1.5f);
    pager->OnBeginDrag(e);
    Run(1.0f);
    pager->OnEndDrag(e);  // slow drag: snaps back, and the wait starts again
    // Cleared after the drag, because the snap back may itself report a page.
    changes.clear();
    // Just short of the 2 s wait counted from the end of the drag; the 0.2 s below carries it
    // past.
    Run(1.9f);
    EXPECT_TRUE(changes.empty());
    Run(0.2f);
    EXPECT_EQ(changes, std::vector<int>{1});
}

TEST_F(ScrollPageTest, EmptyAndOversizedPageCountsAreSafe) {
    Build(0);
    pager->Init();
    pager->IsAutoScroll = true;
    // An automatic advance over zero pages has no next page, so neither it nor the direct calls
    // may report a change.
    pager->pageCount = 0;
    pager->MomentToPage(3);
    pager->ScrollToPage(3);
    Run(5);
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(pager->GetClosest(), 0);
    // Build overwrites the fixture's pointers, and the old pager would go on stepping in the same
    // world and writing to the same list.
    world.DestroyImmediate(root->gameObject());
    Build(2);
    pager->Init();
    pager->IsAutoScroll = true;
    pager->pageCount = 9;  // beyond the pages: targets are clamped
    // About four waits of 2 s, enough to ask for pages past the last one, which is 1.
    Run(8.01f);
    for (int p : changes) EXPECT_LE(p, 1);
    EXPECT_TRUE(std::isfinite(pager->Position()));
}

TEST_F(ScrollPageTest, SinglePageSitsAtZero) {
    Build(1);
    pager->Init();
    EXPECT_EQ(pager->pages, std::vector<float>{0});
    pager->ScrollToPage(1);
    Run(1);
    EXPECT_EQ(pager->currentPage, 0);
    // One page leaves no distance to scroll, and a position divided by that zero would be NaN.
    EXPECT_TRUE(std::isfinite(pager->Position()));
}

TEST_F(ScrollPageTest, NavigationCentresTheItemAndSurvivesAFullSizeContent) {
    RectTransform* view = MakeRect("Nav", {100, 100});
    RectTransform* vp = MakeRect("Viewport", {100, 100}, {}, view->transform());
    RectTransform* c = MakeRect("Content", {500, 100}, {}, vp->transform(), {0, 1});
    c->SetAnchoredPosition({-50, 50});
    RectTransform* item = MakeRect("Item", {100, 100}, {350, -50, 0}, c->transform());  // the fourth of five
    auto* s = view->gameObject()->AddComponent<ScrollRect>();
    s->content = c;
    s->viewport = vp;
    s->vertical = false;
    auto* nav = view->gameObject()->AddComponent<ScrollViewNevigation>();
    nav->scrollRect = s;
    nav->viewport = vp;
    nav->content = c;
    // To centre the item, the view's left edge must be at 350 - 50 = 300. The content can travel
    // 500 - 100 = 400, so the position is 300 / 400 = 0.75.
    EXPECT_NEAR(nav->TargetFor(item).x, 0.75f, 1e-5f);
    nav->Nevigate(item);
    // Gives the move 0.4 s to finish before the position is read.
    for (int i = 0; i < 20; ++i) world.Step(0.02f);
    EXPECT_NEAR(s->horizontalNormalizedPosition(), 0.75f, 1e-4f);
    c->sizeDelta = {100, 100};  // no room to scroll: the position stays, never NaN
    Vector2 t = nav->TargetFor(item);
    EXPECT_TRUE(std::isfinite(t.x) && std::isfinite(t.y));
    // A missing item must be ignored, since scripts may ask for one that is not there.
    ScrollViewNevigationLuaHelper::Nevigate(view->gameObject(), nullptr);
}

}  // namespace
}  // namespace horde::ui::test
