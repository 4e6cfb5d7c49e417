/*
 * Exercises World through its public calls: creating, finding, parenting, cloning and destroying
 * objects, the component lifecycle, scene loads, time, the main thread queue and the random
 * generator. Lifecycle tests attach components that append their calls to a shared log, and
 * comparing the whole log exposes a missing, doubled or misplaced call. Awake, OnEnable and
 * DestroyImmediate take effect within the call that causes them, while Start, Destroy and posted
 * functions are checked after a Step. The later tests change the object tree from inside callbacks
 * while the world is walking it.
 */
#include "engine/core/World.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

using namespace horde::engine;

namespace {

// Records every lifecycle call as "<name>.<hook>".
struct Recorder : Cloneable<Recorder> {
    // Not owned. A clone carries the same pointer, so a copy made by Instantiate writes to the
    // same log as its source.
    std::vector<std::string>* log = nullptr;
    explicit Recorder(std::vector<std::string>* l) : log(l) {}
    void Put(const char* hook) { log->push_back(GetName() + "." + hook); }
    void Awake() override { Put("Awake"); }
    void OnEnable() override { Put("OnEnable"); }
    void Start() override { Put("Start"); }
    void FixedUpdate() override { Put("FixedUpdate"); }
    void Update() override { Put("Update"); }
    void LateUpdate() override { Put("LateUpdate"); }
    void OnDisable() override { Put("OnDisable"); }
    void OnDestroy() override { Put("OnDestroy"); }
};

}  // namespace

TEST(World, LifecycleRunsInEngineOrder) {
    std::vector<std::string> log;  // outlives the world, whose teardown still logs
    World world;
    world.CreateGameObject("a")->AddComponent<Recorder>(&log);
    // Adding to an active object runs Awake and OnEnable before AddComponent returns; Start waits
    // for the next Step.
    EXPECT_EQ(log, (std::vector<std::string>{"a.Awake", "a.OnEnable"}));
    log.clear();
    // One step of exactly the fixed step length, so FixedUpdate runs once, after Start and before
    // Update.
    world.Step(0.02f);
    EXPECT_EQ(log, (std::vector<std::string>{"a.Start", "a.FixedUpdate", "a.Update", "a.LateUpdate"}));
}

TEST(World, InactiveObjectDefersAwakeUntilActivated) {
    std::vector<std::string> log;  // outlives the world, whose teardown still logs
    World world;
    GameObject* go = world.CreateGameObject("a");
    go->SetActive(false);
    go->AddComponent<Recorder>(&log);
    world.Step(0.02f);
    EXPECT_TRUE(log.empty());
    go->SetActive(true);
    // Switched off again before any Step, so Start and Update never come; Awake still runs only on
    // the first activation.
    go->SetActive(false);
    EXPECT_EQ(log, (std::vector<std::string>{"a.Awake", "a.OnEnable", "a.OnDisable"}));
}

TEST(World, FixedStepsRunByAccumulator) {
    std::vector<std::string> log;
    World world;  // fixed step 0.02
    world.CreateGameObject("a")->AddComponent<Recorder>(&log);
    auto fixedCount = [&] { return std::count(log.begin(), log.end(), "a.FixedUpdate"); };
    world.Step(0.05f);  // two steps, 0.01 carried
    EXPECT_EQ(fixedCount(), 2);
    // This lands right on the boundary, where float rounding in 0.05 - 0.04 + 0.01 must not hold
    // the third fixed step back.
    world.Step(0.01f);  // carry reaches 0.02
    EXPECT_EQ(fixedCount(), 3);
    world.Step(0.005f);
    EXPECT_EQ(fixedCount(), 3);
}

