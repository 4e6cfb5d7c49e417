#include "engine/assets/EngineComponentTypes.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"

namespace horde::engine {
namespace {

struct BadProperty : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A number that stays finite as a float (1e39 is a finite double but not a finite float).
float ReadFloat(const nlohmann::json& props, const char* key, float fallback) {
    auto it = props.find(key);
    if (it == props.end()) return fallback;
    if (!it->is_number()) throw BadProperty(std::string("\"") + key + "\" is not a number");
    float v = static_cast<float>(it->get<double>());
    if (!std::isfinite(v)) throw BadProperty(std::string("\"") + key + "\" is not a finite number");
    return v;
}

Vector2 ReadVector2(const nlohmann::json& props, const char* key, Vector2 fallback) {
    auto it = props.find(key);
    if (it == props.end()) return fallback;
    if (!it->is_array() || it->size() != 2 || !(*it)[0].is_number() || !(*it)[1].is_number())
        throw BadProperty(std::string("\"") + key + "\" needs two numbers");
    Vector2 v{static_cast<float>((*it)[0].get<double>()), static_cast<float>((*it)[1].get<double>())};
    if (!std::isfinite(v.x) || !std::isfinite(v.y))
        throw BadProperty(std::string("\"") + key + "\" is not a pair of finite numbers");
    return v;
}

int ReadInt(const nlohmann::json& props, const char* key, int fallback) {
    auto it = props.find(key);
    if (it == props.end()) return fallback;
    if (!it->is_number_integer()) throw BadProperty(std::string("\"") + key + "\" is not a whole number");
    if (it->is_number_unsigned() ? !std::in_range<int>(it->get<uint64_t>()) : !std::in_range<int>(it->get<int64_t>()))
        throw BadProperty(std::string("\"") + key + "\" is out of range");
    return static_cast<int>(it->get<int64_t>());
}

template <typename T, typename Apply>
void Add(ComponentTypeMap& registry, const char* name, Apply apply) {
    registry[name] = [apply](GameObject& owner, const nlohmann::json& props) -> Component* {
        // Checked before the component exists, so a refused template leaves nothing half made.
        T settings;
        apply(settings, props);
        T* c = owner.AddComponent<T>(settings);
        return c;
    };
}

}  // namespace

void AddEngineComponentTypes(ComponentTypeMap& registry) {
    Add<Camera>(registry, "Camera", [](Camera& c, const nlohmann::json& p) {
        float size = ReadFloat(p, "orthographicSize", c.orthographicSize());
        if (!(size > 0)) throw BadProperty("\"orthographicSize\" must be positive");
        c.SetOrthographicSize(size);
        c.SetDepth(ReadInt(p, "depth", c.depth()));
    });
    Add<BoxCollider2D>(registry, "BoxCollider2D", [](BoxCollider2D& b, const nlohmann::json& p) {
        b.offset = ReadVector2(p, "offset", b.offset);
        b.size = ReadVector2(p, "size", b.size);
        if (b.size.x < 0 || b.size.y < 0) throw BadProperty("\"size\" must not be negative");
    });
    Add<CircleCollider2D>(registry, "CircleCollider2D", [](CircleCollider2D& c, const nlohmann::json& p) {
        c.offset = ReadVector2(p, "offset", c.offset);
        c.radius = ReadFloat(p, "radius", c.radius);
        if (c.radius < 0) throw BadProperty("\"radius\" must not be negative");
    });
}

}  // namespace horde::engine
