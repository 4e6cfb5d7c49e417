#pragma once
// A recycling list or grid. However many data items there are, only the items of the visible lines
// (`viewCount` lines of `maxPerLine` items from the first visible line) exist as objects; items that
// leave the window wait in `_unUsedQueue` and are re-used for the lines that enter it, and item
// objects returned outright wait in the scroller's own pool. The scripts fill an item when the
// scroller asks (`OnItemCreate(index, object)`).
//
// Geometry, for a vertical list (a horizontal one swaps x and y, width and height, left and top):
//   line of i = i / maxPerLine, column = i % maxPerLine
//   GetPosition(i) = (left + (cellWidth + spacingX) * column, -top - (cellHeight + spacingY) * line)
//   content height = top + lines * cellHeight + spacingY * (lines - 1)
//   first visible line = floor((content y - top) / (cellHeight + spacingY)), 0 at least
// There is always at least one item per line; a zero cell-plus-spacing step along the scroll axis
// is logged and builds nothing.
//
// An empty list with `intervalFrame` > 0 fills one item every `intervalFrame` frames after the
// update, then calls `OnFuncCreateOver`. A data index is never queued or shown twice, and nothing
// outside [0, DataCount) is ever shown or refreshed.
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"

namespace horde::ui {

using engine::GameObject;
using engine::Handle;
using engine::RectTransform;
using engine::ScrollRect;
using engine::Vector2;
using engine::Vector3;

enum class Arrangement { Horizontal = 0, Vertical = 1 };

class UIMultiScroller;

class UIMultiScrollIndex final : public engine::Cloneable<UIMultiScrollIndex> {
public:
    Handle<GameObject> nodeCheckedFrame;  // the selection mark, optional

    int Index() const { return _index; }
    // Also moves the item to its layout position and names it "Scroll" + index ("Scroll07").
    void SetIndex(int index);
    void SetScroller(UIMultiScroller* scroller);
    UIMultiScroller* Scroller() const;

    void Checked();
    void Unchecked();
    void CheckedAndNotify();
    void Check(bool check, bool notifyRefresh);
    bool IsChecked() const;
    bool IsCheckEnable() const;