TEST(World, HandlesReadNullAfterDestroyAndIdsAreNeverReused) {
    World world;
    GameObject* go = world.CreateGameObject("a");
    struct Quiet : Component {};
    auto* quiet = go->AddComponent<Quiet>();
    auto* other = go->AddComponent<Quiet>();
    Handle<GameObject> hgo(go);
    Handle<Quiet> hq(quiet);
    Handle<Quiet> hother(other);
    // Destroying one of two components of the same type leaves the object and the other component
    // in place, so GetComponent still finds the first.
    world.DestroyImmediate(other);
    EXPECT_FALSE(hother);
    EXPECT_EQ(go->GetComponent<Quiet>(), quiet);
    std::vector<ObjectId> seen{hgo.Id(), hq.Id(), hother.Id()};
    world.Destroy(go);
    EXPECT_TRUE(hgo);  // deferred: still there until the end of the frame
    world.Step(0.016f);
    EXPECT_FALSE(hgo);
    EXPECT_FALSE(hq);
    EXPECT_EQ(hq.Get(), nullptr);
    for (int i = 0; i < 100; ++i) {
        GameObject* fresh = world.CreateGameObject("b");
        for (ObjectId old : seen) EXPECT_NE(fresh->Id(), old);
        seen.push_back(fresh->Id());
        // Destroying at once gives the next round a chance to get the same storage, while its id
        // must still differ from each one seen so far.
        world.DestroyImmediate(fresh);
    }
}

TEST(World, DestroyDuringUpdateSkipsTheDestroyedLaterInThePass) {
    struct Killer : Component {
        // A raw pointer that is not cleared after the kill, so the test may run only one Step.
        GameObject* victim = nullptr;
        void Update() override { world()->DestroyImmediate(victim); }
    };
    // The victim ahead of its killer has had its Update when it dies; one behind it never has one.
    for (bool victimFirst : {true, false}) {
        std::vector<std::string> log;  // outlives the world, whose teardown still logs
        World world;
        GameObject* a = world.CreateGameObject("a");
        GameObject* b = world.CreateGameObject("b");
        // Update order follows the order in which components were added, not the order of the
        // objects: a is created first in both rounds, and only the place of this line changes.
        if (victimFirst) b->AddComponent<Recorder>(&log);
        a->AddComponent<Killer>()->victim = b;
        if (!victimFirst) b->AddComponent<Recorder>(&log);
        log.clear();
        world.Step(0.016f);  // no fixed step; the Start pass first, then a kills b in Update
        std::vector<std::string> expected{"b.Start", "b.OnDisable", "b.OnDestroy"};
        // Start runs for all components before the first Update, so b.Start is logged either way,
        // and b.Update goes in right behind it when b is ahead of its killer.
        if (victimFirst) expected.insert(expected.begin() + 1, "b.Update");
        EXPECT_EQ(log, expected) << victimFirst;
        EXPECT_EQ(world.Find("b"), nullptr);
    }
}

TEST(World, FindByNamePathAndType) {
    World world;
    GameObject* ui = world.CreateGameObject("UI");
    GameObject* root = world.CreateGameObject("Root", ui->transform());
    GameObject* panel = world.CreateGameObject("Panel", root->transform());
    struct Marker : Component {};
    panel->AddComponent<Marker>();
    EXPECT_EQ(world.Find("Panel"), panel);
    EXPECT_EQ(world.Find("UI/Root/Panel"), panel);
    // A path must name every level; leaving out Root finds nothing, although a bare name is found
    // at any depth.
    EXPECT_EQ(world.Find("UI/Panel"), nullptr);
    // The path is relative to the transform it is called on and leaves out that transform's own
    // name.
    EXPECT_EQ(ui->transform()->Find("Root/Panel"), panel->transform());
    EXPECT_NE(world.FindObjectOfType<Marker>(), nullptr);
    root->SetActive(false);
    // Panel's own flag is still on; the inactive parent alone hides it from Find and from the type
    // search, unless the latter is asked to include inactive objects.
    EXPECT_EQ(world.Find("Panel"), nullptr);
    EXPECT_EQ(world.FindObjectOfType<Marker>(), nullptr);
    EXPECT_NE(world.FindObjectOfType<Marker>(true), nullptr);
}

