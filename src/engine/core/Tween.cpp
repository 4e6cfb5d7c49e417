/*
 * Runs timed value changes: an easing curve turns elapsed time into progress, and progress drives
 * a callback or a transform's local scale or position. Starting a tween fills a slot, links it
 * into its target's chain and lists it for ticking; an id pairs the slot with a serial, so an old
 * id stops matching once the slot is reused. Killing or finishing just marks an entry dead,
 * because a callback of that entry may still be running. The end of the next tick frees dead slots
 * together with their closures, so a dead entry can stay in the lists and chains until then.
 */
#include "engine/core/Tween.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace horde::engine {

namespace {
constexpr float kPi = 3.14159265f;

// Four parabolas with the same steepness, each shifted to its own centre and lifted so that it
// peaks at 1. The first reaches 1 at t = 1/2.75 because 7.5625 is 2.75 squared. For t = 0.5 the
// second applies: 0.5 - 0.5455 = -0.0455, squared and scaled gives 0.0156, plus 0.75 gives 0.7656.
float OutBounce(float t) {
    constexpr float n1 = 7.5625f, d1 = 2.75f;
    if (t < 1 / d1) return n1 * t * t;
    if (t < 2 / d1) { t -= 1.5f / d1; return n1 * t * t + 0.75f; }
    if (t < 2.5f / d1) { t -= 2.25f / d1; return n1 * t * t + 0.9375f; }
    t -= 2.625f / d1;
    return n1 * t * t + 0.984375f;
}
}  // namespace

