/*
 * Owns the scene objects and drives them frame by frame. Step sets the clock, runs pending Starts,
 * fixed steps, Update, tweens, routines and LateUpdate, then ends the frame with queued destroys,
 * a pending scene change and cleanup. Components sit in one list per hook and know their index in
 * it, so they can be unlisted without a search. Callbacks can create, destroy or stop nearly
 * anything, so removal during a pass blanks an entry or sets a flag, and the lists are closed up
 * once the frame is over. Work put off until later is held by object id, not by pointer.
 */
#include "engine/core/Assert.h"
#include "engine/core/World.h"

#include <malloc.h>

#include <algorithm>
#include <exception>
#include <string>

#include "engine/core/Debug.h"
#include "engine/core/FrameEpoch.h"

namespace horde::engine {
namespace {
World* g_current = nullptr;
constexpr const char* kPersistentScene = "DontDestroyOnLoad";
}  // namespace

namespace {
// Like the engine, an exception out of one component's callback is logged and the frame goes on
// with the next component.
template <typename F>
void Guarded(Component* c, F&& f) {
    try {
        f(c);
    } catch (const std::exception& e) {
        Debug::LogException(std::string(c->TypeName()) + " (" + c->GetName() + "): " + e.what());
    } catch (...) {
        Debug::LogException(std::string(c->TypeName()) + " (" + c->GetName() + "): unknown exception");
    }
}
}  // namespace

// One started coroutine. The world owns the handle and destroys it exactly once, then empties it.
// A slot is erased when it is stopped, not running and without a handle; until then it keeps its
// index, which Resume relies on.
struct World::RoutineSlot {
    uint64_t id = 0;
    Routine::Handle handle;
    ObjectId host;
    const GameObject* hostObject = nullptr;  // compared only, never dereferenced
    WaitKind kind = WaitKind::NextFrame;
    float remaining = 0;     // game-time seconds still to wait
    double due = 0;          // real time at which a real-time wait ends
    int64_t frame = 0;       // frame in which the routine last suspended
    bool running = false;
    bool stopped = false;
};

// Called inside the handler for the escaping exception, so the bare throw raises it again to learn
// its type. Swallowing it keeps it from leaving resume() and breaking off the pass over the other
// routines.
void Routine::promise_type::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& e) {
        Debug::LogException(std::string("routine failed: ") + e.what());
    } catch (...) {
        Debug::LogException("routine failed");
    }
}

World::World(WorldDef def) : sceneName_(def.sceneName), random_(def.seed) {
    static uint64_t nextSerial = 1;
    serial_ = nextSerial++;
    // Zero, negative and NaN steps all fail the comparison and fall back to 0.02.
    time_.fixedDeltaTime = def.fixedDeltaTime > 0 ? def.fixedDeltaTime : 0.02f;
    if (def.clock) {
        clock_ = std::move(def.clock);
    } else {
        auto manual = std::make_unique<ManualClock>();
        // A plain pointer to the clock that clock_ owns, kept so Step can move it by hand. It
        // stays null when the definition brought its own clock, which then runs by itself.
        manualClock_ = manual.get();
        clock_ = std::move(manual);
    }
    realStart_ = clock_->Now();
    // Worlds nest: the newest becomes current, and its destructor hands the place back to the one
    // before.
    previous_ = g_current;
    g_current = this;
}

World::~World() {
    // Tear down every object, children with their roots, templates included.
    while (!owned_.empty()) {
        // Starts from the last owned object but climbs to its root, because destroying a root
        // takes the whole tree along. owned_ shrinks by at least that tree each round.
        GameObject* go = owned_.back().get();
        while (go->transform()->parent()) go = go->transform()->parent()->gameObject();
        DestroyObjectNow(go);
    }
    for (auto& r : routines_)
        if (r.handle) r.handle.destroy();
    routines_.clear();
    if (g_current == this) g_current = previous_;
}

World* World::Current() { return g_current; }

// --- scene objects ---------------------------------------------------------------------------

