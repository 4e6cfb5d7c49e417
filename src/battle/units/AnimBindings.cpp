/*
 * Exposes skeleton animation, materials and the play-over helper to Lua, mostly as thin lambdas
 * over SkeletalAnimUtils. Loosely typed script arguments arrive as LuaValue and pass through the
 * small converters first, which settle the optional leading track, fall back to empty or false on
 * a wrong type, and turn loaded assets into pictures. Results go back as plain values: track
 * entries as integer ids, vectors and colours as separate numbers. Callbacks are wrapped in
 * closures holding their own copy of the Lua function, since they run after the binding has
 * returned.
 */
#include "battle/units/AnimBindings.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <tuple>

#include "battle/units/AnimPlayOverEvent.h"
#include "battle/units/SkeletalAnimUtils.h"
#include "engine/assets/Asset.h"
#include "engine/core/GameObject.h"
#include "engine/lua/LuaClass.h"
#include "engine/render/Material.h"

namespace horde::battle {

namespace {

using engine::SkeletonAnimation;
using lua::LuaValue;
using U = SkeletalAnimUtils;

// No entry becomes 0. AddListener reads entry 0 as the whole state, so a script should test the id
// before passing it on.
lua_Integer IdOf(const engine::TrackEntry* e) { return e ? static_cast<lua_Integer>(e->id()) : 0; }

// The scripts call most operations either with a track first or on track 0 without it: a first
// argument that is a number names the track.
struct TrackArgs {
    // With hasTrack false the first argument was not a number, and the caller must read it as the
    // name, list or function instead.
    int track = 0;
    bool hasTrack = false;
};
// For example, 0 gives track 0 with hasTrack set, "run" gives track 0 with hasTrack clear, and -5
// gives track -1 with hasTrack set. A bad number still counts as a track, so the remaining
// arguments are not shifted and misread.
TrackArgs TrackOf(const LuaValue& first) {
    if (auto* i = first.TryGet<lua_Integer>()) {
        if (*i >= 0 && *i < engine::AnimationState::kMaxTracks) return {static_cast<int>(*i), true};
        return {-1, true};  // refused by the state
    }
    if (auto* d = first.TryGet<double>()) {
        // A number held as a double counts only if it is whole: 0.0 is track 0, while 1.5 is
        // refused. The range is tested before the cast because converting an out-of-range double
        // to int is undefined.
        if (std::isfinite(*d) && *d >= 0 && *d < engine::AnimationState::kMaxTracks && std::floor(*d) == *d)
            return {static_cast<int>(*d), true};
        return {-1, true};
    }
    return {};
}

// Anything not held as a string, nil included, becomes an empty name, so the call still goes
// through to the utilities with that name.
std::string TextOf(const LuaValue& v) {
    auto* s = v.TryGet<std::string>();
    return s ? *s : std::string();
}

// Needs an actual boolean true. This differs from Lua's own truthiness, where a number or string
// would count as true.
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
    // An unknown kind is not rejected: a misspelt "complete" listens for Event instead.
    return T::Event;
}

// A picture from a sprite or a whole texture the scripts loaded. The assets carry the texture's
// address and the picture's size, not pixels: the picture stands for the texture by name.
std::optional<engine::Picture> PictureOf(const LuaValue& v) {
    const lua::LuaObject* o = v.TryGet<lua::LuaObject>();
    if (!o) return std::nullopt;
    // The sprite type is tried first, then the whole texture; an object of neither type yields no
    // picture.
    if (std::shared_ptr<engine::SpriteAsset> sprite = o->GetShared<engine::SpriteAsset>()) {
        auto t = std::make_shared<engine::Texture>();
        t->name = sprite->texture();
        engine::SpriteRect r = sprite->rect();
        engine::Picture p;
        p.width = r.width;
        p.height = r.height;
        // The limits are applied in float before the cast, so the int conversion stays in range:
        // 0.4 becomes 1 and 20000 becomes 16384. fmax returns its other operand for NaN, so NaN
        // becomes 1 as well. The picture itself keeps the unclamped size.
        t->width = std::max(1, static_cast<int>(std::fmin(std::fmax(r.width, 1.0f), 16384.0f)));
        t->height = std::max(1, static_cast<int>(std::fmin(std::fmax(r.height, 1.0f), 16384.0f)));
        p.texture = std::move(t);
        p.pivot = {sprite->pivotX(), sprite->pivotY()};
        p.pixelsPerUnit = sprite->pixelsPerUnit();
        return p;
    }
    if (std::shared_ptr<engine::TextureAsset> tex = o->GetShared<engine::TextureAsset>()) {
        auto t = std::make_shared<engine::Texture>();
        t->name = tex->address();
        // These sizes are already integers, so a plain clamp is enough; a zero width becomes 1.
        t->width = std::clamp(tex->width(), 1, 16384);
        t->height = std::clamp(tex->height(), 1, 16384);
        return engine::Picture::WholeTexture(std::move(t));
    }
    return std::nullopt;
}

// Up to 1024 entries of a list the scripts handed over.
template <typename F>
void EachOf(const LuaValue& v, F fn) {
    auto* tbl = v.TryGet<lua::LuaTable>();
    if (!tbl) return;
    // Lua lists count from 1, so the loop below includes n. A value that is not a table calls fn
    // zero times, which leaves the caller's list empty.
    const lua_Integer n = std::min<lua_Integer>(tbl->Length(), 1024);
    for (lua_Integer i = 1; i <= n; ++i) fn(tbl->Get(i));
}

}  // namespace

