#include "engine/input/Autopilot.h"

#include <algorithm>
#include <cmath>

namespace horde::engine {
namespace {

constexpr float kTiny = 1e-4f;
constexpr float kSteps = 64.0f;  // axis resolution: a multiple of 1/64 prints exactly

float Length(Vector2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }

float Quantise(float v) {
    v = std::clamp(v, -1.0f, 1.0f);
    return std::round(v * kSteps) / kSteps;
}

}  // namespace

Vector2 AutopilotPolicy::Steer(const AutopilotView& view) const {
    if (!view.hasHero || !std::isfinite(view.hero.x) || !std::isfinite(view.hero.y)) return {};
    const Vector2 hero = view.hero;

    // Away from every threat inside the radius, weighted by how close it is; `pressure` is the
    // closest one's weight and tells the gentler wishes below to give way.
    Vector2 steer{};
    float pressure = 0;
    Vector2 closest{};
    const float r = def_.threatRadius;
    for (size_t i = 0; i < view.threats.size(); ++i) {
        Vector2 away = hero - view.threats[i];
        float reach = i < view.threatReach.size() && view.threatReach[i] > 0 ? view.threatReach[i] : 0.0f;
        float d2 = away.x * away.x + away.y * away.y;
        float outer = r + reach;
        if (!(d2 < outer * outer)) continue;  // also skips a non-finite position or reach
        float d = std::sqrt(d2);
        // Standing on a monster: step out sideways, always the same way.
        Vector2 dir = d > kTiny ? away * (1.0f / d) : Vector2{1, 0};
        float w = std::min((outer - d) / r, 1.0f);  // a big monster presses from farther away
        steer = steer + dir * (w * 2.0f);
        if (w > pressure) {
            pressure = w;
            closest = dir;
        }
    }

    // Toward the nearest item (the first of equals), the less the more a monster presses.
    const Vector2* nearest = nullptr;
    float best = def_.pickupRadius * def_.pickupRadius;
    for (const Vector2& p : view.pickups) {
        Vector2 to = p - hero;
        float d2 = to.x * to.x + to.y * to.y;
        if (d2 < best) {
            best = d2;
            nearest = &p;
        }
    }
    if (nearest) {
        Vector2 to = *nearest - hero;
        float d = std::sqrt(best);
        if (d > kTiny) steer = steer + to * (def_.pickupWeight * (1.0f - pressure) / d);
    }

    // The idle walk: round a circle about the arena's centre (or the start), counter-clockwise,
    // pulled back onto it. Waves then meet the hero from ahead rather than from all sides, and
    // inside an arena the boss is led round the ring instead of cornering the hero.
    Vector2 center = view.hasArena ? view.arenaCenter : Vector2{};
    float orbit = def_.orbitRadius;
    if (view.hasArena) {
        float room = std::min(view.arenaHalfSize.x, view.arenaHalfSize.y) - def_.wallMargin;
        orbit = std::max(0.5f, std::min(orbit, room));
    }
    Vector2 rel = hero - center;
    float dist = Length(rel);
    if (dist > kTiny) {
        Vector2 radial = rel * (1.0f / dist);
        Vector2 tangent{-radial.y, radial.x};
        float back = std::clamp((orbit - dist) / orbit, -1.0f, 1.0f);
        Vector2 idle = tangent + radial * back;
        steer = steer + idle * (def_.orbitWeight * (1.0f - 0.5f * pressure));
    } else {
        steer = steer + Vector2{def_.orbitWeight, 0};
    }

    // Arena walls: past the margin each wall pushes straight back, growing to the wall itself.
    if (view.hasArena && def_.wallMargin > 0) {
        auto wall = [&](float local, float half) {
            float excess = std::abs(local) - (half - def_.wallMargin);
            if (!(excess > 0)) return 0.0f;
            float push = 2.0f * std::min(excess / def_.wallMargin, 1.5f);
            return local > 0 ? -push : push;
        };
        steer.x += wall(rel.x, view.arenaHalfSize.x);
        steer.y += wall(rel.y, view.arenaHalfSize.y);
    }

    if (!std::isfinite(steer.x) || !std::isfinite(steer.y)) return {};
    float len = Length(steer);
    // Pushes that cancel (monsters all round, a wall behind) must not freeze the hero where shots
    // land: it sidesteps across the nearest threat instead.
    if (pressure > 0 && len < 0.125f) {
        steer = Vector2{-closest.y, closest.x};
        len = 1;
    }
    // A thumb in danger, or in the arena with the boss, pushes the stick all the way: standing is
    // what gets the hero hit.
    bool flat = pressure > 0 || view.hasArena;
    if (len > 1.0f || (flat && len > kTiny)) steer = steer * (1.0f / len);
    return {Quantise(steer.x), Quantise(steer.y)};
}

}  // namespace horde::engine
