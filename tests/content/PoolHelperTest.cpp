/*
 * Follows pooled objects through their whole life: a load makes one or takes a parked one,
 * recycling parks it under the address it was loaded from, and clearing destroys the objects and
 * releases the asset. PoolHelper hands objects out and takes them back, while Pool holds the
 * parked ones by address. Loads and destruction finish in Step(), so the tests call it before they
 * look at the results of either. PoolHelper's roots must exist first, which SetUp sees to.
 */
#include "content/PoolHelper.h"

#include <gtest/gtest.h>

#include <any>
#include <string>
#include <vector>

#include "content/Pool.h"
#include "content/UResourceManagerRig.h"

using namespace horde;
using namespace horde::content;
using horde::engine::GameObject;
using horde::engine::Handle;
using horde::engine::LogCapture;
using namespace horde::test;

namespace {

class PoolHelperTest : public testing::Test, protected UResourceManagerRig {
protected:
    void SetUp() override {
        PoolHelper::InitPoolHelper();
        parent = world.CreateGameObject("Parent");
    }
    engine::Transform* RecycleRoot() { return PoolHelper::tempRecyleRoot()->transform(); }

    GameObject* parent = nullptr;
};

// The inactive root hides what is parked under it, while the active one lets objects recycled with
// a time stay active.
TEST_F(PoolHelperTest, InitMakesBothParkingRootsOnce) {
    GameObject* root = PoolHelper::tempRecyleRoot();
    GameObject* enableRoot = PoolHelper::tempRecyleEnableRoot();
    ASSERT_TRUE(root && enableRoot);
    EXPECT_EQ(root->GetName(), "tempRecyleRoot");
    EXPECT_FALSE(root->activeSelf());
    EXPECT_EQ(enableRoot->GetName(), "tempRecyleEnableRoot");
    EXPECT_TRUE(enableRoot->activeSelf());
    EXPECT_EQ(root->sceneName(), "DontDestroyOnLoad");
    // A second call must keep the first root, since parked objects may already hang under it.
    PoolHelper::InitPoolHelper();
    EXPECT_EQ(PoolHelper::tempRecyleRoot(), root);
}

TEST_F(PoolHelperTest, RecycledObjectsComeBackLastInFirstOut) {
    GameObject* a = PoolHelper::LoadPrefabSync(kCube, parent->transform());
    GameObject* b = PoolHelper::LoadPrefabSync(kCube, parent->transform());
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->GetName(), "Cube(Clone)");
    // The pool remembers the address an object was made from, which is how Recycle(a) finds the
    // right pool without being told.
    EXPECT_EQ(*PoolHelper::AddressOf(a), kCube);

    PoolHelper::Recycle(a);
    PoolHelper::Recycle(b);
    EXPECT_FALSE(a->activeSelf());
    EXPECT_EQ(a->transform()->parent(), RecycleRoot());
    EXPECT_EQ(Pool::GetPoolByName(kCube)->size(), 2u);

    // b was parked last, so it comes back first and a second. The third load finds the pool empty
    // and makes c: five loads in this test, but three objects made.
    EXPECT_EQ(PoolHelper::LoadPrefabSync(kCube, parent->transform()), b);
    EXPECT_EQ(PoolHelper::LoadPrefabSync(kCube, parent->transform()), a);
    EXPECT_TRUE(a->activeInHierarchy());
    EXPECT_EQ(a->transform()->parent(), parent->transform());
    GameObject* c = PoolHelper::LoadPrefabSync(kCube, parent->transform());
    EXPECT_TRUE(c && c != a && c != b);
    EXPECT_EQ(PoolHelper::MadeCount(), 3u);
}

TEST_F(PoolHelperTest, AsyncRequestsTakeAParkedObjectAtOnceOrWaitForTheTemplate) {
    std::vector<std::pair<GameObject*, std::string>> got;
    // The user data must be cast to the exact type that was passed in, which is why the requests
    // wrap their literals in std::string.
    auto collect = [&](GameObject* go, const std::any& ud) { got.emplace_back(go, std::any_cast<std::string>(ud)); };
    PoolHelper::LoadPrefabAsync(kCube, collect, parent->transform(), std::string("first"), true);
    // No copy is parked yet, so the callback has to wait for the template to load.
    EXPECT_TRUE(got.empty());
    Step();
    ASSERT_EQ(got.size(), 1u);
    GameObject* first = got[0].first;
    ASSERT_TRUE(first);
    EXPECT_EQ(got[0].second, "first");
    EXPECT_EQ(first->GetName(), kCube);  // named by its address
    EXPECT_EQ(first->transform()->parent(), parent->transform());

    PoolHelper::Recycle(first);
    PoolHelper::LoadPrefabAsync(kCube, collect, nullptr, std::string("again"), false);
    // There is no Step() in between: a parked object is handed over inside the call itself, so a
    // caller must be ready for its callback to run that early.
    ASSERT_EQ(got.size(), 2u);  // before the call returned
    EXPECT_EQ(got[1].first, first);
    EXPECT_TRUE(first->activeSelf());
    // A null parent takes the object out of the parking root and leaves it at the top level.
    EXPECT_EQ(first->transform()->parent(), nullptr);
}

