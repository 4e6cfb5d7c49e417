/*
 * Exposes jump numbers, fragments and frame animations to Lua. The two managers are reached
 * through static methods that look up the current battle on every call, so scripts hold no manager
 * and calls made without a battle do nothing or return null. FramesAnimation is bound as an object
 * instead, with its methods, properties and script callbacks acting on the instance the script
 * holds.
 */
#include "battle/FeedbackBindings.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "battle/BattleManager.h"
#include "battle/FragmentManager.h"
#include "battle/JumpNumberManager.h"
#include "battle/units/FramesAnimation.h"
#include "engine/core/GameObject.h"
#include "engine/lua/LuaClass.h"

namespace horde::battle {

namespace {

using Callback = FramesAnimation::Callback;

// A script function as a callback; none (or not a function) clears it.
Callback CallbackOf(const lua::LuaValue& v) {
    // TryGet yields null for nil and for any value that is not a function, so a wrong argument
    // clears the callback and raises no error.
    auto* f = v.TryGet<lua::LuaFunction>();
    if (!f) return nullptr;
    // The function handle is copied into the closure because `v` belongs to the caller and may be
    // gone when the animation fires the callback. Results of the script function are ignored.
    return [fn = *f] { fn.Call(); };
}

JumpNumberManager* LiveJumpNumbers() {
    BattleManager* b = BattleManager::Instance();
    // Null both without a battle and when the battle has no such manager; callers have to check.
    return b ? b->JumpNumberMgr() : nullptr;
}

FragmentManager* LiveFragments() {
    BattleManager* b = BattleManager::Instance();
    return b ? b->FragmentMgr() : nullptr;
}

}  // namespace

void RegisterFeedbackBindings(lua::LuaEnv& env) {
    using TC = JumpNumberManager::TextColor;
    // CreateInstance skips a null object as well as a missing manager, whereas GetFormatStr is a
    // plain static call that works outside a battle too.
    lua::LuaClass<JumpNumberManager>(env, "JumpNumberManager")
        .StaticMethod("GetFormatStr", [](lua_Integer changeHp) { return JumpNumberManager::GetFormatStr(changeHp); })
        .StaticMethod("CreateInstance", [](engine::GameObject* go, lua_Integer changeHp) {
            JumpNumberManager* mgr = LiveJumpNumbers();
            if (mgr && go) mgr->CreateInstance(go->transform(), changeHp);
        })
        .Enum<TC>("TextColor", {{"White", TC::White}, {"Green", TC::Green}, {"Orange", TC::Orange}, {"Red", TC::Red}});

    lua::LuaClass<FragmentManager>(env, "FragmentManager")
        .StaticMethod("GetFragmentFromPool", []() -> FramesAnimation* {
            // Scripts must be ready for a null result here, as there is no pool to draw from
            // without a live manager.
            FragmentManager* mgr = LiveFragments();
            return mgr ? mgr->GetFragmentFromPool() : nullptr;
        })
        .StaticMethod("RecycleFragmentPool", [](FramesAnimation* anim) {
            if (FragmentManager* mgr = LiveFragments()) mgr->RecycleFragmentPool(anim);
        });

    using S = anim_status;
    // Status, SequenceID and currentFrameIndex have getters only, so scripts change playback
    // through the methods; loop and Framerate can be written directly. The status is handed over
    // as a plain integer.
    lua::LuaClass<FramesAnimation>(env, "FramesAnimation")
        .StaticMethod("Get", [](engine::GameObject* go) { return go ? go->GetComponent<FramesAnimation>() : nullptr; })
        .Method("AnimPlay", [](FramesAnimation& a, bool loop, int clip, int frame) { a.AnimPlay(loop, clip, frame); })
        .Method("AnimPlaySequence", [](FramesAnimation& a) { a.AnimPlaySequence(); })
        .Method("AnimPause", [](FramesAnimation& a) { a.AnimPause(); })
        .Method("AnimContinue", [](FramesAnimation& a) { a.AnimContinue(); })
        .Method("AnimReplay", [](FramesAnimation& a) { a.AnimReplay(); })
        .Method("AnimStop", [](FramesAnimation& a) { a.AnimStop(); })
        .Method("ClearSequence", [](FramesAnimation& a) { a.ClearSequence(); })
        .Method("SequenceRule", [](FramesAnimation& a) { a.SequenceRule(); })
        .Method("OnComplete", [](FramesAnimation& a, lua::LuaValue fn) { a.OnComplete(CallbackOf(fn)); })
        .Method("SetEndEvent", [](FramesAnimation& a, lua::LuaValue fn) { a.SetEndEvent(CallbackOf(fn)); })
        .Method("SetCircleEvent", [](FramesAnimation& a, lua::LuaValue fn) { a.SetCircleEvent(CallbackOf(fn)); })
        .Property("status", [](FramesAnimation& a) { return static_cast<int>(a.status); })
        .Property("loop", [](FramesAnimation& a) { return a.loop; }, [](FramesAnimation& a, bool v) { a.loop = v; })
        .Property("Framerate", [](FramesAnimation& a) { return a.Framerate; },
                  [](FramesAnimation& a, float v) {
                      // A NaN or infinite rate from a script is ignored and the previous rate
                      // stays; zero and negative values pass through.
                      if (std::isfinite(v)) a.Framerate = v;
                  })
        .Property("SequenceID", [](FramesAnimation& a) { return a.SequenceID; })
        .Property("currentFrameIndex", [](FramesAnimation& a) { return a.currentFrameIndex; })
        .Enum<S>("anim_status", {{"unstart", S::unstart}, {"running", S::running}, {"pause", S::pause}, {"stop", S::stop}});
}

}  // namespace horde::battle
