/*
 * Drives a pager over a scroll view, and a second component that tweens a view until a chosen item
 * is centred. Init builds the page items and the table of page positions, then jumps to the start
 * page; drags, presses and the auto-advance timer all end in ScrollToPage, which records a target
 * that FixedUpdate moves towards. The position table is shared by every move, so page numbers are
 * clamped to it and an empty table makes the move calls return early. The static helpers at the
 * end of each half forward calls made with a plain game object.
 */
#include "ui/scroll/UIScrollPage.h"

#include <algorithm>
#include <cmath>

#include "engine/core/World.h"
#include "foundation/Log.h"

namespace horde::ui {

using engine::GameObject;

// For 5 pages this gives 0, 0.25, 0.5, 0.75, 1, and the reverse for a vertical pager, whose
// normalized position is 1 at the top. The count test keeps a single page from dividing by zero.
std::vector<float> UIScrollPage::GetPages(int count) const {
    std::vector<float> out;
    for (int i = 0; i < count; ++i) {
        float x = count > 1 ? static_cast<float>(i) / static_cast<float>(count - 1) : 0.0f;
        out.push_back(pageScrollType == PageScrollType::Horizontal ? x : 1 - x);
    }
    return out;
}

float UIScrollPage::Position() const {
    engine::ScrollRect* s = rect.Get();
    if (!s) return 0;
    return pageScrollType == PageScrollType::Horizontal ? s->horizontalNormalizedPosition() : s->verticalNormalizedPosition();
}

void UIScrollPage::SetPosition(float p) {
    engine::ScrollRect* s = rect.Get();
    // A NaN or infinite position is dropped here, so the view stays where it is.
    if (!s || !std::isfinite(p)) return;
    if (pageScrollType == PageScrollType::Horizontal) s->SetHorizontalNormalizedPosition(p);
    else s->SetVerticalNormalizedPosition(p);
}

int UIScrollPage::Clamp(int page) const {
    // The size is cast before the subtraction so that an empty table gives -1 and not a huge
    // unsigned value. The outer max then keeps the upper bound at 0, because std::clamp needs low
    // <= high. The 0 returned for an empty table is not a usable index, so callers that index test
    // for empty first.
    return std::clamp(page, 0, std::max(0, static_cast<int>(pages.size()) - 1));
}

GameObject* UIScrollPage::CreateItem(engine::Transform* parent, int index) {
    GameObject* temp = itemTemp.Get();
    if (!temp || !world()) return nullptr;
    GameObject* item = world()->Instantiate(*temp, parent, false);
    // The callback runs as each item is made, so it has to be set before Init to see the items.
    if (OnItemCreate) OnItemCreate(index, item);
    _goList.emplace_back(item);
    return item;
}

void UIScrollPage::CreateAllItems(engine::Transform* parent, int count) {
    for (int i = 0; i < count; ++i) CreateItem(parent, i);
}

bool UIScrollPage::Init() {
    rect = gameObject()->GetComponent<engine::ScrollRect>();
    if (!rect) {
        GameFramework::Log::Error("UIScrollPage {0}: no ScrollRect found", GetName());
        return false;
    }
    engine::Transform* c = transform()->Find("Viewport/Content");
    content = c ? engine::RectTransform::Of(c->gameObject()) : nullptr;
    if (c) CreateAllItems(c, itemCount);
    pages = GetPages(itemCount);
    // Set before the jump, so a page-change callback fired from it already finds the pager
    // initialised.
    _isInit = true;
    MomentToPage(startPage);
    return true;
}

void UIScrollPage::ClearAllChildren() {
    if (!_isInit || !content || !world()) return;
    // The loop ends because immediate destruction lowers childCount at each pass; a deferred
    // destroy would spin here for ever. It empties the whole content node, whoever added the
    // children.
    engine::Transform* c = content->transform();
    while (c->childCount() > 0) world()->DestroyImmediate(c->GetChild(c->childCount() - 1)->gameObject());
    _goList.clear();
}

void UIScrollPage::ResetScroll(bool isClearAll) {
    // Clearing comes first, since it would otherwise remove the items Init has just made.
    if (isClearAll) ClearAllChildren();
    Init();
}

void UIScrollPage::OnPageChangeHandler(int curPage) {
    if (OnPageChange) OnPageChange(curPage);
}

void UIScrollPage::MomentToPage(int index) {
    if (pages.empty()) return;
    index = Clamp(index);
    // Cancels a running move, which FixedUpdate would otherwise resume, pulling the view off this
    // page.
    isMoving = false;
    SetPosition(pages[static_cast<size_t>(index)]);
    currentPage = index;
    OnPageChangeHandler(index);
}

// Nothing moves yet: this stores the target and the starting position for FixedUpdate. currentPage
// and the page-change report therefore name the destination before the view gets there.
void UIScrollPage::ScrollToPage(int page) {
    if (pages.empty()) return;
    page = Clamp(page);
    isMoving = true;
    currentPage = page;
    timer = 0;
    startMovePos = Position();
    OnPageChangeHandler(page);
}

int UIScrollPage::GetClosest() const {
    float p = Position();
    int best = 0;
    float bestDist = INFINITY;
    for (size_t i = 0; i < pages.size(); ++i) {
        float d = std::fabs(pages[i] - p);
        // Strictly less, so a tie goes to the lower page: with pages 0, 0.5, 1 and a position of
        // 0.25, page 0 wins.
        if (d < bestDist) {
            bestDist = d;
            best = static_cast<int>(i);
        }
    }
    return best;
}

// Turns the drag time into a number of pages, floor(sensitivity / d) capped at maxOnceScrollPage.
// With sensitivity 1 and a cap of 4, a 0.3 s drag gives 3 pages, a 0.02 s drag gives 4, and one
// longer than a second gives 0, which settles on the nearest page.
int UIScrollPage::CalculateMinDistancePage(float d) const {
    // A zero (or negative) duration is the fastest flick there is.
    double raw = d > 0 ? std::floor(static_cast<double>(sensitivity) / d) : static_cast<double>(maxOnceScrollPage);
    if (!std::isfinite(raw)) raw = maxOnceScrollPage;
    int n = static_cast<int>(std::clamp(raw, 0.0, static_cast<double>(std::max(0, maxOnceScrollPage))));
    if (n == 0) return GetClosest();
    int step = std::max(minOnceScrollPage, n);
    float p = Position(), s = _normalizedPositionCache;
    int last = std::max(0, static_cast<int>(pages.size()) - 1);
    bool forward;
    if (p == s) return currentPage;
    // Page positions rise with the index in a horizontal pager and fall in a vertical one, so the
    // test for "forward" is reversed between them.
    if (pageScrollType == PageScrollType::Horizontal) forward = p > s;
    else forward = p < s;
    return forward ? std::min(currentPage + step, last) : std::max(currentPage - step, 0);
}

void UIScrollPage::OnBeginDrag(engine::PointerEventData&) {
    if (!_isInit) return;
    _dragDuration = 0;
    isDraging = true;
    _normalizedPositionCache = Position();
}

void UIScrollPage::OnEndDrag(engine::PointerEventData&) {
    if (!_isInit) return;
    // Uses the duration summed by FixedUpdate; a drag that begins and ends between two fixed steps
    // has 0 and counts as the fastest flick.
    ScrollToPage(CalculateMinDistancePage(_dragDuration));
    isDraging = false;
    AutoScrollTimer = 0;
}

// Holding a moving pager freezes it where it is; the flag lets OnPressUp settle it on the nearest
// page, while a press on a resting pager leaves the flag alone.
void UIScrollPage::OnPressDown() {
    if (isMoving && !isDraging) {
        isMoving = false;
        _isPressDown = true;
    }
}

void UIScrollPage::OnPressUp() {
    if (!_isPressDown) return;
    _isPressDown = false;
    ScrollToPage(GetClosest());
}

void UIScrollPage::Start() {
    if (autoInit) Init();
    if (HoldEventTrigger* h = holdTrigger.Get()) {
        // The listeners hold a handle and resolve it at each event, so one that fires after the
        // pager is destroyed does nothing.
        engine::Handle<UIScrollPage> self(this);
        h->pressDownEvent.AddListener([self] {
            if (UIScrollPage* p = self.Get()) p->OnPressDown();
        });
        h->pressUpEvent.AddListener([self] {
            if (UIScrollPage* p = self.Get()) p->OnPressUp();
        });
    }
}

void UIScrollPage::FixedUpdate() {
    if (!_isInit) return;
    float dt = world() ? world()->time().fixedDeltaTime : 0;
    if (isMoving) {
        if (pages.empty()) {
            isMoving = false;
        } else {
            // timer is the fraction of the move done, not seconds: a 0.02 s step with moveTime 0.3
            // adds about 0.067. A moveTime of 0 or less finishes in one step. The last step can
            // pass 1, hence the clamp below.
            timer = moveTime > 0 ? timer + dt / moveTime : 1;
            float target = pages[static_cast<size_t>(Clamp(currentPage))];
            SetPosition(startMovePos + std::clamp(timer, 0.0f, 1.0f) * (target - startMovePos));
            if (timer >= 1) isMoving = false;
        }
    }
    // Called at every fixed step once initialised, at rest too, and after the move so that the
    // final step already reports false.
    if (OnMoving) OnMoving(isMoving, isDraging);
    if (!isDraging && IsAutoScroll) {
        AutoScrollTimer += dt;
        if (AutoScrollTimer >= AutoScrollTime) {
            AutoScrollTimer = 0;
            // The modulus wraps from the last page to the first. A pageCount of 0 turns the
            // advance off and also avoids a modulus by zero.
            if (pageCount > 0) ScrollToPage((currentPage + 1) % pageCount);
        }
    }
    if (isDraging) _dragDuration += dt;
}

namespace {
// A null object or one without a pager gives null, which turns the helper calls below into no-ops.
UIScrollPage* PagerOf(GameObject* go) { return go ? go->GetComponent<UIScrollPage>() : nullptr; }
}  // namespace

void UIScrollPageLuaHelper::Init(GameObject* go) {
    if (auto* p = PagerOf(go)) p->Init();
}
void UIScrollPageLuaHelper::ResetScroll(GameObject* go, bool isClearAll) {
    if (auto* p = PagerOf(go)) p->ResetScroll(isClearAll);
}
void UIScrollPageLuaHelper::ClearAllChildren(GameObject* go) {
    if (auto* p = PagerOf(go)) p->ClearAllChildren();
}
void UIScrollPageLuaHelper::MomentToPage(GameObject* go, int index) {
    if (auto* p = PagerOf(go)) p->MomentToPage(index);
}
void UIScrollPageLuaHelper::ScrollToPage(GameObject* go, int page) {
    if (auto* p = PagerOf(go)) p->ScrollToPage(page);
}
void UIScrollPageLuaHelper::SetOnPageChange(GameObject* go, std::function<void(int)> cb) {
    if (auto* p = PagerOf(go)) p->OnPageChange = std::move(cb);
}
void UIScrollPageLuaHelper::SetOnItemCreate(GameObject* go, std::function<void(int, GameObject*)> cb) {
    if (auto* p = PagerOf(go)) p->OnItemCreate = std::move(cb);
}
void UIScrollPageLuaHelper::SetItemCount(GameObject* go, int itemCount) {
    // Just stores the number; items and page positions follow at the next Init or ResetScroll.
    if (auto* p = PagerOf(go)) p->itemCount = itemCount;
}
void UIScrollPageLuaHelper::SetOnPageMoving(GameObject* go, std::function<void(bool, bool)> cb) {
    if (auto* p = PagerOf(go)) p->OnMoving = std::move(cb);
}

// --- navigation -------------------------------------------------------------------------------

namespace {
// localPosition is where the pivot lies, so the centre is offset from it by (0.5 - pivot) * size:
// a 200 x 100 rect with pivot (0, 1) has its centre at (+100, -50) from there.
engine::Vector3 WorldCentre(engine::RectTransform* r) {
    engine::Transform* t = r->transform();
    engine::Vector2 s = r->size();
    engine::Vector3 lp = t->localPosition();
    engine::Vector3 local{lp.x + (0.5f - r->pivot.x) * s.x, lp.y + (0.5f - r->pivot.y) * s.y, lp.z};
    return t->parent() ? t->parent()->TransformPoint(local) : local;
}
// A world vector in t's space: rotation and scale undone, translation not applied.
engine::Vector3 InverseVector(const engine::Transform* t, engine::Vector3 v) {
    // Rotation is undone before scale, the reverse of the order in which they are applied. Leaving
    // out translation is harmless to TargetFor, which subtracts two results. A zero scale yields 0
    // on that axis.
    engine::Vector3 d = t->rotation().Inverse() * v;
    engine::Vector3 s = t->lossyScale();
    auto div = [](float a, float b) { return b != 0 ? a / b : 0.0f; };
    return {div(d.x, s.x), div(d.y, s.y), div(d.z, s.z)};
}
}  // namespace

engine::Vector2 ScrollViewNevigation::TargetFor(engine::RectTransform* item) const {
    engine::ScrollRect* s = scrollRect.Get();
    engine::RectTransform* v = viewport.Get();
    engine::RectTransform* c = content.Get();
    if (!s || !v || !c || !item) return {};
    engine::Vector2 cur = s->normalizedPosition();
    engine::Vector3 a = InverseVector(s->transform(), WorldCentre(item));
    engine::Vector3 b = InverseVector(s->transform(), WorldCentre(v));
    float dw = c->size().x - v->size().x, dh = c->size().y - v->size().y;
    auto axis = [](float current, float delta, float range) {
        // Written as a negated test so that a NaN range also keeps the current position.
        if (!(std::fabs(range) > 1e-6f)) return std::clamp(current, 0.0f, 1.0f);
        // The range is the distance the content can travel. With content 1000 and viewport 200 it
        // is 800, so an item 80 to the right of the centre has delta -80 and raises the position
        // by 0.1.
        float t = current - delta / range;
        return std::isfinite(t) ? std::clamp(t, 0.0f, 1.0f) : std::clamp(current, 0.0f, 1.0f);
    };
    return {axis(cur.x, b.x - a.x, dw), axis(cur.y, b.y - a.y, dh)};
}

void ScrollViewNevigation::Nevigate(engine::RectTransform* item) {
    engine::ScrollRect* s = scrollRect.Get();
    if (!s || !item || !world()) return;
    engine::Vector2 from = s->normalizedPosition(), to = TargetFor(item);
    engine::Handle<engine::ScrollRect> h(s);
    // Ends an earlier scroll of this view first, or two tweens would write its position in turn.
    world()->tweens().KillByTarget(s->gameObject()->Id());
    // The tween outlives this call, so it captures a handle and skips the write if the scroll view
    // has gone.
    world()->tweens().To<engine::Vector2>(from, to, [h](const engine::Vector2& p) {
        if (engine::ScrollRect* r = h.Get()) r->SetNormalizedPosition(p);
    }, {.duration = 0.3f, .target = s->gameObject()->Id()});
}

void ScrollViewNevigationLuaHelper::Nevigate(GameObject* go, GameObject* targetItem) {
    if (!go || !targetItem) return;
    auto* n = go->GetComponent<ScrollViewNevigation>();
    auto* r = engine::RectTransform::Of(targetItem);
    if (n && r) n->Nevigate(r);
}

}  // namespace horde::ui
