/*
 * Wraps a skeleton component's animation state, skeleton and shared data in stateless helpers for
 * playback, listeners, attachments and pose queries. Playback and listener calls go through
 * StateOf, which turns a null or invalid component into a null state. Pose queries leave the live
 * skeleton alone: they build a scratch Skeleton from the same shared data, let PoseScratch pose
 * it, then read bones or vertices from it. Handlers are moved into lambdas held by a track entry
 * or by the whole state, so where one is attached decides what it hears.
 */
#include "battle/units/SkeletalAnimUtils.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace horde::battle {

namespace {

using engine::AnimEventType;
using engine::AnimationState;
using engine::Skeleton;

AnimationState* StateOf(engine::SkeletonAnimation* s) { return s && s->valid() ? s->state() : nullptr; }

// A fresh copy posed with one animation at one time; false when the animation is unknown (the
// copy then stays in its setup pose).
bool PoseScratch(engine::SkeletonAnimation* s, std::string_view animation, float time, Skeleton& out) {
    // The setup pose comes first because an animation sets only what it has keys for; everything
    // else needs a defined value.
    out.SetToSetupPose();
    const engine::AnimationData* a = s->data()->FindAnimation(animation);
    bool ok = a != nullptr;
    if (a) {
        // A throwaway state keeps the component's own tracks and listeners out of the query.
        AnimationState scratch(s->skeleton()->sharedData());
        if (engine::TrackEntry* e = scratch.SetAnimation(0, animation, false)) {
            // Set before Apply, which poses at this time. Negative and non-finite values become 0,
            // so -0.5 and NaN both show the start.
            e->trackTime = std::isfinite(time) ? std::max(time, 0.0f) : 0.0f;
            scratch.Apply(out);
        }
    }
    // World positions are derived from the local pose, so this has to follow Apply and precede any
    // read of worldX, worldY or vertices.
    out.UpdateWorldTransform();
    return ok;
}

}  // namespace

engine::TrackEntry* SkeletalAnimUtils::Play(Skel* s, int track, std::string_view name, bool loop) {
    AnimationState* st = StateOf(s);
    return st ? st->SetAnimation(track, name, loop) : nullptr;
}

engine::TrackEntry* SkeletalAnimUtils::PlayWithCallback(Skel* s, int track, std::string_view name,
                                                        std::function<void()> onComplete) {
    Entry* e = Play(s, track, name, false);
    // An empty onComplete is not wrapped, since calling an empty std::function throws.
    if (e && onComplete) e->OnComplete([fn = std::move(onComplete)](engine::TrackEntry&) { fn(); });
    return e;
}

engine::TrackEntry* SkeletalAnimUtils::PlayList(Skel* s, int track, const std::vector<std::string>& names,
                                                bool loopLast) {
    AnimationState* st = StateOf(s);
    if (!st || names.empty()) return nullptr;
    // With one name the code below would play it unlooped and then queue the same name a second
    // time.
    if (names.size() == 1) return st->SetAnimation(track, names[0], loopLast);
    Entry* last = st->SetAnimation(track, names[0], false);
    if (!last) return nullptr;
    // Leaves the last name to the statement after the loop: for {a, b, c} only b is queued here.
    // When AddAnimation returns null, the name is passed over and `last` keeps the previous entry.
    for (size_t i = 1; i + 1 < names.size(); ++i)
        if (Entry* e = st->AddAnimation(track, names[i], false, 0)) last = e;
    if (Entry* e = st->AddAnimation(track, names.back(), loopLast, 0)) last = e;
    return last;
}

// Only the time scale changes: the entry stays current and keeps its trackTime, so Resume
// continues from the same point.
void SkeletalAnimUtils::Stop(Skel* s, int track) {
    if (AnimationState* st = StateOf(s))
        if (Entry* e = st->GetCurrent(track)) e->timeScale = 0;
}

// The scale becomes 1 whatever it was before. This also sets an entry frozen by
// GotoAndStopByProgress running.
void SkeletalAnimUtils::Resume(Skel* s, int track) {
    if (AnimationState* st = StateOf(s))
        if (Entry* e = st->GetCurrent(track)) e->timeScale = 1;
}

