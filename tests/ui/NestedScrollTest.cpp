// One drag handed between a vertical scroll view and the one nested in it.
#include "UiFixture.h"
#include "engine/ui/ScrollRect.h"
#include "ui/scroll/MultiScrollViewProxy.h"

namespace horde::ui::test {
namespace {

class NestedScrollTest : public UiTest {
protected:
    ScrollRect* MakeView(const char* name, Transform* parent, Vector3 pos, RectTransform*& content) {
        RectTransform* view = MakeRect(name, {200, 200}, pos, parent, {0, 1});
        view->anchorMin = view->anchorMax = {0, 1};
        auto* s = view->gameObject()->AddComponent<ScrollRect>();
        content = MakeRect("Content", {200, 600}, {}, view->transform(), {0, 1});
        content->anchorMin = content->anchorMax = {0, 1};
        content->SetAnchoredPosition({0, 0});
        s->content = content;
        s->horizontal = false;
        return s;
    }
    void SetUp() override {
        parent = MakeView("Parent", nullptr, {}, parentContent);
        child = MakeView("Child", parentContent->transform(), {}, childContent);
        proxy = child->gameObject()->AddComponent<MultiScrollViewProxy>();
        proxy->parentScrollView = parent;
        proxy->childScrollView = child;
    }
    void Drag(std::initializer_list<float> ys) {
        PointerEventData e;
        auto it = ys.begin();
        e.position = {600, *it};
        proxy->OnBeginDrag(e);
        for (++it; it != ys.end(); ++it) {
            e.position = {600, *it};
            proxy->OnDrag(e);
        }
        proxy->OnEndDrag(e);
    }
    float ParentY() const { return parentContent->transform()->localPosition().y; }
    float ChildY() const { return childContent->transform()->localPosition().y; }

    ScrollRect* parent = nullptr;
    ScrollRect* child = nullptr;
    RectTransform* parentContent = nullptr;
    RectTransform* childContent = nullptr;
    MultiScrollViewProxy* proxy = nullptr;
};

TEST_F(NestedScrollTest, UpwardDragScrollsTheParentToItsBottomThenTheChild) {
    Drag({850, 900, 1300, 1400});
    EXPECT_FLOAT_EQ(ParentY(), 400);  // the parent's end
    EXPECT_FLOAT_EQ(ChildY(), 100);   // the rest of the same drag
    EXPECT_FALSE(proxy->isDragging || proxy->isDraggingParent || proxy->isDraggingChild);
}

TEST_F(NestedScrollTest, DownwardDragWithTheChildAtItsTopScrollsTheParent) {
    parentContent->SetAnchoredPosition({0, 300});
    Drag({900, 850, 700});
    EXPECT_FLOAT_EQ(ParentY(), 150);
    EXPECT_FLOAT_EQ(ChildY(), 0);
    // The child scrolled down a little: a downward drag moves it back to its top, then the parent.
    childContent->SetAnchoredPosition({0, 50});
    Drag({900, 850, 700, 650});
    EXPECT_FLOAT_EQ(ChildY(), 0);
    EXPECT_LT(ParentY(), 150);
}

TEST_F(NestedScrollTest, WheelGoesWhereTheEndsSay) {
    PointerEventData e;
    e.scrollDelta = {0, -1};  // towards the bottom: the parent first
    proxy->OnScroll(e);
    EXPECT_GT(ParentY(), 0);
    EXPECT_FLOAT_EQ(ChildY(), 0);
    parentContent->SetAnchoredPosition({0, 400});
    proxy->OnScroll(e);  // the parent is at its bottom: the child
    EXPECT_GT(ChildY(), 0);
    proxy->SetEnabled(false);
    EXPECT_FALSE(proxy->isDragging);
}

}  // namespace
}  // namespace horde::ui::test