GameObject* World::CreateGameObject(std::string_view name, Transform* parent) {
    std::unique_ptr<GameObject> go(new GameObject(this, name));  // private constructor
    GameObject* raw = go.get();
    // The object remembers its index in owned_, so teardown can remove it by swapping in the last
    // one instead of searching.
    raw->ownerSlot_ = owned_.size();
    owned_.push_back(std::move(go));
    raw->sceneName_ = sceneName_;
    roots_.push_back(raw);
    Register(raw->transform_);
    // Passing false leaves the fresh local placement alone, so the new object sits exactly at its
    // parent.
    if (parent) raw->transform_->SetParent(parent, false);
    return raw;
}

// A template is owned by the world but is not among the roots, so Find does not see it and a scene
// change does not destroy it. The empty scene name is the mark Instantiate looks for.
GameObject* World::CreateTemplate(std::string_view name) {
    GameObject* go = CreateGameObject(name);
    std::erase(roots_, go);
    go->sceneName_.clear();
    go->activeSelf_ = false;
    go->RefreshHierarchyActive();
    return go;
}

// Builds the whole copy while it is inactive and switches it on at the end, so no component wakes
// before its siblings, children and parent are in place.
GameObject* World::Instantiate(const GameObject& original, Transform* parent, bool worldPositionStays) {
    GameObject* copy = CreateGameObject(original.GetName());
    copy->activeSelf_ = false;  // components join inactive; activated once the tree is complete
    copy->RefreshHierarchyActive();
    copy->layer_ = original.layer_;
    copy->tag_ = original.tag_;
    const Transform* ot = original.transform();
    copy->transform_->SetLocalPosition(ot->localPosition_);
    copy->transform_->SetLocalRotation(ot->localRotation_);
    copy->transform_->SetLocalScale(ot->localScale_);
    copy->components_.reserve(original.components_.size());
    copy->transform_->children_.reserve(ot->children_.size());
    // Skips the first entry: the copy was created with its transform, and the placement was copied
    // above.
    for (size_t i = 1; i < original.components_.size(); ++i) {
        const auto& c = original.components_[i];
        if (c->destroying_) continue;
        if (auto clone = c->Clone()) copy->Attach(std::move(clone));
    }
    for (Transform* child : ot->children()) {
        if (child->gameObject()->destroying_) continue;
        // The recursive call restores the child's own active flag, but its parent is still
        // inactive, so nothing in it wakes until the root of the copy is activated.
        Instantiate(*child->gameObject(), copy->transform_, false);  // keeps the child's local placement
    }
    if (parent) copy->transform_->SetParent(parent, worldPositionStays);
    // A template's root is kept inactive outside the scene, so its copies start active; every other
    // object (a template's children included) keeps its own flag.
    bool templateRoot = original.sceneName_.empty() && !original.transform_->parent();
    copy->SetActive(templateRoot ? true : original.activeSelf_);
    return copy;
}

// Lists the component under each hook it declares and notes the index for Unlist, then wakes it if
// its object is active. Listing comes first, so a component that destroys itself in Awake is taken
// out of the lists properly.
void World::Register(Component* c) {
    for (int h = 0; h < kHookListCount; ++h) {
        if (!(c->hooks_ & HookBit(static_cast<Hook>(h)))) continue;
        std::vector<Component*>& list = hookLists_[static_cast<size_t>(h)].entries;
        c->hookSlot_[h] = static_cast<uint32_t>(list.size());
        list.push_back(c);
    }
    Activate(c);
}

void World::Unlist(Component* c) {
    for (int h = 0; h < kHookListCount; ++h) {
        uint32_t slot = c->hookSlot_[h];
        if (slot == Component::kUnlisted) continue;
        HookList& list = hookLists_[static_cast<size_t>(h)];
        HORDE_ASSERT(slot < list.entries.size() && list.entries[slot] == c, "hook list out of step");
        // Blanked, not erased: a pass may be walking the list, and erasing would shift the others
        // away from their recorded slots.
        list.entries[slot] = nullptr;
        ++list.dead;
        c->hookSlot_[h] = Component::kUnlisted;
    }
}

