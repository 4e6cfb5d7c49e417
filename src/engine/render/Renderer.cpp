/*
 * Manages the two material slots of a renderer, the shared one and its private instance, and turns
 * the drawn one into a RendererLook. Writes go through material(), which fills the instance slot
 * on demand; reads go through drawnMaterial() and leave both slots as they are.
 */
#include "engine/render/Renderer.h"

#include <algorithm>
#include <cmath>

namespace horde::engine {

Renderer::Renderer(const Renderer& other)
    : Component(other),
      sortingOrder(other.sortingOrder),
      shared_(other.shared_),
      instance_(other.instance_ ? std::make_shared<Material>(*other.instance_) : nullptr) {}

void Renderer::SetSharedMaterial(std::shared_ptr<Material> material) {
    shared_ = std::move(material);
    // An old instance would otherwise keep winning in drawnMaterial() and hide the new material.
    instance_.reset();
}

Material* Renderer::material() {
    if (!instance_) {
        instance_ = shared_ ? std::make_shared<Material>(*shared_) : std::make_shared<Material>();
        if (shared_) instance_->name = shared_->name + " (Instance)";
    }
    return instance_.get();
}

float Renderer::GetFloat(std::string_view name, float fallback) const {
    const Material* m = drawnMaterial();
    return m ? m->GetFloat(name, fallback) : fallback;
}

Color Renderer::GetColor(std::string_view name) const {
    const Material* m = drawnMaterial();
    return m ? m->GetColor(name) : Color{};
}

RendererLook LookOf(const Renderer* renderer) {
    RendererLook look;
    const Material* m = renderer ? renderer->drawnMaterial() : nullptr;
    if (!m) return look;
    look.tint = m->GetColor("_MainColor");
    const float fill = m->GetFloat("_FillPhase", 0);
    // A clamp lets NaN through, so non-finite values are replaced first: fill becomes 0 and alpha
    // below becomes 1, both meaning unchanged. A fill of 1.5 ends as 1.
    look.fill = std::isfinite(fill) ? std::clamp(fill, 0.0f, 1.0f) : 0.0f;
    const float alpha = m->GetFloat("_Alpha", 1);
    look.alpha = std::isfinite(alpha) ? std::clamp(alpha, 0.0f, 1.0f) : 1.0f;
    return look;
}

}  // namespace horde::engine