TEST(World, ParentingKeepsOrResetsWorldPlacement) {
    World world;
    GameObject* p = world.CreateGameObject("p");
    p->transform()->SetLocalPosition({10, 0, 0});
    p->transform()->SetLocalScale({2, 2, 2});
    GameObject* c = world.CreateGameObject("c");
    c->transform()->SetLocalPosition({1, 1, 0});
    c->transform()->SetParent(p->transform(), true);
    EXPECT_TRUE(NearlyEqual(c->transform()->position(), {1, 1, 0}));
    // The parent's placement is undone: (1 - 10) / 2 = -4.5 and (1 - 0) / 2 = 0.5.
    EXPECT_TRUE(NearlyEqual(c->transform()->localPosition(), {-4.5f, 0.5f, 0}));
    // Without a second argument the world placement is kept, so the local position becomes (1, 1,
    // 0) again. Attaching without keeping it then gives 10 + 2 * 1 = 12 and 2 * 1 = 2.
    c->transform()->SetParent(nullptr);
    c->transform()->SetParent(p->transform(), false);
    EXPECT_TRUE(NearlyEqual(c->transform()->position(), {12, 2, 0}));
    // The scaled offset (2, 2) turned by 90 degrees is (-2, 2), which puts c at (8, 2).
    p->transform()->SetLocalEulerAngles({0, 0, 90});
    EXPECT_TRUE(NearlyEqual(c->transform()->position(), {10 - 2, 2, 0}));
}

TEST(World, SceneLoadKeepsOnlyPersistentObjects) {
    World world;
    GameObject* keep = world.CreateGameObject("keep");
    world.CreateGameObject("child", keep->transform());
    // Marking the root is enough: its child is carried over with it.
    world.DontDestroyOnLoad(keep);
    world.CreateGameObject("drop");
    world.LoadScene("Battle");
    world.Step(0.016f);
    EXPECT_NE(world.Find("keep/child"), nullptr);
    EXPECT_EQ(world.Find("drop"), nullptr);
    EXPECT_EQ(world.sceneName(), "Battle");
    EXPECT_EQ(keep->sceneName(), "DontDestroyOnLoad");
}

TEST(World, InstantiateCopiesTreeAndCloneableComponents) {
    std::vector<std::string> log;  // outlives the world, whose teardown still logs
    World world;
    GameObject* tpl = world.CreateTemplate("Monster");
    GameObject* body = world.CreateGameObject("Body", tpl->transform());
    body->transform()->SetLocalPosition({0, 1, 0});
    body->AddComponent<Recorder>(&log);
    EXPECT_TRUE(log.empty());  // a template never awakes
    GameObject* hidden = world.CreateGameObject("Hidden", tpl->transform());
    hidden->SetActive(false);
    GameObject* copy = world.Instantiate(*tpl);
    // ASSERT, not EXPECT, because the next line dereferences the result and must not run on null.
    ASSERT_NE(copy->transform()->Find("Hidden"), nullptr);
    EXPECT_FALSE(copy->transform()->Find("Hidden")->gameObject()->activeSelf());
    ASSERT_NE(copy->transform()->Find("Body"), nullptr);
    EXPECT_TRUE(copy->activeInHierarchy());
    EXPECT_EQ(copy->transform()->Find("Body")->localPosition(), (Vector3{0, 1, 0}));
    EXPECT_EQ(log, (std::vector<std::string>{"Body.Awake", "Body.OnEnable"}));
    // The copy keeps the template's name, and Find returns the copy because the template itself is
    // inactive.
    EXPECT_EQ(world.Find("Monster"), copy);
}

TEST(World, MainThreadQueueTakesPostsFromOtherThreads) {
    World world;
    int ran = 0;
    // The other thread only queues the functions; they run inside Step on this thread, so the
    // plain int needs no lock. The join makes sure all 100 are queued before that.
    std::thread t([&] { for (int i = 0; i < 100; ++i) world.mainThread().Post([&] { ++ran; }); });
    t.join();
    world.Step(0.016f);
    EXPECT_EQ(ran, 100);
}

TEST(World, TimeAdvancesDeterministically) {
    World world;
    world.SetTimeScale(0.5f);
    // Ten steps of 0.1 make 1.0 s of real time and, at half scale, 0.5 s of game time.
    for (int i = 0; i < 10; ++i) world.Step(0.1f);
    EXPECT_NEAR(world.time().time, 0.5f, 1e-5f);
    EXPECT_NEAR(world.time().realtimeSinceStartup, 1.0f, 1e-5f);
    EXPECT_EQ(world.time().frameCount, 10);
}

