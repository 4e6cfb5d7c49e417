#pragma once
// Materials, textures and render textures as data: a material is a shader name, named float,
// vector, colour and texture properties, and the enabled keywords. Whoever draws reads them; the
// UI code writes them and tests read them back. Shared through std::shared_ptr: a graphic holds
// the material it draws with, the asset system or a widget owns the copy it made.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "engine/core/Math.h"
#include "engine/ui/UIMath.h"

namespace horde::engine {

struct Texture {
    std::string name;
    int width = 0;
    int height = 0;
    virtual ~Texture() = default;
};

struct RenderTexture final : Texture {
    int depth = 0;
    int format = 0;          // 0: the default colour format
    std::string copiedFrom;  // the last texture blitted into it, by name
};

struct Shader {
    std::string name;
    std::set<std::string, std::less<>> properties;  // what the shader declares (HasProperty)
};

class Material {
public:
    Material() = default;
    explicit Material(std::shared_ptr<const Shader> shader) : shader_(std::move(shader)) {}

    std::string name;
    bool hideAndDontSave = false;

    const std::shared_ptr<const Shader>& shader() const { return shader_; }
    // A declared property, or one that was set on this material.
    bool HasProperty(std::string_view name) const;

    void SetFloat(std::string_view n, float v) { floats_[std::string(n)] = v; }
    float GetFloat(std::string_view n) const;
    void SetVector(std::string_view n, Vector4 v) { vectors_[std::string(n)] = v; }
    Vector4 GetVector(std::string_view n) const;
    void SetColor(std::string_view n, Color c) { colors_[std::string(n)] = c; }
    Color GetColor(std::string_view n) const;
    void SetTexture(std::string_view n, std::shared_ptr<Texture> t) { textures_[std::string(n)] = std::move(t); }
    std::shared_ptr<Texture> GetTexture(std::string_view n) const;

    void EnableKeyword(std::string_view k) { keywords_.insert(std::string(k)); }
    void DisableKeyword(std::string_view k) {
        if (auto it = keywords_.find(k); it != keywords_.end()) keywords_.erase(it);
    }
    bool IsKeywordEnabled(std::string_view k) const { return keywords_.find(k) != keywords_.end(); }

private:
    std::shared_ptr<const Shader> shader_;
    std::map<std::string, float, std::less<>> floats_;
    std::map<std::string, Vector4, std::less<>> vectors_;
    std::map<std::string, Color, std::less<>> colors_;
    std::map<std::string, std::shared_ptr<Texture>, std::less<>> textures_;
    std::set<std::string, std::less<>> keywords_;
};

// Global shader textures ("_StaticBlurTexture"), set by whoever renders them.
namespace ShaderGlobals {
void SetTexture(std::string_view name, std::shared_ptr<Texture> texture);
std::shared_ptr<Texture> GetTexture(std::string_view name);
void Clear();
}  // namespace ShaderGlobals

// Copies source into target (a null source copies nothing and leaves the target as it was).
void Blit(const std::shared_ptr<Texture>& source, RenderTexture& target);

}  // namespace horde::engine
