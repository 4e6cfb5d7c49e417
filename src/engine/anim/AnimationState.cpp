/*
 * Advances track times and turns what they pass into notices, which reach listeners once the
 * bookkeeping is done. Update moves each track's current entry, queues its events and completion,
 * and hands over to queued entries; SetAnimation, AddAnimation and ClearTrack change tracks
 * directly. Whichever of them raises notices ends in Drain. A disposed entry moves from live_ to
 * retired_ and stays allocated until a later Update frees it, so notices and callers can still
 * point at it. Apply is separate: it reads the current entries and writes their pose into a
 * skeleton.
 */
#include "engine/anim/AnimationState.h"

#include <algorithm>
#include <cmath>

namespace horde::engine {

namespace {

// Index of the last key at or before t, -1 when t is before the first key.
int KeyAt(const std::vector<float>& times, float t) {
    // With keys at 0, 0.5 and 1, a t of 0.5 or 0.7 gives 1 and a t of -0.1 gives -1. The times
    // must be sorted.
    auto it = std::upper_bound(times.begin(), times.end(), t);
    return static_cast<int>(it - times.begin()) - 1;
}

float Lerp(float a, float b, float f) { return a + (b - a) * f; }

// A value of a timeline with `stride` values per key, linearly interpolated; held before the
// first and after the last key.
float Sample(const std::vector<float>& times, const std::vector<float>& values, int stride, int component, float t) {
    // Needs at least one key. With times {0, 1}, stride 2 and values {0, 0, 10, 20}, component 1
    // at t 0.25 lies between values[1] = 0 and values[3] = 20, giving 5.
    int k = KeyAt(times, t);
    if (k < 0) return values[static_cast<size_t>(component)];
    const size_t last = times.size() - 1;
    if (static_cast<size_t>(k) >= last) return values[last * stride + component];
    const float t0 = times[static_cast<size_t>(k)], t1 = times[static_cast<size_t>(k) + 1];
    const float v0 = values[static_cast<size_t>(k) * stride + component];
    const float v1 = values[(static_cast<size_t>(k) + 1) * stride + component];
    const float span = t1 - t0;
    return span > 0 ? Lerp(v0, v1, (t - t0) / span) : v1;
}

// A hostile delta (1e30 on a short loop) must not spin for ever over the cycles it passes.
constexpr int64_t kMaxEventCycles = 64;

}  // namespace

float TrackEntry::AnimationTime() const {
    const float span = animationEnd - animationStart;
    // An entry waiting out a delay has a negative trackTime and reads as its start. With start 0.5
    // and end 2 the span is 1.5, so a trackTime of 4 gives 1.5 when looping (0.5 + 1) and 2 when
    // not.
    const float t = std::max(trackTime, 0.0f);
    if (!(span > 0)) return animationStart;
    if (loop_) return animationStart + std::fmod(t, span);
    return animationStart + std::min(t, span);
}

int TrackEntry::AddListener(AnimListener fn) {
    int token = nextToken_++;
    listeners_.emplace_back(token, std::move(fn));
    return token;
}

void TrackEntry::RemoveListener(int token) {
    for (auto& [t, fn] : listeners_)
        if (t == token) fn = nullptr;  // cleared, not erased: a drain may be walking the list
}

int TrackEntry::OnComplete(std::function<void(TrackEntry&)> fn) {
    return AddListener([fn = std::move(fn)](AnimEventType type, TrackEntry& e, const EventData*) {
        if (type == AnimEventType::Complete && fn) fn(e);
    });
}

AnimationState::AnimationState(std::shared_ptr<const SkeletonData> data) : data_(std::move(data)) {
    tracks_.assign(kMaxTracks, nullptr);
}

AnimationState::~AnimationState() = default;

TrackEntry* AnimationState::NewEntry(int track, const AnimationData& anim, bool loop, float delay) {
    auto e = std::make_unique<TrackEntry>();
    e->id_ = nextId_++;
    // Points into the skeleton data, which data_ keeps alive as long as this state.
    e->animation_ = &anim;
    e->track_ = track;
    e->loop_ = loop;
    e->delay_ = delay;
    e->animationEnd = anim.duration;
    TrackEntry* raw = e.get();
    live_.push_back(std::move(e));
    return raw;
}

void AnimationState::Retire(TrackEntry* entry) {
    entry->disposed_ = true;
    for (auto& p : live_)
        if (p.get() == entry) {
            // Moved, not destroyed: queued notices still carry the raw pointer. The last live
            // entry fills the gap, so live_ has no lasting order, and the return is needed because
            // pop_back invalidates the loop's end.
            retired_.push_back(std::move(p));
            p = std::move(live_.back());
            live_.pop_back();
            return;
        }
}

void AnimationState::DisposeQueued(TrackEntry* first) {
    for (TrackEntry* q = first; q;) {
        // Read before the link is cut. The caller clears its own pointer to the first entry.
        TrackEntry* n = q->next_;
        q->next_ = nullptr;
        notices_.push_back({AnimEventType::Dispose, q, -1});
        Retire(q);
        q = n;
    }
}

// Makes `next` current on the track; the old current ends (interrupted when replaced).
void AnimationState::Replace(int track, TrackEntry* next, bool interrupt) {
    // Only queues notices; the caller drains. In a swap the order is Interrupt (if asked for),
    // End, Start of the new entry, then Dispose of the old one.
    TrackEntry* old = tracks_[static_cast<size_t>(track)];
    tracks_[static_cast<size_t>(track)] = next;
    if (old) {
        if (interrupt) notices_.push_back({AnimEventType::Interrupt, old, -1});
        notices_.push_back({AnimEventType::End, old, -1});
    }
    if (next) notices_.push_back({AnimEventType::Start, next, -1});
    if (old) {
        notices_.push_back({AnimEventType::Dispose, old, -1});
        old->next_ = nullptr;
        Retire(old);
    }
}

TrackEntry* AnimationState::SetAnimation(int track, std::string_view name, bool loop) {
    if (track < 0 || track >= kMaxTracks) return nullptr;
    const AnimationData* anim = data_->FindAnimation(name);
    if (!anim) return nullptr;
    TrackEntry* cur = tracks_[static_cast<size_t>(track)];
    if (cur) {
        // Has to come before Replace, which cuts the old entry's link; the queued entries would
        // then stay in live_ with no track leading to them.
        DisposeQueued(cur->next_);
        cur->next_ = nullptr;
    }
    TrackEntry* e = NewEntry(track, *anim, loop, 0);
    Replace(track, e, true);
    // Listeners run here, before the caller has the pointer. If one replaces e, the pointer
    // returned is to a disposed entry, still allocated until the next Update. Inside a running
    // drain this returns at once and the outer one delivers.
    Drain();
    return e;
}

TrackEntry* AnimationState::AddAnimation(int track, std::string_view name, bool loop, float delay) {
    if (track < 0 || track >= kMaxTracks) return nullptr;
    const AnimationData* anim = data_->FindAnimation(name);
    if (!anim) return nullptr;
    if (!std::isfinite(delay)) delay = 0;
    TrackEntry* last = GetLast(track);
    if (!last) {
        TrackEntry* e = NewEntry(track, *anim, loop, std::max(delay, 0.0f));
        // A delay of 0.5 starts the time at -0.5. The entry is current and its Start is raised at
        // once, but Apply skips it until the time reaches 0.
        e->trackTime = -e->delay_;
        Replace(track, e, false);
        Drain();
        return e;
    }
    // The stored delay is the trackTime of the previous entry at which this one takes over. After
    // a 2 second entry, 0 gives 2, -0.25 gives 1.75 and -3 is held at 0. It is worked out now, so
    // a later change to animationEnd does not move it.
    if (delay <= 0) delay = std::max(0.0f, (last->animationEnd - last->animationStart) + delay);
    TrackEntry* e = NewEntry(track, *anim, loop, delay);
    last->next_ = e;
    return e;
}

TrackEntry* AnimationState::GetCurrent(int track) const {
    if (track < 0 || track >= kMaxTracks) return nullptr;
    return tracks_[static_cast<size_t>(track)];
}

TrackEntry* AnimationState::GetLast(int track) const {
    TrackEntry* e = GetCurrent(track);
    while (e && e->next_) e = e->next_;
    return e;
}

TrackEntry* AnimationState::FindEntry(uint64_t id) const {
    // Retired entries are not searched, so a disposed entry's id gives null even while its memory
    // still exists.
    for (const auto& p : live_)
        if (p->id_ == id) return p.get();
    return nullptr;
}

void AnimationState::ClearTrack(int track) {
    TrackEntry* cur = GetCurrent(track);
    if (!cur) return;
    DisposeQueued(cur->next_);
    cur->next_ = nullptr;
    Replace(track, nullptr, false);
    Drain();
}

void AnimationState::ClearTracks() {
    for (int t = 0; t < kMaxTracks; ++t) ClearTrack(t);
}

void AnimationState::QueueEvents(TrackEntry& e, float before, float after) {
    const AnimationData& a = *e.animation_;
    // A frozen entry, or one whose time ran backwards, passes no events.
    if (a.events.empty() || !(after > before)) return;
    const float span = e.animationEnd - e.animationStart;
    auto fireWindow = [&](float lo, float hi, bool includeHi) {  // animation-local times
        for (const EventKey& k : a.events) {
            const float t = k.time - e.animationStart;
            // The window leaves out its upper end, so a key between two updates belongs to the
            // later one: a key at 0.5 is skipped by 0.4 to 0.5 and fired by 0.5 to 0.6.
            if (t >= lo && (t < hi || (includeHi && t == hi))) notices_.push_back({AnimEventType::Event, &e, k.event});
        }
    };
    before = std::max(before, 0.0f);
    if (!(after > before)) return;
    if (!e.loop_ || !(span > 0)) {
        if (!(span >= 0)) return;
        if (before > span) return;
        const bool reachesEnd = after >= span;
        fireWindow(before, std::min(after, span), reachesEnd);
        return;
    }
    // Each cycle touched gets its own window. With span 1, going from 0.8 to 2.3 gives c0 = 0 and
    // c1 = 2, so the windows are 0.8 to 1, 0 to 1 and 0 to 0.3.
    const double c0 = std::floor(static_cast<double>(before) / span);
    const double c1 = std::floor(static_cast<double>(after) / span);
    // Counted in integers: at huge times `c += 1` on a double stops changing c.
    const double cycles = c1 - c0;
    const int64_t count = cycles > kMaxEventCycles ? kMaxEventCycles : static_cast<int64_t>(cycles);
    // Counts back from the newest cycle, so when the cap applies it is the oldest cycles that are
    // dropped, while delivery stays in time order.
    for (int64_t i = count; i >= 0; --i) {
        const double base = (c1 - static_cast<double>(i)) * span;
        const float lo = static_cast<float>(std::max<double>(before, base) - base);
        const float hi = static_cast<float>(std::min<double>(after, base + span) - base);
        // The last window is empty when the time lands exactly on a cycle boundary; a key at 0
        // then waits for the next update.
        if (hi > lo) fireWindow(lo, hi, false);
    }
}

void AnimationState::Update(float deltaTime) {
    if (updating_ || draining_) return;  // from inside a listener: the running update covers it
    if (!std::isfinite(deltaTime) || deltaTime < 0) deltaTime = 0;
    updating_ = true;
    struct Reset {
        bool& flag;
        // Also runs when a listener's exception leaves Drain; with the flag left set, later
        // updates would return at once.
        ~Reset() { flag = false; }
    } reset{updating_};
    // From here on, pointers to entries disposed before this call dangle.
    FreeRetired();
    const float stateDelta = deltaTime * (std::isfinite(timeScale) ? timeScale : 0.0f);
    for (int track = 0; track < kMaxTracks; ++track) {
        TrackEntry* cur = tracks_[static_cast<size_t>(track)];
        if (!cur) continue;
        float scale = std::isfinite(cur->timeScale) ? cur->timeScale : 0.0f;
        const float before = cur->trackTime;
        cur->trackTime += stateDelta * scale;
        QueueEvents(*cur, before, cur->trackTime);
        const float span = cur->animationEnd - cur->animationStart;
        // The test against 0 matters if animationEnd is set below animationStart: a delayed entry
        // would otherwise complete while still waiting.
        if (!cur->loop_ && !cur->completed_ && cur->trackTime >= span && cur->trackTime >= 0) {
            cur->completed_ = true;
            notices_.push_back({AnimEventType::Complete, cur, -1});
        }
        // Queued entries whose moment has come take over, carrying the time past it.
        while (cur->next_ && cur->trackTime >= cur->next_->delay_) {
            TrackEntry* next = cur->next_;
            // If the old entry stands at 2.3 and the next has delay 2, the next begins at 0.3. The
            // loop repeats, so one long update can run through several short entries, each with
            // its own notices.
            const float leftover = cur->trackTime - next->delay_;
            cur->next_ = nullptr;
            next->trackTime = 0;
            Replace(track, next, true);
            cur = next;
            scale = std::isfinite(cur->timeScale) ? cur->timeScale : 0.0f;
            // A frozen entry begins at 0; with another scale the leftover is taken as it is, not
            // multiplied.
            cur->trackTime = leftover * (scale == 0 ? 0 : 1);
            QueueEvents(*cur, 0, cur->trackTime);
            const float nspan = cur->animationEnd - cur->animationStart;
            if (!cur->loop_ && !cur->completed_ && cur->trackTime >= nspan) {
                cur->completed_ = true;
                notices_.push_back({AnimEventType::Complete, cur, -1});
            }
        }
    }
    // Listeners run after the tracks have moved, so none can swap an entry out from under the loop
    // above.
    Drain();
}

void AnimationState::Apply(Skeleton& skeleton) const {
    // Compared by address: timelines index bones and slots by position, which holds only for a
    // skeleton built on the same data object.
    if (&skeleton.data() != data_.get()) return;
    auto& bones = skeleton.bones();
    auto& slots = skeleton.slots();
    for (const TrackEntry* e : tracks_) {
        if (!e || e->trackTime < 0) continue;
        const float t = e->AnimationTime();
        for (const BoneTimeline& tl : e->animation_->bones) {
            Bone& b = bones[static_cast<size_t>(tl.bone)];
            const BoneData& setup = data_->bones[static_cast<size_t>(tl.bone)];
            switch (tl.kind) {
                // Keys are relative to the setup pose, not to the last frame, so repeated calls do
                // not add up: setup 30 with a key of 15 gives 45. Scale multiplies instead, so 2
                // with 1.5 gives 3.
                case BoneTimeline::Kind::Rotate: b.rotation = setup.rotation + Sample(tl.times, tl.values, 1, 0, t); break;
                case BoneTimeline::Kind::Translate:
                    b.x = setup.x + Sample(tl.times, tl.values, 2, 0, t);
                    b.y = setup.y + Sample(tl.times, tl.values, 2, 1, t);
                    break;
                case BoneTimeline::Kind::Scale:
                    b.scaleX = setup.scaleX * Sample(tl.times, tl.values, 2, 0, t);
                    b.scaleY = setup.scaleY * Sample(tl.times, tl.values, 2, 1, t);
                    break;
            }
        }
        for (const AttachmentTimeline& tl : e->animation_->slots) {
            const int k = KeyAt(tl.times, t);
            // Attachments switch at a key without blending. Before the first key the slot keeps
            // what it shows; an empty name hides it.
            if (k < 0) continue;
            const std::string& name = tl.names[static_cast<size_t>(k)];
            slots[static_cast<size_t>(tl.slot)].attachment = name.empty() ? nullptr : skeleton.GetAttachment(tl.slot, name);
        }
    }
}

int AnimationState::AddListener(AnimListener fn) {
    int token = nextToken_++;
    listeners_.emplace_back(token, std::move(fn));
    return token;
}

void AnimationState::RemoveListener(int token) {
    for (auto& [t, fn] : listeners_)
        if (t == token) fn = nullptr;
}

void AnimationState::Drain() {
    if (draining_) return;  // the outer drain delivers what a listener raised
    draining_ = true;
    // A listener that throws (a script error) ends this delivery; the state stays usable and the
    // undelivered notices are dropped rather than delivered out of order later.
    struct Reset {
        AnimationState& s;
        ~Reset() {
            s.notices_.clear();
            s.draining_ = false;
        }
    } reset{*this};
    for (size_t i = 0; i < notices_.size(); ++i) {
        // Copied, because a listener that changes a track appends to notices_ and may reallocate
        // it. The loop rereads the size to deliver those additions too.
        const Notice n = notices_[i];
        const EventData* ev = n.event >= 0 ? &data_->events[static_cast<size_t>(n.event)] : nullptr;
        // By index and re-reading the size: a listener may add listeners while being called.
        for (size_t k = 0; k < n.entry->listeners_.size(); ++k) {
            // A copy keeps the callable alive if the listener removes itself or adds another while
            // it runs.
            AnimListener fn = n.entry->listeners_[k].second;
            if (fn) fn(n.type, *n.entry, ev);
        }
        for (size_t k = 0; k < listeners_.size(); ++k) {
            AnimListener fn = listeners_[k].second;
            if (fn) fn(n.type, *n.entry, ev);
        }
    }
}

void AnimationState::FreeRetired() {
    // Notices being delivered may point at retired entries.
    if (draining_) return;
    retired_.clear();
}

}  // namespace horde::engine
