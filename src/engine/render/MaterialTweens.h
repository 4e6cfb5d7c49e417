#pragma once
// Material properties driven by the tween engine. The tween writes the renderer's own material
// instance (never the shared one), starts from the value the property has when it is made, and
// is bound to the renderer's object unless the def names another target, so killing that
// object's tweens (or destroying it, or the renderer) stops it.
//
//   TweenMaterialFloat(world.tweens(), *renderer, "_Alpha", 0, {.duration = 0.5f, .onComplete = done});
#include <string_view>

#include "engine/core/Math.h"
#include "engine/core/Tween.h"
#include "engine/render/Renderer.h"

namespace horde::engine {

TweenId TweenMaterialFloat(Tweens& tweens, Renderer& renderer, std::string_view property, float to, TweenDef def);
TweenId TweenMaterialColor(Tweens& tweens, Renderer& renderer, std::string_view property, Color to, TweenDef def);

}  // namespace horde::engine