void World::CompactHookLists() {
    if (passDepth_ > 0) return;  // a pass walks these lists by index
    for (size_t h = 0; h < hookLists_.size(); ++h) {
        HookList& list = hookLists_[h];
        // Rewriting a list is put off until it pays. With 10 dead of 100 nothing happens; 25 of
        // 100 is a quarter and is compacted, and 64 dead are enough at any length.
        if (list.dead == 0 || (list.dead < 64 && list.dead * 4 < list.entries.size())) continue;
        size_t out = 0;
        for (Component* c : list.entries) {
            if (!c) continue;
            // The survivors keep their order but move down, so their recorded index must follow,
            // or the check in Unlist would fail.
            c->hookSlot_[h] = static_cast<uint32_t>(out);
            list.entries[out++] = c;
        }
        list.entries.resize(out);
        list.dead = 0;
    }
}

// Sends Awake once in a component's life and OnEnable once per activation, then queues Start. Does
// nothing while the object is inactive, so it can be called again whenever that changes.
void World::Activate(Component* c) {
    GameObject* go = c->owner_;
    if (!go || c->destroying_ || !go->activeInHierarchy()) return;
    if (!c->awoken_) {
        // Taken before Awake, since afterwards the component may be gone and could not be asked.
        ObjectId id = c->Id();
        // Set before the call, so if Awake toggles its own object the nested Activate does not
        // send Awake again.
        c->awoken_ = true;
        Guarded(c, [](Component* x) { x->Awake(); });
        if (!IsAlive(id)) return;  // Awake may destroy its own object immediately
    }
    // Activity is tested again because Awake may have switched the object off.
    if (c->enabled_ && !c->enableSent_ && go->activeInHierarchy()) {
        c->enableSent_ = true;
        Guarded(c, [](Component* x) { x->OnEnable(); });
        // Only a Start or a frame hook waits for the Start pass; a transform or a plain data
        // component has neither.
        constexpr HookMask kNeedsStart = HookBit(Hook::Start) | HookBit(Hook::FixedUpdate) |
                                         HookBit(Hook::Update) | HookBit(Hook::LateUpdate);
        if (!c->started_) {
            if (c->hooks_ & kNeedsStart) pendingStart_.push_back(c->Id());
            else c->started_ = true;
        }
    }
}

// Tests enableSent_ and not enabled_, so OnDisable goes out exactly when an OnEnable is still
// unanswered, whether the cause is disabling or destruction.
void World::Deactivate(Component* c) {
    if (!c->enableSent_) return;
    c->enableSent_ = false;
    Guarded(c, [](Component* x) { x->OnDisable(); });
}

// Queues for the end of the frame, so the pointer stays usable for the rest of it unless something
// destroys the object at once.
void World::Destroy(Object* object) {
    if (!object) return;
    if (auto* go = dynamic_cast<GameObject*>(object)) {
        // Keeps an object from being queued twice. Components have no such flag, but a repeated
        // entry is passed over when the queue is drained.
        if (go->destroying_ || go->destroyQueued_) return;
        go->destroyQueued_ = true;
    } else if (auto* c = dynamic_cast<Component*>(object)) {
        if (c->destroying_) return;
        if (dynamic_cast<Transform*>(c)) {
            Debug::LogError("Destroying the transform component is not allowed.");
            return;
        }
    }
    // An id, because DestroyImmediate may free the object before the queue is read.
    destroyQueue_.push_back(object->Id());
}

void World::DestroyImmediate(Object* object) {
    if (!object) return;
    if (auto* go = dynamic_cast<GameObject*>(object)) {
        DestroyObjectNow(go);
    } else if (auto* c = dynamic_cast<Component*>(object)) {
        if (dynamic_cast<Transform*>(c)) {
            Debug::LogError("Destroying the transform component is not allowed.");
            return;
        }
        DestroyComponentNow(c);
    }
}

