#pragma once
// Lets content templates carry "SkeletonAnimation" and "Animator" components:
//   { "type": "SkeletonAnimation", "skeleton": { ...skeleton data... }, "animation": "idle",
//     "loop": true, "timeScale": 1, "atlases": [ { ...atlas (Atlas.h)... } ] }
//   { "type": "Animator", "states": [ { "name": "open", "length": 0.5, "speed": 1 } ],
//     "defaultState": "open" }
// Skeleton data is parsed once per template; every copy shares it. Bad data fails the template.
namespace horde::engine {

void RegisterAnimComponentTypes();

}  // namespace horde::engine
