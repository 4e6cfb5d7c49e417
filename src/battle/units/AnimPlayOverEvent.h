#pragma once
// Reports, once each for the life of the component, when listened states of an animator have
// played far enough (normalised time at or past the listened progress).
#include <functional>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace horde::battle {

struct ListenAniKV {
    std::string aniName;
    float aniProcess = 1;  // normalised time 0..1
};

class AnimPlayOverEvent final : public engine::Cloneable<AnimPlayOverEvent> {
public:
    engine::Handle<engine::Animator> anim;
    std::string startAniName;
    std::vector<ListenAniKV> listenAnimNameList;

    // Only with an animator and a start state: activates the animator's object, plays the start
    // state from 0 on layer 0, evaluates it at once and keeps the callback.
    void StartPlay(std::function<void(std::string)> callback);
    const std::vector<std::string>& overAniList() const { return _overAniList; }

    void Update() override;
    void OnDestroy() override;

    const char* TypeName() const override { return "AnimPlayOverEvent"; }

private:
    void Check();

    std::vector<std::string> _overAniList;
    std::function<void(std::string)> callback_;
};

struct AnimPlayOverEventLuaHelper {
    // The form the scripts call: forwards when the object exists and carries the component.
    static void StartPlay(engine::GameObject* go, std::function<void(std::string)> callback);
};

}  // namespace horde::battle