void RegisterAnimBindings(lua::LuaEnv& env) {
    lua::LuaClass<SkeletonAnimation>(env, "SkeletonAnimation")
        .Property("timeScale", [](SkeletonAnimation& s) { return s.timeScale; },
                  [](SkeletonAnimation& s, float v) { s.timeScale = std::isfinite(v) ? v : 1.0f; });

    lua::LuaClass<engine::Material>(env, "Material")
        .Property("name", [](engine::Material& m) { return m.name; })
        .Property("renderQueue", [](engine::Material& m) { return m.renderQueue; })
        .Method("SetFloat", [](engine::Material& m, std::string name, float v) { m.SetFloat(name, v); })
        .Method("GetFloat", [](engine::Material& m, std::string name) { return m.GetFloat(name); })
        .Method("HasFloat", [](engine::Material& m, std::string name) { return m.HasFloat(name); })
        .Method("SetColor", [](engine::Material& m, std::string name, float r, float g, float b, std::optional<float> a) {
            // Alpha is optional for scripts and defaults to 1, fully opaque.
            m.SetColor(name, {r, g, b, a.value_or(1.0f)});
        })
        .Method("GetColor", [](engine::Material& m, std::string name) {
            engine::Color c = m.GetColor(name);
            return std::tuple<float, float, float, float>(c.r, c.g, c.b, c.a);
        })
        .StaticMethod("New", [](std::optional<std::string> name) {
            // Made as a shared_ptr because the slot override bindings take one, so a script can
            // pass the new material straight to them.
            auto m = std::make_shared<engine::Material>();
            m->name = name.value_or("");
            return m;
        });

    lua::LuaClass<U>(env, "SkeletalAnimUtils")
        .StaticMethod("Get", [](engine::GameObject* go) { return go ? go->GetComponent<SkeletonAnimation>() : nullptr; })
        .StaticMethod("Play", [](SkeletonAnimation* s, LuaValue a, LuaValue b, LuaValue c) {
            TrackArgs t = TrackOf(a);
            // Without a track the arguments move one place left: (s, 1, "run", true) reads name
            // and loop from b and c, while (s, "run", true) reads them from a and b and uses track
            // 0.
            return t.hasTrack ? IdOf(U::Play(s, t.track, TextOf(b), BoolOf(c))) : IdOf(U::Play(s, 0, TextOf(a), BoolOf(b)));
        })
        .StaticMethod("SetAnimation", [](SkeletonAnimation* s, int track, std::string name, bool loop) {
            return IdOf(U::SetAnimation(s, track, name, loop));
        })
        .StaticMethod("PlayWithCallback", [](SkeletonAnimation* s, LuaValue a, LuaValue b, std::optional<std::function<void()>> c) {
            TrackArgs t = TrackOf(a);
            // With a track the callback is the typed last argument, and leaving it out gives an
            // empty function.
            if (t.hasTrack) return IdOf(U::PlayWithCallback(s, t.track, TextOf(b), c.value_or(nullptr)));
            std::function<void()> fn;
            // Without a track the callback sits in b, which is untyped and must be unpacked by
            // hand. The function is copied into the closure because b is gone once this call
            // returns; if b is not a function, fn stays empty.
            if (auto* f = b.TryGet<lua::LuaFunction>()) fn = [f = *f] { f.Call(); };
            return IdOf(U::PlayWithCallback(s, 0, TextOf(a), fn));
        })
        .StaticMethod("PlayList", [](SkeletonAnimation* s, LuaValue a, LuaValue b, LuaValue c) {
            TrackArgs t = TrackOf(a);
            // The same shift as in Play: the list and the loop flag each sit one place earlier
            // when no track is given.
            const LuaValue& listV = t.hasTrack ? b : a;
            const bool loopLast = BoolOf(t.hasTrack ? c : b);
            std::vector<std::string> names;
            if (auto* tbl = listV.TryGet<lua::LuaTable>()) {
                // A bounded read: a hostile length must not make the list huge.
                const lua_Integer n = std::min<lua_Integer>(tbl->Length(), 1024);
                for (lua_Integer i = 1; i <= n; ++i) {
                    LuaValue v = tbl->Get(i);
                    // Entries that are not strings are dropped and the rest close up, so {"a",
                    // false, "b"} plays a and then b.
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
            // Without a function nothing is registered, and the script gets false.
            if (!f) return false;
            return U::OnEvent(s, t.hasTrack ? t.track : 0, [f = *f](std::string name) { f.Call(name); });
        })
        .StaticMethod("OnComplete", [](SkeletonAnimation* s, LuaValue a, LuaValue b) {
            TrackArgs t = TrackOf(a);
            // The function follows the track when there is one and otherwise takes its place as
            // the first argument.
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
        // A sprite or texture asset; the repack flag is optional.
        .StaticMethod("ReplaceSlotAttachment", [](SkeletonAnimation* s, std::string slot, std::string att, LuaValue picture,
                                                  std::optional<bool> repack) {
            std::optional<engine::Picture> p = PictureOf(picture);
            // The && stops at an unusable picture, so the script gets false and the slot is not
            // touched.
            return p && U::ReplaceSlotAttachment(s, slot, att, *p, repack.value_or(false));
        })
        .StaticMethod("ReplaceSlotAttachments", [](SkeletonAnimation* s, LuaValue slots, LuaValue atts, LuaValue pictures,
                                                   std::optional<bool> repack) {
            std::vector<std::string> sv, av;
            std::vector<engine::Picture> pv;
            // A name that is not a string is kept as an empty one, not dropped as in PlayList,
            // because the three lists are matched by position.
            EachOf(slots, [&](const LuaValue& v) { sv.push_back(TextOf(v)); });
            EachOf(atts, [&](const LuaValue& v) { av.push_back(TextOf(v)); });
            // A picture the scripts got wrong leaves an empty one in its place, so the lists stay
            // aligned and that slot shows nothing rather than its neighbour's picture.
            EachOf(pictures, [&](const LuaValue& v) { pv.push_back(PictureOf(v).value_or(engine::Picture{})); });
            return U::ReplaceSlotAttachments(s, sv, av, pv, repack.value_or(false));
        })
        .StaticMethod("SetMaterialOverride", [](SkeletonAnimation* s, std::string shader, int queue) {
            return U::SetMaterialOverride(s, shader, queue);
        })
        .StaticMethod("SetSlotMaterialOverride", [](SkeletonAnimation* s, std::string slot, std::shared_ptr<engine::Material> m) {
            return U::SetSlotMaterialOverride(s, slot, std::move(m));
        })
        .StaticMethod("SetAllSlotMaterialOverride", [](SkeletonAnimation* s, std::shared_ptr<engine::Material> m) {
            U::SetAllSlotMaterialOverride(s, std::move(m));
        })
        .StaticMethod("ClearCustomSlotMaterials", [](SkeletonAnimation* s) { U::ClearCustomSlotMaterials(s); })
        .StaticMethod("GetSlotMaterial", [](SkeletonAnimation* s, std::string slot) {
            // The null and valid tests must come first, since data() is dereferenced to turn the
            // slot name into what GetSlotMaterial takes. A failed test gives the script an empty
            // material.
            return s && s->valid() ? s->GetSlotMaterial(s->data()->FindSlot(slot)) : std::shared_ptr<engine::Material>();
        })
        .StaticMethod("GetBonePosition", [](SkeletonAnimation* s, std::string bone, std::string anim, float time) {
            engine::Vector3 p = U::GetBonePosition(s, bone, anim, time);
            // Split into three numbers, so a script can use the position without a bound vector
            // type.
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
            // Refused before the cast, because -1 as uint64_t would become a huge entry id. The
            // script gets 0 in place of a token.
            if (entry < 0) return 0;
            return U::AddListener(s, KindOf(kind), static_cast<uint64_t>(entry), [fn](std::string name) { fn.Call(name); });
        })
        .StaticMethod("RemoveListener", [](SkeletonAnimation* s, lua_Integer entry, int token) {
            // The same guard as in AddListener; a negative entry is ignored without a result. The
            // token is passed along with the entry it was registered on.
            if (entry >= 0) U::RemoveListener(s, static_cast<uint64_t>(entry), token);
        });

    lua::LuaClass<AnimPlayOverEventLuaHelper>(env, "AnimPlayOverEventLuaHelper")
        .StaticMethod("StartPlay", [](engine::GameObject* go, lua::LuaFunction fn) {
            // The closure holds its own copy of fn, so the callback does not depend on this call's
            // arguments, and it hands the script the name it receives.
            AnimPlayOverEventLuaHelper::StartPlay(go, [fn](std::string name) { fn.Call(name); });
        });
}

}  // namespace horde::battle
