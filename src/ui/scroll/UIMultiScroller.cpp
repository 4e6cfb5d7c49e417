/*
 * Shows a long list with only enough item objects to cover the viewport, reusing them as it
 * scrolls. SetDataCount sizes the content, GetPosIndex turns the content's position into a first
 * line, Recycle moves items outside that line's window to an unused queue, and FillWindow fills
 * the gaps through CreateItem, at once or by way of m_CreateList and LateUpdate. _index holds the
 * line last built, and -1 forces a build. OnItemCreate runs script code that may rebuild or
 * destroy the list, so loops around it hold a handle to this object and check it afterwards.
 */
#include "ui/scroll/UIMultiScroller.h"

#include <algorithm>
#include <cfenv>
#include <climits>
#include <cmath>
#include <cstdio>

#include "engine/core/World.h"
#include "foundation/Log.h"

namespace horde::ui {

using GameFramework::Log;
using engine::Transform;

// --- UIMultiScrollIndex ----------------------------------------------------------------------

void UIMultiScrollIndex::Awake() {
    // A copy of a template keeps the template's reference: find the mark of the same name in
    // this item instead.
    GameObject* mark = nodeCheckedFrame.Get();
    if (mark && !mark->transform()->IsChildOf(transform())) {
        std::vector<Transform*> stack{transform()};
        // Cleared before the search, so an item with no object of that name ends up without a mark
        // and IsCheckEnable returns false, rather than toggling the template's mark.
        nodeCheckedFrame.Reset();
        while (!stack.empty()) {
            Transform* t = stack.back();
            stack.pop_back();
            if (t != transform() && t->gameObject()->GetName() == mark->GetName()) {
                nodeCheckedFrame = t->gameObject();
                break;
            }
            for (Transform* c : t->children()) stack.push_back(c);
        }
    }
}

void UIMultiScrollIndex::SetScroller(UIMultiScroller* scroller) { _scroller = scroller; }
UIMultiScroller* UIMultiScrollIndex::Scroller() const { return _scroller.Get(); }

// Moves the object to the slot for the index and renames it: 7 gives Scroll07, 12 gives Scroll12.
// Without a scroller the position stays as it was. The data shown is not touched here.
void UIMultiScrollIndex::SetIndex(int index) {
    _index = index;
    if (UIMultiScroller* s = _scroller.Get()) transform()->SetLocalPosition(s->GetPosition(index));
    char name[24];
    std::snprintf(name, sizeof name, index >= 0 && index <= 9 ? "Scroll0%d" : "Scroll%d", index);
    gameObject()->SetName(name);
}

void UIMultiScrollIndex::SetMark(bool on) {
    if (GameObject* m = nodeCheckedFrame.Get()) m->SetActive(on);
}

void UIMultiScrollIndex::Checked() { SetMark(true); }
void UIMultiScrollIndex::Unchecked() { SetMark(false); }

// Makes this the single selection: the scroller is given the index, then the marks of the other
// live items go off.
void UIMultiScrollIndex::CheckedAndNotify() {
    Checked();
    if (UIMultiScroller* s = _scroller.Get()) {
        s->SetCheckedIndex(_index);
        for (GameObject* go : s->GetItemList()) {
            auto* other = go->GetComponent<UIMultiScrollIndex>();
            if (other && other != this) other->Unchecked();
        }
    }
}

void UIMultiScrollIndex::Check(bool check, bool notifyRefresh) {
    if (!check) Unchecked();
    else if (notifyRefresh) CheckedAndNotify();
    else Checked();
}

bool UIMultiScrollIndex::IsChecked() const {
    GameObject* m = nodeCheckedFrame.Get();
    return m && m->activeSelf();
}

bool UIMultiScrollIndex::IsCheckEnable() const { return nodeCheckedFrame.Get() != nullptr; }

// --- UIMultiScroller: geometry -----------------------------------------------------------------

bool UIMultiScroller::StepValid() const {
    if (Step() != 0) return true;
    Log::Error("UIMultiScroller {0}: cell size plus spacing is 0 along the scroll axis, nothing is built", GetName());
    return false;
}

RectTransform* UIMultiScroller::Viewport() const {
    ScrollRect* s = _ScrollRect.Get();
    return s ? s->viewRect() : nullptr;
}

void UIMultiScroller::ComputeCounts(bool force) {
    RectTransform* content = _content.Get();
    if (force || maxPerLine <= 0) {
        int cross = Vertical() ? cellWidth + spacingX : cellHeight + spacingY;
        if (content && cross != 0) {
            // One spacing is added because the last cell in a line needs no gap after it: width
            // 320, spacing 10, cell 100 and no padding give 330 / 110 = 3 per line.
            float extent = Vertical() ? content->size().x + spacingX - _Padding.left
                                      : content->size().y + spacingY - _Padding.top;
            double n = std::trunc(static_cast<double>(extent) / cross);
            maxPerLine = std::isfinite(n) ? static_cast<int>(std::clamp(n, 1.0, 1e6)) : 1;
        } else {
            if (cross == 0) Log::Error("UIMultiScroller {0}: cell size plus spacing is 0 across the lines", GetName());
            maxPerLine = 1;
        }
    }
    if (maxPerLine <= 0) maxPerLine = 1;
    if (force || viewCount <= 0) {
        RectTransform* view = Viewport();
        int step = Step();
        if (view && step != 0) {
            float extent = Vertical() ? view->size().y + spacingY - _Padding.top : view->size().x + spacingX - _Padding.left;
            double lines = static_cast<double>(extent) / step;
            // Halves to even, as the scripts' numbers round.
            double r = std::isfinite(lines) ? std::nearbyint(std::clamp(lines, -1e6, 1e6)) : 0;
            // Two lines more than the rounded fit, to cover lines partly visible at the edges: a
            // viewport of 500 with spacing 10, step 100 and no padding gives 5.1, rounded to 5, so
            // 7 lines.
            viewCount = std::max(0, static_cast<int>(r) + 2);
        } else {
            viewCount = 0;
        }
    }
}

Vector3 UIMultiScroller::GetPosition(int i) const {
    int per = std::max(1, maxPerLine);
    int line = i / per, column = i % per;
    float w = static_cast<float>(cellWidth + spacingX), h = static_cast<float>(cellHeight + spacingY);
    if (Vertical()) return {_Padding.left + w * column, -_Padding.top - h * line, 0};
    return {_Padding.left + w * line, -_Padding.top - h * column, 0};
}

void UIMultiScroller::UpdateContentSize() {
    RectTransform* content = _content.Get();
    if (!content) return;
    int per = std::max(1, maxPerLine);
    // Rounds up so a part-filled last line counts: 7 items at 3 per line make 3 lines, which with
    // cells of 100 and spacing 10 need 3 * 100 + 2 * 10 = 320 plus padding. The 64-bit sum can't
    // overflow for a count near the int limit.
    int64_t lines = (static_cast<int64_t>(_dataCount) + per - 1) / per;
    double gaps = lines >= 2 ? static_cast<double>(lines - 1) : 0;
    if (Vertical()) {
        double h = _Padding.top + static_cast<double>(lines) * cellHeight + spacingY * gaps;
        content->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, static_cast<float>(h));
    } else {
        double w = _Padding.left + static_cast<double>(lines) * cellWidth + spacingX * gaps;
        content->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, static_cast<float>(w));
    }
}

