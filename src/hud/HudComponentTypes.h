#pragma once
// Lets content templates carry the display's three components, so the battle scene can hold the
// "HUD" object as authored content:
//   { "type": "AtlasManager", "props": {
//       "config": "hud/hud_atlas.bytes", "texture": "hud/hud_atlas.png", "shader": "HUD/Sprite",
//       "bloodBk": { "sprite": "hp_bk", "width": 64, "height": 8 }, "bloodRed": {...}, "bloodBlue": {...},
//       "words": [ { "kind": 1, "spriteType": 1, "sprite": "num_w", "heads": [], "headIds": [],
//                    "animation": "jump" } ] } }
//   { "type": "HUDAnimation", "props": { "time": 1.0,
//       "default": { "alpha": [[0, 1], [1, 0]], "scale": [[0, 1]], "moveX": [[0, 0]], "moveY": [[0, 0], [1, 30]] },
//       "animations": [ { "name": "jump", "alpha": ... } ] } }
//   { "type": "HUDBehaviour" }
// File names are relative to the content folder given here and must stay inside it. Bad data,
// a file that cannot be read or a name that leaves the folder fails the template.
#include <string>

namespace horde::hud {

void RegisterHudComponentTypes(std::string contentRoot);

}  // namespace horde::hud
