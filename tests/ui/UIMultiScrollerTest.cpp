// The recycling list: layout positions, the window of live items and their re-use, the deferred
// fill, insert and delete, moving, and the malformed inputs it must survive.
#include <algorithm>
#include <vector>

#include "UiFixture.h"
#include "engine/ui/ScrollRect.h"
#include "ui/scroll/UIMultiScroller.h"

namespace horde::ui::test {
namespace {

// Builds a scrolling list under the overlay canvas and checks which data indices have live items,
// where they sit and which objects are re-used. Each test calls Build first, since it fills the
// shared pointers the helpers and assertions read, then SetDataCount to size the content. Most
// then step the world once so that the first window appears. Scrolling moves the content and steps
// again, after which Live gives the indices on show and created the ones announced through
// OnItemCreate. Tests clear created before the action they measure, so that earlier fills do not
// count.
class MultiScrollerTest : public UiTest {
protected:
    // A vertical list: viewport of the given size, content stretched across it and pinned to its
    // top, items 100 x 100 with a mark child.
    UIMultiScroller* Build(Vector2 viewSize, int perLine, int viewLines, Arrangement arrangement = Arrangement::Vertical) {
        view = MakeRect("List", viewSize, {}, nullptr, {0, 1});
        scroll = view->gameObject()->AddComponent<ScrollRect>();
        content = MakeRect("Content", {0, 0}, {}, view->transform(), {0, 1});
        if (arrangement == Arrangement::Vertical) {
            // Anchors spread over the parent's width with a zero sizeDelta make the content
            // exactly as wide as the viewport. The horizontal branch does the same with the
            // height, pinned to the left edge.
            content->anchorMin = {0, 1};
            content->anchorMax = {1, 1};
            content->sizeDelta = {0, 0};
        } else {
            content->anchorMin = {0, 0};
            content->anchorMax = {0, 1};
            content->sizeDelta = {0, 0};
        }
        content->SetAnchoredPosition({0, 0});
        scroll->content = content;
        scroll->horizontal = arrangement == Arrangement::Horizontal;
        scroll->vertical = arrangement == Arrangement::Vertical;

        prefab = world.CreateTemplate("Item");
        RectTransform* pr = RectTransform::Ensure(prefab);
        pr->pivot = {0, 1};
        pr->anchorMin = pr->anchorMax = {0, 1};
        GameObject* mark = world.CreateGameObject("Mark", prefab->transform());
        mark->SetActive(false);
        prefab->AddComponent<UIMultiScrollIndex>()->nodeCheckedFrame = mark;

        scroller = view->gameObject()->AddComponent<UIMultiScroller>();
        scroller->_movement = arrangement;
        scroller->maxPerLine = perLine;
        scroller->viewCount = viewLines;
        // With 100-unit cells this gives the step of 105 that the expected positions and scroll
        // offsets are built from.
        scroller->spacingX = scroller->spacingY = 5;
        scroller->_Padding.top = 10;
        scroller->itemPrefab = prefab;
        scroller->_content = content;
        scroller->_ScrollRect = scroll;
        scroller->OnItemCreate = [this](int index, GameObject*) { created.push_back(index); };
        return scroller;
    }
    // Sorted because the item list follows creation and recycling, not the data index. A
    // duplicated index stays in the result, so comparing with Range catches doubles as well as
    // gaps.
    std::vector<int> Live() const {
        std::vector<int> out;
        for (GameObject* go : scroller->GetItemList()) out.push_back(go->GetComponent<UIMultiScrollIndex>()->Index());
        std::sort(out.begin(), out.end());
        return out;
    }
    static std::vector<int> Range(int from, int to) {  // [from, to)
        std::vector<int> out;
        for (int i = from; i < to; ++i) out.push_back(i);
        return out;
    }
    // A positive y moves the content up, towards later lines. The step afterwards gives the
    // scroller a frame to react. Line n reaches the top edge at 10 + 105 * n, the 10 being the top
    // padding.
    void ScrollTo(float y) {
        content->SetAnchoredPosition({0, y});
        world.Step(0.02f);
    }

