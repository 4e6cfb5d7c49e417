#pragma once
// Layout for the UI substitute. A layout controller arranges its object's children (layout
// groups) or sizes its object (content-size fitter). ForceRebuildLayoutImmediate rebuilds a whole
// subtree children first, so an outer layout always sees its inner layouts' final sizes; the walk
// is iterative, so a deep hierarchy cannot exhaust the stack.
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace horde::engine {

struct RectOffset {
    int left = 0, right = 0, top = 0, bottom = 0;
};

class ILayoutController {
public:
    virtual ~ILayoutController() = default;
    virtual void SetLayout() = 0;
};

// Stacks the active children top to bottom (vertical) or left to right (horizontal) from the
// padded top-left corner; its preferred size is the stack's extent plus the padding.
class LayoutGroup : public Component, public ILayoutController {
public:
    RectOffset padding;
    float spacing = 0;
    bool vertical = true;

    void SetLayout() override;
    Vector2 preferredSize() const { return preferred_; }

    const char* TypeName() const override { return "LayoutGroup"; }

private:
    Vector2 preferred_{};
};

class VerticalLayoutGroup final : public Cloneable<VerticalLayoutGroup, LayoutGroup> {
public:
    VerticalLayoutGroup() { vertical = true; }
};
class HorizontalLayoutGroup final : public Cloneable<HorizontalLayoutGroup, LayoutGroup> {
public:
    HorizontalLayoutGroup() { vertical = false; }
};

// Sizes its rectangle to the preferred size of the layout group on the same object.
class ContentSizeFitter final : public Cloneable<ContentSizeFitter>, public ILayoutController {
public:
    enum class FitMode { Unconstrained = 0, MinSize = 1, PreferredSize = 2 };
    FitMode horizontalFit = FitMode::Unconstrained;
    FitMode verticalFit = FitMode::PreferredSize;
    void SetLayout() override;
    const char* TypeName() const override { return "ContentSizeFitter"; }
};

namespace LayoutRebuilder {
// Rebuilds every layout in rect's subtree, innermost first.
void ForceRebuildLayoutImmediate(RectTransform* rect);
// Runs the layout controllers of one object only (groups before fitters).
void RebuildNode(GameObject* go);
// Post-order over go's subtree, iteratively; `stack` is reused scratch.
template <typename F>
void PostOrder(GameObject* go, std::vector<std::pair<Transform*, size_t>>& stack, F&& f) {
    stack.clear();
    if (!go) return;
    stack.push_back({go->transform(), 0});
    while (!stack.empty()) {
        auto& [t, next] = stack.back();
        if (next < t->children().size()) {
            Transform* c = t->children()[next++];
            stack.push_back({c, 0});
            continue;
        }
        Transform* done = t;
        stack.pop_back();
        f(done->gameObject());
    }
}
}  // namespace LayoutRebuilder

}  // namespace horde::engine
