#pragma once
// Lets content templates carry sprites, so units, effects and the ground show in frame snapshots:
//
//   { "type": "SpriteRenderer", "props": {
//       "texture": "sprites/slime.png",   // a PNG inside the content folder; none draws a plain colour
//       "size": [1.2, 1.0],                // world units before the object's scale
//       "color": [1, 1, 1, 1],             // tint, 0..1
//       "sortingOrder": 7,
//       "uvMin": [0, 0], "uvMax": [1, 1],  // the part of the texture shown
//       "repeat": false,                   // wrap coordinates beyond 0..1 (a tiled ground)
//       "flipX": false } }
//
// Every property is optional. A texture file is read once per name and shared by every template
// that names it. A name that leaves the content folder, a file that is not a readable PNG, a
// negative size or a non-finite number fails the template.
#include <string>

namespace horde::engine {

void RegisterSpriteRendererComponentType(std::string contentRoot);

}  // namespace horde::engine
