/*
 * Plays sprite frames by copying each one's texture and UV rectangle onto a SpriteRenderer, one
 * physics step at a time. Template data fills the three clip lists, Start indexes the non-empty
 * ones in Sequence, and AnimPlay or AnimPlaySequence sets the state to running, without which Step
 * does nothing. Two lookups meet in Step: the length of image_list1 decides when a cycle ends,
 * while the picture comes from the clip that SequenceID selects through Sequence. A small
 * key-driven component and the JSON registration sit on top.
 */
#include "battle/units/FramesAnimation.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/assets/ComponentTypes.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace horde::battle {

// Fields missing from this list take their header defaults, so a clone has no callbacks, no
// pending clip change and an empty Sequence until its own Start. A new setting that templates
// should carry must be added here.
FramesAnimation::FramesAnimation(const FramesAnimation& other)
    : engine::Cloneable<FramesAnimation>(other),
      image_list1(other.image_list1),
      image_list2(other.image_list2),
      image_list3(other.image_list3),
      loop(other.loop),
      Framerate(other.Framerate),
      interval(other.interval) {}

void FramesAnimation::Start() { BuildSequence(); }

void FramesAnimation::BuildSequence() {
    Sequence.clear();
    for (int32_t i = 0; i < kClipCount; ++i)
        if (!Clip(i)->empty()) Sequence.push_back(i);
}

void FramesAnimation::FixedUpdate() {
    const engine::World* w = world();
    Step(w ? w->time().fixedDeltaTime : 0.02f);
}

FrameSpriteList* FramesAnimation::Clip(int32_t index) {
    switch (index) {
        case 0: return &image_list1;
        case 1: return &image_list2;
        case 2: return &image_list3;
        default: return nullptr;
    }
}

// SequenceID is a position in Sequence, not a clip number. With image_list2 empty, Sequence is {0,
// 2}, so SequenceID 1 gives image_list3.
const FrameSpriteList* FramesAnimation::CurrentClip() const {
    if (SequenceID < 0 || static_cast<size_t>(SequenceID) >= Sequence.size()) return nullptr;
    return const_cast<FramesAnimation*>(this)->Clip(Sequence[static_cast<size_t>(SequenceID)]);
}

engine::SpriteRenderer* FramesAnimation::Renderer() {
    engine::SpriteRenderer* r = spriteRenderer.Get();
    if (!r && gameObject()) {
        r = gameObject()->GetComponent<engine::SpriteRenderer>();
        spriteRenderer = r;
    }
    return r;
}

void FramesAnimation::Show(const FrameSprite& sprite) {
    engine::SpriteRenderer* r = Renderer();
    if (!r) return;
    if (sprite.texture) r->texture = sprite.texture;
    r->uvMin = sprite.uvMin;
    r->uvMax = sprite.uvMax;
}

void FramesAnimation::ShowCurrent() {
    const FrameSpriteList* clip = CurrentClip();
    if (clip && currentFrameIndex >= 0 && static_cast<size_t>(currentFrameIndex) < clip->size())
        Show((*clip)[static_cast<size_t>(currentFrameIndex)]);
}

void FramesAnimation::EndCycle() {
    // Reset before the callbacks run, so a frame chosen by a callback through AnimPlay is not
    // overwritten.
    currentFrameIndex = 0;
    Call(CircleEvent);
    if (onComplete) {
        // Cleared before the call, so a callback that arms a new one keeps it.
        Callback once = std::move(onComplete);
        onComplete = nullptr;
        once();
    }
    // Checked after the callbacks, so a ChangeClip made inside one already takes effect at this
    // cycle end.
    if (changePending_) {
        // Copied rather than moved, because a repeating change needs the same frames at the next
        // cycle end.
        image_list1 = changeSprites_;
        if (!changeRepeats_) changePending_ = false;
    }
}

void FramesAnimation::Step(float dt) {
    if (status != anim_status::running) return;
    // An empty image_list1 satisfies this at index 0, so the cycle ends at once.
    if (currentFrameIndex >= 0 && static_cast<size_t>(currentFrameIndex) >= image_list1.size()) {
        EndCycle();
        // A callback may have stopped, paused or restarted the animation.
        if (status != anim_status::running) return;
        if (!loop) {
            status = anim_status::stop;
            const FrameSpriteList* clip = CurrentClip();
            currentFrameIndex = clip && !clip->empty() ? static_cast<int32_t>(clip->size()) - 1 : 0;
            ShowCurrent();
            return;
        }
    }
    ShowCurrent();
    // The step that finds the interval used up advances the index and subtracts nothing. With
    // Framerate 0.05 and dt 0.02 the interval goes 0.05, 0.03, 0.01, -0.01, and the fourth step
    // advances. A Framerate of zero or less advances on every step.
    if (interval <= 0) {
        interval = Framerate;
        ++currentFrameIndex;
    } else {
        interval -= dt;
    }
}

void FramesAnimation::AnimPlay(bool isLoop, int32_t clip, int32_t frame) {
    SequenceID = clip;
    currentFrameIndex = frame;
    loop = isLoop;
    interval = Framerate;
    status = anim_status::running;
}