// Changes the count and the content's size but creates or removes no items; ForceUpdateItems or
// ResetScroller has to follow for that. A negative count is taken as 0.
void UIMultiScroller::SetDataCount(int count) {
    _dataCount = std::max(0, count);
    if (maxPerLine <= 0 || viewCount <= 0) ComputeCounts(false);
    UpdateContentSize();
}

Vector2 UIMultiScroller::ContentPosition() const {
    RectTransform* c = _content.Get();
    return c ? c->anchoredPosition() : Vector2{};
}

int UIMultiScroller::GetPosIndex() const {
    if (!_content) return -1;
    int step = Step();
    if (step == 0) return -1;
    Vector2 p = ContentPosition();
    double v = Vertical() ? (static_cast<double>(p.y) - _Padding.top) / step
                          : (static_cast<double>(p.x) + _Padding.left) / -static_cast<double>(step);
    if (!std::isfinite(v)) return 0;
    v = std::floor(v);
    if (v < 0) return 0;
    return static_cast<int>(std::min(v, static_cast<double>(INT_MAX / 4)));
}

// --- live items ---------------------------------------------------------------------------------

void UIMultiScroller::PruneDead() {
    std::erase_if(_itemList, [](const ItemRef& h) { return !h; });
}

bool UIMultiScroller::IsShown(int index) const {
    for (const auto& h : _itemList)
        if (UIMultiScrollIndex* it = h.Get(); it && it->Index() == index) return true;
    return false;
}