float SkeletalAnimUtils::GetTrackTime(Skel* s, int track) {
    AnimationState* st = StateOf(s);
    Entry* e = st ? st->GetCurrent(track) : nullptr;
    return e ? e->trackTime : 0.0f;
}

bool SkeletalAnimUtils::OnEvent(Skel* s, int track, std::function<void(std::string)> handler) {
    AnimationState* st = StateOf(s);
    Entry* e = st ? st->GetCurrent(track) : nullptr;
    if (!e || !handler) return false;
    // The handler belongs to this entry, not to the track: an entry started later on the same
    // track does not carry it.
    e->AddListener([fn = std::move(handler)](AnimEventType t, engine::TrackEntry&, const engine::EventData* ev) {
        if (t == AnimEventType::Event && ev) fn(ev->name);
    });
    return true;
}

bool SkeletalAnimUtils::OnComplete(Skel* s, int track, std::function<void()> handler) {
    AnimationState* st = StateOf(s);
    // The last entry rather than the current one, so after PlayList the handler waits for the
    // final name and not for the one now showing.
    Entry* e = st ? st->GetLast(track) : nullptr;
    if (!e || !handler) return false;
    e->OnComplete([fn = std::move(handler)](engine::TrackEntry&) { fn(); });
    return true;
}

bool SkeletalAnimUtils::HasAnimation(Skel* s, std::string_view name) {
    return s && s->valid() && s->data()->FindAnimation(name) != nullptr;
}

float SkeletalAnimUtils::GetAnimationDuration(Skel* s, std::string_view name) {
    if (!s || !s->valid()) return 0;
    const engine::AnimationData* a = s->data()->FindAnimation(name);
    return a ? a->duration : 0.0f;
}

engine::TrackEntry* SkeletalAnimUtils::GotoAndStopByProgress(Skel* s, std::string_view name, float p) {
    Entry* e = Play(s, 0, name, false);
    if (!e) return nullptr;
    // Has to come before the clamp, because std::clamp lets NaN through.
    if (!std::isfinite(p)) p = 0;
    p = std::clamp(p, 0.0f, 1.0f);
    e->timeScale = 0;
    // trackTime counts from animationStart. For a range of 1 to 3 and p = 0.25 it is 0.5, which
    // shows the pose at 1.5.
    e->trackTime = (e->animationEnd - e->animationStart) * p;
    s->ForceUpdate();
    return e;
}

void SkeletalAnimUtils::ForceUpdate(Skel* s) {
    if (s) s->ForceUpdate();
}

bool SkeletalAnimUtils::SetAttachment(Skel* s, std::string_view slot, std::string_view attachment) {
    return s && s->valid() && s->skeleton()->SetAttachment(slot, attachment);
}

bool SkeletalAnimUtils::SetAttachmentAlpha(Skel* s, std::string_view skin, std::string_view slot,
                                           std::string_view attachment, float alpha) {
    // A non-finite alpha is refused before it can reach a stored colour; finite values outside 0
    // to 1 are stored as given.
    if (!s || !s->valid() || !std::isfinite(alpha)) return false;
    Skeleton& sk = *s->skeleton();
    // The active skin wins when its name matches, because it may be the copy made by an earlier
    // call. Starting again from the shared skin would drop the alphas already changed there.
    const engine::SkinData* source = sk.skin() && sk.skin()->name == skin ? sk.skin() : sk.data().FindSkin(skin);
    const int slotIndex = sk.data().FindSlot(slot);
    if (!source || slotIndex < 0 || !source->Find(slotIndex, attachment)) return false;
    // The data is shared by every copy of the character: change this component's own skin only.
    engine::SkinData copy = *source;
    for (auto& e : copy.entries)
        if (e.slot == slotIndex && e.attachment.name == attachment) e.attachment.color.a = alpha;
    sk.SetSkin(s->AddCustomSkin(std::move(copy)));
    return true;
}