// Clamps the input, not the result: the Back and Elastic curves leave [0, 1] on the way, so
// whatever a tween drives must accept values a little outside its two ends.
float Evaluate(Ease ease, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    constexpr float c1 = 1.70158f, c2 = c1 * 1.525f, c3 = c1 + 1;
    // The elastic terms multiply t by 10 or 20 before these, so c4 gives a full sine turn per 0.3
    // of t, and c5 one per 0.45 of the doubled time used by the in-out form.
    constexpr float c4 = 2 * kPi / 3, c5 = 2 * kPi / 4.5f;
    switch (ease) {
        case Ease::Linear: return t;
        case Ease::InSine: return 1 - std::cos(t * kPi / 2);
        case Ease::OutSine: return std::sin(t * kPi / 2);
        case Ease::InOutSine: return -(std::cos(kPi * t) - 1) / 2;
        case Ease::InQuad: return t * t;
        case Ease::OutQuad: return 1 - (1 - t) * (1 - t);
        // The in-out power curves join two halves at 0.5. Here t = 0.25 gives 2 * 0.0625 = 0.125,
        // and t = 0.75 gives 1 - 0.5 * 0.5 / 2 = 0.875, its mirror image.
        case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2.0f) / 2;
        case Ease::InCubic: return t * t * t;
        case Ease::OutCubic: return 1 - std::pow(1 - t, 3.0f);
        case Ease::InOutCubic: return t < 0.5f ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3.0f) / 2;
        case Ease::InQuart: return t * t * t * t;
        case Ease::OutQuart: return 1 - std::pow(1 - t, 4.0f);
        case Ease::InOutQuart: return t < 0.5f ? 8 * t * t * t * t : 1 - std::pow(-2 * t + 2, 4.0f) / 2;
        case Ease::InQuint: return t * t * t * t * t;
        case Ease::OutQuint: return 1 - std::pow(1 - t, 5.0f);
        case Ease::InOutQuint: return t < 0.5f ? 16 * t * t * t * t * t : 1 - std::pow(-2 * t + 2, 5.0f) / 2;
        // The power never reaches zero: at t = 0 it would give 2^-10, about 0.001, so the end
        // point is returned exactly. The other exponential and elastic cases pin their ends for
        // the same reason.
        case Ease::InExpo: return t == 0 ? 0 : std::pow(2.0f, 10 * t - 10);
        case Ease::OutExpo: return t == 1 ? 1 : 1 - std::pow(2.0f, -10 * t);
        case Ease::InOutExpo:
            if (t == 0 || t == 1) return t;
            return t < 0.5f ? std::pow(2.0f, 20 * t - 10) / 2 : (2 - std::pow(2.0f, -20 * t + 10)) / 2;
        case Ease::InCirc: return 1 - std::sqrt(1 - t * t);
        case Ease::OutCirc: return std::sqrt(1 - (t - 1) * (t - 1));
        case Ease::InOutCirc:
            return t < 0.5f ? (1 - std::sqrt(1 - 4 * t * t)) / 2 : (std::sqrt(1 - std::pow(-2 * t + 2, 2.0f)) + 1) / 2;
        // c3 is c1 + 1, so the two terms differ by exactly 1 at t = 1. Before that the curve dips
        // below zero: t = 0.5 gives 0.3377 - 0.4254 = -0.0877.
        case Ease::InBack: return c3 * t * t * t - c1 * t * t;
        case Ease::OutBack: return 1 + c3 * std::pow(t - 1, 3.0f) + c1 * std::pow(t - 1, 2.0f);
        case Ease::InOutBack:
            return t < 0.5f ? (std::pow(2 * t, 2.0f) * ((c2 + 1) * 2 * t - c2)) / 2
                            : (std::pow(2 * t - 2, 2.0f) * ((c2 + 1) * (t * 2 - 2) + c2) + 2) / 2;
        case Ease::InElastic:
            if (t == 0 || t == 1) return t;
            return -std::pow(2.0f, 10 * t - 10) * std::sin((t * 10 - 10.75f) * c4);
        case Ease::OutElastic:
            if (t == 0 || t == 1) return t;
            return std::pow(2.0f, -10 * t) * std::sin((t * 10 - 0.75f) * c4) + 1;
        case Ease::InOutElastic:
            if (t == 0 || t == 1) return t;
            return t < 0.5f ? -(std::pow(2.0f, 20 * t - 10) * std::sin((20 * t - 11.125f) * c5)) / 2
                            : (std::pow(2.0f, -20 * t + 10) * std::sin((20 * t - 11.125f) * c5)) / 2 + 1;
        case Ease::OutBounce: return OutBounce(t);
        // The In form is the Out form run backwards and flipped; the in-out form squeezes one of
        // each into half the time and half the height.
        case Ease::InBounce: return 1 - OutBounce(1 - t);
        case Ease::InOutBounce: return t < 0.5f ? (1 - OutBounce(1 - 2 * t)) / 2 : (1 + OutBounce(2 * t - 1)) / 2;
    }
    return t;
}

// The low half of an id is the slot plus one, so the zero id never names slot 0. The serial must
// match as well, which turns away ids of earlier tweens in the same slot; a free slot has serial 0
// and is refused outright. The entry returned may already be dead.
Tweens::Entry* Tweens::Find(TweenId id) {
    uint64_t slot = (id.id & 0xFFFFFFFFu);
    if (slot == 0 || slot > slots_.size()) return nullptr;
    Entry& e = slots_[slot - 1];
    return e.serial != 0 && e.serial == static_cast<uint32_t>(id.id >> 32) ? &e : nullptr;
}

const Tweens::Entry* Tweens::Find(TweenId id) const { return const_cast<Tweens*>(this)->Find(id); }