TEST_F(PoolHelperTest, OneObjectNeverGoesToTwoRequesters) {
    LogCapture log;
    GameObject* a = PoolHelper::LoadPrefabSync(kCube);
    PoolHelper::Recycle(a);
    // From here three more attempts to park the same object are refused, one by each recycling
    // method, which gives the count of 3 below.
    PoolHelper::Recycle(a);
    PoolHelper::RecycleDelay(a, kCube);
    PoolHelper::RecyleWithTime(a, 1.0f, kCube);
    EXPECT_EQ(log.Count("Recycle ignored ! Cube(Clone) is already in the pool"), 3u);
    EXPECT_EQ(Pool::GetPoolByName(kCube)->size(), 1u);
    // The refused RecyleWithTime must not move the object to the other root either.
    EXPECT_EQ(a->transform()->parent(), RecycleRoot());
    EXPECT_EQ(PoolHelper::LoadPrefabSync(kCube), a);
    // Had a been parked twice, this second load would return it again while the first requester
    // still uses it.
    EXPECT_NE(PoolHelper::LoadPrefabSync(kCube), a);
}

TEST_F(PoolHelperTest, AParkedObjectDestroyedMeanwhileIsSkipped) {
    GameObject* a = PoolHelper::LoadPrefabSync(kCube);
    GameObject* b = PoolHelper::LoadPrefabSync(kCube);
    PoolHelper::Recycle(a);
    PoolHelper::Recycle(b);
    // The handle turns false once the object is gone, whereas the raw pointer b would dangle after
    // the Step().
    Handle<GameObject> dead = b;
    world.Destroy(b);
    Step();
    ASSERT_FALSE(dead);
    // b was parked last and would be next in line, but it is dead, so the load passes over it to
    // a.
    EXPECT_EQ(PoolHelper::LoadPrefabSync(kCube), a);
    GameObject* fresh = PoolHelper::LoadPrefabSync(kCube);
    EXPECT_TRUE(fresh && fresh != a);
}

TEST_F(PoolHelperTest, ObjectsMadeElsewhereAreRefusedUnlessAnAddressIsGiven) {
    LogCapture log;
    GameObject* stranger = world.CreateGameObject("Stranger");
    // The stranger was not made by the pool, so no address is known for it and it stays as it was.
    PoolHelper::Recycle(stranger);
    EXPECT_TRUE(log.Contains("Recycle Error ! 资源创建没有走池子！Stranger"));
    EXPECT_TRUE(stranger->activeSelf());

    PoolHelper::RecycleDelay(stranger);
    // The texts of RecycleDelay and RecyleWithTime differ only in the comma, plain here and
    // full-width below, so each check matches its own method alone.
    EXPECT_TRUE(log.Contains("Recycle Error ! 资源创建没有走池子,回收请加上路径！"));
    EXPECT_TRUE(stranger->activeSelf());

    PoolHelper::RecyleWithTime(stranger, 2.0f);
    EXPECT_TRUE(log.Contains("Recycle Error ! 资源创建没有走池子，回收请加上路径！"));
    // Despite the logged error, RecyleWithTime does move the object to the active root, where it
    // stays active.
    EXPECT_EQ(stranger->transform()->parent(), PoolHelper::tempRecyleEnableRoot()->transform());
    EXPECT_TRUE(stranger->activeInHierarchy());

    // With an address given, the stranger is accepted and parked in the pool of that name.
    PoolHelper::RecycleDelay(stranger, "Assets/Strangers");
    EXPECT_FALSE(stranger->activeSelf());
    EXPECT_EQ(Pool::GetItem("Assets/Strangers"), stranger);

    // Having been parked under an address does not make it an object of the pool: clearing by
    // object still finds no address and asks for one.
    PoolHelper::ClearPrefabPool(stranger);
    EXPECT_TRUE(log.Contains("PoolHelper 该对象不是通过池子创建，无法清除，请传入资源路径"));
}

