/*
 * Fills a registry with factories for the engine's own components, each of which reads its
 * settings from a template's JSON properties. The readers share one contract: an absent key keeps
 * the component's default, and a value of the wrong type or range throws. Settings are applied to
 * a detached object first, and the real component is then added from it. The renderer types share
 * one reader for the sorting order and the material.
 */
#include "engine/assets/EngineComponentTypes.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/render/TrailRenderer.h"

namespace horde::engine {
namespace {

// Derives from std::runtime_error so that ComponentTypes::Create, which catches std::exception,
// can put the message into its failure.
struct BadProperty : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A number that stays finite as a float (1e39 is a finite double but not a finite float).
float ReadFloat(const nlohmann::json& props, const char* key, float fallback) {
    auto it = props.find(key);
    // Only an absent key falls back; an explicit null is present and is refused as not a number.
    // Properties that are not an object have no keys, so they give the fallback too.
    if (it == props.end()) return fallback;
    if (!it->is_number()) throw BadProperty(std::string("\"") + key + "\" is not a number");
    float v = static_cast<float>(it->get<double>());
    if (!std::isfinite(v)) throw BadProperty(std::string("\"") + key + "\" is not a finite number");
    return v;
}

Vector2 ReadVector2(const nlohmann::json& props, const char* key, Vector2 fallback) {
    auto it = props.find(key);
    if (it == props.end()) return fallback;
    // The size is tested before the elements are touched, because indexing a const JSON array past
    // its end is undefined.
    if (!it->is_array() || it->size() != 2 || !(*it)[0].is_number() || !(*it)[1].is_number())
        throw BadProperty(std::string("\"") + key + "\" needs two numbers");
    Vector2 v{static_cast<float>((*it)[0].get<double>()), static_cast<float>((*it)[1].get<double>())};
    if (!std::isfinite(v.x) || !std::isfinite(v.y))
        throw BadProperty(std::string("\"") + key + "\" is not a pair of finite numbers");
    return v;
}

// Accepts JSON integers alone, so 3.0 is refused although its value is whole.
int ReadInt(const nlohmann::json& props, const char* key, int fallback) {
    auto it = props.find(key);
    if (it == props.end()) return fallback;
    if (!it->is_number_integer()) throw BadProperty(std::string("\"") + key + "\" is not a whole number");
    // The parser stores non-negative integers as unsigned, and each form has to be tested in its
    // own type. Read as int64_t, 18446744073709551615 would become -1 and pass as an int.
    if (it->is_number_unsigned() ? !std::in_range<int>(it->get<uint64_t>()) : !std::in_range<int>(it->get<int64_t>()))
        throw BadProperty(std::string("\"") + key + "\" is out of range");
    return static_cast<int>(it->get<int64_t>());
}

bool ReadBool(const nlohmann::json& props, const char* key, bool fallback) {
    auto it = props.find(key);
    if (it == props.end()) return fallback;
    if (!it->is_boolean()) throw BadProperty(std::string("\"") + key + "\" is not true or false");
    return it->get<bool>();
}

// Takes the JSON value itself instead of a key, so that it serves nested material colours as well;
// `what` names the value in the messages.
Color ReadColor(const nlohmann::json& c, const std::string& what) {
    if (!c.is_array() || (c.size() != 3 && c.size() != 4)) throw BadProperty(what + " needs [r, g, b] or [r, g, b, a]");
    // Alpha stays 1 when three numbers are given: [1, 0, 0] becomes (1, 0, 0, 1). The size check
    // above keeps the loop within these four slots.
    float v[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < c.size(); ++i) {
        if (!c[i].is_number()) throw BadProperty(what + " needs numbers");
        v[i] = static_cast<float>(c[i].get<double>());
        if (!std::isfinite(v[i])) throw BadProperty(what + " is not finite");
    }
    return {v[0], v[1], v[2], v[3]};
}

// "material": { "name": "monster", "color": [r, g, b, a], "floats": { "_FillPhase": 0 },
//               "colors": { "_MainColor": [1, 1, 1, 1] } }. One material per template: its copies
// share it until one of them writes its own.
void ReadRenderer(Renderer& r, const nlohmann::json& props) {
    r.sortingOrder = ReadInt(props, "sortingOrder", r.sortingOrder);
    auto it = props.find("material");
    // Without the key the renderer keeps whatever material it already has, and no new one is made.
    if (it == props.end()) return;
    if (!it->is_object()) throw BadProperty("\"material\" is not an object");
    auto m = std::make_shared<Material>();
    if (auto n = it->find("name"); n != it->end()) {
        if (!n->is_string()) throw BadProperty("\"material\" name is not a text");
        m->name = n->get<std::string>();
    }
    if (auto c = it->find("color"); c != it->end()) m->color = ReadColor(*c, "\"material\" color");
    if (auto f = it->find("floats"); f != it->end()) {
        if (!f->is_object()) throw BadProperty("\"floats\" is not an object");
        for (const auto& [name, v] : f->items()) {
            // Tested after the conversion to float, since that is the value the material stores;
            // 1e39 is refused here as in ReadFloat.
            if (!v.is_number() || !std::isfinite(static_cast<float>(v.get<double>())))
                throw BadProperty("float \"" + name + "\" is not a finite number");
            m->SetFloat(name, static_cast<float>(v.get<double>()));
        }
    }
    if (auto c = it->find("colors"); c != it->end()) {
        if (!c->is_object()) throw BadProperty("\"colors\" is not an object");
        for (const auto& [name, v] : c->items()) m->SetColor(name, ReadColor(v, "colour \"" + name + "\""));
    }
    // Handed over once it is complete, so a bad float or colour throws before the renderer refers
    // to the material.
    r.SetSharedMaterial(std::move(m));
}

float ReadNonNegative(const nlohmann::json& props, const char* key, float fallback) {
    // The fallback goes through the same test as a value from the file. Zero is allowed.
    float v = ReadFloat(props, key, fallback);
    if (v < 0) throw BadProperty(std::string("\"") + key + "\" must not be negative");
    return v;
}

// Registers a factory for T under `name`, replacing an earlier one. T must be
// default-constructible, because a fresh T supplies the fallbacks that `apply` reads, and
// AddComponent must be able to build the component from that T.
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

// Each lambda passes the current field as the fallback, so a property left out keeps the default
// of the component class and no default is repeated here. The limits that a single reader cannot
// express are checked after reading.
void AddEngineComponentTypes(ComponentTypeMap& registry) {
    Add<Camera>(registry, "Camera", [](Camera& c, const nlohmann::json& p) {
        float size = ReadFloat(p, "orthographicSize", c.orthographicSize());
        // Written as a negated comparison, so zero is refused along with negative sizes.
        if (!(size > 0)) throw BadProperty("\"orthographicSize\" must be positive");
        c.SetOrthographicSize(size);
        c.SetDepth(ReadInt(p, "depth", c.depth()));
    });
    Add<BoxCollider2D>(registry, "BoxCollider2D", [](BoxCollider2D& b, const nlohmann::json& p) {
        b.offset = ReadVector2(p, "offset", b.offset);
        b.size = ReadVector2(p, "size", b.size);
        // A zero width or height is accepted; one negative side is enough to refuse the pair.
        if (b.size.x < 0 || b.size.y < 0) throw BadProperty("\"size\" must not be negative");
    });
    Add<CircleCollider2D>(registry, "CircleCollider2D", [](CircleCollider2D& c, const nlohmann::json& p) {
        c.offset = ReadVector2(p, "offset", c.offset);
        c.radius = ReadFloat(p, "radius", c.radius);
        if (c.radius < 0) throw BadProperty("\"radius\" must not be negative");
    });
    Add<MeshRenderer>(registry, "MeshRenderer", [](MeshRenderer& r, const nlohmann::json& p) { ReadRenderer(r, p); });
    Add<ParticleSystem>(registry, "ParticleSystem", [](ParticleSystem& s, const nlohmann::json& p) {
        ReadRenderer(s, p);
        s.duration = ReadNonNegative(p, "duration", s.duration);
        s.loop = ReadBool(p, "loop", s.loop);
        s.playOnAwake = ReadBool(p, "playOnAwake", s.playOnAwake);
        s.startLifetime = ReadNonNegative(p, "startLifetime", s.startLifetime);
        // Unlike the lifetime and size around it, the speed may be negative.
        s.startSpeed = ReadFloat(p, "startSpeed", s.startSpeed);
        s.startSize = ReadNonNegative(p, "startSize", s.startSize);
        if (auto c = p.find("startColor"); c != p.end()) s.startColor = ReadColor(*c, "\"startColor\"");
        s.rateOverTime = ReadNonNegative(p, "rateOverTime", s.rateOverTime);
        s.rateOverDistance = ReadNonNegative(p, "rateOverDistance", s.rateOverDistance);
        s.maxParticles = ReadInt(p, "maxParticles", s.maxParticles);
        // Bounds the count a template can ask for; 0 is valid here, whereas a trail needs at least
        // one point.
        if (s.maxParticles < 0 || s.maxParticles > 100000) throw BadProperty("\"maxParticles\" must be within 0..100000");
        Vector2 g = ReadVector2(p, "gravity", {s.gravity.x, s.gravity.y});
        // The property has two numbers, so z is set to 0 even when "gravity" is left out.
        s.gravity = {g.x, g.y, 0};
        if (auto sp = p.find("simulationSpace"); sp != p.end()) {
            // A value that is not a string equals neither text and so ends in the same failure as
            // an unknown name.
            if (*sp == "World") s.simulationSpace = ParticleSystem::Space::World;
            else if (*sp == "Local") s.simulationSpace = ParticleSystem::Space::Local;
            else throw BadProperty("\"simulationSpace\" is \"World\" or \"Local\"");
        }
        // The seed passes through int, and the casts there and back keep all 32 bits of the
        // default. A file may give -1, which becomes 4294967295, but a number above 2147483647 is
        // out of range for ReadInt.
        int seed = ReadInt(p, "seed", static_cast<int>(s.seed));
        s.seed = static_cast<uint32_t>(seed);
    });
    Add<TrailRenderer>(registry, "TrailRenderer", [](TrailRenderer& t, const nlohmann::json& p) {
        ReadRenderer(t, p);
        t.time = ReadNonNegative(p, "time", t.time);
        t.minVertexDistance = ReadNonNegative(p, "minVertexDistance", t.minVertexDistance);
        t.startWidth = ReadNonNegative(p, "startWidth", t.startWidth);
        t.endWidth = ReadNonNegative(p, "endWidth", t.endWidth);
        t.emitting = ReadBool(p, "emitting", t.emitting);
        t.maxPoints = ReadInt(p, "maxPoints", t.maxPoints);
        // The default is checked too, so changing it in the class to a value outside these limits
        // would make templates without the key fail.
        if (t.maxPoints < 1 || t.maxPoints > 100000) throw BadProperty("\"maxPoints\" must be within 1..100000");
    });
}

}  // namespace horde::engine
