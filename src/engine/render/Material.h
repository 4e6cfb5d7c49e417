#pragma once
// A material as data: a shader, named textures ("_MainTex" is the main one), a colour, named
// float, vector and colour properties and shader keywords. Whoever draws reads them (the software
// rasteriser, the HUD), the UI code writes them and tests read them back.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "engine/core/Math.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"

namespace horde::engine {

class Material {
public:
    Material() = default;
    explicit Material(std::shared_ptr<const Shader> s, std::shared_ptr<const Texture> main = nullptr)
        : shader(std::move(s)), mainTexture(std::move(main)) {}

    std::string name;
    bool hideAndDontSave = false;
    std::shared_ptr<const Shader> shader;
    std::shared_ptr<const Texture> mainTexture;  // the "_MainTex" texture
    Color color;                                 // multiplies what is drawn; white by default
    int renderQueue = -1;                        // -1: the shader's own queue

    // "_MainTex" reads and writes mainTexture.
    void SetTexture(std::string_view name, std::shared_ptr<const Texture> texture);
    std::shared_ptr<const Texture> GetTexture(std::string_view name) const;

    void SetFloat(std::string_view name, float value) { floats_[std::string(name)] = value; }
    float GetFloat(std::string_view name, float fallback = 0) const;
    bool HasFloat(std::string_view name) const { return floats_.find(name) != floats_.end(); }
    void SetVector(std::string_view name, Vector4 value) { vectors_[std::string(name)] = value; }
    Vector4 GetVector(std::string_view name) const;
    void SetColor(std::string_view name, Color value) { colors_[std::string(name)] = value; }
    Color GetColor(std::string_view name) const;  // white when never set
    // Declared by the shader, or set on this material.
    bool HasProperty(std::string_view name) const;

    void EnableKeyword(std::string_view keyword) { keywords_.emplace(keyword); }
    void DisableKeyword(std::string_view keyword);
    bool IsKeywordEnabled(std::string_view keyword) const { return keywords_.find(keyword) != keywords_.end(); }

private:
    std::map<std::string, std::shared_ptr<const Texture>, std::less<>> textures_;
    std::map<std::string, float, std::less<>> floats_;
    std::map<std::string, Vector4, std::less<>> vectors_;
    std::map<std::string, Color, std::less<>> colors_;
    std::set<std::string, std::less<>> keywords_;
};

}  // namespace horde::engine