TEST_F(PoolHelperTest, ClearDestroysEveryObjectOfTheAddressAndReleasesIt) {
    GameObject* inUse = PoolHelper::LoadPrefabSync(kCube, parent->transform());
    GameObject* parked = PoolHelper::LoadPrefabSync(kCube);
    PoolHelper::Recycle(parked);
    GameObject* other = PoolHelper::LoadPrefabSync(kAtlasUi);  // not a template: nothing made
    EXPECT_EQ(other, nullptr);
    // Handles are needed to see the destruction, since the raw pointers cannot tell.
    Handle<GameObject> a = inUse, b = parked;
    EXPECT_TRUE(UResourceManager::IsLoaded(kCube));

    // Passing one object clears its whole address, both the copy in use and the parked one, and
    // then lets the asset go.
    PoolHelper::ClearPrefabPool(inUse);
    Step();
    EXPECT_FALSE(a);
    EXPECT_FALSE(b);
    EXPECT_EQ(Pool::GetPoolByName(kCube), nullptr);
    EXPECT_EQ(PoolHelper::MadeCount(), 0u);
    EXPECT_FALSE(UResourceManager::IsLoaded(kCube));

    // The address can be loaded again after a clear.
    Handle<GameObject> c = PoolHelper::LoadPrefabSync(kCube);
    PoolHelper::ClearAllPrefab();
    Step();
    EXPECT_FALSE(c);
    EXPECT_FALSE(UResourceManager::IsLoaded(kCube));
}

TEST_F(PoolHelperTest, PreloadParksCopiesAfterOneLoad) {
    LogCapture log;
    PoolHelper::PreloadPrefabToPoolAsync(kCube, 3);
    // Three copies were asked for, but they share one load of the template.
    EXPECT_EQ(assets->PendingCount(), 1u);
    Step();
    EXPECT_EQ(Pool::GetPoolByName(kCube)->size(), 3u);
    // Success is logged once per parked copy, not once per load.
    EXPECT_EQ(log.Count(std::string("PreloadAsset success :") + kCube), 3u);
    for (const auto& item : *Pool::GetPoolByName(kCube)) {
        EXPECT_FALSE(item->activeSelf());
        EXPECT_EQ(item->transform()->parent(), RecycleRoot());
    }

    PoolHelper::PreloadPrefabToPoolAsync("", 2);
    EXPECT_TRUE(log.Contains("预加载的地址为空"));
    PoolHelper::PreloadPrefabToPoolAsync(kUnknown, 1);
    Step();
    EXPECT_TRUE(log.Contains(std::string("PoolHelp Preload asset error :") + kUnknown));
}

TEST_F(PoolHelperTest, LoadFailuresDeliverNull) {
    LogCapture log;
    bool called = false;
    // A failed load still calls back, with null, so a requester is not left waiting.
    PoolHelper::LoadPrefabAsync(kUnknown, [&](GameObject* go, const std::any&) {
        called = true;
        EXPECT_EQ(go, nullptr);
    });
    Step();
    EXPECT_TRUE(called);
    EXPECT_TRUE(log.Contains(std::string("ResHelp load asset error :") + kUnknown));
    EXPECT_EQ(PoolHelper::LoadPrefabSync(kUnknown), nullptr);
    EXPECT_TRUE(log.Contains("PoolHelp load asset is null"));

    // A parent destroyed before the template arrives gets nothing rather than an orphan.
    GameObject* doomed = world.CreateGameObject("Doomed");
    // A marker that is never dereferenced: it tells a delivered null from a callback that did not
    // run.
    GameObject* delivered = reinterpret_cast<GameObject*>(1);
    // Holding is on just for this request, so that its load can be resumed after the parent has
    // been destroyed.
    assets->HoldOperations(true);
    PoolHelper::LoadPrefabAsync(kCube, [&](GameObject* go, const std::any&) { delivered = go; }, doomed->transform());
    assets->HoldOperations(false);
    world.Destroy(doomed);
    Step();
    assets->Resume(assets->HeldOperations().front());
    Step();
    EXPECT_EQ(delivered, nullptr);
    // Nothing may count as made, or an object without an owner would remain.
    EXPECT_EQ(PoolHelper::MadeCount(), 0u);
}

}  // namespace
