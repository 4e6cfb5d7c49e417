/*
 * Keeps one process-wide map from type name to factory and runs a factory on request, turning its
 * exceptions into failures that name the type.
 */
#include "engine/assets/ComponentTypes.h"

#include "engine/assets/EngineComponentTypes.h"

#include <exception>
#include <map>

namespace horde::engine {

namespace {
ComponentTypeMap& Registry() {
    // Built on first use, so a registration from another file's static initialiser finds the
    // engine's types already in place and can replace them.
    static ComponentTypeMap registry = [] {
        ComponentTypeMap r;
        AddEngineComponentTypes(r);
        return r;
    }();
    return registry;
}
}  // namespace

void ComponentTypes::Register(std::string typeName, Factory factory) {
    // An empty factory removes the name, so Create never finds an empty function to call.
    if (!factory) {
        Unregister(typeName);
        return;
    }
    Registry()[std::move(typeName)] = std::move(factory);
}

bool ComponentTypes::Unregister(std::string_view typeName) {
    auto& r = Registry();
    auto it = r.find(typeName);
    if (it == r.end()) return false;
    r.erase(it);
    return true;
}

bool ComponentTypes::Contains(std::string_view typeName) { return Registry().count(typeName) != 0; }

Outcome<Component*> ComponentTypes::Create(std::string_view typeName, GameObject& owner, const nlohmann::json& props) {
    auto& r = Registry();
    auto it = r.find(typeName);
    if (it == r.end()) return Failure{"unknown component type '" + std::string(typeName) + "'"};
    // Running a copy matters because replacing or erasing this entry would destroy the function
    // while it executes.
    Factory factory = it->second;  // a factory may register types itself
    try {
        Component* c = factory(owner, props);
        if (!c) return Failure{"component type '" + std::string(typeName) + "' made no component"};
        return c;
    } catch (const std::exception& e) {
        return Failure{"component type '" + std::string(typeName) + "': " + e.what()};
    }
}

}  // namespace horde::engine
