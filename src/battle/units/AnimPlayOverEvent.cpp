/*
 * Starts an animator state and, on each update, compares the state playing on layer 0 with the
 * listened names, passing a name that has gone far enough to the stored callback. StartPlay
 * supplies the callback, and _overAniList remembers what was reported until OnDestroy.
 */
#include "battle/units/AnimPlayOverEvent.h"

#include <algorithm>

#include "engine/core/GameObject.h"

namespace horde::battle {

// Without an animator or start state nothing changes, so a callback kept from an earlier call
// stays in place.
void AnimPlayOverEvent::StartPlay(std::function<void(std::string)> callback) {
    engine::Animator* a = anim.Get();
    if (!a || startAniName.empty()) return;
    if (a->gameObject()) a->gameObject()->SetActive(true);
    a->Play(startAniName, 0, 0);
    a->Evaluate(0);
    callback_ = std::move(callback);
}

void AnimPlayOverEvent::Check() {
    engine::Animator* a = anim.Get();
    if (!a || !callback_) return;
    const engine::AnimatorStateInfo info = a->GetCurrentAnimatorStateInfo(0);
    for (size_t i = 0; i < listenAnimNameList.size(); ++i) {
        const ListenAniKV kv = listenAnimNameList[i];
        if (!info.IsName(kv.aniName) || info.normalizedTime < kv.aniProcess) continue;
        if (std::find(_overAniList.begin(), _overAniList.end(), kv.aniName) != _overAniList.end()) continue;
        // Recorded before the call, so a callback that leads back into Update does not get the
        // same name twice.
        _overAniList.push_back(kv.aniName);
        // A copy: the callback may replace itself (StartPlay again) while it runs.
        auto cb = callback_;
        cb(kv.aniName);
    }
}

void AnimPlayOverEvent::Update() { Check(); }

void AnimPlayOverEvent::OnDestroy() {
    _overAniList.clear();
    callback_ = nullptr;
}

void AnimPlayOverEventLuaHelper::StartPlay(engine::GameObject* go, std::function<void(std::string)> callback) {
    if (!go) return;
    if (auto* c = go->GetComponent<AnimPlayOverEvent>()) c->StartPlay(std::move(callback));
}

}  // namespace horde::battle