engine::Vector3 SkeletalAnimUtils::GetBonePosition(Skel* s, std::string_view bone, std::string_view animation,
                                                   float time) {
    if (!s || !s->valid()) return {};
    Skeleton scratch(s->skeleton()->sharedData());
    // The result is ignored on purpose of the lookup: for an unknown animation the bone's
    // setup-pose position is returned.
    PoseScratch(s, animation, time, scratch);
    const engine::Bone* b = scratch.FindBone(bone);
    if (!b) return {};
    engine::Vector3 local{b->worldX, b->worldY, 0};
    engine::Transform* t = s->transform();
    return t ? t->TransformPoint(local) : local;
}

engine::Vector3 SkeletalAnimUtils::GetBonePositionBySlot(Skel* s, std::string_view slot, std::string_view animation,
                                                         float time) {
    if (!s || !s->valid()) return {};
    const int slotIndex = s->data()->FindSlot(slot);
    // An invalid component has already returned zeros above, so the exception is reserved for a
    // usable skeleton that lacks the slot.
    if (slotIndex < 0) throw std::runtime_error("Slot not found: " + std::string(slot));
    Skeleton scratch(s->skeleton()->sharedData());
    PoseScratch(s, animation, time, scratch);
    const engine::Bone& b = scratch.bones()[static_cast<size_t>(s->data()->slots[static_cast<size_t>(slotIndex)].bone)];
    return {b.worldX, b.worldY, 0};
}

std::vector<float> SkeletalAnimUtils::GetAttachmentBoundsBySlot(Skel* s, std::string_view slot,
                                                                std::string_view animation, float time) {
    std::vector<float> none{0, 0, 0, 0};
    if (!s || !s->valid()) return none;
    const int slotIndex = s->data()->FindSlot(slot);
    if (slotIndex < 0) return none;
    Skeleton scratch(s->skeleton()->sharedData());
    // A new Skeleton does not carry the component's skin. It is set before posing so that
    // attachments come from the skin in use, including custom ones.
    scratch.SetSkin(s->skeleton()->skin());
    PoseScratch(s, animation, time, scratch);
    std::vector<engine::Vector2> v;
    scratch.AttachmentWorldVertices(slotIndex, v);
    if (v.empty()) return none;
    // The bounds start inverted so that the first vertex replaces all four. Vertices (1, 2) and
    // (-3, 5) give {-3, 2, 1, 5}.
    float minX = std::numeric_limits<float>::max(), minY = minX, maxX = -minX, maxY = -minX;
    for (engine::Vector2 p : v) {
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    }
    return {minX, minY, maxX, maxY};
}

std::vector<std::string> SkeletalAnimUtils::GetAllSlotNameList(Skel* s) {
    std::vector<std::string> names;
    if (!s || !s->valid()) return names;
    for (const engine::SlotData& sd : s->data()->slots) names.push_back(sd.name);
    return names;
}

int SkeletalAnimUtils::AddListener(Skel* s, engine::AnimEventType type, uint64_t entryId,
                                   std::function<void(std::string)> fn) {
    AnimationState* st = StateOf(s);
    if (!st || !fn) return 0;
    auto listener = [type, fn = std::move(fn)](AnimEventType t, engine::TrackEntry& e, const engine::EventData* ev) {
        if (t != type) return;
        // Event listeners receive the event's name; for other types, or an event without data, the
        // animation's name is passed.
        fn(t == AnimEventType::Event && ev ? ev->name : e.animation().name);
    };
    if (entryId == 0) return st->AddListener(std::move(listener));
    Entry* e = st->FindEntry(entryId);
    return e ? e->AddListener(std::move(listener)) : 0;
}

// A token is meaningful only to the object that issued it, so entryId must be the value given to
// AddListener. When the entry can no longer be found, nothing is done.
void SkeletalAnimUtils::RemoveListener(Skel* s, uint64_t entryId, int token) {
    AnimationState* st = StateOf(s);
    if (!st) return;
    if (entryId == 0) {
        st->RemoveListener(token);
        return;
    }
    if (Entry* e = st->FindEntry(entryId)) e->RemoveListener(token);
}

}  // namespace horde::battle
