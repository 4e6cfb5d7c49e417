/*
 * Checks the object pool through its static calls, with a small prefab that has a component and a
 * child. CreatePool parks inactive copies under the pool object, Spawn hands them out or makes new
 * ones, and Recycle parks them again. The tests also cover what happens when objects are destroyed
 * behind the pool's back, when no pool exists for a prefab, and when the pool object itself is
 * gone.
 */
#include "content/UsedObjectPool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Debug.h"
#include "engine/core/World.h"

using namespace horde;
using namespace horde::content;
using horde::engine::GameObject;
using horde::engine::Handle;
using horde::engine::LogCapture;
using horde::engine::Vector3;

namespace {

// The default speed differs from the 4 set on the prefab in SetUp, so a copy that lost its
// component values would be noticed.
struct Mover final : engine::Cloneable<Mover> {
    float speed = 1;
};

class UsedObjectPoolTest : public testing::Test {
protected:
    void SetUp() override {
        prefab = world.CreateGameObject("Bullet");
        prefab->AddComponent<Mover>()->speed = 4;
        world.CreateGameObject("Trail", prefab->transform());
        parent = world.CreateGameObject("Battle");
    }
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) world.Step(0.016f);
    }
    // Parked copies are expected to be children of this transform.
    engine::Transform* PoolObject() { return UsedObjectPool::Instance()->transform(); }

    engine::World world;
    GameObject* prefab = nullptr;
    GameObject* parent = nullptr;
};

TEST_F(UsedObjectPoolTest, PooledCopiesAreSpawnNamedAndComeBackFirstInFirstOut) {
    UsedObjectPool::CreatePool(prefab, 2);
    EXPECT_TRUE(prefab->activeSelf());  // restored after copying
    EXPECT_EQ(UsedObjectPool::CountPooled(prefab), 2);
    std::vector<GameObject*> parked = UsedObjectPool::GetPooled(prefab);
    ASSERT_EQ(parked.size(), 2u);
    for (GameObject* p : parked) {
        EXPECT_EQ(p->GetName(), "Bullet(Spawn)");
        EXPECT_FALSE(p->activeSelf());
        EXPECT_EQ(p->transform()->parent(), PoolObject());
        EXPECT_EQ(p->GetComponent<Mover>()->speed, 4);
    }

    GameObject* a = UsedObjectPool::Spawn(prefab, parent->transform(), Vector3{1, 2, 0});
    GameObject* b = UsedObjectPool::Spawn(prefab, parent->transform());
    EXPECT_EQ(a, parked[0]);
    EXPECT_EQ(b, parked[1]);
    EXPECT_TRUE(a->activeInHierarchy());
    EXPECT_EQ(a->transform()->parent(), parent->transform());
    EXPECT_EQ(a->transform()->localPosition().y, 2);
    EXPECT_EQ(UsedObjectPool::CountSpawned(prefab), 2);
    EXPECT_EQ(UsedObjectPool::GetPrefab(a), prefab);

    GameObject* c = UsedObjectPool::Spawn(prefab);  // pool empty: a new pooled copy
    EXPECT_EQ(c->GetName(), "Bullet(Spawn)");
    EXPECT_TRUE(UsedObjectPool::IsSpawned(c));

    // b goes back before a, so b must be the first to come out again; a last-in, first-out pool
    // would return a.
    UsedObjectPool::Recycle(b);
    UsedObjectPool::Recycle(a);
    EXPECT_FALSE(a->activeSelf());
    EXPECT_EQ(a->transform()->parent(), PoolObject());
    EXPECT_EQ(UsedObjectPool::Spawn(prefab), b);
    EXPECT_EQ(UsedObjectPool::Spawn(prefab), a);
}

TEST_F(UsedObjectPoolTest, WithoutAPoolCopiesArePlainAndUntracked) {
    LogCapture log;
    GameObject* plain = UsedObjectPool::Spawn(prefab, parent->transform(), Vector3{3, 0, 0});
    EXPECT_EQ(plain->GetName(), "Bullet(Clone)");
    EXPECT_TRUE(plain->activeSelf());
    EXPECT_EQ(plain->transform()->localPosition().x, 3);
    EXPECT_FALSE(UsedObjectPool::IsSpawned(plain));
    // The handle follows the object's life, so it can be tested after the object is destroyed,
    // when the raw pointer must not be used.
    Handle<GameObject> h = plain;
    UsedObjectPool::Recycle(plain);
    EXPECT_TRUE(log.Contains("Bullet(Clone) has been recycled or not in pooled, it will be destroyed"));
    Step();
    EXPECT_FALSE(h);
}

TEST_F(UsedObjectPoolTest, ParkedCopiesDestroyedMeanwhileAreNeverHandedOut) {
    UsedObjectPool::CreatePool(prefab, 2);
    std::vector<GameObject*> parked = UsedObjectPool::GetPooled(prefab);
    world.Destroy(parked[0]);
    Step();
    EXPECT_EQ(UsedObjectPool::CountPooled(prefab), 1);
    // The destroyed copy was first in line, so Spawn has to pass over it and give the second. With
    // the pool then empty, the next Spawn makes a fresh copy.
    EXPECT_EQ(UsedObjectPool::Spawn(prefab), parked[1]);
    GameObject* fresh = UsedObjectPool::Spawn(prefab);
    EXPECT_NE(fresh, parked[1]);
    EXPECT_EQ(UsedObjectPool::CountSpawned(prefab), 2);

    // A spawned copy destroyed by other code is forgotten, not counted.
    world.Destroy(fresh);
    Step();
    EXPECT_EQ(UsedObjectPool::CountSpawned(prefab), 1);
}

