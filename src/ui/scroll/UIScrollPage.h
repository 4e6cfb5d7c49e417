#pragma once
// A pager over a scroll view: a fixed number of page items, snapping to whole pages after a drag
// (a fast flick may jump several), an optional automatic advance, and page-change reports. Page i
// of n sits at normalized position i / (n - 1) (a vertical pager counts from the top); a single
// page sits at 0. Page targets are clamped to the pages that exist.
//
// ScrollViewNevigation scrolls an ordinary scroll view so that an item comes to the viewport's
// centre.
#include <functional>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/ScrollRect.h"
#include "ui/buttons/InputTriggers.h"

namespace horde::ui {

enum class PageScrollType { Horizontal = 0, Vertical = 1 };

class UIScrollPage final : public engine::Cloneable<UIScrollPage>,
                           public engine::IBeginDragHandler,
                           public engine::IEndDragHandler {
public:
    engine::Handle<engine::ScrollRect> rect;
    int pageCount = 0;
    engine::Handle<engine::RectTransform> content;
    std::vector<float> pages;
    float sensitivity = 1;
    int maxOnceScrollPage = 4;
    int minOnceScrollPage = 0;
    int startPage = 0;
    engine::Handle<engine::GameObject> itemTemp;
    int itemCount = 0;
    float moveTime = 0.3f;
    float timer = 0;
    float startMovePos = 0;
    int currentPage = 0;
    bool isDraging = false, isMoving = false;
    bool IsAutoScroll = false;
    float AutoScrollTime = 2;
    float AutoScrollTimer = 0;
    PageScrollType pageScrollType = PageScrollType::Horizontal;
    bool autoInit = false;
    engine::Handle<HoldEventTrigger> holdTrigger;
    std::function<void(int)> OnPageChange;
    std::function<void(int, engine::GameObject*)> OnItemCreate;
    std::function<void(bool, bool)> OnMoving;

    bool Init();  // false (and an error logged) without a scroll view
    void ResetScroll(bool isClearAll);
    void ClearAllChildren();
    void MomentToPage(int index);
    void ScrollToPage(int page);
    int GetClosest() const;
    int CalculateMinDistancePage(float dragDuration) const;
    engine::GameObject* CreateItem(engine::Transform* parent, int index);
    void CreateAllItems(engine::Transform* parent, int count);
    std::vector<float> GetPages(int count) const;
    void OnPageChangeHandler(int curPage);
    bool IsInit() const { return _isInit; }
    float Position() const;

    void OnBeginDrag(engine::PointerEventData& e) override;
    void OnEndDrag(engine::PointerEventData& e) override;
    void OnPressDown();
    void OnPressUp();
    void Start() override;
    void FixedUpdate() override;
    const char* TypeName() const override { return "UIScrollPage"; }

private:
    void SetPosition(float p);
    int Clamp(int page) const;
    float _dragDuration = 0;
    float _normalizedPositionCache = 0;
    bool _isInit = false;
    bool _isPressDown = false;
    std::vector<engine::Handle<engine::GameObject>> _goList;
};

struct UIScrollPageLuaHelper {
    static void Init(engine::GameObject* go);
    static void ResetScroll(engine::GameObject* go, bool isClearAll);
    static void ClearAllChildren(engine::GameObject* go);
    static void MomentToPage(engine::GameObject* go, int index);
    static void ScrollToPage(engine::GameObject* go, int page);
    static void SetOnPageChange(engine::GameObject* go, std::function<void(int)> cb);
    static void SetOnItemCreate(engine::GameObject* go, std::function<void(int, engine::GameObject*)> cb);
    static void SetItemCount(engine::GameObject* go, int itemCount);
    static void SetOnPageMoving(engine::GameObject* go, std::function<void(bool, bool)> cb);
};

class ScrollViewNevigation final : public engine::Cloneable<ScrollViewNevigation> {
public:
    engine::Handle<engine::ScrollRect> scrollRect;
    engine::Handle<engine::RectTransform> viewport;
    engine::Handle<engine::RectTransform> content;

    // The normalized position that centres the item; an axis along which the content is no larger
    // than the viewport keeps its position.
    engine::Vector2 TargetFor(engine::RectTransform* item) const;
    void Nevigate(engine::RectTransform* item);
    const char* TypeName() const override { return "ScrollViewNevigation"; }
};

struct ScrollViewNevigationLuaHelper {
    static void Nevigate(engine::GameObject* go, engine::GameObject* targetItem);
};

}  // namespace horde::ui