// Moves def into the entry, so a caller must settle def.target beforehand and not read def
// afterwards. The entry is appended to its target's chain, which keeps the chain in start order.
uint32_t Tweens::Start(Kind kind, TweenDef& def) {
    // Written as a negated comparison so that NaN, which fails every ordering test, is caught
    // along with negative values and becomes 0.
    if (!(def.duration >= 0) || !std::isfinite(def.duration)) def.duration = 0;
    if (!(def.delay >= 0) || !std::isfinite(def.delay)) def.delay = 0;
    if (def.loops == 0) def.loops = 1;
    uint32_t slot;
    if (!free_.empty()) {
        slot = free_.back();
        free_.pop_back();
    } else {
        slot = static_cast<uint32_t>(slots_.size());
        slots_.emplace_back();
        // Room for every slot, so neither the tick's compaction nor a release ever allocates.
        free_.reserve(slots_.size());
        active_.reserve(slots_.size());
        started_.reserve(slots_.size());
    }
    uint32_t serial = nextSerial_++;
    // Skips 0 when the counter wraps, since serial 0 marks a free slot.
    if (nextSerial_ == 0) nextSerial_ = 1;
    Entry& e = slots_[slot];
    e.serial = serial;
    e.kind = kind;
    e.def = std::move(def);
    e.elapsed = 0;
    e.loopsDone = 0;
    e.dead = false;
    e.prevOfTarget = e.nextOfTarget = kNone;
    e.chained = static_cast<bool>(e.def.target);
    e.slot = slot;
    // Incremented first, so started_count_ equals the order of the newest tween; KillByTarget uses
    // that as its cut-off.
    e.order = ++started_count_;
    if (e.def.target) {
        Chain& c = ChainFor(e.def.target);
        if (c.tail == kNone) {
            c.head = c.tail = slot;
        } else {
            e.prevOfTarget = c.tail;
            slots_[c.tail].nextOfTarget = slot;
            c.tail = slot;
        }
    }
    (ticking_ ? started_ : active_).push_back(slot);
    ++live_;
    return slot;
}

TweenId Tweens::IdOf(uint32_t slot) const {
    // Slot 2 with serial 7 gives 7 in the high half and 3 in the low half; Find undoes the plus
    // one.
    return {(uint64_t{slots_[slot].serial} << 32) | (uint64_t{slot} + 1)};
}

TweenId Tweens::Play(std::function<void(float)> apply, TweenDef def) {
    if (!apply) return {};
    const uint32_t slot = Start(Kind::Progress, def);
    slots_[slot].apply = std::move(apply);
    return IdOf(slot);
}

TweenId Tweens::Float(std::function<void(float)> setter, float from, float to, TweenDef def) {
    if (!setter) return {};
    const uint32_t slot = Start(Kind::Float, def);
    Entry& e = slots_[slot];
    e.apply = std::move(setter);
    e.from = {from, 0, 0};
    e.to = {to, 0, 0};
    return IdOf(slot);
}

// The start value is read here, not when the delay runs out, so a change to the scale during the
// delay is overwritten on the first step. Move does the same with the local position.
TweenId Tweens::Scale(Transform* transform, Vector3 to, TweenDef def) {
    if (!transform) return {};
    // Has to come before Start, which builds the chain from def.target.
    if (!def.target && transform->gameObject()) def.target = transform->gameObject()->Id();
    const uint32_t slot = Start(Kind::Scale, def);
    Entry& e = slots_[slot];
    e.transform = Handle<Transform>(transform);
    e.from = transform->localScale();
    e.to = to;
    return IdOf(slot);
}

TweenId Tweens::Move(Transform* transform, Vector3 to, TweenDef def) {
    if (!transform) return {};
    if (!def.target && transform->gameObject()) def.target = transform->gameObject()->Id();
    const uint32_t slot = Start(Kind::Move, def);
    Entry& e = slots_[slot];
    e.transform = Handle<Transform>(transform);
    e.from = transform->localPosition();
    e.to = to;
    return IdOf(slot);
}

// Progress is already eased here. A transform that its handle no longer resolves is skipped
// without a word, which covers tweens whose named target is some other object.
void Tweens::Apply(Entry& e, float progress) {
    switch (e.kind) {
        case Kind::Progress: e.apply(progress); return;
        case Kind::Float: e.apply(Lerp(e.from.x, e.to.x, progress)); return;
        case Kind::Scale:
            if (Transform* tr = e.transform.Get()) tr->SetLocalScale(Lerp(e.from, e.to, progress));
            return;
        case Kind::Move:
            if (Transform* tr = e.transform.Get()) tr->SetLocalPosition(Lerp(e.from, e.to, progress));
            return;
    }
}

