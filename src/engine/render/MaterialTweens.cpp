/*
 * Starts tweens that move one float or colour property of a renderer from its current value to a
 * given one. Both functions settle the target, read the start value and give Play a callback that
 * writes the interpolated value.
 */
#include "engine/render/MaterialTweens.h"

#include <string>

#include "engine/core/GameObject.h"

namespace horde::engine {

namespace {
void BindTarget(Renderer& renderer, TweenDef& def) {
    if (!def.target && renderer.gameObject()) def.target = renderer.gameObject()->Id();
}
}  // namespace

TweenId TweenMaterialFloat(Tweens& tweens, Renderer& renderer, std::string_view property, float to, TweenDef def) {
    BindTarget(renderer, def);
    const float from = renderer.GetFloat(property);
    // The callback outlives this call, so it resolves a handle at each step and does nothing once
    // the renderer is gone; the name is copied for the same reason.
    Handle<Renderer> h(&renderer);
    return tweens.Play([h, name = std::string(property), from, to](float t) {
        if (Renderer* r = h.Get()) r->SetFloat(name, Tweens::Lerp(from, to, t));
    }, std::move(def));
}

TweenId TweenMaterialColor(Tweens& tweens, Renderer& renderer, std::string_view property, Color to, TweenDef def) {
    BindTarget(renderer, def);
    const Color from = renderer.GetColor(property);
    Handle<Renderer> h(&renderer);
    return tweens.Play([h, name = std::string(property), from, to](float t) {
        if (Renderer* r = h.Get()) r->SetColor(name, Tweens::Lerp(from, to, t));
    }, std::move(def));
}

}  // namespace horde::engine