// Files the live items by their distance from lo, so the caller's loop finds each one without
// scanning _itemList. The generation number lets that loop notice when a nested call has
// overwritten these shared tables.
void UIMultiScroller::MarkWindow(int64_t lo, int64_t hi) {
    ++markGeneration_;
    size_t n = static_cast<size_t>(std::max<int64_t>(hi - lo, 0));
    shown_.assign(n, 0);
    windowItems_.assign(n, ItemRef());
    for (const auto& h : _itemList)
        if (UIMultiScrollIndex* it = h.Get(); it && it->Index() >= lo && it->Index() < hi) {
            shown_[static_cast<size_t>(it->Index() - lo)] = 1;
            windowItems_[static_cast<size_t>(it->Index() - lo)] = it;
        }
}

bool UIMultiScroller::IsQueued(int index) const {
    return std::find(m_CreateList.begin(), m_CreateList.end(), index) != m_CreateList.end();
}

void UIMultiScroller::Recycle(int line) {
    PruneDead();
    int per = std::max(1, maxPerLine);
    int64_t lo = static_cast<int64_t>(line) * per, hi = (static_cast<int64_t>(line) + viewCount) * per;
    // From last to first into the queue, keeping the others in order, in one pass.
    size_t keep = 0;
    for (size_t i = _itemList.size(); i-- > 0;) {
        int d = _itemList[i].Get()->Index();
        if (d < lo || d >= hi || d >= _dataCount) _unUsedQueue.push_back(_itemList[i]);
    }
    for (size_t i = 0; i < _itemList.size(); ++i) {
        int d = _itemList[i].Get()->Index();
        if (!(d < lo || d >= hi || d >= _dataCount)) _itemList[keep++] = _itemList[i];
    }
    _itemList.resize(keep);
}

void UIMultiScroller::FillWindow(int line) {
    int per = std::max(1, maxPerLine);
    int64_t lo = static_cast<int64_t>(line) * per, hi = (static_cast<int64_t>(line) + viewCount) * per;
    Handle<UIMultiScroller> self(this);
    lo = std::max<int64_t>(lo, 0);
    MarkWindow(lo, hi);
    uint64_t marks = markGeneration_;
    for (int64_t d64 = lo; d64 < hi && d64 < _dataCount; ++d64) {
        int d = static_cast<int>(d64);
        // An item's callback that refilled the list re-marked the window: ask the items again.
        if (marks == markGeneration_ ? MarkedShown(d64, lo) : IsShown(d)) continue;
        // With an interval set and no live item, the whole window goes into m_CreateList, since
        // queuing leaves _itemList empty; LateUpdate then spreads the work. Once an item is live,
        // gaps from scrolling are filled at once.
        if (intervalFrame <= 0 || !_itemList.empty()) {
            CreateItem(d);
            if (!self || _index != line) return;  // the item's callback rebuilt or destroyed the list
        } else if (!IsQueued(d)) {
            m_CreateList.push_back(d);
        }
    }
}