TEST(Random, RangesAndSeeds) {
    Random a(42), b(42);
    for (int i = 0; i < 1000; ++i) {
        int v = a.Range(3, 7);
        EXPECT_GE(v, 3);
        EXPECT_LT(v, 7);
        EXPECT_EQ(v, b.Range(3, 7));
        float f = a.Range(-1.0f, 1.0f);
        // The result is not needed, but b must draw as often as a, or the two sequences would
        // drift apart and the next integer comparison fail.
        b.Range(-1.0f, 1.0f);
        EXPECT_GE(f, -1.0f);
        EXPECT_LE(f, 1.0f);
    }
    // An empty or reversed range gives back its lower argument instead of failing.
    EXPECT_EQ(a.Range(5, 5), 5);
    EXPECT_EQ(a.Range(5, 2), 5);
    EXPECT_EQ(a.Range(2.0f, 1.0f), 2.0f);
    // The width of this range is 4294967295, which does not fit a signed 32-bit int, so a plain
    // max - min would overflow.
    EXPECT_EQ(a.Range(INT32_MIN, INT32_MAX) < INT32_MAX, true);
}

namespace {

// On a callback, destroys another object or component at once, or adds a component to its own
// object: what scripts do from OnDisable / OnDestroy while their object is being torn down.
struct Meddler : Component {
    std::vector<std::string>* log = nullptr;
    // A handle, so a victim that is already gone reads null and Hit does nothing, however often it
    // is called.
    Handle<Object> victim;
    // Picks the callback that strikes: OnDisable when true, OnDestroy when false, never both.
    bool onDisable = false;
    bool addOnDestroy = false;
    explicit Meddler(std::vector<std::string>* l) : log(l) {}
    void Hit() {
        if (Object* o = victim.Get()) gameObject()->world()->DestroyImmediate(o);
    }
    void OnDisable() override {
        log->push_back(GetName() + ".OnDisable");
        if (onDisable) Hit();
    }
    void OnDestroy() override {
        log->push_back(GetName() + ".OnDestroy");
        if (!onDisable) Hit();
        // The new component joins an object that is already being torn down, so the component list
        // changes while its owner is on the way out.
        if (addOnDestroy) gameObject()->AddComponent<Recorder>(log);
    }
};

}  // namespace

TEST(World, TeardownCallbacksMayDestroySiblingsAndAddComponents) {
    for (bool onDisable : {false, true}) {
        std::vector<std::string> log;
        World world;
        GameObject* go = world.CreateGameObject("a");
        auto* first = go->AddComponent<Meddler>(&log);
        auto* second = go->AddComponent<Recorder>(&log);
        go->AddComponent<Recorder>(&log);
        first->victim = second;
        first->onDisable = onDisable;
        first->addOnDestroy = true;
        for (int i = 0; i < 8; ++i) go->AddComponent<Recorder>(&log);  // room for the vector to move
        size_t before = ObjectRegistry::LiveCount();
        world.DestroyImmediate(go);
        // Eleven is the Meddler, the two Recorders after it and the eight from the loop. The
        // victim must not be counted twice, and the Recorder added during OnDestroy never awakes,
        // so it logs nothing.
        EXPECT_EQ(std::count(log.begin(), log.end(), "a.OnDestroy"), 11) << onDisable;  // every awoken one once
        EXPECT_EQ(world.ObjectCount(), 0u);
        EXPECT_LT(ObjectRegistry::LiveCount(), before);
    }
}

TEST(World, SceneLoadSurvivesOneRootDestroyingAnotherOnDestroy) {
    std::vector<std::string> log;
    World world;
    GameObject* a = world.CreateGameObject("a");
    GameObject* b = world.CreateGameObject("b");
    world.CreateGameObject("c", b->transform());
    // When the load destroys a, its OnDestroy takes away b, another root the load has to remove,
    // together with b's child c.
    a->AddComponent<Meddler>(&log)->victim = b;
    world.LoadScene("Next");
    world.Step(0.016f);
    EXPECT_EQ(world.ObjectCount(), 0u);
    EXPECT_EQ(world.sceneName(), "Next");
}