void FramesAnimation::AnimPlaySequence() {
    SequenceID = 0;
    currentFrameIndex = 0;
    if (!image_list1.empty()) Show(image_list1.front());
    loop = true;
    status = anim_status::running;
}

void FramesAnimation::AnimPause() {
    if (status == anim_status::running) status = anim_status::pause;
}

void FramesAnimation::AnimContinue() {
    if (status == anim_status::pause) status = anim_status::running;
}

// Only rewinds: a paused or stopped animation keeps its status and needs another call to run.
void FramesAnimation::AnimReplay() { currentFrameIndex = 0; }

void FramesAnimation::AnimStop() {
    status = anim_status::stop;
    currentFrameIndex = 0;
    // Called last, so an EndEvent that starts the animation again is not undone.
    Call(EndEvent);
}

// The frame index is left alone. If it lies beyond a shorter new list, the next running step ends
// the cycle.
void FramesAnimation::ChangeClip(FrameSpriteList sprites, bool immediately) {
    changeSprites_ = std::move(sprites);
    changePending_ = true;
    changeRepeats_ = immediately;
    if (immediately) image_list1 = changeSprites_;
}

// Stops without calling EndEvent. The clips stay, but CurrentClip gives null until BuildSequence
// runs again.
void FramesAnimation::ClearSequence() {
    status = anim_status::stop;
    Sequence.clear();
}

// Moves to the next entry of Sequence and appends its frames to image_list1, which lengthens the
// cycle. With Sequence {0, 1, 2} and SequenceID 0, two calls append image_list2 and image_list3,
// and a third sets -1, which later calls leave as it is.
void FramesAnimation::SequenceRule() {
    if (SequenceID == -1) return;
    // The size is cast before subtracting, so an empty Sequence gives -1 instead of wrapping
    // round.
    if (SequenceID < 0 || SequenceID >= static_cast<int32_t>(Sequence.size()) - 1) {
        SequenceID = -1;
        return;
    }
    ++SequenceID;
    const FrameSpriteList* next = CurrentClip();
    // Inserting a vector's own range into itself is not allowed, so image_list1 must never be its
    // own source.
    if (!next || next == &image_list1) return;
    image_list1.insert(image_list1.end(), next->begin(), next->end());
}

FramesAnimation* FramesTest::Target() {
    FramesAnimation* a = anim.Get();
    if (!a && gameObject()) {
        a = gameObject()->GetComponent<FramesAnimation>();
        anim = a;
    }
    return a;
}

void FramesTest::PressKey(char key) {
    FramesAnimation* a = Target();
    if (!a) return;
    switch (key) {
        case 'A': case 'a': a->AnimPlay(true, 0, 0); break;
        case 'B': case 'b': a->AnimPlaySequence(); break;
        case 'P': case 'p': a->AnimPause(); break;
        case 'C': case 'c': a->AnimContinue(); break;
        default: break;
    }
}

namespace {

// A missing or null key gives an empty list, which BuildSequence then skips; anything else
// malformed throws.
FrameSpriteList ReadFrames(const nlohmann::json& p, const char* key) {
    FrameSpriteList out;
    auto it = p.find(key);
    if (it == p.end() || it->is_null()) return out;
    if (!it->is_array()) throw std::runtime_error(std::string("'") + key + "' is not a list");
    for (const auto& f : *it) {
        if (!f.is_array() || f.size() != 4) throw std::runtime_error(std::string("a frame of '") + key + "' needs four numbers");
        float v[4];
        for (size_t i = 0; i < 4; ++i) {
            if (!f[i].is_number()) throw std::runtime_error(std::string("a frame of '") + key + "' needs four numbers");
            v[i] = static_cast<float>(f[i].get<double>());
            // Tested after narrowing, since a value such as 1e39 is finite as a double but too
            // large for a float.
            if (!std::isfinite(v[i])) throw std::runtime_error(std::string("a frame of '") + key + "' is not finite");
        }
        out.push_back(FrameSprite{nullptr, {v[0], v[1]}, {v[2], v[3]}});
    }
    return out;
}

}  // namespace

void RegisterFramesComponentTypes() {
    engine::ComponentTypes::Register<FramesAnimation>("FramesAnimation", [](FramesAnimation& a, const nlohmann::json& p) {
        // Without this key the default Framerate stays. The interval is not set here, so it first
        // follows Framerate when AnimPlay runs or Step advances a frame.
        if (auto it = p.find("framerate"); it != p.end()) {
            if (!it->is_number() || !std::isfinite(it->get<double>()))
                throw std::runtime_error("'framerate' is not a finite number");
            a.Framerate = static_cast<float>(it->get<double>());
            if (!std::isfinite(a.Framerate)) throw std::runtime_error("'framerate' is not a finite number");
        }
        if (auto it = p.find("loop"); it != p.end()) {
            if (!it->is_boolean()) throw std::runtime_error("'loop' is not a bool");
            a.loop = it->get<bool>();
        }
        a.image_list1 = ReadFrames(p, "image_list1");
        a.image_list2 = ReadFrames(p, "image_list2");
        a.image_list3 = ReadFrames(p, "image_list3");
    });
    engine::ComponentTypes::Register<FramesTest>("FramesTest");
}

}  // namespace horde::battle