// Takes from the front by advancing _unUsedHead, which avoids shifting the vector on each call;
// slots before the head are spent. Empty handles are skipped.
UIMultiScrollIndex* UIMultiScroller::PopUnused() {
    while (_unUsedHead < _unUsedQueue.size()) {
        UIMultiScrollIndex* it = _unUsedQueue[_unUsedHead++].Get();
        if (_unUsedHead == _unUsedQueue.size()) {
            _unUsedQueue.clear();
            _unUsedHead = 0;
        }
        if (it) return it;
    }
    _unUsedQueue.clear();
    _unUsedHead = 0;
    return nullptr;
}

// Prefers a recycled item, then a pooled object, then a new copy. Returns null if there is no
// prefab, no object can be had, or OnItemCreate destroyed the item.
UIMultiScrollIndex* UIMultiScroller::CreateItem(int index) {
    UIMultiScrollIndex* item = PopUnused();
    if (!item) {
        GameObject* prefab = itemPrefab.Get();
        if (!prefab) {
            Log::Error("itemPrefab为空！！ 请检查资源");
            return nullptr;
        }
        GameObject* obj = RequestGameObejct(prefab);
        if (!obj) return nullptr;
        obj->SetActive(true);
        obj->transform()->SetLocalPosition({});
        obj->transform()->SetLocalScale(Vector3::One());
        item = obj->GetOrAddComponent<UIMultiScrollIndex>();
    }
    item->SetScroller(this);
    _itemList.push_back(item);
    if (index == _checked_index) item->Checked();
    else item->Unchecked();
    ItemRef keep(item);
    if (OnItemCreate) OnItemCreate(index, item->gameObject());
    if (!keep) return nullptr;
    // Comes after the callback, so inside OnItemCreate the item still carries its former index and
    // position; scripts must go by the index passed to them.
    item->SetIndex(index);
    return item;
}

// --- scrolling --------------------------------------------------------------------------------

void UIMultiScroller::OnValueChange(Vector2 pos) {
    // Items are touched only when the first visible line changes. The listener action runs first
    // and may destroy this object, hence the handle check before any member is read.
    Handle<UIMultiScroller> self(this);
    if (_onValueChangedAction) _onValueChangedAction(pos);
    if (!self || pos.y < 0) return;
    if (!StepValid()) return;
    int l = GetPosIndex();
    if (l < 0 || l == _index) return;
    _index = l;
    Recycle(l);
    FillWindow(l);
}

// Unlike OnValueChange, this also works on an unchanged line: live items get their mark and
// OnItemCreate again, and missing ones are created or queued. If the line did change, items that
// stay in the window are not passed to OnItemCreate again.
void UIMultiScroller::ForceUpdateItems() {
    if (!StepValid()) return;
    int l = GetPosIndex();
    if (l < 0) return;
    if (l != _index) {
        _index = l;
        Recycle(l);
        FillWindow(l);
        return;
    }
    Recycle(l);  // items past a shrunken data count
    int per = std::max(1, maxPerLine);
    int64_t lo = static_cast<int64_t>(l) * per, hi = (static_cast<int64_t>(l) + viewCount) * per;
    Handle<UIMultiScroller> self(this);
    MarkWindow(lo, hi);
    uint64_t marks = markGeneration_;
    for (int64_t d64 = lo; d64 < hi && d64 < _dataCount; ++d64) {
        int d = static_cast<int>(d64);
        UIMultiScrollIndex* it = marks == markGeneration_ ? windowItems_[static_cast<size_t>(d64 - lo)].Get() : GetScrollIndex(d);
        if (it && it->Index() != d) it = GetScrollIndex(d);  // a callback moved it
        if (it) {
            if (d == _checked_index) it->Checked();
            else it->Unchecked();
            if (OnItemCreate) OnItemCreate(d, it->gameObject());
        } else if (intervalFrame <= 0 || !_itemList.empty()) {
            CreateItem(d);
        } else if (!IsQueued(d)) {
            m_CreateList.push_back(d);
        }
        if (!self || _index != l) return;
    }
}

