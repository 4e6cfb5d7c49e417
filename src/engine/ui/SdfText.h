#pragma once
// The signed-distance-field text renderer's UI text, as data: a font asset (with its material),
// the text, its size and spacing, auto-size limits, style, and the material it draws with (the
// font's shared material unless another is set). Recomputing the mesh padding is counted, so
// callers can check that material changes reached the mesh.
#include <memory>
#include <string>

#include "engine/ui/Graphic.h"
#include "engine/ui/Material.h"

namespace horde::engine {

struct SdfFontAsset {
    std::string name;
    std::shared_ptr<Material> material;
};

enum class FontStyles { Normal = 0, Bold = 1, Italic = 2, Underline = 4, LowerCase = 8, UpperCase = 16 };

class SdfText : public Graphic {
public:
    std::string text;
    std::shared_ptr<SdfFontAsset> font;
    float fontSize = 36;
    float fontSizeMin = 18;
    float fontSizeMax = 72;
    bool enableAutoSizing = false;
    FontStyles fontStyle = FontStyles::Normal;
    float lineSpacing = 0;
    float characterSpacing = 0;

    // What the text draws with: the material set, else the font's.
    std::shared_ptr<Material> fontMaterial() const;
    void SetFontMaterial(std::shared_ptr<Material> m) { fontMaterial_ = std::move(m); }
    void UpdateMeshPadding() { ++meshPaddingUpdates_; }
    int meshPaddingUpdates() const { return meshPaddingUpdates_; }

    const char* TypeName() const override { return "SdfText"; }

private:
    std::shared_ptr<Material> fontMaterial_;
    int meshPaddingUpdates_ = 0;
};

class SdfTextUGUI final : public Cloneable<SdfTextUGUI, SdfText> {
public:
    const char* TypeName() const override { return "SdfTextUGUI"; }
};

}  // namespace horde::engine
