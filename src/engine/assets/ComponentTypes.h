#pragma once
// The component types a template may name. A template lists its components by type name with
// JSON properties; building the template looks the name up here and lets the factory add the
// component to the object and apply the properties.
//
//   ComponentTypes::Register<Mover>("Mover", [](Mover& m, const nlohmann::json& p) {
//       m.speed = p.value("speed", 1.0f);
//   });
//
// Templates are built once and copied by World::Instantiate, so a template's components must be
// copyable: derive them from Cloneable<T>. A factory whose component cannot be copied makes the
// template fail to load (the copies would silently lack it otherwise). The engine's own types
// (camera, colliders) are there from the start: see EngineComponentTypes.h. Main thread only.
#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "engine/assets/Outcome.h"
#include "engine/core/GameObject.h"

namespace horde::engine {

class ComponentTypes {
public:
    // Adds the component to `owner`, applies `props` and returns it. May throw (a nlohmann type
    // error on a malformed property): the template then fails with the exception's text.
    using Factory = std::function<Component*(GameObject& owner, const nlohmann::json& props)>;

    // Replaces an earlier registration of the same name.
    static void Register(std::string typeName, Factory factory);

    // A default-constructed T, then `apply(component, props)` when given.
    template <typename T>
    static void Register(std::string typeName, std::function<void(T&, const nlohmann::json&)> apply = nullptr) {
        Register(std::move(typeName), Factory([apply = std::move(apply)](GameObject& owner, const nlohmann::json& props) {
                     T* c = owner.AddComponent<T>();
                     if (apply) apply(*c, props);
                     return static_cast<Component*>(c);
                 }));
    }

    static bool Unregister(std::string_view typeName);
    static bool Contains(std::string_view typeName);

    // Runs the factory; an unknown name or a throwing factory is a failure with its text.
    static Outcome<Component*> Create(std::string_view typeName, GameObject& owner, const nlohmann::json& props);
};

}  // namespace horde::engine
