#include "battle/units/AnimBindings.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <tuple>

#include "battle/units/AnimPlayOverEvent.h"
#include "battle/units/SkeletalAnimUtils.h"
#include "engine/core/GameObject.h"
#include "engine/lua/LuaClass.h"

namespace horde::battle {

namespace {

using engine::SkeletonAnimation;
using lua::LuaValue;
using U = SkeletalAnimUtils;

lua_Integer IdOf(const engine::TrackEntry* e) { return e ? static_cast<lua_Integer>(e->id()) : 0; }

// The scripts call most operations either with a track first or on track 0 without it: a first
// argument that is a number names the track.
struct TrackArgs {
    int track = 0;
    bool hasTrack = false;
};
TrackArgs TrackOf(const LuaValue& first) {
    if (auto* i = first.TryGet<lua_Integer>()) {
        if (*i >= 0 && *i < engine::AnimationState::kMaxTracks) return {static_cast<int>(*i), true};
        return {-1, true};  // refused by the state
    }
    if (auto* d = first.TryGet<double>()) {
        if (std::isfinite(*d) && *d >= 0 && *d < engine::AnimationState::kMaxTracks && std::floor(*d) == *d)
            return {static_cast<int>(*d), true};
        return {-1, true};
    }
    return {};
}

std::string TextOf(const LuaValue& v) {
    auto* s = v.TryGet<std::string>();
    return s ? *s : std::string();
}

bool BoolOf(const LuaValue& v) {
    auto* b = v.TryGet<bool>();
    return b && *b;
}

engine::AnimEventType KindOf(const std::string& k) {
    using T = engine::AnimEventType;
    if (k == "start") return T::Start;
    if (k == "interrupt") return T::Interrupt;
    if (k == "end") return T::End;
    if (k == "dispose") return T::Dispose;
    if (k == "complete") return T::Complete;
    return T::Event;
}

}  // namespace

void RegisterAnimBindings(lua::LuaEnv& env) {
    lua::LuaClass<SkeletonAnimation>(env, "SkeletonAnimation")
        .Property("timeScale", [](SkeletonAnimation& s) { return s.timeScale; },
                  [](SkeletonAnimation& s, float v) { s.timeScale = std::isfinite(v) ? v : 1.0f; });

    lua::LuaClass<U>(env, "SkeletalAnimUtils")
        .StaticMethod("Get", [](engine::GameObject* go) { return go ? go->GetComponent<SkeletonAnimation>() : nullptr; })
        .StaticMethod("Play", [](SkeletonAnimation* s, LuaValue a, LuaValue b, LuaValue c) {
            TrackArgs t = TrackOf(a);
            return t.hasTrack ? IdOf(U::Play(s, t.track, TextOf(b), BoolOf(c))) : IdOf(U::Play(s, 0, TextOf(a), BoolOf(b)));
        })
        .StaticMethod("SetAnimation", [](SkeletonAnimation* s, int track, std::string name, bool loop) {
            return IdOf(U::SetAnimation(s, track, name, loop));
        })
        .StaticMethod("PlayWithCallback", [](SkeletonAnimation* s, LuaValue a, LuaValue b, std::optional<std::function<void()>> c) {
            TrackArgs t = TrackOf(a);
            if (t.hasTrack) return IdOf(U::PlayWithCallback(s, t.track, TextOf(b), c.value_or(nullptr)));
            std::function<void()> fn;
            if (auto* f = b.TryGet<lua::LuaFunction>()) fn = [f = *f] { f.Call(); };
            return IdOf(U::PlayWithCallback(s, 0, TextOf(a), fn));
        })
        .StaticMethod("PlayList", [](SkeletonAnimation* s, LuaValue a, LuaValue b, LuaValue c) {
            TrackArgs t = TrackOf(a);
            const LuaValue& listV = t.hasTrack ? b : a;
            const bool loopLast = BoolOf(t.hasTrack ? c : b);
            std::vector<std::string> names;
            if (auto* tbl = listV.TryGet<lua::LuaTable>()) {
                // A bounded read: a hostile length must not make the list huge.
                const lua_Integer n = std::min<lua_Integer>(tbl->Length(), 1024);
                for (lua_Integer i = 1; i <= n; ++i) {
                    LuaValue v = tbl->Get(i);
                    if (auto* str = v.TryGet<std::string>()) names.push_back(*str);
                }
            }
            return IdOf(U::PlayList(s, t.hasTrack ? t.track : 0, names, loopLast));
        })
        .StaticMethod("Stop", [](SkeletonAnimation* s, std::optional<int> track) { U::Stop(s, track.value_or(0)); })
        .StaticMethod("Resume", [](SkeletonAnimation* s, std::optional<int> track) { U::Resume(s, track.value_or(0)); })
        .StaticMethod("GetTrackTime", [](SkeletonAnimation* s, int track) { return U::GetTrackTime(s, track); })
        .StaticMethod("GetFirstTrackTime", [](SkeletonAnimation* s) { return U::GetFirstTrackTime(s); })
        .StaticMethod("OnEvent", [](SkeletonAnimation* s, LuaValue a, LuaValue b) {
            TrackArgs t = TrackOf(a);
            auto* f = (t.hasTrack ? b : a).TryGet<lua::LuaFunction>();
            if (!f) return false;
            return U::OnEvent(s, t.hasTrack ? t.track : 0, [f = *f](std::string name) { f.Call(name); });
        })
        .StaticMethod("OnComplete", [](SkeletonAnimation* s, LuaValue a, LuaValue b) {
            TrackArgs t = TrackOf(a);
            auto* f = (t.hasTrack ? b : a).TryGet<lua::LuaFunction>();
            if (!f) return false;
            return U::OnComplete(s, t.hasTrack ? t.track : 0, [f = *f] { f.Call(); });
        })
        .StaticMethod("HasAnimation", [](SkeletonAnimation* s, std::string name) { return U::HasAnimation(s, name); })
        .StaticMethod("GetAnimationDuration", [](SkeletonAnimation* s, std::string name) { return U::GetAnimationDuration(s, name); })
        .StaticMethod("GotoAndStopByProgress", [](SkeletonAnimation* s, std::string name, float p) {
            return IdOf(U::GotoAndStopByProgress(s, name, p));
        })
        .StaticMethod("ForceUpdate", [](SkeletonAnimation* s) { U::ForceUpdate(s); })
        .StaticMethod("SetAttachment", [](SkeletonAnimation* s, std::string slot, std::string att) {
            return U::SetAttachment(s, slot, att);
        })
        .StaticMethod("SetAttachmentAlpha", [](SkeletonAnimation* s, std::string skin, std::string slot, std::string att, float a) {
            return U::SetAttachmentAlpha(s, skin, slot, att, a);
        })
        .StaticMethod("GetBonePosition", [](SkeletonAnimation* s, std::string bone, std::string anim, float time) {
            engine::Vector3 p = U::GetBonePosition(s, bone, anim, time);
            return std::tuple<float, float, float>(p.x, p.y, p.z);
        })
        .StaticMethod("GetBonePositionBySlot", [](SkeletonAnimation* s, std::string slot, std::string anim, float time) {
            engine::Vector3 p = U::GetBonePositionBySlot(s, slot, anim, time);
            return std::tuple<float, float, float>(p.x, p.y, p.z);
        })
        .StaticMethod("GetAttachmentBoundsBySlot", [](SkeletonAnimation* s, std::string slot, std::string anim, float time) {
            auto b = U::GetAttachmentBoundsBySlot(s, slot, anim, time);
            return std::tuple<float, float, float, float>(b[0], b[1], b[2], b[3]);
        })
        .StaticMethod("GetAllSlotNameList", [](SkeletonAnimation* s) { return U::GetAllSlotNameList(s); })
        // kind: "start", "interrupt", "end", "dispose", "complete" or "event"; entry 0 = the whole state.
        .StaticMethod("AddListener", [](SkeletonAnimation* s, std::string kind, lua_Integer entry, lua::LuaFunction fn) {
            if (entry < 0) return 0;
            return U::AddListener(s, KindOf(kind), static_cast<uint64_t>(entry), [fn](std::string name) { fn.Call(name); });
        })
        .StaticMethod("RemoveListener", [](SkeletonAnimation* s, lua_Integer entry, int token) {
            if (entry >= 0) U::RemoveListener(s, static_cast<uint64_t>(entry), token);
        });

    lua::LuaClass<AnimPlayOverEventLuaHelper>(env, "AnimPlayOverEventLuaHelper")
        .StaticMethod("StartPlay", [](engine::GameObject* go, lua::LuaFunction fn) {
            AnimPlayOverEventLuaHelper::StartPlay(go, [fn](std::string name) { fn.Call(name); });
        });
}

}  // namespace horde::battle