void UIMultiScroller::SetContentAxis(float value, bool smooth) {
    RectTransform* c = _content.Get();
    if (!c) return;
    Vector2 from = c->anchoredPosition();
    Vector2 to = Vertical() ? Vector2{from.x, value} : Vector2{value, from.y};
    if (smooth && world()) {
        // An earlier tween on the same content is stopped first, or both would write its position.
        // The callback holds a handle, so content destroyed within the 0.2 seconds is skipped.
        world()->tweens().KillByTarget(c->gameObject()->Id());
        Handle<RectTransform> h(c);
        world()->tweens().To<Vector2>(from, to, [h](const Vector2& p) {
            if (RectTransform* r = h.Get()) r->SetAnchoredPosition(p);
        }, {.duration = 0.2f, .target = c->gameObject()->Id()});
    } else {
        c->SetAnchoredPosition(to);
    }
}

void UIMultiScroller::MoveToTop(bool smooth) {
    SetContentAxis(0, smooth);
    ForceUpdateItems();
}

void UIMultiScroller::MoveToBottom() {
    RectTransform* c = _content.Get();
    RectTransform* v = Viewport();
    if (c && v) {
        if (Vertical() && c->size().y > v->size().y) SetContentAxis(c->size().y - v->size().y, false);
        if (!Vertical() && c->size().x > v->size().x) SetContentAxis(v->size().x - c->size().x, false);
    }
    ForceUpdateItems();
}

void UIMultiScroller::MoveToLine(int lineIndex, bool smooth) {
    if (lineIndex <= 0) {
        MoveToTop(smooth);
        return;
    }
    int per = std::max(1, maxPerLine);
    if (lineIndex >= _dataCount - 1 / per) {
        MoveToBottom();
        return;
    }
    RectTransform* v = Viewport();
    RectTransform* c = _content.Get();
    if (!v || !c) {
        Log::Error("UIMultiScroller {0}: the list's viewport is missing", GetName());
        return;
    }
    float contentSize = Vertical() ? c->size().y : c->size().x;
    float viewSize = Vertical() ? v->size().y : v->size().x;
    if (contentSize < viewSize) return;
    double offset = Vertical() ? _Padding.top + static_cast<double>(lineIndex) * (cellHeight + spacingY)
                               : _Padding.left + static_cast<double>(lineIndex) * (cellWidth + spacingX);
    offset = std::min(offset, static_cast<double>(contentSize - viewSize));
    SetContentAxis(Vertical() ? static_cast<float>(offset) : -static_cast<float>(offset), smooth);
    ForceUpdateItems();
}

void UIMultiScroller::MoveToIndex(int index, bool check, bool smooth) {
    int per = std::max(1, maxPerLine);
    MoveToLine(index / per, smooth);
    if (check) CheckedItem(index);
}

// --- selection and refresh ----------------------------------------------------------------------

void UIMultiScroller::CheckedItem(int index) {
    // Remembered even when no live item has this index; CreateItem sets the mark when the index
    // scrolls into view.
    _checked_index = index;
    for (const auto& h : _itemList)
        if (UIMultiScrollIndex* it = h.Get()) {
            if (it->Index() == index) it->Checked();
            else it->Unchecked();
        }
}

void UIMultiScroller::UpdateItem(int index) {
    UIMultiScrollIndex* it = GetScrollIndex(index);
    if (!it || index >= _dataCount) return;
    if (index == _checked_index) it->Checked();
    else it->Unchecked();
    if (OnItemCreate) OnItemCreate(index, it->gameObject());
}

void UIMultiScroller::UpdateAllItem() {
    Handle<UIMultiScroller> self(this);
    // Goes by position and rereads the size on each pass, as OnItemCreate may change _itemList and
    // invalidate an iterator. self is tested before the list is read.
    for (size_t i = 0; self && i < _itemList.size(); ++i) {
        UIMultiScrollIndex* it = _itemList[i].Get();
        if (!it || it->Index() >= _dataCount) continue;
        if (it->Index() == _checked_index) it->Checked();
        else it->Unchecked();
        if (OnItemCreate) OnItemCreate(it->Index(), it->gameObject());
    }
}

