/*
 * Maps points between world, viewport and screen space, keeps the overlay stack and finds the main
 * camera. The screen conversions go through the viewport ones, so the view's scale is worked out
 * in that one pair. Stack operations drop dead handles before they use the list.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/Screen.h"

namespace horde::engine {

void Camera::SetOrthographicSize(float size) {
    // Keeps the size above zero, since WorldToViewportPoint divides by it; a refused value leaves
    // the previous size in place.
    if (!std::isfinite(size) || size <= 0) return;
    orthographicSize_ = size;
}

float Camera::aspect() const {
    return static_cast<float>(Screen::width()) / static_cast<float>(Screen::height());
}

namespace {
// The view centre; a camera not (or no longer) on an object looks at the origin.
Vector3 Centre(const Camera& c) {
    const Transform* t = c.transform();
    return t ? t->position() : Vector3{};
}
}  // namespace

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
    Vector3 c = Centre(*this);
    float halfH = orthographicSize_;
    // With size 5 on a 1920x1080 screen the aspect is about 1.78 and the half width about 8.89, so
    // a point 8.89 right of the centre gets viewport x 8.89 / 17.78 + 0.5 = 1, the right edge.
    float halfW = orthographicSize_ * aspect();
    return {(world.x - c.x) / (2 * halfW) + 0.5f, (world.y - c.y) / (2 * halfH) + 0.5f, world.z - c.z};
}

Vector3 Camera::ViewportToWorldPoint(Vector3 viewport) const {
    Vector3 c = Centre(*this);
    float halfH = orthographicSize_;
    float halfW = orthographicSize_ * aspect();
    return {c.x + (viewport.x - 0.5f) * 2 * halfW, c.y + (viewport.y - 0.5f) * 2 * halfH, c.z + viewport.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    Vector3 v = WorldToViewportPoint(world);
    return {v.x * static_cast<float>(Screen::width()), v.y * static_cast<float>(Screen::height()), v.z};
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
    return ViewportToWorldPoint(
        {screen.x / static_cast<float>(Screen::width()), screen.y / static_cast<float>(Screen::height()), screen.z});
}

void Camera::InsertIntoStack(int index, Camera* overlay) {
    if (!overlay || overlay == this) return;
    RemoveFromStack(overlay);  // prunes as well, so the index counts live entries only
    int size = static_cast<int>(stack_.size());
    // The index applies to the list after removal: moving A to 2 in [A, B, C] first leaves [B, C],
    // then gives [B, C, A].
    size_t at = static_cast<size_t>(std::clamp(index, 0, size));
    stack_.insert(stack_.begin() + static_cast<std::ptrdiff_t>(at), Handle<Camera>(overlay));
}

void Camera::RemoveFromStack(const Camera* overlay) {
    std::erase_if(stack_, [overlay](const Handle<Camera>& h) {
        const Camera* c = h.Get();
        return !c || c == overlay;
    });
}

// The reference is to the member itself, so later stack calls change what the caller sees.
const std::vector<Handle<Camera>>& Camera::cameraStack() {
    std::erase_if(stack_, [](const Handle<Camera>& h) { return !h; });
    return stack_;
}

bool Camera::StackContains(const Camera* camera) {
    if (!camera) return false;
    const auto& live = cameraStack();
    return std::any_of(live.begin(), live.end(), [camera](const Handle<Camera>& h) { return h.Get() == camera; });
}

namespace {
// Searches depth first, an object before its children. An inactive object ends the search of its
// whole subtree, while a tagged one without a usable camera does not stop it.
Camera* FindMain(const GameObject& go) {
    if (!go.activeInHierarchy()) return nullptr;
    if (go.tag() == "MainCamera") {
        for (const auto& c : go.components())
            if (auto* cam = dynamic_cast<Camera*>(c.get()); cam && cam->isActiveAndEnabled()) return cam;
    }
    for (const Transform* child : go.transform()->children())
        if (Camera* cam = FindMain(*child->gameObject())) return cam;
    return nullptr;
}
}  // namespace

Camera* Camera::main() {
    World* w = World::Current();
    if (!w) return nullptr;
    for (const GameObject* root : w->roots())
        if (Camera* cam = FindMain(*root)) return cam;
    return nullptr;
}

}  // namespace horde::engine
