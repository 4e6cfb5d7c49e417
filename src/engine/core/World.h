#pragma once
// The engine substitute's world: owns every scene object, drives the frame, keeps time, routines,
// tweens, the random source, the main-thread queue and the application notices.
//
// One frame (Step):
//   1. drain the main-thread queue; advance the clocks
//   2. Start for components that became ready
//   3. fixed steps by accumulator (FixedUpdate, then routines waiting for the fixed step)
//   4. Update; then tweens
//   5. routines waiting for the next frame, game-time or real-time seconds
//   6. LateUpdate
//   7. end of frame: routines waiting for it, then deferred destroys and a pending scene load
// Nothing here reads the wall clock unless a SteadyClock is installed, so a run with a fixed delta
// and a seed is deterministic.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/core/Random.h"
#include "engine/core/Routine.h"
#include "engine/core/Time.h"
#include "engine/core/Tween.h"

namespace horde::engine {

struct WorldDef {
    float fixedDeltaTime = 0.02f;
    uint32_t seed = 1;
    std::string sceneName = "Main";
    // Real time source; null means a ManualClock that advances by each frame's delta.
    std::unique_ptr<RealClock> clock;
};

struct MemoryCounters {
    int64_t totalReserved = 0;
    int64_t allocated = 0;
    int64_t reservedUnused = 0;
};

class World {
public:
    explicit World(WorldDef def = {});
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The world the engine runs now (the last one constructed and not yet destroyed).
    static World* Current();
    // Unique per world in this process (addresses can repeat, serials do not).
    uint64_t serial() const { return serial_; }

    // --- scene objects -------------------------------------------------------------------------
    GameObject* CreateGameObject(std::string_view name, Transform* parent = nullptr);
    // A copy of `original` and its children with every cloneable component.
    GameObject* Instantiate(const GameObject& original, Transform* parent = nullptr, bool worldPositionStays = false);
    // A template: an inactive object outside every scene, kept until destroyed; instantiate copies.
    GameObject* CreateTemplate(std::string_view name);

    void Destroy(Object* object);           // at the end of the frame
    void DestroyImmediate(Object* object);  // now; never from inside the object's own callbacks
    void DontDestroyOnLoad(GameObject* go);
    // Destroys every scene object not kept across loads, at the end of the frame.
    void LoadScene(std::string_view name);
    const std::string& sceneName() const { return sceneName_; }

