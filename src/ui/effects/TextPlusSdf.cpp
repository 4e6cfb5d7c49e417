/*
 * Sets up a text widget's wording, font and layout for the current language, gives it a material
 * of its own for outline and underlay effects, and decodes backslash escapes in strings. Awake
 * runs the language steps through the script hooks, each of which may be unset. RefreshMaterial
 * keeps the private material in step with the font and then has RefreshProperty write the effect
 * settings into it.
 */
#include "ui/effects/TextPlusSdf.h"

#include "foundation/TextCodec.h"
#include "shell/GameLauncher.h"
#include "ui/common/UiScripts.h"

namespace horde::ui {

bool& TextPlusSdf::AppRunning() {
    static bool running = true;
    return running;
}

void TextPlusSdf::Awake() {
    // Without the launcher nothing can answer the script calls yet (an asset being built or
    // previewed); the text keeps what it was given.
    if (!AppRunning() || !GameLauncher::Instance()) return;
    // The order matters for the last two steps: SetFont runs after AutoLoadFont so that a font
    // given in the language settings wins over the one the scripts return.
    RefreshText();
    AutoLoadFont();
    SetFont();
}

void TextPlusSdf::RefreshText() {
    if (Key.empty() || !Localization) return;
    if (auto& f = UiScripts().getLocalizationString) text = f(Key);
}

void TextPlusSdf::AutoLoadFont() {
    std::string name = font ? font->name : std::string();
    if (name == "LiberationSans SDF" || name == "LiberationSans SDF - Fallback") name = "English_Ordinary";
    if (auto& f = UiScripts().getFontAsset)
        if (auto asset = f(name)) font = std::move(asset);
}

void TextPlusSdf::SetFont() {
    std::string lang = UiScripts().getLanguage ? UiScripts().getLanguage() : std::string();
    // Any language but "ChineseSimplified", including the empty string when the hook is unset,
    // uses the en settings.
    const LanguageSettings& s = lang == "ChineseSimplified" ? cn : en;
    if (s.font) font = s.font;
    fontSizeMin = s.min;
    fontSizeMax = s.max;
    fontStyle = s.style;
    fontSize = s.fontSize;
    lineSpacing = s.lineSpace;
    characterSpacing = s.character;
}

void TextPlusSdf::RefreshMaterial() {
    // The private material is a copy of one font's material, so a font change must drop it before
    // a new copy is made.
    if (font != _font) {
        _font = font;
        ReleaseMaterial();
    }
    if (!_material && font && font->material) {
        // Copying keeps this text's effect values out of the font's own material, which other
        // texts may share.
        _material = std::make_shared<engine::Material>(*font->material);
        _material->hideAndDontSave = true;
        SetFontMaterial(_material);
    }
    RefreshProperty();
}

void TextPlusSdf::ReleaseMaterial() {
    if (!_material) return;
    // Detaches the material only if the text still uses it, so one assigned from elsewhere stays
    // in place.
    if (fontMaterial() == _material) SetFontMaterial(nullptr);
    _material.reset();
}

void TextPlusSdf::SetKeyword(engine::Material& mat, const char* key, bool enable) {
    if (enable) mat.EnableKeyword(key);
    else mat.DisableKeyword(key);
}

void TextPlusSdf::RefreshProperty() {
    if (!_material) return;
    engine::Material& m = *_material;
    if (m_Mask) m.SetTexture("_DiffuseMaskTex", m_Mask);
    m.SetFloat("_OutlineSoftness", m_Softness);
    m.SetFloat("_FaceDilate", m_Dilate);
    if (m.HasProperty("_FaceTex")) m.SetTexture("_FaceTex", m_FaceTex);
    SetKeyword(m, "OUTLINE_ON", m_Outline);
    if (m_Outline) m.SetColor("_OutlineColor", m_OutlineColor);
    m.SetFloat("_OutlineWidth", m_Outline ? m_OutlineThickness : 0);
    if (m_Underlay) {
        // At most one of the two keywords ends up on: type 1 gives UNDERLAY_ON, type 2
        // UNDERLAY_INNER, and any other value neither.
        SetKeyword(m, "UNDERLAY_ON", m_UnderlayType == 1);
        SetKeyword(m, "UNDERLAY_INNER", m_UnderlayType == 2);
        m.SetColor("_UnderlayColor", m_UnderlayColor);
        m.SetFloat("_UnderlayOffsetX", m_UnderlayOffsetX);
        m.SetFloat("_UnderlayOffsetY", m_UnderlayOffsetY);
        m.SetFloat("_UnderlayDilate", m_UnderlayDilate);
        m.SetFloat("_UnderlaySoftness", m_UnderlaySoftness);
    } else {
        SetKeyword(m, "UNDERLAY_ON", false);
        SetKeyword(m, "UNDERLAY_INNER", false);
    }
    UpdateMeshPadding();
}

namespace {
int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

std::string TextExtentions::Unescape(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 >= s.size()) {
            out += s[i];
            continue;
        }
        char c = s[i + 1];
        const char* simple = nullptr;
        switch (c) {
            case 'n': simple = "\n"; break;
            case 't': simple = "\t"; break;
            case 'r': simple = "\r"; break;
            case '\\': simple = "\\"; break;
            case '"': simple = "\""; break;
            case '\'': simple = "'"; break;
            // Appended as a single character, because a C string holding only a zero would add
            // nothing.
            case '0': out += '\0'; ++i; continue;
            case 'a': simple = "\a"; break;
            case 'b': simple = "\b"; break;
            case 'f': simple = "\f"; break;
            case 'v': simple = "\v"; break;
            default: break;
        }
        if (simple) {
            out += simple;
            ++i;
            continue;
        }
        if (c == 'u' && i + 6 <= s.size()) {
            uint32_t cp = 0;
            bool ok = true;
            for (size_t k = 0; ok && k < 4; ++k) {
                int h = Hex(s[i + 2 + k]);
                if (h < 0) ok = false;
                else cp = cp * 16 + static_cast<uint32_t>(h);
            }
            // Surrogate values have no UTF-8 form of their own, so they are left as written, as
            // are sequences with a bad digit.
            if (ok && !(cp >= 0xD800 && cp <= 0xDFFF)) {
                foundation::AppendUtf8(out, static_cast<char32_t>(cp));
                i += 5;
                continue;
            }
        }
        out += s[i];  // not a sequence we know: keep the backslash as written
    }
    return out;
}

void TextExtentions::SetTextEx(engine::SdfText* textComponent, std::string_view text) {
    if (!textComponent) return;
    textComponent->text = Unescape(text);
}

}  // namespace horde::ui
