#pragma once
// A small tweening engine: drive a value from a start to an end over a duration with an ease,
// an optional delay, loops and a completion callback. A tween bound to a target object dies
// silently with it (the setter is never called on a destroyed target). Ticked by the world once a
// frame after the update pass.
//
//   world.tweens().To(0.f, 1.f, [img](float a) { img->alpha = a; }, {.duration = 0.3f, .target = img->Id()});
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace horde::engine {

enum class Ease : uint8_t {
    Linear, InSine, OutSine, InOutSine, InQuad, OutQuad, InOutQuad, InCubic, OutCubic, InOutCubic,
    InBack, OutBack, OutBounce,
};
float Evaluate(Ease ease, float t);  // t in [0, 1]

enum class LoopType : uint8_t { Restart, Yoyo };

struct TweenDef {
    float duration = 1.0f;
    float delay = 0.0f;
    Ease ease = Ease::OutQuad;
    int loops = 1;                 // -1 repeats forever
    LoopType loopType = LoopType::Restart;
    bool ignoreTimeScale = false;
    ObjectId target{};             // kill-by-target key and dead-target guard
    std::function<void()> onComplete;
};

struct TweenId {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const TweenId&) const = default;
};

class Tweens {
public:
    // The core form: `apply` receives the eased progress in [0, 1].
    TweenId Play(std::function<void(float)> apply, TweenDef def);

    template <typename V>
    TweenId To(V from, V to, std::function<void(const V&)> setter, TweenDef def) {
        return Play([from, to, setter = std::move(setter)](float t) { setter(Lerp(from, to, t)); }, std::move(def));
    }

    bool IsPlaying(TweenId id) const;
    void Kill(TweenId id, bool complete = false);
    int KillByTarget(ObjectId target, bool complete = false);  // how many were killed
    int CompleteByTarget(ObjectId target) { return KillByTarget(target, true); }
    void KillAll();
    size_t Count() const;

    void Tick(float deltaTime, float unscaledDeltaTime);

    // Restores the defaults (an empty engine); the launcher calls this once at start.
    void Init();

    static float Lerp(float a, float b, float t) { return a + (b - a) * t; }
    static Vector2 Lerp(Vector2 a, Vector2 b, float t) { return {Lerp(a.x, b.x, t), Lerp(a.y, b.y, t)}; }
    static Vector3 Lerp(Vector3 a, Vector3 b, float t) {
        return {Lerp(a.x, b.x, t), Lerp(a.y, b.y, t), Lerp(a.z, b.z, t)};
    }
    static Color Lerp(Color a, Color b, float t) {
        return {Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t), Lerp(a.a, b.a, t)};
    }

private:
    struct Entry {
        uint64_t id;
        std::function<void(float)> apply;
        TweenDef def;
        float elapsed = 0;   // including the delay
        int loopsDone = 0;
        bool dead = false;
    };
    void Finish(Entry& e, bool complete);

    std::vector<Entry> entries_;
    std::vector<Entry> added_;  // started during a tick; joins entries_ after it, so entries_ never moves mid-tick
    uint64_t nextId_ = 1;
    bool ticking_ = false;
};

}  // namespace horde::engine
