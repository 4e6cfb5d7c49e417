#pragma once
// An orthographic camera component looking at the x/y plane: its world position is the view
// centre and `orthographicSize` the half height of the view in world units; the half width is the
// half height times the screen's aspect. Projections use the camera's world position only (battle
// cameras are never rotated).
//
// Screen points are pixels from the bottom-left corner, viewport points 0..1 from the bottom-left;
// z carries the distance along the view axis (world z minus the camera's z: a camera at z -10 sees
// the plane z 0 at 10), so a round trip keeps it.
//
// Camera stacking: a base camera keeps an ordered stack of overlay cameras drawn after it. Entries
// are weak: a destroyed camera drops out of the stack and never reads as live.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace horde::engine {

class Camera final : public Cloneable<Camera> {
public:
    float orthographicSize() const { return orthographicSize_; }
    void SetOrthographicSize(float size);  // non-finite or non-positive sizes are refused
    float aspect() const;                  // screen width / height
    int depth() const { return depth_; }
    void SetDepth(int depth) { depth_ = depth; }

    Vector3 WorldToScreenPoint(Vector3 world) const;
    Vector3 ScreenToWorldPoint(Vector3 screen) const;
    Vector3 WorldToViewportPoint(Vector3 world) const;
    Vector3 ViewportToWorldPoint(Vector3 viewport) const;

    // The stack of a base camera. Insert clamps the index into [0, size] of the live entries; a
    // camera already in the stack moves to the index; null or the camera itself is ignored.
    void InsertIntoStack(int index, Camera* overlay);
    void RemoveFromStack(const Camera* overlay);
    // Live entries in order; destroyed ones are pruned first.
    const std::vector<Handle<Camera>>& cameraStack();
    bool StackContains(const Camera* camera);

    // The first enabled camera on an active object tagged "MainCamera", else null.
    static Camera* main();

    const char* TypeName() const override { return "Camera"; }

private:
    float orthographicSize_ = 5.0f;
    int depth_ = 0;
    std::vector<Handle<Camera>> stack_;
};

}  // namespace horde::engine