// The order is fixed: OnDisable, then the destroying flag, routines, OnDestroy, and removal last.
// The flag goes up before OnDestroy, so that callback can neither start a routine on this
// component nor destroy it a second time.
void World::DestroyComponentNow(Component* c) {
    if (c->destroying_) return;
    Deactivate(c);
    c->destroying_ = true;
    StopRoutines(c);
    // A component that never woke gets no OnDestroy, which keeps the two calls paired.
    if (c->awoken_) Guarded(c, [](Component* x) { x->OnDestroy(); });
    GameObject* go = c->owner_;
    c->Retire();
    Unlist(c);
    // Inside its object's teardown (a sibling's callback destroying it) the component stays in the
    // list the teardown walks; the object frees it with the rest.
    if (go->destroying_) return;
    // Searched for now and not earlier, as the callbacks above may have changed the object's
    // component list.
    auto it = std::find_if(go->components_.begin(), go->components_.end(),
                           [c](const auto& p) { return p.get() == c; });
    if (it != go->components_.end()) go->components_.erase(it);
}

// Takes down a whole tree in phases: disable everything, send every OnDestroy, retire and unlist,
// and free last. Each phase covers the whole tree before the next begins, so callbacks can still
// reach the other objects of the tree.
void World::DestroyObjectNow(GameObject* go) {
    // An object of a tree being torn down goes with that tree: destroying it again from one of the
    // tree's callbacks would free it under the teardown's feet.
    if (go->destroying_ || go->tearingDown_) return;
    // Disable and destroy the subtree's components first, while every object still stands.
    ScratchTree scratch(*this);
    std::vector<GameObject*>& subtree = scratch.get();
    subtree.push_back(go);
    // The list grows while it is walked, which puts parents ahead of their children; the freeing
    // loop at the end relies on this by going backwards.
    for (size_t i = 0; i < subtree.size(); ++i)
        for (Transform* child : subtree[i]->transform_->children()) subtree.push_back(child->gameObject());
    for (GameObject* g : subtree) g->tearingDown_ = true;
    // Index walks: a callback may add a component to, or destroy one of, the object being walked.
    for (GameObject* g : subtree) {
        for (size_t i = 0; i < g->components_.size(); ++i) Deactivate(g->components_[i].get());
    }
    for (GameObject* g : subtree) {
        g->destroying_ = true;
        StopRoutinesOfObject(g);
        for (size_t i = 0; i < g->components_.size(); ++i) {
            Component* c = g->components_[i].get();
            if (c->destroying_) continue;  // already torn down from a sibling's callback
            c->destroying_ = true;
            StopRoutines(c);
            if (c->awoken_) Guarded(c, [](Component* x) { x->OnDestroy(); });
        }
    }
    for (GameObject* g : subtree) {
        for (auto& c : g->components_) {
            c->Retire();
            // Harmless for a component already taken down on its own: its slots read kUnlisted and
            // are skipped.
            Unlist(c.get());
        }
        g->Retire();
    }
    // Objects a callback placed under the dying tree go with it.
    for (GameObject* g : subtree) {
        auto& children = g->transform_->children_;
        for (size_t i = 0; i < children.size();) {
            GameObject* late = children[i]->gameObject();
            if (late->destroying_) ++i;
            else DestroyObjectNow(late);  // leaves g's child list
        }
    }
    // Children first, so no object outlives the one that holds its transform. Each leaves its
    // parent of the moment: a callback may have moved it out of the tree (back to a pool).
    for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
        GameObject* g = *it;
        g->transform_->Detach();
        size_t slot = g->ownerSlot_;
        HORDE_ASSERT(owned_[slot].get() == g, "owner list out of step");
        // Moved out first, so owned_ and the stored slots are consistent again before the
        // destructor runs.
        std::unique_ptr<GameObject> doomed = std::move(owned_[slot]);
        // The last object fills the gap and learns its new index. When the doomed object is itself
        // the last, there is nothing to move.
        if (slot + 1 != owned_.size()) {
            owned_[slot] = std::move(owned_.back());
            owned_[slot]->ownerSlot_ = slot;
        }
        owned_.pop_back();
        doomed.reset();
    }
}

