#pragma once
// Flip-book sprite animation: shows the frames of up to three clips on the object's SpriteRenderer,
// one frame step every `Framerate` seconds of physics steps. Used by monsters without skeletons,
// bullets and the death fragments.
//
//   anim->OnComplete([&] { pool.RecycleFragmentPool(anim); });   // once, at the next cycle end
//   anim->AnimPlay(false, 0, 0);                                  // clip 0 from frame 0, once
//
// Rules of a physics step while running: when the frame index has reached the length of
// image_list1 the cycle ends (index back to 0, CircleEvent, the one-shot onComplete, the pending
// clip change; without loop the animation stops on the last frame of its clip); then the current
// frame is shown; then the frame index moves on once `interval` has run out. Any index that names
// no clip or no frame shows nothing. Callbacks may stop, replay or re-arm the animation; a
// callback that re-arms onComplete keeps the new one. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"

namespace horde::battle {

// What a SpriteRenderer shows: a texture and the part of it. A sprite without a texture shows its
// part of the texture the renderer already has (frames cut from one sheet).
struct FrameSprite {
    std::shared_ptr<const engine::Texture> texture;
    engine::Vector2 uvMin{0, 0};
    engine::Vector2 uvMax{1, 1};
};
using FrameSpriteList = std::vector<FrameSprite>;

enum class anim_status : int32_t { unstart = 0, running = 1, pause = 2, stop = 3 };

class FramesAnimation final : public engine::Cloneable<FramesAnimation> {
public:
    using Callback = std::function<void()>;
    static constexpr int32_t kClipCount = 3;

    FramesAnimation() = default;
    // A template's copy: clips and settings; it finds its own renderer and starts unplayed.
    FramesAnimation(const FramesAnimation& other);

    // The renderer frames go to; the object's own SpriteRenderer when left null.
    engine::Handle<engine::SpriteRenderer> spriteRenderer;
    FrameSpriteList image_list1, image_list2, image_list3;
    // The non-empty clips (0, 1, 2 for image_list1..3), built at Start.
    std::vector<int32_t> Sequence;
    int32_t SequenceID = -1;
    int32_t currentFrameIndex = 0;
    bool loop = true;
    anim_status status = anim_status::unstart;
    float Framerate = 0.016f;
    float interval = 0.2f;
    Callback onComplete;  // one-shot
    Callback EndEvent;    // AnimStop
    Callback CircleEvent; // every cycle end

    void Start() override;
    void FixedUpdate() override;
    // One physics step of `dt` seconds (FixedUpdate passes the world's fixed step).
    void Step(float dt);

    void AnimPlay(bool isLoop, int32_t clip, int32_t frame);
    void AnimPlaySequence();
    void AnimPause();
    void AnimContinue();
    void AnimReplay();
    void AnimStop();
    // Replaces image_list1 with `sprites`: now and again at every later cycle end when
    // `immediately`, otherwise once at the next cycle end.
    void ChangeClip(FrameSpriteList sprites, bool immediately);
    void ClearSequence();
    void SequenceRule();
    void OnComplete(Callback callback) { onComplete = std::move(callback); }
    void SetEndEvent(Callback callback) { EndEvent = std::move(callback); }
    void SetCircleEvent(Callback callback) { CircleEvent = std::move(callback); }

    // Clip `index` of the three (0 to 2), or null.
    FrameSpriteList* Clip(int32_t index);
    // The clip SequenceID names through Sequence, or null.
    const FrameSpriteList* CurrentClip() const;
    bool HasPendingClipChange() const { return changePending_; }
    void BuildSequence();

    const char* TypeName() const override { return "FramesAnimation"; }

private:
    engine::SpriteRenderer* Renderer();
    void Show(const FrameSprite& sprite);
    void ShowCurrent();
    void EndCycle();
    static void Call(const Callback& cb) {
        if (cb) cb();
    }

    FrameSpriteList changeSprites_;
    bool changePending_ = false;
    bool changeRepeats_ = false;
};

// Drives one FramesAnimation from keys while clips are checked by hand: A plays clip 0 from frame
// 0 looping, B plays the sequence, P pauses, C continues. The engine has no keyboard, so the
// program (or a test) hands keys to PressKey.
class FramesTest final : public engine::Cloneable<FramesTest> {
public:
    engine::Handle<FramesAnimation> anim;  // the object's own when left null

    void PressKey(char key);
    const char* TypeName() const override { return "FramesTest"; }

private:
    FramesAnimation* Target();
};

// Lets templates carry the two components:
//   { "type": "FramesAnimation", "props": { "framerate": 0.05, "loop": false,
//       "image_list1": [[0, 0, 0.25, 1], [0.25, 0, 0.5, 1]], "image_list2": [], "image_list3": [] } }
// Each frame is a rectangle (u0, v0, u1, v1) of the renderer's texture. Bad data fails the template.
void RegisterFramesComponentTypes();

}  // namespace horde::battle
