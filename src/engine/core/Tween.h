#pragma once
// A small tweening engine: drive a value from a start to an end over a duration with an ease,
// an optional delay, loops and a completion callback. A tween bound to a target object dies
// silently with it (the setter is never called on a destroyed target). Ticked by the world once a
// frame after the update pass.
//
//   world.tweens().To(0.f, 1.f, [img](float a) { img->alpha = a; }, {.duration = 0.3f, .target = img->Id()});
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace horde::engine {

class Transform;

// The classic easing curves (Penner's equations). Back overshoots by 1.70158 (InOutBack by that
// times 1.525); Elastic has a period of 0.3 (0.45 for InOutElastic) and amplitude 1.
enum class Ease : uint8_t {
    Linear, InSine, OutSine, InOutSine, InQuad, OutQuad, InOutQuad, InCubic, OutCubic, InOutCubic,
    InBack, OutBack, OutBounce,
    InOutBack, InBounce, InOutBounce, InQuart, OutQuart, InOutQuart, InQuint, OutQuint, InOutQuint,
    InExpo, OutExpo, InOutExpo, InCirc, OutCirc, InOutCirc, InElastic, OutElastic, InOutElastic,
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
    std::function<void()> onStepComplete;  // after each finished loop, the last one included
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

    // A float through a setter (a material property, a camera's field of view ...). The engine
    // keeps from and to itself, so only the setter is type-erased.
    TweenId Float(std::function<void(float)> setter, float from, float to, TweenDef def);
    // The transform's local scale (Scale) or local position (Move) from where it is now; bound to
    // its object unless def names a target. Kept as plain records: starting one allocates nothing
    // once the engine has seen as many tweens at once.
    TweenId Scale(Transform* transform, Vector3 to, TweenDef def);
    TweenId Move(Transform* transform, Vector3 to, TweenDef def);

    bool IsPlaying(TweenId id) const;
    // Restarts the live tweens of the target from their beginning (delay included); how many.
    int RestartByTarget(ObjectId target);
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
    // Entries live in stable slots (a deque never moves them), so a callback may start or kill
    // tweens while the tick holds a reference. The tweens of one target are chained through their
    // slots, so killing a target's tweens costs what that target has, not what the engine has.
    static constexpr uint32_t kNone = UINT32_MAX;
    // What a tween drives. The common transform and float kinds are plain data, so the hot ones
    // (a monster's hurt squash, started many times a frame) never go through a closure that could
    // outgrow std::function's inline storage.
    enum class Kind : uint8_t { Progress, Float, Scale, Move };
    struct Entry {
        uint32_t serial = 0;  // high half of the id; 0 while the slot is free
        Kind kind = Kind::Progress;
        std::function<void(float)> apply;  // Progress: the eased progress; Float: the value
        Handle<Transform> transform;       // Scale, Move
        Vector3 from{}, to{};              // Float uses x
        TweenDef def;
        float elapsed = 0;   // including the delay
        int loopsDone = 0;
        bool dead = false;
        uint32_t prevOfTarget = kNone, nextOfTarget = kNone;
        bool chained = false;
        uint32_t slot = 0;  // its own index
        uint64_t order = 0;  // start order: chains run oldest first
    };
    struct Chain {
        uint32_t head = kNone, tail = kNone;
    };
    // Each target's chain, in an open-addressed table (linear probing, backward-shift erase): it
    // grows to the most targets seen at once and is reused after, where a node-based map would
    // allocate on every first tween of a target. A null key marks a free cell.
    struct ChainCell {
        ObjectId key{};
        Chain chain;
    };
    Entry* Find(TweenId id);
    const Entry* Find(TweenId id) const;
    uint32_t Start(Kind kind, TweenDef& def);  // takes a slot and chains it; the caller fills the payload
    TweenId IdOf(uint32_t slot) const;
    void Apply(Entry& e, float progress);
    void Finish(Entry& e, bool complete);
    void Release(uint32_t slot);  // unchains and frees a dead slot
    // Takes a killed tween out of its target's chain at once, so repeated kills never walk the
    // dead. Its own links stay, so a chain walk standing on it still finds the rest.
    void Unchain(uint32_t slot);
    void TickOne(Entry& e, float deltaTime, float unscaledDeltaTime);
    size_t CellOf(ObjectId target) const;  // its cell, or chains_.size() when it has none
    Chain& ChainFor(ObjectId target);      // inserts an empty chain when missing
    void EraseChain(size_t cell);

    std::deque<Entry> slots_;
    std::vector<uint32_t> free_;
    std::vector<uint32_t> active_;   // slots in start order
    std::vector<uint32_t> started_;  // started during a tick; join active_ after it
    std::vector<ChainCell> chains_;  // size a power of two, at most half full
    size_t chainCount_ = 0;
    uint64_t started_count_ = 0;
    uint32_t nextSerial_ = 1;
    size_t live_ = 0;
    bool ticking_ = false;
};

}  // namespace horde::engine