// Marks the whole tree, starting from its root, even when a child is passed. EndOfFrame reads the
// mark on roots, so marking just the child would not save it.
void World::DontDestroyOnLoad(GameObject* go) {
    if (!go) return;
    Transform* root = go->transform()->root();
    std::vector<Transform*> stack{root};
    while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        t->gameObject()->sceneName_ = kPersistentScene;
        for (Transform* c : t->children()) stack.push_back(c);
    }
}

// Records the request for the end of the current frame; a second call before then replaces the
// first.
void World::LoadScene(std::string_view name) {
    pendingScene_ = name;
    scenePending_ = true;
}

// With a slash the text is a path from a root; without one it is a name looked for depth first
// through the active objects. Gives null when nothing active matches.
GameObject* World::Find(std::string_view nameOrPath) const {
    if (nameOrPath.empty()) return nullptr;
    if (nameOrPath.find('/') != std::string_view::npos) {
        std::string_view path = nameOrPath;
        // A leading slash limits the search to roots: "/A" matches a root named A, while "A"
        // matches at any depth.
        if (path.front() == '/') path.remove_prefix(1);
        size_t slash = path.find('/');
        std::string_view rootName = path.substr(0, slash);
        for (GameObject* root : roots_) {
            if (root->GetName() != rootName || !root->activeInHierarchy()) continue;
            if (slash == std::string_view::npos) return root;
            Transform* t = root->transform()->Find(path.substr(slash + 1));
            // A miss goes on to the next root, since several roots may share a name and just one
            // of them may hold the path.
            if (t && t->gameObject()->activeInHierarchy()) return t->gameObject();
        }
        return nullptr;
    }
    std::vector<const GameObject*> stack;
    // Pushed in reverse, so they come off the stack in their own order and the first match is the
    // one highest in the hierarchy listing.
    for (auto it = roots_.rbegin(); it != roots_.rend(); ++it) stack.push_back(*it);
    while (!stack.empty()) {
        const GameObject* go = stack.back();
        stack.pop_back();
        // Leaves the whole branch out, as nothing below an inactive object is active.
        if (!go->activeInHierarchy()) continue;
        if (go->GetName() == nameOrPath) return const_cast<GameObject*>(go);
        const auto& ch = go->transform()->children();
        for (auto it = ch.rbegin(); it != ch.rend(); ++it) stack.push_back((*it)->gameObject());
    }
    return nullptr;
}

// --- the frame -------------------------------------------------------------------------------


template <typename F>
void World::ForEachLive(Hook hook, F&& f, bool startedOnly) {
    // Index walk: components added during the pass are not called until the next pass, and a
    // component destroyed during it has had its entry nulled and is skipped.
    std::vector<Component*>& list = hookLists_[static_cast<size_t>(hook)].entries;
    // While this is above zero CompactHookLists does nothing, so indexes hold even for nested
    // passes. Guarded catches what a callback throws, so the count comes back down.
    ++passDepth_;
    const size_t count = list.size();
    for (size_t i = 0; i < count; ++i) {
        Component* c = list[i];
        // Frame hooks wait until Start has run; the application messages pass false for
        // startedOnly and also reach components still waiting for it.
        if (!c || (startedOnly && !c->started_) || !c->awoken_ || !c->isActiveAndEnabled()) continue;
        Guarded(c, f);
    }
    --passDepth_;
}

void World::RunStarts() {
    // Start may add components that need a Start of their own in this same pass.
    for (size_t i = 0; i < pendingStart_.size(); ++i) {
        auto* c = static_cast<Component*>(ObjectRegistry::Resolve(pendingStart_[i]));
        // A component that is disabled now drops out of the queue. Enabling it later goes through
        // Activate, which queues it again because started_ is still false.
        if (!c || c->started_ || !c->isActiveAndEnabled()) continue;
        // Set before the call, so a Start that throws is not repeated.
        c->started_ = true;
        Guarded(c, [](Component* x) { x->Start(); });
    }
    pendingStart_.clear();
}

