/*
 * Registers two loaders that fill a component from its JSON in a content template. Each checks
 * fields as it reads them and throws std::runtime_error at the first bad one, when the component
 * may already be partly filled. Absent numbers and texts get their defaults through FiniteOr and
 * TextOr. The initial animation and the default state are names of other data, so each is checked
 * after that data has been read.
 */
#include "engine/anim/AnimComponentTypes.h"

#include <cmath>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/anim/Animator.h"
#include "engine/anim/SkeletonAnimation.h"
#include "engine/assets/ComponentTypes.h"

namespace horde::engine {

namespace {

// Only a missing key gives the fallback; an explicit null is not a number and throws, unlike in
// TextOr.
float FiniteOr(const nlohmann::json& p, const char* key, float fallback) {
    auto it = p.find(key);
    if (it == p.end()) return fallback;
    if (!it->is_number() || !std::isfinite(it->get<double>()))
        throw std::runtime_error(std::string("'") + key + "' is not a finite number");
    return static_cast<float>(it->get<double>());
}

// Missing and null both read as empty text, so a caller that needs a value has to test for empty,
// as the state name does.
std::string TextOr(const nlohmann::json& p, const char* key) {
    auto it = p.find(key);
    if (it == p.end() || it->is_null()) return {};
    if (!it->is_string()) throw std::runtime_error(std::string("'") + key + "' is not a text");
    return it->get<std::string>();
}

}  // namespace

void RegisterAnimComponentTypes() {
    ComponentTypes::Register<SkeletonAnimation>("SkeletonAnimation", [](SkeletonAnimation& s, const nlohmann::json& p) {
        auto it = p.find("skeleton");
        if (it == p.end() || !it->is_object()) throw std::runtime_error("'skeleton' data is missing");
        auto data = SkeletonData::Parse(it->dump());
        if (!data) throw std::runtime_error(data.error());
        // Has to precede the animation check below, which looks the name up through s.data().
        s.Initialize(data.value());
        s.initialAnimation = TextOr(p, "animation");
        if (!s.initialAnimation.empty() && !s.data()->FindAnimation(s.initialAnimation))
            throw std::runtime_error("no animation '" + s.initialAnimation + "'");
        // Without the key, initialLoop keeps the value the component already has.
        if (auto loop = p.find("loop"); loop != p.end()) {
            if (!loop->is_boolean()) throw std::runtime_error("'loop' is not a bool");
            s.initialLoop = loop->get<bool>();
        }
        s.timeScale = FiniteOr(p, "timeScale", 1.0f);
        if (auto atlases = p.find("atlases"); atlases != p.end()) {
            if (!atlases->is_array()) throw std::runtime_error("'atlases' is not a list");
            for (const auto& aj : *atlases) {
                auto atlas = Atlas::Parse(aj.dump());
                if (!atlas) throw std::runtime_error(atlas.error());
                s.atlases.push_back(atlas.value());
            }
        }
    });
    ComponentTypes::Register<Animator>("Animator", [](Animator& a, const nlohmann::json& p) {
        if (auto states = p.find("states"); states != p.end()) {
            if (!states->is_array()) throw std::runtime_error("'states' is not a list");
            for (const auto& sj : *states) {
                if (!sj.is_object()) throw std::runtime_error("a state is not an object");
                AnimatorStateDef d;
                d.name = TextOr(sj, "name");
                if (d.name.empty()) throw std::runtime_error("a state has no name");
                // Compared with the states pushed so far, so the second of two equal names fails.
                // Play stops at the first match and could not reach it.
                if (a.HasState(d.name)) throw std::runtime_error("state '" + d.name + "' twice");
                d.length = FiniteOr(sj, "length", 1.0f);
                d.speed = FiniteOr(sj, "speed", 1.0f);
                a.states.push_back(std::move(d));
            }
        }
        a.defaultState = TextOr(p, "defaultState");
        // An empty default is allowed: Awake then plays nothing.
        if (!a.defaultState.empty() && !a.HasState(a.defaultState))
            throw std::runtime_error("no state '" + a.defaultState + "'");
        a.speed = FiniteOr(p, "speed", 1.0f);
    });
}

}  // namespace horde::engine
