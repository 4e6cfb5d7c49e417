#pragma once
// The rectangle of a UI object, kept beside its Transform (which stays the truth for position,
// rotation and scale). Anchors are fractions of the parent rectangle; the pivot is the fraction of
// this rectangle that sits at the anchored position:
//   size           = sizeDelta + (anchorMax - anchorMin) * parent size
//   localPosition  = parent rect min + parent size * lerp(anchorMin, anchorMax, pivot) + anchoredPosition
// A rectangle without a rectangle parent anchors to the parent's origin with a zero-sized parent.
#include "engine/core/Component.h"
#include "engine/core/Transform.h"
#include "engine/ui/UIMath.h"

namespace horde::engine {

class GameObject;

class RectTransform final : public Cloneable<RectTransform> {
public:
    enum class Axis { Horizontal = 0, Vertical = 1 };

    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 sizeDelta{100, 100};

    // The rectangle in local space: x,y is its bottom-left relative to the pivot.
    Rect rect() const;
    Vector2 size() const { return rect().size(); }
    Vector2 anchoredPosition() const;
    void SetAnchoredPosition(Vector2 p);
    // Sets the size along one axis whatever the anchors stretch.
    void SetSizeWithCurrentAnchors(Axis axis, float size);
    // World corners: 0 bottom-left, 1 top-left, 2 top-right, 3 bottom-right.
    void GetWorldCorners(Vector3 out[4]) const;
    void GetLocalCorners(Vector3 out[4]) const;

    RectTransform* parentRect() const;
    // The object's rectangle, or null.
    static RectTransform* Of(const GameObject* go);
    // The object's rectangle, added when missing.
    static RectTransform* Ensure(GameObject* go);

    const char* TypeName() const override { return "RectTransform"; }

private:
    Vector2 AnchorReference() const;
};

}  // namespace horde::engine
