// Per-hook passes: who is visited, in which order, and what a pass does when callbacks destroy or
// add components on the way.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/World.h"

using namespace horde::engine;

namespace {

using Log = std::vector<std::string>;

struct Plain : Component {};
struct Updater : Cloneable<Updater> {
    Log* log = nullptr;
    void Update() override { log->push_back(GetName() + ".Update"); }
};
struct LateOnly : Component {
    Log* log = nullptr;
    void LateUpdate() override { log->push_back(GetName() + ".LateUpdate"); }
};
struct Both : Component {
    Log* log = nullptr;
    void Update() override { log->push_back(GetName() + ".Update"); }
    void LateUpdate() override { log->push_back(GetName() + ".LateUpdate"); }
};
struct InheritsUpdate : Updater {};  // declares nothing itself
class PrivateHook : public Component {
public:
    Log* log = nullptr;

private:
    void FixedUpdate() override { log->push_back(GetName() + ".FixedUpdate"); }
};
struct QuitOnly : Component {
    Log* log = nullptr;
    void OnApplicationQuit() override { log->push_back(GetName() + ".OnApplicationQuit"); }
};

static_assert(HookMaskOf<Plain>() == 0);
static_assert(HookMaskOf<Transform>() == 0);
static_assert(HookMaskOf<Updater>() == HookBit(Hook::Update));
static_assert(HookMaskOf<InheritsUpdate>() == HookBit(Hook::Update));
static_assert(HookMaskOf<Both>() == (HookBit(Hook::Update) | HookBit(Hook::LateUpdate)));
static_assert(HookMaskOf<PrivateHook>() & HookBit(Hook::FixedUpdate));  // unseen counts as declared
static_assert(HookMaskOf<QuitOnly>() == HookBit(Hook::ApplicationQuit));

template <typename T>
T* Add(World& world, const char* name, Log& log) {
    auto* c = world.CreateGameObject(name)->AddComponent<T>();
    c->log = &log;
    return c;
}

}  // namespace

TEST(HookPass, EachPassVisitsTheTypesThatDeclareItInRegistrationOrder) {
    Log log;
    World world;
    Add<Updater>(world, "a", log);
    Add<LateOnly>(world, "b", log);
    Add<Both>(world, "c", log);
    Add<InheritsUpdate>(world, "d", log);
    Add<PrivateHook>(world, "e", log);
    Add<QuitOnly>(world, "f", log);
    world.CreateGameObject("g")->AddComponent<Plain>();
    world.Step(0.02f);
    EXPECT_EQ(log, (Log{"e.FixedUpdate", "a.Update", "c.Update", "d.Update", "b.LateUpdate", "c.LateUpdate"}));
    log.clear();
    world.SendQuit();
    EXPECT_EQ(log, (Log{"f.OnApplicationQuit"}));
}

TEST(HookPass, ACopyIsVisitedLikeItsOriginal) {
    Log log;
    World world;
    GameObject* tpl = world.CreateTemplate("Unit");
    tpl->AddComponent<Updater>()->log = &log;
    world.Instantiate(*tpl)->SetName("copy");
    world.Step(0.016f);
    EXPECT_EQ(log, (Log{"Unit.Update"}));  // the copy's component keeps the template's name
}

namespace {

// In the pass of `hook`, destroys its victim at once: the component alone or its whole object.
struct Killer : Component {
    Log* log = nullptr;
    Hook hook = Hook::Update;
    Handle<Object> victim;
    bool spawnFresh = false;
    void Hit(Hook now) {
        if (now != hook) return;
        log->push_back(GetName() + ".kills");
        if (Object* v = victim.Get()) world()->DestroyImmediate(v);
        if (spawnFresh) {  // registered after every other component, during the pass
            auto* fresh = world()->CreateGameObject("fresh")->AddComponent<Both>();
            fresh->log = log;
            spawnFresh = false;
        }
    }
    void FixedUpdate() override { Hit(Hook::FixedUpdate); }
    void Update() override { Hit(Hook::Update); }
    void LateUpdate() override { Hit(Hook::LateUpdate); }
};

struct AllHooks : Component {
    Log* log = nullptr;
    void FixedUpdate() override { log->push_back(GetName() + ".FixedUpdate"); }
    void Update() override { log->push_back(GetName() + ".Update"); }
    void LateUpdate() override { log->push_back(GetName() + ".LateUpdate"); }
};

}  // namespace

TEST(HookPass, AComponentDestroyedByAnEarlierOneInThePassIsNeverCalled) {
    struct Case {
        Hook hook;
        bool wholeObject;
        Log expected;
    } cases[] = {
        {Hook::FixedUpdate, false, {"k.kills", "after.FixedUpdate", "after.Update", "after.LateUpdate"}},
        {Hook::Update, false, {"v.FixedUpdate", "after.FixedUpdate", "k.kills", "after.Update", "after.LateUpdate"}},
        {Hook::LateUpdate, true,
         {"v.FixedUpdate", "after.FixedUpdate", "v.Update", "after.Update", "k.kills", "after.LateUpdate"}},
        {Hook::Update, true, {"v.FixedUpdate", "after.FixedUpdate", "k.kills", "after.Update", "after.LateUpdate"}},
    };
    for (const Case& c : cases) {
        Log log;
        World world;
        auto* killer = world.CreateGameObject("k")->AddComponent<Killer>();
        auto* victim = Add<AllHooks>(world, "v", log);
        Add<AllHooks>(world, "after", log);  // registered after the victim: still called
        killer->log = &log;
        killer->hook = c.hook;
        killer->victim = c.wholeObject ? static_cast<Object*>(victim->gameObject()) : victim;
        world.Step(0.02f);  // one fixed step
        EXPECT_EQ(log, c.expected) << static_cast<int>(c.hook) << " " << c.wholeObject;
    }
}

TEST(HookPass, AComponentAddedDuringAPassWaitsForTheNextFrame) {
    Log log;
    World world;
    auto* killer = world.CreateGameObject("k")->AddComponent<Killer>();
    killer->log = &log;
    killer->spawnFresh = true;
    world.Step(0.016f);
    // Added during Update: neither its Update nor its LateUpdate runs this frame; it starts first,
    // in the next frame's Start pass.
    EXPECT_EQ(log, (Log{"k.kills"}));
    log.clear();
    world.Step(0.016f);
    EXPECT_EQ(log, (Log{"k.kills", "fresh.Update", "fresh.LateUpdate"}));
}

TEST(HookPass, DroppedEntriesLeaveTheOthersInOrder) {
    // Enough deaths to compact the lists between frames; the survivors keep registration order
    // and each is called exactly once per pass.
    Log log;
    World world;
    std::vector<Updater*> all;
    for (int i = 0; i < 300; ++i) {
        auto* u = world.CreateGameObject(std::to_string(i))->AddComponent<Updater>();
        u->log = &log;
        all.push_back(u);
    }
    for (int i = 0; i < 300; ++i)
        if (i % 3 != 0) world.Destroy(all[static_cast<size_t>(i)]->gameObject());
    world.Step(0.016f);  // every one still updates (destroys wait for the end of the frame)
    EXPECT_EQ(log.size(), 300u);
    log.clear();
    for (int i = 0; i < 5; ++i) Add<Updater>(world, "late", log);
    world.Step(0.016f);
    world.Step(0.016f);
    Log expected;
    for (int frame = 0; frame < 2; ++frame) {
        for (int i = 0; i < 300; i += 3) expected.push_back(std::to_string(i) + ".Update");
        for (int i = 0; i < 5; ++i) expected.push_back("late.Update");
    }
    EXPECT_EQ(log, expected);
}
