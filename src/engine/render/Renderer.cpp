#include "engine/render/Renderer.h"

namespace horde::engine {

Renderer::Renderer(const Renderer& other)
    : Component(other),
      sortingOrder(other.sortingOrder),
      shared_(other.shared_),
      instance_(other.instance_ ? std::make_shared<Material>(*other.instance_) : nullptr) {}

void Renderer::SetSharedMaterial(std::shared_ptr<Material> material) {
    shared_ = std::move(material);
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

}  // namespace horde::engine
