/*
 * Supplies the shared default material and finds the canvas a graphic belongs to.
 */
#include "engine/ui/Graphic.h"

#include "engine/ui/Canvas.h"

namespace horde::engine {

const std::shared_ptr<Material>& Graphic::DefaultMaterial() {
    // Built on first use; changing it affects every graphic without its own material.
    static const std::shared_ptr<Material> m = [] {
        auto d = std::make_shared<Material>(std::make_shared<Shader>(Shader{"UI/Default", {}}));
        d->name = "Default UI Material";
        return d;
    }();
    return m;
}

Canvas* Graphic::canvas() const { return Canvas::Of(gameObject()); }

}  // namespace horde::engine