// Runs one frame. Time values are set before any callback, and pending Starts run before both the
// fixed steps and Update, so no component gets a frame hook ahead of its Start.
void World::Step(float deltaTime) {
    if (!(deltaTime >= 0) || deltaTime > 1e6f) deltaTime = 0;  // NaN or absurd deltas
    AdvanceFrameEpoch();
    ++time_.frameCount;
    mainThread_.DrainPostedBefore(CurrentFrameEpoch());

    if (manualClock_) manualClock_->Advance(deltaTime);
    time_.unscaledDeltaTime = deltaTime;
    time_.deltaTime = deltaTime * time_.timeScale;
    time_.unscaledTime += deltaTime;
    time_.time += time_.deltaTime;
    time_.realtimeSinceStartup = static_cast<float>(clock_->Now() - realStart_);

    RunStarts();

    // The cap limits how many fixed steps a single long frame can cause. The remainder carries
    // over: 0.05 gathered at a step of 0.02 gives two steps and leaves about 0.01.
    fixedAccumulator_ += std::min(time_.deltaTime, time_.maximumDeltaTime);
    float frameDelta = time_.deltaTime;
    // The second test is needed because a step of zero would never use up the accumulator and the
    // loop would not end.
    while (fixedAccumulator_ >= time_.fixedDeltaTime && time_.fixedDeltaTime > 0) {
        fixedAccumulator_ -= time_.fixedDeltaTime;
        time_.inFixedStep = true;
        // Fixed callbacks and routines read the fixed step as their delta; the frame's own value
        // is put back afterwards for Update and the tweens.
        time_.deltaTime = time_.fixedDeltaTime;
        ForEachLive(Hook::FixedUpdate, [](Component* c) { c->FixedUpdate(); });
        ResumeRoutines(WaitKind::FixedStep);
        time_.inFixedStep = false;
        time_.deltaTime = frameDelta;
    }

    // Fixed steps may have added components, and these need their Start before the Update that
    // follows.
    RunStarts();
    ForEachLive(Hook::Update, [](Component* c) { c->Update(); });
    // Tweens and routines run between the two update passes, so LateUpdate sees the values they
    // have just written.
    tweens_.Tick(time_.deltaTime, time_.unscaledDeltaTime);
    ResumeRoutines(WaitKind::NextFrame);
    ForEachLive(Hook::LateUpdate, [](Component* c) { c->LateUpdate(); });
    EndOfFrame();
}

void World::EndOfFrame() {
    ResumeRoutines(WaitKind::EndOfFrame);
    // Destroys queued now may queue more (OnDestroy of one destroying another): loop until quiet.
    // The two buffers trade places, so a frame's destroys allocate nothing once warm.
    while (!destroyQueue_.empty()) {
        destroyBatch_.swap(destroyQueue_);
        for (size_t i = 0; i < destroyBatch_.size(); ++i) {
            Object* o = ObjectRegistry::Resolve(destroyBatch_[i]);
            // Already gone, for instance with a parent earlier in the batch.
            if (!o) continue;
            if (auto* go = dynamic_cast<GameObject*>(o)) DestroyObjectNow(go);
            else if (auto* c = dynamic_cast<Component*>(o)) DestroyComponentNow(c);
        }
        destroyBatch_.clear();
    }
    if (scenePending_) {
        scenePending_ = false;
        // By id: one root's OnDestroy may destroy another root at once.
        std::vector<ObjectId> doomed;
        // Templates are not among the roots and so survive the change. The new name is set after
        // the teardown and goes to objects created from then on.
        for (GameObject* root : roots_)
            if (root->sceneName_ != kPersistentScene) doomed.push_back(root->Id());
        for (ObjectId id : doomed)
            if (auto* go = static_cast<GameObject*>(ObjectRegistry::Resolve(id))) DestroyObjectNow(go);
        sceneName_ = pendingScene_;
    }
    CompactHookLists();
    CompactRoutines();
}

// --- routines --------------------------------------------------------------------------------