TEST_F(UsedObjectPoolTest, ACopyQueuedForDestructionThisFrameIsNotHandedOut) {
    UsedObjectPool::CreatePool(prefab, 1);
    GameObject* parked = UsedObjectPool::GetPooled(prefab)[0];
    world.Destroy(parked);  // still alive until the end of the frame
    // The only parked copy is alive but already queued for destruction. Handing it out would give
    // the caller an object that vanishes at the end of the frame, so a new copy is made.
    GameObject* spawned = UsedObjectPool::Spawn(prefab);
    EXPECT_NE(spawned, parked);
    Step();
    EXPECT_TRUE(Handle<GameObject>(spawned));
}

TEST_F(UsedObjectPoolTest, RecyclingAParkedCopyAgainIsIgnored) {
    LogCapture log;
    UsedObjectPool::CreatePool(prefab, 0);
    GameObject* a = UsedObjectPool::Spawn(prefab);
    UsedObjectPool::Recycle(a);
    UsedObjectPool::Recycle(a);
    EXPECT_TRUE(log.Contains("Bullet(Spawn) is already in the pool, recycle ignored"));
    EXPECT_EQ(UsedObjectPool::CountPooled(prefab), 1);
    Step();
    // If the second Recycle had queued the copy twice, both of these calls would return the same
    // object.
    EXPECT_EQ(UsedObjectPool::Spawn(prefab), a);  // still alive, handed out once
    EXPECT_NE(UsedObjectPool::Spawn(prefab), a);
}

TEST_F(UsedObjectPoolTest, QueriesRecycleAllAndDestroyPooled) {
    UsedObjectPool::CreatePool(prefab, 1);
    GameObject* other = world.CreateGameObject("Coin");
    UsedObjectPool::CreatePool(other, 3);
    GameObject* a = UsedObjectPool::Spawn(prefab);
    GameObject* b = UsedObjectPool::Spawn(prefab);
    // The pool of one gave its copy to a, and b was made new, so the prefab has none parked; the 3
    // are all coins.
    EXPECT_EQ(UsedObjectPool::CountAllPooled(), 3);
    // The list starts with one unrelated entry to show the flag's effect: true appends the two
    // spawned copies, giving 3, and false clears the list first, giving 2.
    std::vector<GameObject*> list{other};
    UsedObjectPool::GetSpawned(prefab, list, true);
    EXPECT_EQ(list.size(), 3u);
    UsedObjectPool::GetSpawned(prefab, list, false);
    EXPECT_EQ(list.size(), 2u);

    UsedObjectPool::RecycleAll(prefab);
    EXPECT_EQ(UsedObjectPool::CountSpawned(prefab), 0);
    EXPECT_EQ(UsedObjectPool::CountPooled(prefab), 2);
    EXPECT_FALSE(UsedObjectPool::IsSpawned(a));
    EXPECT_TRUE(UsedObjectPool::IsPooled(b));

    Handle<GameObject> ha = a;
    // Removes the parked copies and the prefab's pool with them, so the Spawn below yields a plain
    // clone. The coin pool keeps its 3.
    UsedObjectPool::DestroyPooled(prefab);
    Step();
    EXPECT_FALSE(ha);
    EXPECT_EQ(UsedObjectPool::CountPooled(prefab), 0);
    EXPECT_EQ(UsedObjectPool::CountAllPooled(), 3);
    EXPECT_EQ(UsedObjectPool::Spawn(prefab)->GetName(), "Bullet(Clone)");  // no pool any more
}

// The component forms take and return the component, while the pool works on the object that owns
// it. A Mover passed in stands for its prefab.
TEST_F(UsedObjectPoolTest, ComponentFormsWorkOnTheirObjects) {
    Mover* mover = prefab->GetComponent<Mover>();
    UsedObjectPoolExtensions::CreatePool(mover, 1);
    Mover* spawned = UsedObjectPoolExtensions::Spawn(mover, parent->transform());
    ASSERT_TRUE(spawned);
    EXPECT_NE(spawned, mover);
    EXPECT_EQ(UsedObjectPoolExtensions::CountSpawned(mover), 1);
    EXPECT_EQ(UsedObjectPool::GetSpawned(mover), std::vector<Mover*>{spawned});
    UsedObjectPoolExtensions::Recycle(spawned);
    EXPECT_EQ(UsedObjectPoolExtensions::CountPooled(mover), 1);
}

TEST_F(UsedObjectPoolTest, StartupPoolsAreMadeOnce) {
    UsedObjectPool* pool = UsedObjectPool::Instance();
    pool->startupPools = {{2, prefab}};
    UsedObjectPool::CreateStartupPools();
    // A second call must add nothing; if it did, 4 copies would be parked instead of 2.
    UsedObjectPool::CreateStartupPools();
    EXPECT_EQ(UsedObjectPool::CountPooled(prefab), 2);
}

TEST_F(UsedObjectPoolTest, AfterThePoolIsGoneRecyclingDestroys) {
    UsedObjectPool::CreatePool(prefab, 0);
    // Spawned under the Battle object, not the pool object, so the copy outlives the destruction
    // of the pool.
    GameObject* a = UsedObjectPool::Spawn(prefab, parent->transform());
    world.Destroy(UsedObjectPool::Instance()->gameObject());
    Step();
    LogCapture log;
    Handle<GameObject> h = a;
    // With the pool gone the copy is no longer tracked, so it is treated like any unpooled object:
    // a log line, then destruction at the end of the frame.
    UsedObjectPool::Recycle(a);
    EXPECT_TRUE(log.Contains("Bullet(Spawn) has been recycled or not in pooled, it will be destroyed"));
    Step();
    EXPECT_FALSE(h);
}

}  // namespace
