#pragma once
// Plays animations of one skeleton on numbered tracks. Each track shows one entry at a time and
// may queue more; a higher track's keys override a lower track's. Entries are owned here and
// handed out as pointers that stay valid until the entry is disposed and the next Update begins;
// anything kept longer holds the entry's id and looks it up with FindEntry.
//
// Notifications (listeners of the state and of the entry, the entry's first):
// - Start when an entry becomes current; Interrupt when a current entry is replaced by a new or a
//   queued one; End when an entry stops being current (replaced or cleared); Dispose right after
//   its End, and for queued entries dropped unplayed;
// - Complete once, for an entry that does not loop, when its time reaches the animation's end
//   while it is current — never for one replaced or cleared before that;
// - Event for each event key the entry's time passes (every cycle of a looping entry).
// Notifications raised inside a listener are delivered after it returns, in order. A listener
// that throws ends that delivery (the rest of its notices are dropped); the state stays usable.
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/anim/Skeleton.h"
#include "engine/anim/SkeletonData.h"

namespace horde::engine {

enum class AnimEventType { Start, Interrupt, End, Dispose, Complete, Event };

class TrackEntry;
using AnimListener = std::function<void(AnimEventType type, TrackEntry& entry, const EventData* event)>;

class TrackEntry {
public:
    uint64_t id() const { return id_; }
    const AnimationData& animation() const { return *animation_; }
    int trackIndex() const { return track_; }
    bool loop() const { return loop_; }
    float delay() const { return delay_; }
    bool isComplete() const { return completed_; }
    bool isDisposed() const { return disposed_; }

    float trackTime = 0;    // seconds since it became current (scaled by timeScale)
    float timeScale = 1;    // 0 freezes the entry in place
    float animationStart = 0;
    float animationEnd = 0;  // the animation's duration unless set

    // The time the pose is sampled at: wrapped for a looping entry, held at the end otherwise.
    float AnimationTime() const;

    int AddListener(AnimListener fn);
    void RemoveListener(int token);
    // The common case: a callback for this entry's completion only.
    int OnComplete(std::function<void(TrackEntry&)> fn);

private:
    friend class AnimationState;
    uint64_t id_ = 0;
    const AnimationData* animation_ = nullptr;
    int track_ = 0;
    bool loop_ = false;
    float delay_ = 0;
    bool completed_ = false;
    bool disposed_ = false;
    TrackEntry* next_ = nullptr;
    int nextToken_ = 1;
    std::vector<std::pair<int, AnimListener>> listeners_;
};

class AnimationState {
public:
    static constexpr int kMaxTracks = 16;

    explicit AnimationState(std::shared_ptr<const SkeletonData> data);
    ~AnimationState();
    AnimationState(const AnimationState&) = delete;
    AnimationState& operator=(const AnimationState&) = delete;

    // Replaces what the track shows (and drops what was queued on it). Null, changing nothing,
    // when the track is out of range or the skeleton has no such animation.
    TrackEntry* SetAnimation(int track, std::string_view name, bool loop);
    // Queues after the track's last entry. A delay of 0 or less is counted from the end of the
    // entry before (its duration plus the delay); a positive delay from that entry's start. On an
    // empty track the entry starts now (after a positive delay).
    TrackEntry* AddAnimation(int track, std::string_view name, bool loop, float delay);
    TrackEntry* GetCurrent(int track) const;
    TrackEntry* GetLast(int track) const;  // the last queued entry, else the current one
    TrackEntry* FindEntry(uint64_t id) const;
    void ClearTrack(int track);
    void ClearTracks();

    void Update(float deltaTime);
    // Writes every track's pose into the skeleton's local bone values and slot attachments.
    void Apply(Skeleton& skeleton) const;

    float timeScale = 1;

    int AddListener(AnimListener fn);
    void RemoveListener(int token);

    const SkeletonData& data() const { return *data_; }

private:
    struct Notice {
        AnimEventType type;
        TrackEntry* entry;
        int event;  // index into the data's events, -1 for the others
    };

    TrackEntry* NewEntry(int track, const AnimationData& anim, bool loop, float delay);
    void Replace(int track, TrackEntry* next, bool interrupt);
    void DisposeQueued(TrackEntry* first);
    void Retire(TrackEntry* entry);
    void QueueEvents(TrackEntry& entry, float before, float after);
    void Drain();
    void FreeRetired();

    std::shared_ptr<const SkeletonData> data_;
    std::vector<TrackEntry*> tracks_;
    std::vector<std::unique_ptr<TrackEntry>> live_;
    std::vector<std::unique_ptr<TrackEntry>> retired_;
    std::vector<Notice> notices_;
    std::vector<std::pair<int, AnimListener>> listeners_;
    uint64_t nextId_ = 1;
    int nextToken_ = 1;
    bool draining_ = false;
    bool updating_ = false;
};

}  // namespace horde::engine