    RectTransform* view = nullptr;
    RectTransform* content = nullptr;
    ScrollRect* scroll = nullptr;
    GameObject* prefab = nullptr;
    UIMultiScroller* scroller = nullptr;
    std::vector<int> created;
};

TEST_F(MultiScrollerTest, ContentSizeAndPositions) {
    Build({525, 600}, 5, 6);
    scroller->SetDataCount(23);
    EXPECT_FLOAT_EQ(content->size().y, 10 + 500 + 20);  // 5 lines
    EXPECT_EQ(scroller->GetPosition(7), (Vector3{105 * 2, -10 - 105, 0}));
    scroller->SetDataCount(1);
    EXPECT_FLOAT_EQ(content->size().y, 110);  // one line: no spacing
    scroller->SetDataCount(0);
    EXPECT_FLOAT_EQ(content->size().y, 10);
}

TEST_F(MultiScrollerTest, HorizontalGridSwapsTheAxes) {
    Build({600, 525}, 5, 6, Arrangement::Horizontal);
    scroller->_Padding.left = 7;
    scroller->SetDataCount(12);
    EXPECT_EQ(scroller->GetPosition(7), (Vector3{7 + 105, -10 - 105 * 2, 0}));
    EXPECT_FLOAT_EQ(content->size().x, 7 + 300 + 10);  // 3 columns of lines
}

TEST_F(MultiScrollerTest, ComputedCounts) {
    struct Case { float viewHeight; float contentWidth; int perLine; int viewCount; };
    // (view + 5 - 10) / 105 rounds halves to even: 2.5 -> 2, 3.5 -> 4; per line truncates.
    for (auto c : {Case{267.5f, 525, 5, 4}, Case{372.5f, 525, 5, 6}, Case{600, 519, 4, 8},
                   Case{600, 50, 1, 8} /* narrower than one cell: still one per line */}) {
        // Expected viewCount is the rounded number of lines plus 2: a height of 600 gives 595 /
        // 105 = 5.67, so 6, then 8. Per line, 519 gives 524 / 105 = 4.99, which truncates to 4.
        Build({c.contentWidth, c.viewHeight}, 0, 0);
        scroller->SetDataCount(10);
        EXPECT_EQ(scroller->maxPerLine, c.perLine) << c.viewHeight << " " << c.contentWidth;
        EXPECT_EQ(scroller->viewCount, c.viewCount) << c.viewHeight << " " << c.contentWidth;
        // The next pass builds another list and overwrites the fixture pointers, so this one has
        // to go while view still refers to it.
        world.DestroyImmediate(view->gameObject());
    }
}

TEST_F(MultiScrollerTest, ScrollingRecyclesTheLineThatLeftForTheLineThatCame) {
    Build({525, 600}, 5, 6);
    scroller->SetDataCount(100);
    world.Step(0.02f);  // Start: the first window
    EXPECT_EQ(Live(), Range(0, 30));
    std::vector<GameObject*> firstLine;
    for (int i = 0; i < 5; ++i) firstLine.push_back(scroller->GetItemByIndex(i));
    created.clear();
    ScrollTo(10 + 105);  // one line down
    EXPECT_EQ(scroller->FirstVisibleLine(), 1);
    EXPECT_EQ(Live(), Range(5, 35));
    EXPECT_EQ(created, Range(30, 35));
    std::vector<GameObject*> newLine;
    for (int i = 0; i < 5; ++i) newLine.push_back(scroller->GetItemByIndex(30 + i));
    // Which recycled object gets which new index does not matter here, so both lines are compared
    // as sets of pointers.
    std::sort(firstLine.begin(), firstLine.end());
    std::sort(newLine.begin(), newLine.end());
    EXPECT_EQ(newLine, firstLine);  // the same objects, re-used
    EXPECT_EQ(scroller->GetItemByIndex(32)->GetName(), "Scroll32");
    EXPECT_EQ(scroller->GetItemByIndex(32)->transform()->localPosition(), scroller->GetPosition(32));
    ScrollTo(10 + 105 * 3 + 50);  // two more lines at once
    EXPECT_EQ(Live(), Range(15, 45));
    // Nothing is left in the pool: the objects freed by the lines that left were all taken by the
    // lines that came.
    EXPECT_EQ(scroller->UnusedCount(), 0u);
    ScrollTo(0);
    EXPECT_EQ(Live(), Range(0, 30));
    EXPECT_EQ(scroller->GetItemByIndex(7)->GetName(), "Scroll07");
}

TEST_F(MultiScrollerTest, DeferredFillOneEveryIntervalThenCreateOverOnce) {
    Build({525, 600}, 4, 3);
    scroller->intervalFrame = 2;
    int over = 0;
    scroller->OnFuncCreateOver = [&] { ++over; };
    scroller->SetDataCount(40);
    std::vector<size_t> counts;
    // counts[f] is taken after frame f + 1, so counts[22] is frame 23. The extra frames show that
    // the list stops at 4 * 3 = 12 items and that the callback does not fire again.
    for (int f = 0; f < 26; ++f) {
        world.Step(0.02f);
        counts.push_back(scroller->GetItemList().size());
    }
    // Frame 1 creates the first, then one every second frame: 12 items by frame 23.
    EXPECT_EQ(counts[0], 1u);
    EXPECT_EQ(counts[1], 1u);
    EXPECT_EQ(counts[2], 2u);
    EXPECT_EQ(counts[22], 12u);
    EXPECT_EQ(counts[25], 12u);
    EXPECT_EQ(over, 1);
    EXPECT_EQ(Live(), Range(0, 12));
}

TEST_F(MultiScrollerTest, ResetDropsQueuedCreationsAndNeverShowsAnIndexTwice) {
    Build({525, 600}, 4, 3);
    scroller->intervalFrame = 2;
    scroller->SetDataCount(40);
    world.Step(0.02f);
    world.Step(0.02f);
    // Two frames at an interval of 2 have created just one of the 12 items, so the reset happens
    // with creations still waiting.
    ASSERT_GT(scroller->QueuedCreations(), 0u);
    scroller->SetDataCount(3);
    scroller->ResetScroller();
    // Every item went back to the pool, the old queue is gone; the new queue holds 0..2 once each.
    EXPECT_EQ(scroller->QueuedCreations(), 3u);
    for (int f = 0; f < 12; ++f) world.Step(0.02f);
    EXPECT_EQ(Live(), Range(0, 3));
    // Refreshing twice would expose an index being filled again although it already has an item.
    scroller->ForceUpdateItems();
    scroller->ForceUpdateItems();
    EXPECT_EQ(Live(), Range(0, 3));
}

TEST_F(MultiScrollerTest, DeleteShiftsTheItemsAfterAndFillsTheEnd) {
    Build({525, 600}, 1, 12);
    scroller->SetDataCount(40);
    world.Step(0.02f);
    ScrollTo(10 + 105 * 5);
    ASSERT_EQ(Live(), Range(5, 17));
    // The pointers are taken before the delete because indices shift afterwards: the object at 8
    // becomes 7, and so on up to 16, which becomes 15.
    GameObject* was8 = scroller->GetItemByIndex(8);
    GameObject* was7 = scroller->GetItemByIndex(7);
    created.clear();
    scroller->DelItem(7);
    EXPECT_EQ(Live(), Range(5, 17));
    EXPECT_EQ(scroller->GetItemByIndex(7), was8);
    EXPECT_EQ(scroller->GetItemByIndex(16), was7);  // through the pool
    // Only the freed slot at the end is announced. The shifted items keep their objects and do not
    // go through OnItemCreate.
    EXPECT_EQ(created, std::vector<int>{16});
    EXPECT_EQ(scroller->DataCount(), 39);
}

TEST_F(MultiScrollerTest, InsertAndDeleteOutsideTheDataLogAndChangeNothing) {
    Build({525, 600}, 5, 6);
    scroller->SetDataCount(10);
    world.Step(0.02f);
    LogCapture log;
    scroller->DelItem(-1);
    scroller->DelItem(10);
    scroller->AddItem(11);
    scroller->AddItem(-2);
    EXPECT_TRUE(log.Contains("删除错误:-1"));
    EXPECT_TRUE(log.Contains("删除错误:10"));
    EXPECT_EQ(log.Count("添加错误:11") + log.Count("添加错误:-2"), 2u);
    EXPECT_EQ(scroller->DataCount(), 10);
    EXPECT_EQ(Live(), Range(0, 10));
    // A valid insert after the rejected ones shows that they left the list usable. The window
    // holds 30, so all 11 items are live without another step.
    scroller->AddItem(3);
    EXPECT_EQ(scroller->DataCount(), 11);
    EXPECT_EQ(Live(), Range(0, 11));
    EXPECT_EQ(scroller->GetItemByIndex(3)->GetName(), "Scroll03");
}

TEST_F(MultiScrollerTest, RefreshesStayInsideTheDataCount) {
    Build({525, 600}, 5, 6);
    scroller->SetDataCount(30);
    world.Step(0.02f);
    // The count shrinks while items 12 to 29 are still live, so the refreshes have to drop them
    // and must not announce an index past the new end.
    scroller->SetDataCount(12);
    created.clear();
    scroller->ForceUpdateItems();
    scroller->UpdateAllItem();
    EXPECT_EQ(Live(), Range(0, 12));
    for (int i : created) EXPECT_LT(i, 12);
}

TEST_F(MultiScrollerTest, DestroyedItemsLeaveTheLists) {
    Build({525, 600}, 5, 6);
    scroller->SetDataCount(10);
    world.Step(0.02f);
    // One item is destroyed behind the scroller's back and the other through its own method. Both
    // must leave the item list, taking it from 10 to 8.
    world.DestroyImmediate(scroller->GetItemByIndex(4));
    scroller->DestroyItem(scroller->GetItemByIndex(5));
    EXPECT_EQ(scroller->GetItemList().size(), 8u);
    scroller->ForceUpdateItems();  // the gaps are filled again
    EXPECT_EQ(Live(), Range(0, 10));
}

TEST_F(MultiScrollerTest, ZeroStepLogsAndBuildsNothing) {
    Build({525, 600}, 5, 6);
    // Cell height plus spacing is the line step that positions are divided by, so 0 leaves no
    // valid window. Each entry point below has to cope with that, not just the first fill.
    scroller->cellHeight = 0;
    scroller->spacingY = 0;
    LogCapture log;
    scroller->SetDataCount(10);
    world.Step(0.02f);
    scroller->ForceUpdateItems();
    scroller->MoveToIndex(7);
    EXPECT_TRUE(scroller->GetItemList().empty());
    EXPECT_TRUE(log.ContainsSubstring("cell size plus spacing is 0"));
}

TEST_F(MultiScrollerTest, MoveToLineChoosesTopNormalOrBottom) {
    Build({525, 300}, 2, 4);
    scroller->SetDataCount(10);  // 5 lines, content 10 + 500 + 20 = 530
    world.Step(0.02f);
    scroller->MoveToLine(3);  // 3 < 10: the normal path, capped at content - view
    EXPECT_FLOAT_EQ(content->anchoredPosition().y, 230);
    scroller->MoveToLine(1);
    EXPECT_FLOAT_EQ(content->anchoredPosition().y, 115);
    EXPECT_EQ(Live(), Range(2, 10));
    scroller->MoveToTop();
    EXPECT_FLOAT_EQ(content->anchoredPosition().y, 0);
    scroller->maxPerLine = 1;
    // Setting the count again recomputes the content for one item per line: 10 + 1000 + 45 = 1055,
    // so the bottom offset is 755.
    scroller->SetDataCount(10);
    scroller->MoveToLine(9);  // 9 >= 10 - 1: the bottom
    EXPECT_FLOAT_EQ(content->anchoredPosition().y, content->size().y - 300);
    scroller->MoveToIndex(4, true);
    EXPECT_EQ(scroller->CheckedIndex(), 4);
    EXPECT_TRUE(scroller->GetScrollIndex(4)->IsChecked());
}

TEST_F(MultiScrollerTest, CheckingMarksOneItem) {
    Build({525, 600}, 5, 6);
    scroller->SetDataCount(10);
    world.Step(0.02f);
    scroller->CheckedItem(3);
    // The second check comes from the item, not the scroller, and must still clear the mark on 3
    // and update the scroller's CheckedIndex.
    scroller->GetScrollIndex(6)->CheckedAndNotify();
    EXPECT_EQ(scroller->CheckedIndex(), 6);
    int marked = 0;
    for (GameObject* go : scroller->GetItemList()) marked += go->GetComponent<UIMultiScrollIndex>()->IsChecked();
    EXPECT_EQ(marked, 1);
    EXPECT_TRUE(scroller->GetScrollIndex(6)->IsChecked());
}

TEST_F(MultiScrollerTest, MissingPrefabLogs) {
    Build({525, 600}, 5, 6);
    // Cleared after Build, so the rest of the list is set up normally and the missing prefab is
    // the one thing that stops the fill.
    scroller->itemPrefab.Reset();
    LogCapture log;
    scroller->SetDataCount(3);
    world.Step(0.02f);
    EXPECT_TRUE(log.Contains("itemPrefab为空！！ 请检查资源"));
    EXPECT_TRUE(scroller->GetItemList().empty());
}

}  // namespace
}  // namespace horde::ui::test
