/*
 * Lines up the children of a layout group in a row or column, measures the space they need and
 * lets a fitter resize the object to it. The group leaves its result in preferred_, and the fitter
 * on the same object reads it, so the group has to run first. ForceRebuildLayoutImmediate runs
 * that pair on each object PostOrder hands to it.
 */
#include "engine/ui/Layout.h"

#include <algorithm>

#include "engine/core/GameObject.h"

namespace horde::engine {

void LayoutGroup::SetLayout() {
    RectTransform* self = RectTransform::Of(gameObject());
    if (!self) return;
    Rect r = self->rect();
    float cursor = vertical ? static_cast<float>(padding.top) : static_cast<float>(padding.left);
    float across = 0;
    bool first = true;
    for (Transform* t : transform()->children()) {
        GameObject* go = t->gameObject();
        if (!go->activeSelf()) continue;
        RectTransform* c = RectTransform::Of(go);
        if (!c) continue;
        // Spacing goes only between children that are placed; inactive ones and those without a
        // rect add none.
        if (!first) cursor += spacing;
        first = false;
        Vector2 s = c->size();
        // Place the child's top-left corner at the cursor, whatever its pivot.
        Vector3 lp = t->localPosition();
        if (vertical) {
            float left = r.xMin() + static_cast<float>(padding.left);
            float top = r.yMax() - cursor;
            // The y axis points up, so the cursor counts down from yMax. A child 20 high with
            // pivot 0.5 and its top at -10 gets y = -10 - 0.5 * 20 = -20.
            t->SetLocalPosition({left + c->pivot.x * s.x, top - (1 - c->pivot.y) * s.y, lp.z});
            cursor += s.y;
            across = std::max(across, s.x);
        } else {
            float left = r.xMin() + cursor;
            float top = r.yMax() - static_cast<float>(padding.top);
            t->SetLocalPosition({left + c->pivot.x * s.x, top - (1 - c->pivot.y) * s.y, lp.z});
            cursor += s.x;
            across = std::max(across, s.y);
        }
    }
    // The cursor already holds the leading padding, so only the trailing side is added. Three
    // children 20 high with spacing 5 and padding 10 give 10 + 70 + 10 = 90.
    if (vertical) preferred_ = {across + padding.left + padding.right, cursor + padding.bottom};
    else preferred_ = {cursor + padding.right, across + padding.top + padding.bottom};
}

void ContentSizeFitter::SetLayout() {
    RectTransform* self = RectTransform::Of(gameObject());
    LayoutGroup* group = gameObject()->GetComponent<LayoutGroup>();
    if (!self || !group) return;
    Vector2 p = group->preferredSize();
    // Every mode except Unconstrained takes the group's preferred size.
    if (horizontalFit != FitMode::Unconstrained) self->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, p.x);
    if (verticalFit != FitMode::Unconstrained) self->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, p.y);
}

namespace LayoutRebuilder {

void RebuildNode(GameObject* go) {
    if (!go) return;
    // Two passes, so a fitter listed before its group still reads the fresh size.
    for (const auto& c : go->components())
        if (auto* g = dynamic_cast<LayoutGroup*>(c.get()); g && g->isActiveAndEnabled()) g->SetLayout();
    for (const auto& c : go->components())
        if (auto* f = dynamic_cast<ContentSizeFitter*>(c.get()); f && f->isActiveAndEnabled()) f->SetLayout();
}

void ForceRebuildLayoutImmediate(RectTransform* rect) {
    if (!rect) return;
    static thread_local std::vector<std::pair<Transform*, size_t>> stack;
    // A layout callback may rebuild again; it gets its own stack.
    std::vector<std::pair<Transform*, size_t>> local;
    std::vector<std::pair<Transform*, size_t>>& s = stack.empty() ? stack : local;
    PostOrder(rect->gameObject(), s, [](GameObject* go) { RebuildNode(go); });
}

}  // namespace LayoutRebuilder
}  // namespace horde::engine