bool Tweens::IsPlaying(TweenId id) const {
    const Entry* e = Find(id);
    // A finished or killed entry keeps its serial until the tick releases it, so finding it is not
    // enough.
    return e && !e->dead;
}

// Marks the entry dead and unchains it before any callback runs, so a callback that kills the same
// tween again, or its whole target, returns early and cannot complete it twice. The slot itself is
// left for Tick to release.
void Tweens::Finish(Entry& e, bool complete) {
    if (e.dead) return;
    e.dead = true;
    --live_;
    Unchain(e.slot);
    if (complete && (!e.def.target || IsAlive(e.def.target))) {
        // An even number of yoyo loops ends where it began: 2 loops go there and back and finish
        // at progress 0, 3 loops finish at 1. Endless tweens complete at 1.
        bool endAtStart = e.def.loopType == LoopType::Yoyo && e.def.loops > 0 && e.def.loops % 2 == 0;
        Apply(e, Evaluate(e.def.ease, endAtStart ? 0.0f : 1.0f));
        if (e.def.onComplete) e.def.onComplete();
    }
}

void Tweens::Kill(TweenId id, bool complete) {
    if (Entry* e = Find(id)) Finish(*e, complete);
}

int Tweens::KillByTarget(ObjectId target, bool complete) {
    if (!target) return 0;
    const size_t cell = CellOf(target);
    if (cell == chains_.size()) return 0;
    int n = 0;
    // Oldest first. A completion callback may start tweens on the same target: they join the
    // chain's tail, newer than this walk, and survive it.
    uint64_t limit = started_count_;
    for (uint32_t s = chains_[cell].chain.head; s != kNone;) {
        Entry& e = slots_[s];
        // With started_count_ at 12 on entry, a tween started by a callback gets order 13 and ends
        // the walk.
        if (e.order > limit) break;
        uint32_t next = e.nextOfTarget;
        if (!e.dead) {
            Finish(e, complete);
            ++n;
        }
        s = next;
    }
    return n;
}

// Rewinds in place, keeping ids and chain order. Tweens that have already finished are not
// revived.
int Tweens::RestartByTarget(ObjectId target) {
    const size_t cell = target ? CellOf(target) : chains_.size();
    if (cell == chains_.size()) return 0;
    int n = 0;
    for (uint32_t s = chains_[cell].chain.head; s != kNone; s = slots_[s].nextOfTarget) {
        Entry& e = slots_[s];
        if (e.dead) continue;
        e.elapsed = 0;
        e.loopsDone = 0;
        // Puts the start value back at once instead of waiting for the next tick, even when a
        // delay still has to run.
        Apply(e, Evaluate(e.def.ease, 0));
        ++n;
    }
    return n;
}

// Runs no completion and leaves the chains alone; Release unlinks the entries later. Chain walks
// therefore have to test for dead entries.
void Tweens::KillAll() {
    for (auto& e : slots_)
        if (e.serial != 0 && !e.dead) {
            e.dead = true;
            --live_;
        }
}

size_t Tweens::Count() const { return live_; }

void Tweens::Unchain(uint32_t slot) {
    Entry& e = slots_[slot];
    // Finish and Release may both get here for one entry; the flag makes the second call do
    // nothing.
    if (!e.chained) return;
    e.chained = false;
    const size_t cell = CellOf(e.def.target);
    if (cell == chains_.size()) return;
    Chain& c = chains_[cell].chain;
    if (e.prevOfTarget != kNone) slots_[e.prevOfTarget].nextOfTarget = e.nextOfTarget;
    else c.head = e.nextOfTarget;
    if (e.nextOfTarget != kNone) slots_[e.nextOfTarget].prevOfTarget = e.prevOfTarget;
    else c.tail = e.prevOfTarget;
    if (c.head == kNone) EraseChain(cell);
}