    // Active objects by name, or by a '/'-separated path from a root ("UI/Root/Panel").
    GameObject* Find(std::string_view nameOrPath) const;
    template <typename T>
    T* FindObjectOfType(bool includeInactive = false) const {
        for (GameObject* root : roots_)
            if (T* t = root->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <typename T>
    void FindObjectsOfType(std::vector<T*>& out, bool includeInactive = false) const {
        for (GameObject* root : roots_) root->GetComponentsInChildren<T>(out, includeInactive);
    }
    const std::vector<GameObject*>& roots() const { return roots_; }
    size_t ObjectCount() const { return owned_.size(); }

    // --- the frame -----------------------------------------------------------------------------
    void Step(float deltaTime);
    const Time& time() const { return time_; }
    void SetTimeScale(float scale) { time_.timeScale = scale >= 0 ? scale : 0; }
    void SetFixedDeltaTime(float step) { if (step > 0) time_.fixedDeltaTime = step; }
    RealClock& clock() { return *clock_; }

    Random& random() { return random_; }
    MainThreadQueue& mainThread() { return mainThread_; }
    Tweens& tweens() { return tweens_; }

    // --- routines --------------------------------------------------------------------------------
    RoutineHandle StartRoutine(Component* host, Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopRoutines(const Component* host);
    bool IsRoutineRunning(RoutineHandle handle) const;
    size_t RoutineCount() const;

    // --- application -----------------------------------------------------------------------------
    void SendFocus(bool focus);
    void SendPause(bool paused);
    void SendQuit();
    void SendLowMemory();
    int SubscribeLowMemory(std::function<void()> fn);  // returns a token
    void UnsubscribeLowMemory(int token);
    void RequestQuit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }
    MemoryCounters Memory() const;
    // Full collection: runs every registered collector (the script environment registers one).
    int AddGarbageCollector(std::function<void()> fn);
    void RemoveGarbageCollector(int token);
    void CollectGarbage();

private:
    friend class GameObject;
    friend class Component;
    friend class Transform;
    friend class ScratchObjects;
    friend class ScratchTree;
    struct RoutineSlot;

    // One per hook: the components whose type declares it, in registration order. A destroyed
    // component's entry is nulled at once (a pass never reaches it) and dropped at a safe point.
    struct HookList {
        std::vector<Component*> entries;
        size_t dead = 0;
    };

    void Register(Component* c);
    void Unlist(Component* c);
    void CompactHookLists();
    void Activate(Component* c);            // Awake / OnEnable as the object's state allows
    void Deactivate(Component* c);          // OnDisable when due
    void DestroyComponentNow(Component* c);
    void DestroyObjectNow(GameObject* go);
    void RunStarts();
    template <typename F>
    void ForEachLive(Hook hook, F&& f, bool startedOnly = true);
    void StopRoutinesOfObject(const GameObject* go);
    void ResumeRoutines(WaitKind kind);
    void Resume(size_t slotIndex);
    void CompactRoutines();
    void EndOfFrame();

    Time time_;
    std::unique_ptr<RealClock> clock_;
    ManualClock* manualClock_ = nullptr;  // set when the world drives real time itself
    double realStart_ = 0;
    float fixedAccumulator_ = 0;
    std::string sceneName_;
    std::string pendingScene_;
    bool scenePending_ = false;

    std::vector<std::unique_ptr<GameObject>> owned_;
    std::vector<GameObject*> roots_;
    std::array<HookList, kHookListCount> hookLists_;
    int passDepth_ = 0;                     // hook passes running now (lists stay in place)
    std::vector<ObjectId> pendingStart_;
    std::vector<ObjectId> destroyQueue_;
    std::vector<ObjectId> destroyBatch_;    // the queue's spare buffer, swapped at the end of frame

    std::vector<RoutineSlot> routines_;
    uint64_t nextRoutineId_ = 1;
    bool routinesDirty_ = false;

    Tweens tweens_;
    Random random_;
    MainThreadQueue mainThread_;

    std::vector<std::pair<int, std::function<void()>>> lowMemory_;
    std::vector<std::pair<int, std::function<void()>>> collectors_;
    int nextToken_ = 1;
    bool quitRequested_ = false;
    World* previous_ = nullptr;
    uint64_t serial_;
    // Reused traversal stacks (activation, re-parenting): no allocation per call once warm.
    // Nested traversals, such as an OnEnable that activates another object, take the next one.
    // They hold ids: a callback met on the way may destroy an object still waiting on the stack.
    std::vector<std::unique_ptr<std::vector<ObjectId>>> scratch_;
    size_t scratchDepth_ = 0;
    // The same for the subtrees being destroyed (a teardown callback may destroy another tree).
    std::vector<std::unique_ptr<std::vector<GameObject*>>> treeScratch_;
    size_t treeScratchDepth_ = 0;
    std::vector<GameObject*> activeWalk_;  // GameObject::RefreshHierarchyActive, never nested
};

// A scratch stack of the world for the span of one traversal.
class ScratchObjects {
public:
    explicit ScratchObjects(World& w) : world_(w) {
        if (w.scratchDepth_ == w.scratch_.size()) w.scratch_.push_back(std::make_unique<std::vector<ObjectId>>());
        list_ = w.scratch_[w.scratchDepth_++].get();
        list_->clear();
    }
    ~ScratchObjects() {
        list_->clear();
        --world_.scratchDepth_;
    }
    ScratchObjects(const ScratchObjects&) = delete;
    ScratchObjects& operator=(const ScratchObjects&) = delete;
    std::vector<ObjectId>& get() { return *list_; }

private:
    World& world_;
    std::vector<ObjectId>* list_;
};

// A scratch list of objects for the span of one subtree teardown.
class ScratchTree {
public:
    explicit ScratchTree(World& w) : world_(w) {
        if (w.treeScratchDepth_ == w.treeScratch_.size())
            w.treeScratch_.push_back(std::make_unique<std::vector<GameObject*>>());
        list_ = w.treeScratch_[w.treeScratchDepth_++].get();
        list_->clear();
    }
    ~ScratchTree() {
        list_->clear();
        --world_.treeScratchDepth_;
    }
    ScratchTree(const ScratchTree&) = delete;
    ScratchTree& operator=(const ScratchTree&) = delete;
    std::vector<GameObject*>& get() { return *list_; }

private:
    World& world_;
    std::vector<GameObject*>* list_;
};

}  // namespace horde::engine
