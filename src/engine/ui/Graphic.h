#pragma once
// What draws on a canvas: a colour and a material (the shared default UI material unless one is
// set), and whether it takes pointer raycasts. Image adds a sprite and a fill; RawImage a texture;
// Text a string, its font name and size. Drawing itself is not simulated: the data is the contract.
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/Material.h"

namespace horde::engine {

class Canvas;

class Graphic : public Component {
public:
    Color color{};
    bool raycastTarget = true;

    // The material drawn with: the one set, else the default.
    const std::shared_ptr<Material>& material() const { return material_ ? material_ : DefaultMaterial(); }
    void SetMaterial(std::shared_ptr<Material> m) { material_ = std::move(m); SetMaterialDirty(); }
    bool HasCustomMaterial() const { return material_ != nullptr; }
    void SetMaterialDirty() { ++materialDirtyCount_; }
    int materialDirtyCount() const { return materialDirtyCount_; }
    Canvas* canvas() const;

    static const std::shared_ptr<Material>& DefaultMaterial();

    const char* TypeName() const override { return "Graphic"; }

private:
    std::shared_ptr<Material> material_;
    int materialDirtyCount_ = 0;
};

class Image final : public Cloneable<Image, Graphic> {
public:
    enum class Type { Simple = 0, Sliced = 1, Tiled = 2, Filled = 3 };
    std::string sprite;
    Type type = Type::Simple;
    float fillAmount = 1;
    const char* TypeName() const override { return "Image"; }
};

class RawImage final : public Cloneable<RawImage, Graphic> {
public:
    std::shared_ptr<Texture> texture;
    const char* TypeName() const override { return "RawImage"; }
};

class Text final : public Cloneable<Text, Graphic> {
public:
    std::string text;
    std::string font = "Arial";
    int fontSize = 14;
    const char* TypeName() const override { return "Text"; }
};

}  // namespace horde::engine
