#pragma once
// A localised, language-aware distance-field text with its own copy of the font material, so its
// outline and underlay settings never leak into other texts sharing the font.
#include <memory>
#include <string>

#include "engine/ui/Material.h"
#include "engine/ui/SdfText.h"

namespace horde::ui {

class TextPlusSdf final : public engine::Cloneable<TextPlusSdf, engine::SdfText> {
public:
    struct LanguageSettings {
        std::shared_ptr<engine::SdfFontAsset> font;
        float fontSize = 20;
        engine::FontStyles style = engine::FontStyles::Normal;
        float lineSpace = 0;
        float max = 72;
        float min = 18;
        float character = 0;
    };
    LanguageSettings en{};
    LanguageSettings cn{.fontSize = 18};

    bool Localization = false;
    std::string Key;

    std::shared_ptr<engine::Texture> m_Mask;
    float m_Softness = 0;
    float m_Dilate = 0;
    std::shared_ptr<engine::Texture> m_FaceTex;
    bool m_Outline = false;
    engine::Color m_OutlineColor{};
    float m_OutlineThickness = 0;
    bool m_Underlay = false;
    int m_UnderlayType = 0;  // 0 none, 1 outer, 2 inner
    engine::Color m_UnderlayColor{};
    float m_UnderlayOffsetX = 0, m_UnderlayOffsetY = 0, m_UnderlayDilate = 0, m_UnderlaySoftness = 0;

    void RefreshText();
    void AutoLoadFont();
    void SetFont();
    void RefreshMaterial();
    void ReleaseMaterial();
    void RefreshProperty();
    static void SetKeyword(engine::Material& mat, const char* key, bool enable);

    const std::shared_ptr<engine::Material>& ownMaterial() const { return _material; }

    void Awake() override;
    void OnEnable() override { RefreshMaterial(); }
    void OnDestroy() override { ReleaseMaterial(); }
    const char* TypeName() const override { return "TextPlusSdf"; }

    // Whether creation localises (with a launcher present); tests turn it off to build texts raw.
    static bool& AppRunning();

private:
    std::shared_ptr<engine::Material> _material;
    std::shared_ptr<engine::SdfFontAsset> _font;
};

struct TextExtentions {
    // Sets the text with its escape sequences (\n, \t, \\, \", \uXXXX ...) turned into the
    // characters they stand for; a malformed sequence is kept as written.
    static void SetTextEx(engine::SdfText* textComponent, std::string_view text);
    static std::string Unescape(std::string_view text);
};

}  // namespace horde::ui