std::vector<GameObject*> UIMultiScroller::GetItemList() const {
    std::vector<GameObject*> out;
    for (const auto& h : _itemList)
        if (UIMultiScrollIndex* it = h.Get()) out.push_back(it->gameObject());
    return out;
}

UIMultiScrollIndex* UIMultiScroller::GetScrollIndex(int index) const {
    for (const auto& h : _itemList)
        if (UIMultiScrollIndex* it = h.Get(); it && it->Index() == index) return it;
    return nullptr;
}

GameObject* UIMultiScroller::GetItemByIndex(int index) const {
    UIMultiScrollIndex* it = GetScrollIndex(index);
    return it ? it->gameObject() : nullptr;
}

// --- insert and delete --------------------------------------------------------------------------

void UIMultiScroller::AddItem(int index) {
    if (index < 0 || index > _dataCount) {
        Log::Error("添加错误:{0}", index);
        return;
    }
    SetDataCount(_dataCount + 1);
    PruneDead();
    // Items at or after the insertion keep their content and move one slot on: inserting at 3
    // turns 3..6 into 4..7. OnItemCreate is not called for them, since their data moved along.
    for (const auto& h : _itemList)
        if (UIMultiScrollIndex* it = h.Get(); it->Index() >= index) it->SetIndex(it->Index() + 1);
    if (_index < 0) return;
    Recycle(_index);  // the shift may push the last item out of the window
    int per = std::max(1, maxPerLine);
    int64_t lo = static_cast<int64_t>(_index) * per, hi = (static_cast<int64_t>(_index) + viewCount) * per;
    // Only the new index needs binding. Recycle ran first, so CreateItem can reuse an item just
    // pushed out.
    if (index >= lo && index < hi && !IsShown(index)) CreateItem(index);
}

void UIMultiScroller::DelItem(int index) {
    if (index < 0 || index >= _dataCount) {
        Log::Error("删除错误:{0}", index);
        return;
    }
    PruneDead();
    // m is the last live index before the shift. With 10 entries and 0 to 5 live, deleting 2 turns
    // 3..5 into 2..4 and leaves 5 free, so CreateItem(5) fills it with the entry that used to be
    // 6.
    int m = -1;
    for (const auto& h : _itemList) m = std::max(m, h->Index());
    for (size_t i = _itemList.size(); i-- > 0;) {
        UIMultiScrollIndex* it = _itemList[i].Get();
        if (it->Index() == index) {
            _itemList.erase(_itemList.begin() + static_cast<std::ptrdiff_t>(i));
            ReturnGameObejct(it->gameObject());
        } else if (it->Index() > index) {
            it->SetIndex(it->Index() - 1);
        }
    }
    std::erase(m_CreateList, index);
    for (int& q : m_CreateList)
        if (q > index) --q;
    // The count is still the old one here, so this asks whether an entry followed m and now moves
    // into the gap.
    if (m >= 0 && m < _dataCount - 1 && !IsShown(m)) CreateItem(m);
    SetDataCount(_dataCount - 1);
}

// --- pool -----------------------------------------------------------------------------------

GameObject* UIMultiScroller::RequestGameObejct(GameObject* prefab) {
    // Idle objects are kept by prefab id, so one prefab's items are not handed out for another.
    // Those that died or are queued for destruction are discarded until a usable one turns up;
    // failing that, a copy is made.
    if (!prefab || !world()) return nullptr;
    uint64_t id = prefab->Id().Packed();
    GameObject* obj = nullptr;
    auto& idle = m_Pool[id];
    while (!idle.empty() && !obj) {
        obj = idle.front().Get();
        idle.erase(idle.begin());
        if (obj && obj->IsDestroyQueued()) obj = nullptr;
    }
    if (obj) {
        obj->SetActive(true);
    } else {
        engine::Transform* parent = _content ? _content->transform() : transform();
        obj = world()->Instantiate(*prefab, parent, false);
        engine::RectTransform::Ensure(obj);
    }
    m_GoTag[obj->Id()] = id;
    return obj;
}

