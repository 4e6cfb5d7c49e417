#pragma once
// A template (prefab): a scene-object tree described in JSON, built once in the world as an engine
// template (inactive, outside every scene) and copied for every instance.
//
//   {
//     "name": "Hero", "active": true, "layer": 8, "tag": "Player",
//     "position": [0, 0, 0], "rotation": [0, 0, 90], "scale": [1, 1, 1],
//     "components": [{"type": "Mover", "enabled": true, "props": {"speed": 2}}],
//     "children": [{"name": "Shadow", "active": false}]
//   }
//
// Every field is optional; the root's name defaults to the asset's name. "rotation" is Euler
// angles in degrees ([x, y, z]) or a quaternion ([x, y, z, w]); "position" and "scale" take two or
// three numbers. Components are made through ComponentTypes.
#include <memory>
#include <string>

#include "engine/assets/Asset.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace horde::engine {

class TemplateAsset final : public Asset {
public:
    // Builds the template in `world`; fails on malformed JSON, an unknown or uncopyable component
    // type, or a tree deeper than 64 levels.
    static Outcome<std::shared_ptr<TemplateAsset>> Build(const CatalogEntry& entry, std::string bytes, World& world);

    TemplateAsset(const CatalogEntry& entry, std::string bytes);
    ~TemplateAsset() override;  // destroys the engine template (at the world's end of frame)

    // The engine template; null once its world is gone.
    GameObject* root() const { return root_.Get(); }
    bool rootActive() const { return rootActive_; }

    // A copy of the tree under `parent` (null: a scene root) in the template's world, every object
    // with its authored active flag; components awake as the copy joins the scene active. Null when
    // the template's world is gone.
    GameObject* Instantiate(Transform* parent = nullptr, bool worldPositionStays = false) const;

private:
    Handle<GameObject> root_;
    bool rootActive_ = true;
};

}  // namespace horde::engine