// Unchain comes first because it looks up the cell through def.target, which is wiped below.
// Clearing the callbacks also destroys whatever they captured, and the zeroed serial makes
// outstanding ids fail in Find.
void Tweens::Release(uint32_t slot) {
    Unchain(slot);
    Entry& e = slots_[slot];
    e.serial = 0;
    e.apply = nullptr;
    e.transform.Reset();
    e.def = TweenDef{};
    e.prevOfTarget = e.nextOfTarget = kNone;
    free_.push_back(slot);
}

namespace {
size_t HashOf(ObjectId id) {
    // A 64-bit mix (splitmix's finaliser): handles' indices are small and dense, and linear
    // probing wants their cells spread.
    uint64_t x = id.Packed();
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ull;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebull;
    x ^= x >> 31;
    return static_cast<size_t>(x);
}
}  // namespace

// Needs a non-null target: a null one would compare equal to a free cell. The probe ends because
// the table is kept at most half full, so a free cell is always met.
size_t Tweens::CellOf(ObjectId target) const {
    const size_t n = chains_.size();
    if (n == 0) return n;
    for (size_t i = HashOf(target) & (n - 1);; i = (i + 1) & (n - 1)) {
        if (chains_[i].key == target) return i;
        if (!chains_[i].key) return n;
    }
}

// The reference is good until the next insertion or erasure, since either may move cells.
Tweens::Chain& Tweens::ChainFor(ObjectId target) {
    if (const size_t cell = CellOf(target); cell != chains_.size()) return chains_[cell].chain;
    // Counts the chain about to be added: 16 cells hold 8 targets, and the ninth (18 > 16) doubles
    // the table to 32.
    if ((chainCount_ + 1) * 2 > chains_.size()) {
        std::vector<ChainCell> old = std::move(chains_);
        chains_.assign(old.empty() ? 16 : old.size() * 2, ChainCell{});
        // The mask has changed, so each key gets its cell anew; copying cells straight across
        // would leave keys where lookups do not search.
        for (const ChainCell& c : old)
            if (c.key) {
                size_t i = HashOf(c.key) & (chains_.size() - 1);
                while (chains_[i].key) i = (i + 1) & (chains_.size() - 1);
                chains_[i] = c;
            }
    }
    const size_t mask = chains_.size() - 1;
    size_t i = HashOf(target) & mask;
    while (chains_[i].key) i = (i + 1) & mask;
    chains_[i].key = target;
    chains_[i].chain = Chain{};
    ++chainCount_;
    return chains_[i].chain;
}

void Tweens::EraseChain(size_t cell) {
    // Backward shift: pull later members of the probe run into the hole, so lookups never need
    // tombstones and the table never has to be rebuilt to shed them.
    const size_t mask = chains_.size() - 1;
    size_t hole = cell;
    for (size_t i = (hole + 1) & mask; chains_[i].key; i = (i + 1) & mask) {
        const size_t home = HashOf(chains_[i].key) & mask;
        // Movable when its home is not inside (hole, i], cyclically.
        if (((i - home) & mask) >= ((i - hole) & mask)) {
            chains_[hole] = chains_[i];
            hole = i;
        }
    }
    chains_[hole] = ChainCell{};
    --chainCount_;
}

void Tweens::Init() {
    KillAll();
    // Called from a callback, this stops at killing: Tick still holds references into slots_ and
    // releases the dead itself. The serial counter is not reset, so ids handed out earlier do not
    // match new tweens.
    if (!ticking_) {
        slots_.clear();
        free_.clear();
        active_.clear();
        started_.clear();
        chains_.assign(chains_.size(), ChainCell{});
        chainCount_ = 0;
        live_ = 0;
    }
}