void UIMultiScroller::ReturnGameObejct(GameObject* obj) {
    if (!obj) return;
    obj->SetActive(false);
    auto it = m_GoTag.find(obj->Id());
    if (it == m_GoTag.end()) {
        Log::Error("UIMultiScroller {0}: {1} was not marked as one of its items", GetName(), obj->GetName());
        return;
    }
    uint64_t id = it->second;
    // With the tag gone, a second return of the same object ends in the error above instead of
    // entering the pool twice.
    m_GoTag.erase(it);
    m_Pool[id].push_back(obj);
}

void UIMultiScroller::DropFromLists(const GameObject* obj) {
    std::erase_if(_itemList, [&](const ItemRef& h) { return !h || h->gameObject() == obj; });
    // Reset rather than erased, so _unUsedHead keeps pointing at the right slot; PopUnused skips
    // the empty ones.
    for (auto& h : _unUsedQueue)
        if (h && h->gameObject() == obj) h.Reset();
}

// The object is not destroyed but goes deactivated into the pool, after leaving the lists so that
// none of them still treats it as shown.
void UIMultiScroller::DestroyItem(GameObject* obj) {
    if (!obj) return;
    DropFromLists(obj);
    ReturnGameObejct(obj);
}

// --- rebuild ----------------------------------------------------------------------------------

void UIMultiScroller::ResetNested() {
    // Puts a scroller that sits inside another's item back to its unbuilt state; the data count
    // and the checked index stay.
    _index = -1;
    for (const auto& h : _itemList)
        if (h) ReturnGameObejct(h->gameObject());
    // Slots before _unUsedHead name items already handed out again; starting at 0 would return
    // those twice.
    for (size_t i = _unUsedHead; i < _unUsedQueue.size(); ++i)
        if (auto& h = _unUsedQueue[i]) ReturnGameObejct(h->gameObject());
    _itemList.clear();
    _unUsedQueue.clear();
    _unUsedHead = 0;
    m_CreateList.clear();
}

void UIMultiScroller::ResetScroller(int moveToIndex, bool check) {
    // Works from the current data count, so SetDataCount must come first when the count changed.
    // Inner scrollers are emptied before their items are pooled, so a reused item does not bring
    // old inner items along.
    RectTransform* content = _content.Get();
    if (content) {
        for (Transform* child : content->transform()->children()) {
            GameObject* go = child->gameObject();
            if (!go->activeSelf()) continue;
            std::vector<UIMultiScroller*> nested;
            go->GetComponentsInChildren<UIMultiScroller>(nested, true);
            for (UIMultiScroller* n : nested)
                if (n != this) n->ResetNested();
        }
    }
    _index = -1;
    _checked_index = -1;
    if (content) {
        // Children may be re-parented while returning: walk a copy of the ids.
        std::vector<Handle<GameObject>> children;
        for (Transform* child : content->transform()->children()) children.emplace_back(child->gameObject());
        for (auto& h : children)
            if (GameObject* go = h.Get(); go && go->activeSelf() && go->GetComponent<UIMultiScrollIndex>())
                ReturnGameObejct(go);
    }
    _itemList.clear();
    _unUsedQueue.clear();
    _unUsedHead = 0;
    m_CreateList.clear();  // what was waiting belonged to the old list
    tempIntervalFrame = 0;
    if (moveToIndex < 0) OnValueChange({0, 0});
    else MoveToIndex(moveToIndex, check, false);
    CheckAdaptiveSize();
}

void UIMultiScroller::CheckAdaptiveSize() {
    if (!IsAdaptiveSize) return;
    RectTransform* self = RectTransform::Of(gameObject());
    RectTransform* content = _content.Get();
    if (!self || !content) return;
    // Captured on the first call only, as later the object may already be shrunk. With 600
    // captured, content of 320 gives 320 and content of 1000 gives 600.
    if (!_haveDefaultSize) {
        _default_size = Vertical() ? self->size().y : self->size().x;
        _haveDefaultSize = true;
    }
    if (_default_size > 0.0001f) {
        float c = Vertical() ? content->size().y : content->size().x;
        self->SetSizeWithCurrentAnchors(Vertical() ? RectTransform::Axis::Vertical : RectTransform::Axis::Horizontal,
                                        std::min(_default_size, c));
    }
}

