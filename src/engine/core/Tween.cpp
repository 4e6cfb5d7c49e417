#include "engine/core/Tween.h"

#include <algorithm>
#include <cmath>

namespace horde::engine {

float Evaluate(Ease ease, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    constexpr float kPi = 3.14159265f;
    constexpr float c1 = 1.70158f, c3 = c1 + 1;
    switch (ease) {
        case Ease::Linear: return t;
        case Ease::InSine: return 1 - std::cos(t * kPi / 2);
        case Ease::OutSine: return std::sin(t * kPi / 2);
        case Ease::InOutSine: return -(std::cos(kPi * t) - 1) / 2;
        case Ease::InQuad: return t * t;
        case Ease::OutQuad: return 1 - (1 - t) * (1 - t);
        case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2.0f) / 2;
        case Ease::InCubic: return t * t * t;
        case Ease::OutCubic: return 1 - std::pow(1 - t, 3.0f);
        case Ease::InOutCubic: return t < 0.5f ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3.0f) / 2;
        case Ease::InBack: return c3 * t * t * t - c1 * t * t;
        case Ease::OutBack: return 1 + c3 * std::pow(t - 1, 3.0f) + c1 * std::pow(t - 1, 2.0f);
        case Ease::OutBounce: {
            constexpr float n1 = 7.5625f, d1 = 2.75f;
            if (t < 1 / d1) return n1 * t * t;
            if (t < 2 / d1) { t -= 1.5f / d1; return n1 * t * t + 0.75f; }
            if (t < 2.5f / d1) { t -= 2.25f / d1; return n1 * t * t + 0.9375f; }
            t -= 2.625f / d1;
            return n1 * t * t + 0.984375f;
        }
    }
    return t;
}

TweenId Tweens::Play(std::function<void(float)> apply, TweenDef def) {
    if (!apply) return {};
    if (!(def.duration >= 0) || !std::isfinite(def.duration)) def.duration = 0;
    if (!(def.delay >= 0) || !std::isfinite(def.delay)) def.delay = 0;
    if (def.loops == 0) def.loops = 1;
    uint64_t id = nextId_++;
    (ticking_ ? added_ : entries_).push_back(Entry{id, std::move(apply), std::move(def)});
    return {id};
}

bool Tweens::IsPlaying(TweenId id) const {
    auto live = [&](const Entry& e) { return e.id == id.id && !e.dead; };
    return std::any_of(entries_.begin(), entries_.end(), live) || std::any_of(added_.begin(), added_.end(), live);
}

void Tweens::Finish(Entry& e, bool complete) {
    if (e.dead) return;
    e.dead = true;
    if (complete && (!e.def.target || IsAlive(e.def.target))) {
        bool endAtStart = e.def.loopType == LoopType::Yoyo && e.def.loops > 0 && e.def.loops % 2 == 0;
        e.apply(Evaluate(e.def.ease, endAtStart ? 0.0f : 1.0f));
        if (e.def.onComplete) e.def.onComplete();
    }
}

void Tweens::Kill(TweenId id, bool complete) {
    for (auto* list : {&entries_, &added_})
        for (size_t i = 0; i < list->size(); ++i)
            if ((*list)[i].id == id.id) Finish((*list)[i], complete);
}

int Tweens::KillByTarget(ObjectId target, bool complete) {
    if (!target) return 0;
    int n = 0;
    for (auto* list : {&entries_, &added_}) {
        for (size_t i = 0; i < list->size(); ++i) {
            if (!(*list)[i].dead && (*list)[i].def.target == target) {
                Finish((*list)[i], complete);
                ++n;
            }
        }
    }
    return n;
}

void Tweens::KillAll() {
    for (auto& e : entries_) e.dead = true;
    for (auto& e : added_) e.dead = true;
}

size_t Tweens::Count() const {
    auto live = [](const Entry& e) { return !e.dead; };
    return static_cast<size_t>(std::count_if(entries_.begin(), entries_.end(), live) +
                               std::count_if(added_.begin(), added_.end(), live));
}

void Tweens::Init() {
    KillAll();
    if (!ticking_) {
        entries_.clear();
        added_.clear();
    }
}

void Tweens::Tick(float deltaTime, float unscaledDeltaTime) {
    // Index walk: callbacks may start new tweens (appended, first ticked next frame) or kill others.
    ticking_ = true;
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].dead) continue;
        if (entries_[i].def.target && !IsAlive(entries_[i].def.target)) {
            entries_[i].dead = true;
            continue;
        }
        Entry* e = &entries_[i];
        e->elapsed += e->def.ignoreTimeScale ? unscaledDeltaTime : deltaTime;
        float active = e->elapsed - e->def.delay;
        if (active < 0) continue;
        float duration = e->def.duration;
        bool last = false;
        float t;
        if (duration <= 0) {
            t = 1;
            last = true;
        } else {
            bool forever = e->def.loops < 0;
            while (active >= duration && !(e->def.loops > 0 && e->loopsDone + 1 >= e->def.loops)) {
                if (forever && active >= 2 * duration) {
                    // Whole cycles at once: a cycle far shorter than the frame would take
                    // millions of steps, or none at all once it falls below the float's precision.
                    // Only the count's parity matters (the yoyo direction).
                    if (std::fmod(std::floor(active / duration), 2.0f) == 1.0f) e->loopsDone ^= 1;
                    active = std::fmod(active, duration);
                    break;
                }
                if (active - duration == active) {  // finite loops too short to count: end them
                    e->loopsDone = e->def.loops - 1;
                    active = duration;
                    break;
                }
                active -= duration;
                e->loopsDone = forever ? e->loopsDone ^ 1 : e->loopsDone + 1;
            }
            e->elapsed = active + e->def.delay;
            t = active / duration;
            if (t >= 1) { t = 1; last = true; }
        }
        bool reverse = e->def.loopType == LoopType::Yoyo && (e->loopsDone % 2 == 1);
        float progress = reverse ? 1 - t : t;
        e->apply(Evaluate(e->def.ease, progress));
        if (last && !e->dead) {
            e->dead = true;
            if (e->def.onComplete) e->def.onComplete();
        }
    }
    ticking_ = false;
    std::erase_if(entries_, [](const Entry& e) { return e.dead; });
    for (auto& e : added_)
        if (!e.dead) entries_.push_back(std::move(e));
    added_.clear();
}

}  // namespace horde::engine
