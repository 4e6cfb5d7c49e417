/*
 * Picks a text's material: the one set, else the font's, else null.
 */
#include "engine/ui/SdfText.h"

namespace horde::engine {

std::shared_ptr<Material> SdfText::fontMaterial() const {
    if (fontMaterial_) return fontMaterial_;
    return font ? font->material : nullptr;
}

}  // namespace horde::engine