RoutineHandle World::StartRoutine(Component* host, Routine routine) {
    // Refused for a host that is being destroyed or whose object is inactive; the caller then gets
    // an empty handle.
    if (!host || !routine || host->destroying_ || !host->gameObject() || !host->gameObject()->activeInHierarchy()) {
        if (host && routine)
            Debug::LogWarning("Coroutine couldn't be started because the game object '" + host->GetName() +
                              "' is inactive!");
        return {};
    }
    RoutineSlot slot;
    slot.id = nextRoutineId_++;
    // Ownership of the coroutine passes from the Routine to the slot.
    slot.handle = routine.Release();
    slot.host = host->Id();
    slot.hostObject = host->gameObject();
    routines_.push_back(slot);
    RoutineHandle h{slot.id};
    // The first stretch runs at once, up to the first wait, so a routine that never waits has
    // already finished when its handle is returned.
    Resume(routines_.size() - 1);
    return h;
}

// Runs a routine to its next wait, then either stores what it waits for or destroys it. The index
// stays valid across the call because slots are erased solely at the end of the frame.
void World::Resume(size_t index) {
    RoutineSlot* s = &routines_[index];
    if (s->stopped || !s->handle) return;
    s->running = true;
    Routine::Handle h = s->handle;
    h.resume();  // may start routines (routines_ grows) or stop this one
    // Fetched again: a routine started during the resume may have made the vector reallocate.
    s = &routines_[index];
    s->running = false;
    if (s->stopped || h.done()) {
        s->stopped = true;
        h.destroy();
        s->handle = {};
        routinesDirty_ = true;
        return;
    }
    const WaitRequest& w = h.promise().wait;
    s->kind = w.kind;
    // ResumeRoutines compares this with the current frame, so that a wait lasts at least until the
    // next one.
    s->frame = time_.frameCount;
    s->remaining = w.seconds;
    s->due = static_cast<double>(time_.realtimeSinceStartup) + w.seconds;
}

void World::ResumeRoutines(WaitKind phase) {
    // Routines started during this pass are left out of it; they have already run their first
    // stretch.
    size_t count = routines_.size();
    for (size_t i = 0; i < count; ++i) {
        RoutineSlot& s = routines_[i];
        // A running slot belongs to a routine further up the call stack, and a coroutine that is
        // not suspended must not be resumed.
        if (s.stopped || !s.handle || s.running) continue;
        if (!IsAlive(s.host)) {
            s.stopped = true;
            s.handle.destroy();
            s.handle = {};
            routinesDirty_ = true;
            continue;
        }
        bool due = false;
        switch (s.kind) {
            case WaitKind::FixedStep: due = phase == WaitKind::FixedStep; break;
            case WaitKind::EndOfFrame: due = phase == WaitKind::EndOfFrame; break;
            // A routine that suspended during Update of frame 10 is passed over later in frame 10
            // and resumes in frame 11. Fixed-step and end-of-frame waits have no such test and can
            // resume within the same frame.
            case WaitKind::NextFrame: due = phase == WaitKind::NextFrame && s.frame < time_.frameCount; break;
            case WaitKind::Seconds:
                if (phase == WaitKind::NextFrame && s.frame < time_.frameCount) {
                    // Counts down in scaled time. A wait of 0.05 at 0.02 per frame leaves 0.03,
                    // 0.01 and then -0.01, so it resumes on the third frame.
                    s.remaining -= time_.deltaTime;
                    due = s.remaining <= 0;
                }
                break;
            case WaitKind::Realtime:
                // Compared with the clock and not counted down, so the time scale does not affect
                // it.
                due = phase == WaitKind::NextFrame && s.frame < time_.frameCount &&
                      static_cast<double>(time_.realtimeSinceStartup) >= s.due;
                break;
        }
        // Resume may move the slots, so the reference s must not be used after this.
        if (due) Resume(i);
    }
}