TEST(World, ActivationSurvivesOnEnableDestroyingASiblingStillToBeVisited) {
    std::vector<std::string> log;
    World world;
    GameObject* p = world.CreateGameObject("p");
    p->SetActive(false);
    GameObject* a = world.CreateGameObject("a", p->transform());
    a->AddComponent<Recorder>(&log);
    GameObject* b = world.CreateGameObject("b", p->transform());
    struct Killer : Component {
        Handle<GameObject> victim;
        void OnEnable() override {
            if (GameObject* v = victim.Get()) world()->DestroyImmediate(v);
        }
    };
    // p is still inactive, so OnEnable has not run yet and the victim can be set in time.
    // Activating p then makes b destroy its sibling a in the middle of the walk over p's children.
    b->AddComponent<Killer>()->victim = a;
    p->SetActive(true);
    EXPECT_EQ(world.Find("p/a"), nullptr);
    EXPECT_NE(world.Find("p/b"), nullptr);
}

TEST(World, TeardownKeepsTheHierarchyWhole) {
    // A callback of a dying object re-parents a child elsewhere (back to a pool) or places a new
    // object under it: neither may leave a transform pointing at a freed one.
    struct Recycler : Component {
        Transform* pool = nullptr;
        bool spawn = false;
        void OnDisable() override {
            if (pool) transform()->SetParent(pool, false);
        }
        void OnDestroy() override {
            if (spawn) world()->CreateGameObject("late", transform());
        }
    };
    World world;
    GameObject* pool = world.CreateGameObject("pool");
    GameObject* unit = world.CreateGameObject("unit");
    GameObject* effect = world.CreateGameObject("effect", unit->transform());
    effect->AddComponent<Recycler>()->pool = pool->transform();
    unit->AddComponent<Recycler>()->spawn = true;
    // During this call effect moves itself under pool from OnDisable, and unit creates "late"
    // under itself from OnDestroy.
    world.DestroyImmediate(unit);
    EXPECT_EQ(pool->transform()->childCount(), 0);  // the moved child went with its old tree
    EXPECT_EQ(world.ObjectCount(), 1u);             // "late" went too
    // Only pool may remain; an effect or "late" that had slipped out of the dying tree would show
    // up as another root or object.
    EXPECT_EQ(world.roots().size(), 1u);
}

TEST(World, TeardownCallbacksMayDestroyAnotherObjectOfTheDyingTree) {
    // A parent's OnDisable or OnDestroy destroying its own child at once: the child goes with the
    // tree, torn down once, and the walk never touches it after it is freed.
    for (bool onDisable : {false, true}) {
        std::vector<std::string> log;
        World world;
        GameObject* parent = world.CreateGameObject("p");
        GameObject* child = world.CreateGameObject("c", parent->transform());
        // Components are added grandchild first, then child, then parent, so the parent-first
        // order expected below can only come from the hierarchy, not from the order of adding.
        world.CreateGameObject("g", child->transform())->AddComponent<Recorder>(&log);
        child->AddComponent<Recorder>(&log);
        auto* m = parent->AddComponent<Meddler>(&log);
        m->victim = child;
        m->onDisable = onDisable;
        log.clear();
        world.DestroyImmediate(parent);
        // The whole tree is disabled before the first OnDestroy, parents before children in both
        // passes. The log is the same whichever callback strikes, so the nested destroy neither
        // repeats nor reorders a call.
        EXPECT_EQ(log, (std::vector<std::string>{"p.OnDisable", "c.OnDisable", "g.OnDisable", "p.OnDestroy",
                                                 "c.OnDestroy", "g.OnDestroy"}))
            << onDisable;
        EXPECT_EQ(world.ObjectCount(), 0u);
    }
}

TEST(World, AHandleStaysNullWhenItsObjectsStorageIsReused) {
    World world;
    GameObject* go = world.CreateGameObject("old");
    Handle<GameObject> old(go);
    Handle<Transform> oldTransform(go->transform());
    world.DestroyImmediate(go);
    // Freed storage is handed to the next objects made; the old handles must not see them.
    std::vector<GameObject*> fresh;
    for (int i = 0; i < 4; ++i) fresh.push_back(world.CreateGameObject("new"));
    EXPECT_EQ(old.Get(), nullptr);
    EXPECT_EQ(oldTransform.Get(), nullptr);
    // A new object may sit at the old address, but its id differs, and the dead handle still
    // reports the id it was made with.
    for (GameObject* f : fresh) EXPECT_NE(f->Id(), old.Id());
}
