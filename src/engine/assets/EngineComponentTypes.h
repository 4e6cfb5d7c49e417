#pragma once
// The engine's own component types a template may carry: "Camera" (props "orthographicSize",
// "depth"), "BoxCollider2D" ("offset" [x, y], "size" [w, h]), "CircleCollider2D" ("offset",
// "radius"), and the renderers "MeshRenderer", "ParticleSystem" and "TrailRenderer" (each with
// "sortingOrder" and a "material"; the settings of ParticleSystem.h and TrailRenderer.h by name). Every property is optional; a non-finite number, a non-positive camera size or a
// negative collider size or radius fails the template.
#include <map>
#include <string>

#include "engine/assets/ComponentTypes.h"

namespace horde::engine {

using ComponentTypeMap = std::map<std::string, ComponentTypes::Factory, std::less<>>;

// Fills the registry when it is first used.
void AddEngineComponentTypes(ComponentTypeMap& registry);

}  // namespace horde::engine