// Marks the slot and, if the routine is suspended, destroys it at once. The slot stays in the
// list, which lets the callers below keep iterating.
void World::StopRoutine(RoutineHandle handle) {
    if (!handle) return;
    for (auto& s : routines_) {
        if (s.id != handle.id || s.stopped) continue;
        s.stopped = true;
        routinesDirty_ = true;
        // A routine stopping itself is still on the stack: Resume destroys it once it suspends.
        if (!s.running && s.handle) {
            s.handle.destroy();
            s.handle = {};
        }
        return;
    }
}

void World::StopRoutines(const Component* host) {
    if (!host) return;
    for (auto& s : routines_)
        if (s.host == host->Id() && !s.stopped) StopRoutine({s.id});
}

void World::StopRoutinesOfObject(const GameObject* go) {
    // Compares the object's address, which catches routines of all its components in a single
    // pass.
    for (auto& s : routines_)
        if (s.hostObject == go && !s.stopped) StopRoutine({s.id});
}

bool World::IsRoutineRunning(RoutineHandle handle) const {
    // A routine suspended in a wait counts as running here; the slot's own running flag means that
    // it is on the stack right now.
    return std::any_of(routines_.begin(), routines_.end(),
                       [&](const RoutineSlot& s) { return s.id == handle.id && !s.stopped && s.handle; });
}

size_t World::RoutineCount() const {
    return static_cast<size_t>(std::count_if(routines_.begin(), routines_.end(),
                                             [](const RoutineSlot& s) { return !s.stopped && s.handle; }));
}

void World::CompactRoutines() {
    if (!routinesDirty_) return;
    routinesDirty_ = false;
    // Closing the gaps changes indexes, which is why EndOfFrame calls this after the last resume.
    std::erase_if(routines_, [](const RoutineSlot& s) { return s.stopped && !s.running && !s.handle; });
}

// --- application -----------------------------------------------------------------------------

void World::SendFocus(bool focus) {
    ForEachLive(Hook::ApplicationFocus, [focus](Component* c) { c->OnApplicationFocus(focus); }, false);
}
void World::SendPause(bool paused) {
    ForEachLive(Hook::ApplicationPause, [paused](Component* c) { c->OnApplicationPause(paused); }, false);
}
void World::SendQuit() {
    ForEachLive(Hook::ApplicationQuit, [](Component* c) { c->OnApplicationQuit(); }, false);
}

void World::SendLowMemory() {
    auto subscribers = lowMemory_;  // a handler may unsubscribe
    for (auto& [token, fn] : subscribers) fn();
}

int World::SubscribeLowMemory(std::function<void()> fn) {
    // Low-memory handlers and garbage collectors draw tokens from the same counter, so a token of
    // one kind never matches an entry of the other.
    int token = nextToken_++;
    lowMemory_.emplace_back(token, std::move(fn));
    return token;
}

void World::UnsubscribeLowMemory(int token) {
    std::erase_if(lowMemory_, [token](const auto& p) { return p.first == token; });
}

MemoryCounters World::Memory() const {
    struct mallinfo2 mi = mallinfo2();
    MemoryCounters m;
    // Blocks mapped directly (hblkhd) count as both reserved and allocated, so they cancel out in
    // the unused figure. With arena 100, hblkhd 40 and uordblks 70: 140 reserved, 110 allocated,
    // 30 unused.
    m.totalReserved = static_cast<int64_t>(mi.arena + mi.hblkhd);
    m.allocated = static_cast<int64_t>(mi.uordblks + mi.hblkhd);
    m.reservedUnused = m.totalReserved - m.allocated;
    return m;
}

int World::AddGarbageCollector(std::function<void()> fn) {
    int token = nextToken_++;
    collectors_.emplace_back(token, std::move(fn));
    return token;
}

void World::RemoveGarbageCollector(int token) {
    std::erase_if(collectors_, [token](const auto& p) { return p.first == token; });
}

void World::CollectGarbage() {
    // Works on a copy, so a collector may remove itself or add another; one added now first runs
    // on the next call.
    auto collectors = collectors_;
    for (auto& [token, fn] : collectors) fn();
}

}  // namespace horde::engine
