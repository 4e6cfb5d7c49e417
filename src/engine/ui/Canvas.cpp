/*
 * Answers questions about nested canvases by climbing the transform parents, with Of as the shared
 * lookup that passes over disabled canvases.
 */
#include "engine/ui/Canvas.h"

#include "engine/core/GameObject.h"

namespace horde::engine {

Canvas* Canvas::Of(const GameObject* go) {
    for (const Transform* t = go ? go->transform() : nullptr; t; t = t->parent())
        if (Canvas* c = t->gameObject()->GetComponent<Canvas>(); c && c->enabled()) return c;
    return nullptr;
}

Canvas* Canvas::ParentOf(const Canvas* canvas) {
    Transform* t = canvas->transform();
    // Starting at the parent keeps a canvas from finding itself, which would make the ParentOf
    // loops endless.
    Transform* p = t ? t->parent() : nullptr;
    return p ? Of(p->gameObject()) : nullptr;
}

bool Canvas::isRootCanvas() const { return ParentOf(this) == nullptr; }

Canvas* Canvas::rootCanvas() {
    Canvas* c = this;
    while (Canvas* p = ParentOf(c)) c = p;
    return c;
}

int Canvas::EffectiveSortingOrder() const {
    const Canvas* c = this;
    // An order of 5 without override, under a root of order 2, gives 2.
    while (!c->overrideSorting) {
        const Canvas* p = ParentOf(c);
        if (!p) break;
        c = p;
    }
    return c->sortingOrder;
}

UICamera* Canvas::EventCamera() const {
    const Canvas* root = this;
    while (const Canvas* p = ParentOf(root)) root = p;
    // The root's mode and camera decide; those of a nested canvas are ignored.
    if (root->renderMode != RenderMode::ScreenSpaceCamera) return nullptr;
    return root->worldCamera.Get();
}

}  // namespace horde::engine