    void Awake() override;
    const char* TypeName() const override { return "UIMultiScrollIndex"; }

private:
    void SetMark(bool on);
    Handle<UIMultiScroller> _scroller;
    int _index = -1;
};

// A weak reference to one of the scroller's own items. It resolves by id alone, without the type
// check a Handle makes: the scroller only ever stores its own items, and the list walks run on
// every line change.
class ItemRef {
public:
    ItemRef() = default;
    ItemRef(UIMultiScrollIndex* p) : id_(p ? p->Id() : engine::ObjectId{}), p_(p) {}  // NOLINT: implicit on purpose
    UIMultiScrollIndex* Get() const {
        return p_ && engine::ObjectRegistry::Resolve(id_) == static_cast<const engine::Object*>(p_) ? p_ : nullptr;
    }
    UIMultiScrollIndex* operator->() const { return Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    void Reset() { id_ = {}; p_ = nullptr; }

private:
    engine::ObjectId id_;
    UIMultiScrollIndex* p_ = nullptr;
};

class UIMultiScroller final : public engine::Cloneable<UIMultiScroller>,
                              public engine::IBeginDragHandler,
                              public engine::IDragHandler,
                              public engine::IEndDragHandler {
public:
    // Editor-set values.
    Arrangement _movement = Arrangement::Vertical;
    int maxPerLine = 5;
    int spacingX = 5, spacingY = 5;
    int intervalFrame = 0;
    int cellWidth = 100, cellHeight = 100;
    int viewCount = 6;
    bool IsAdaptiveSize = false;
    Handle<GameObject> itemPrefab;
    Handle<RectTransform> _content;
    Handle<ScrollRect> _ScrollRect;
    engine::RectOffset _Padding;

    std::function<void(int, GameObject*)> OnItemCreate;
    std::function<void()> OnFuncCreateOver;

    int DataCount() const { return _dataCount; }
    void SetDataCount(int count);
    int Count() const { return static_cast<int>(_itemList.size()); }

    void ResetScroller(int moveToIndex = -1, bool check = false);
    void MoveToIndex(int index, bool check = false, bool smooth = false);
    void MoveToLine(int lineIndex, bool smooth = false);
    void MoveToTop(bool smooth = false);
    void MoveToBottom();
    void CheckedItem(int index);
    void UpdateItem(int index);
    void UpdateAllItem();
    void ForceUpdateItems();
    void AddItem(int index);
    void DelItem(int index);

    // Live items (objects) in list order.
    std::vector<GameObject*> GetItemList() const;
    GameObject* GetItemByIndex(int index) const;
    UIMultiScrollIndex* GetScrollIndex(int index) const;
    Vector3 GetPosition(int i) const;
    void DestroyItem(GameObject* obj);
    // Children first, then rect itself when it carries a content-size fitter.
    void ForceRebuildLayoutImmediate(RectTransform* rect);

    void SetOnBeginDragAction(std::function<void()> f) { _onBeginDragAction = std::move(f); }
    void SetOnDragingAction(std::function<void()> f) { _onDragingAction = std::move(f); }
    void SetOnEndDragAction(std::function<void()> f) { _onEndDragAction = std::move(f); }
    void SetOnValueChangedAction(std::function<void(Vector2)> f) { _onValueChangedAction = std::move(f); }

    // The scroll view's value-changed handler.
    void OnValueChange(Vector2 pos);
    int FirstVisibleLine() const { return _index; }
    int CheckedIndex() const { return _checked_index; }
    void SetCheckedIndex(int index) { _checked_index = index; }  // from an item's CheckedAndNotify
    size_t QueuedCreations() const { return m_CreateList.size(); }
    size_t UnusedCount() const { return _unUsedQueue.size() - _unUsedHead; }

    // Pooled item objects.
    GameObject* RequestGameObejct(GameObject* prefab);
    void ReturnGameObejct(GameObject* obj);

    void Start() override;
    void LateUpdate() override;
    void OnDestroy() override;
    void OnBeginDrag(engine::PointerEventData& e) override;
    void OnDrag(engine::PointerEventData& e) override;
    void OnEndDrag(engine::PointerEventData& e) override;

    const char* TypeName() const override { return "UIMultiScroller"; }

private:
    bool Vertical() const { return _movement == Arrangement::Vertical; }
    int Step() const { return Vertical() ? cellHeight + spacingY : cellWidth + spacingX; }
    bool StepValid() const;
    void ComputeCounts(bool force);
    void UpdateContentSize();
    int GetPosIndex() const;
    void Recycle(int line);
    void FillWindow(int line);
    UIMultiScrollIndex* CreateItem(int index);
    bool IsShown(int index) const;
    // Marks which indices of [lo, hi) live items show, for the fill that follows: one pass over the
    // items instead of one per index, so a line change stays linear in the window.
    void MarkWindow(int64_t lo, int64_t hi);
    bool MarkedShown(int64_t d, int64_t lo) const { return shown_[static_cast<size_t>(d - lo)] != 0; }
    std::vector<uint8_t> shown_;
    std::vector<ItemRef> windowItems_;  // the item showing each marked index
    uint64_t markGeneration_ = 0;
    bool IsQueued(int index) const;
    void DropFromLists(const GameObject* obj);
    void PruneDead();
    void ResetNested();
    void CheckAdaptiveSize();
    Vector2 ContentPosition() const;
    void SetContentAxis(float value, bool smooth);
    RectTransform* Viewport() const;
    UIMultiScrollIndex* PopUnused();

    int _index = -1;
    int _dataCount = 0;
    int _checked_index = -1;
    float _default_size = 0;
    bool _haveDefaultSize = false;
    int tempIntervalFrame = 0;
    std::vector<int> m_CreateList;
    std::vector<ItemRef> _itemList;
    // A queue over a vector: re-use drains it completely at every line change, so it never grows
    // past one window and never allocates in steady state.
    std::vector<ItemRef> _unUsedQueue;
    size_t _unUsedHead = 0;
    std::unordered_map<uint64_t, std::vector<Handle<GameObject>>> m_Pool;
    std::unordered_map<engine::ObjectId, uint64_t, engine::ObjectIdHash> m_GoTag;
    std::vector<std::pair<engine::Transform*, size_t>> layoutStack_;
    std::function<void()> _onBeginDragAction, _onDragingAction, _onEndDragAction;
    std::function<void(Vector2)> _onValueChangedAction;
};

}  // namespace horde::ui
