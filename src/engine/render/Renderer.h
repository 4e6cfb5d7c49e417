#pragma once
// What every renderer shares, as data: a draw order and a material. The material a renderer is
// given is shared with every renderer given the same one (and with the copies of its template);
// the first write through `material()` makes the renderer its own instance, a copy of the shared
// one, so a hit flash on one monster never lights up the rest of its kind.
//
//   r.material()->SetFloat("_FillPhase", 1);   // this renderer only
//   r.sharedMaterial()->SetFloat("_Alpha", 1); // everyone using that material
#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/render/Material.h"

namespace horde::engine {

class Renderer : public Component {
public:
    Renderer() = default;
    // A copy shares the shared material and gets its own copy of an instance, as a template's
    // copies do.
    Renderer(const Renderer& other);
    Renderer& operator=(const Renderer&) = delete;

    int32_t sortingOrder = 0;

    // Null until one is given.
    const std::shared_ptr<Material>& sharedMaterial() const { return instance_ ? instance_ : shared_; }
    void SetSharedMaterial(std::shared_ptr<Material> material);
    // This renderer's own material: a copy of the shared one made at the first call (an empty
    // material when none was given). Stays this renderer's until a new shared one is set.
    Material* material();
    bool hasInstanceMaterial() const { return instance_ != nullptr; }
    // The material drawn with: the instance when there is one, else the shared one (may be null).
    const Material* drawnMaterial() const { return instance_ ? instance_.get() : shared_.get(); }

    // Shortcuts over material(); reads fall back to the shared material and then to `fallback`
    // (white for a colour) without making an instance.
    void SetFloat(std::string_view name, float value) { material()->SetFloat(name, value); }
    float GetFloat(std::string_view name, float fallback = 0) const;
    void SetColor(std::string_view name, Color value) { material()->SetColor(name, value); }
    Color GetColor(std::string_view name) const;

    const char* TypeName() const override { return "Renderer"; }

private:
    std::shared_ptr<Material> shared_;
    std::shared_ptr<Material> instance_;
};

// What a renderer's material does to the pictures it draws: "_MainColor" multiplies (the freeze
// tint), "_FillPhase" (clamped to 0..1) blends the drawn colour toward white after texturing (the
// hit flash), "_Alpha" scales the opacity (the fade). A renderer without them, or none, draws
// unchanged. Read without making an instance.
struct RendererLook {
    Color tint;
    float fill = 0;
    float alpha = 1;
};
RendererLook LookOf(const Renderer* renderer);

// A renderer that draws what another component hands it (a skeleton's mesh, a quad).
class MeshRenderer final : public Cloneable<MeshRenderer, Renderer> {
public:
    const char* TypeName() const override { return "MeshRenderer"; }
};

}  // namespace horde::engine
