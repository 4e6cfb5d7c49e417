#pragma once
// Canvases and what hangs off them. A canvas sorts everything below it by `sortingOrder` when it
// is a root canvas or overrides sorting; otherwise it draws in its parent canvas's order. A screen
// space camera canvas maps through its `worldCamera`; an overlay canvas (or one without a camera)
// maps world units to pixels 1:1. A graphic raycaster on a canvas lets its graphics take pointer
// events; a canvas group fades and can block raycasts for its subtree.
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/ui/UICamera.h"

namespace horde::engine {

class GameObject;

class Canvas final : public Cloneable<Canvas> {
public:
    enum class RenderMode { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };

    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    Handle<UICamera> worldCamera;
    bool overrideSorting = false;
    int sortingOrder = 0;
    std::string sortingLayerName;

    bool isRootCanvas() const;
    Canvas* rootCanvas();
    // The order this canvas draws in: its own when it sorts itself, else its parent canvas's.
    int EffectiveSortingOrder() const;
    // The camera screen points go through: the root canvas's camera in camera mode, else null.
    UICamera* EventCamera() const;

    // The nearest enabled canvas on or above the object.
    static Canvas* Of(const GameObject* go);
    static Canvas* ParentOf(const Canvas* canvas);

    const char* TypeName() const override { return "Canvas"; }
};

class GraphicRaycaster final : public Cloneable<GraphicRaycaster> {
public:
    const char* TypeName() const override { return "GraphicRaycaster"; }
};

class CanvasGroup final : public Cloneable<CanvasGroup> {
public:
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
    const char* TypeName() const override { return "CanvasGroup"; }
};

}  // namespace horde::engine