void UIMultiScroller::ForceRebuildLayoutImmediate(RectTransform* rect) {
    if (!rect) return;
    std::vector<std::pair<Transform*, size_t>> local;
    auto& stack = layoutStack_.empty() ? layoutStack_ : local;  // a layout callback may come back here
    engine::LayoutRebuilder::PostOrder(rect->gameObject(), stack, [](GameObject* go) {
        if (go->GetComponent<engine::ContentSizeFitter>()) engine::LayoutRebuilder::RebuildNode(go);
    });
}

// --- engine hooks -------------------------------------------------------------------------------

void UIMultiScroller::Start() {
    ComputeCounts(false);
    if (ScrollRect* s = _ScrollRect.Get()) {
        // Listeners that others added to this scroll rect earlier are dropped too. The lambda
        // holds a handle, so an event after this object is gone does nothing.
        s->onValueChanged.RemoveAllListeners();
        Handle<UIMultiScroller> self(this);
        s->onValueChanged.AddListener([self](Vector2 p) {
            if (UIMultiScroller* m = self.Get()) m->OnValueChange(p);
        });
    }
    OnValueChange({0, 0});
}

void UIMultiScroller::LateUpdate() {
    if (m_CreateList.empty()) return;
    // With intervalFrame 3 the counter reads 3, 2, 1 on successive calls and is due at 1, so an
    // item is built every third frame. The 0 from ResetScroller makes the first one due at once.
    bool due = tempIntervalFrame <= 1;
    --tempIntervalFrame;
    if (!due) return;
    tempIntervalFrame = intervalFrame;
    int per = std::max(1, maxPerLine);
    int64_t lo = static_cast<int64_t>(std::max(_index, 0)) * per, hi = (static_cast<int64_t>(std::max(_index, 0)) + viewCount) * per;
    Handle<UIMultiScroller> self(this);
    while (!m_CreateList.empty()) {
        int d = m_CreateList.front();
        m_CreateList.erase(m_CreateList.begin());
        // The list may have scrolled or shrunk while the index waited.
        if (d < lo || d >= hi || d >= _dataCount || IsShown(d)) continue;
        CreateItem(d);
        break;
    }
    // Runs once the queue drains, even if the last indices were discarded as stale.
    if (self && m_CreateList.empty() && OnFuncCreateOver) OnFuncCreateOver();
}

void UIMultiScroller::OnDestroy() {
    // Recycled items are in neither the pool nor _itemList, so all three containers are walked.
    engine::World* w = world();
    if (!w) return;
    for (auto& [id, idle] : m_Pool)
        for (auto& h : idle)
            if (GameObject* go = h.Get()) w->Destroy(go);
    for (auto& h : _itemList)
        if (h) w->Destroy(h->gameObject());
    for (auto& h : _unUsedQueue)
        if (h) w->Destroy(h->gameObject());
    m_Pool.clear();
    _itemList.clear();
    _unUsedQueue.clear();
}

// The drag hooks only pass left-button events on to the scripts and move nothing themselves.
void UIMultiScroller::OnBeginDrag(engine::PointerEventData& e) {
    if (e.button == engine::PointerEventData::InputButton::Left && _onBeginDragAction) _onBeginDragAction();
}
void UIMultiScroller::OnDrag(engine::PointerEventData& e) {
    if (e.button == engine::PointerEventData::InputButton::Left && _onDragingAction) _onDragingAction();
}
void UIMultiScroller::OnEndDrag(engine::PointerEventData& e) {
    if (e.button == engine::PointerEventData::InputButton::Left && _onEndDragAction) _onEndDragAction();
}

}  // namespace horde::ui