// Advances one entry, applies its value, then sends its notices. The value comes first, so a
// callback sees the state that belongs to the loop just ended.
void Tweens::TickOne(Entry& entry, float deltaTime, float unscaledDeltaTime) {
    Entry* e = &entry;
    if (e->def.target && !IsAlive(e->def.target)) {
        e->dead = true;
        --live_;
        return;
    }
    e->elapsed += e->def.ignoreTimeScale ? unscaledDeltaTime : deltaTime;
    float active = e->elapsed - e->def.delay;
    if (active < 0) return;
    float duration = e->def.duration;
    bool last = false;
    int stepsDone = 0;
    float t;
    if (duration <= 0) {
        t = 1;
        last = true;
    } else {
        bool forever = e->def.loops < 0;
        // Takes off finished loops but leaves the final one in place, so that t reaches 1 there.
        // Duration 0.5, 3 loops and 1.2 seconds active: two loops come off, loopsDone is 2, 0.2
        // remains and t is 0.4.
        while (active >= duration && !(e->def.loops > 0 && e->loopsDone + 1 >= e->def.loops)) {
            if (forever && active >= 2 * duration) {
                // Whole cycles at once: a cycle far shorter than the frame would take
                // millions of steps, or none at all once it falls below the float's precision.
                // Only the count's parity matters (the yoyo direction).
                if (std::fmod(std::floor(active / duration), 2.0f) == 1.0f) e->loopsDone ^= 1;
                active = std::fmod(active, duration);
                ++stepsDone;
                break;
            }
            if (active - duration == active) {  // finite loops too short to count: end them
                e->loopsDone = e->def.loops - 1;
                active = duration;
                break;
            }
            active -= duration;
            e->loopsDone = forever ? e->loopsDone ^ 1 : e->loopsDone + 1;
            ++stepsDone;
        }
        // Stores the time within the current loop, not the total, so an endless tween does not
        // lose float precision as it runs on.
        e->elapsed = active + e->def.delay;
        t = active / duration;
        if (t >= 1) { t = 1; last = true; }
    }
    bool reverse = e->def.loopType == LoopType::Yoyo && (e->loopsDone % 2 == 1);
    float progress = reverse ? 1 - t : t;
    Apply(*e, Evaluate(e->def.ease, progress));
    // One step notice per frame that finished loops: a script wants to hear that a loop ended, not
    // to be called millions of times for a loop far shorter than the frame.
    if (stepsDone > 0 && !e->dead && e->def.onStepComplete) e->def.onStepComplete();
    // The dead test matters because the value callback or the step notice may have killed this
    // tween, and then it must not complete.
    if (last && !e->dead) {
        e->dead = true;
        --live_;
        if (e->def.onStepComplete) e->def.onStepComplete();
        if (e->def.onComplete) e->def.onComplete();
    }
}

void Tweens::Tick(float deltaTime, float unscaledDeltaTime) {
    // Index walk: callbacks may start new tweens (kept in started_, first ticked next frame) or
    // kill others; slots never move, so the entry in hand stays valid.
    ticking_ = true;
    for (size_t i = 0; i < active_.size(); ++i) {
        Entry& e = slots_[active_[i]];
        if (!e.dead) TickOne(e, deltaTime, unscaledDeltaTime);
    }
    ticking_ = false;
    size_t keep = 0;
    // Compacts in place and in order, so the tweens left keep ticking in start order. Slots are
    // released here and not during the walk, where a freed slot could be reused under a running
    // callback.
    for (uint32_t s : active_) {
        if (slots_[s].dead) Release(s);
        else active_[keep++] = s;
    }
    active_.resize(keep);
    for (uint32_t s : started_) {
        if (slots_[s].dead) Release(s);
        else active_.push_back(s);
    }
    started_.clear();
}

}  // namespace horde::engine
