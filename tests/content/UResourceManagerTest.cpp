/*
 * Checks the static asset manager against a real asset system: shared loads, aborts, releases,
 * failures, labels, lists, synchronous loads, prefab copies, the error file and the notify hooks.
 * Most tests follow one path: a request is registered under its key, Step lets the asset system
 * finish it, and the callbacks receive an AssetRequest. The manager's own counts are compared with
 * the asset system's pending and reference counts, so a request forgotten by one side but kept by
 * the other shows up.
 */
#include "content/UResourceManager.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "content/UResourceManagerRig.h"

using namespace horde;
using namespace horde::content;
using horde::engine::AsyncOperationStatus;
using horde::engine::LogCapture;
using horde::engine::TemplateAsset;
using horde::engine::TextAsset;
using horde::engine::TextureAsset;
using namespace horde::test;

namespace {

// The test framework builds a new fixture object for each test, so the rig's constructor and
// destructor run around every one of them.
class UResourceManagerTest : public testing::Test, protected UResourceManagerRig {};

// Both requests come before the first Step, so the second finds the load under way and joins it.
// The pending count therefore stays at 1 while two callbacks wait.
TEST_F(UResourceManagerTest, RequestersOfOneAddressShareOneLoadInCallOrder) {
    std::vector<std::string> order;
    std::vector<AssetRequest> seen;
    UResourceManager::LoadAsset<TextAsset>(kTextA, [&](const AssetRequest& r) { order.push_back("first"); seen.push_back(r); });
    UResourceManager::LoadAsset<TextAsset>(kTextA, [&](const AssetRequest& r) { order.push_back("second"); seen.push_back(r); });
    EXPECT_EQ(assets->PendingCount(), 1u);  // one load for both
    EXPECT_EQ(UResourceManager::LoadingCount(), 1);
    EXPECT_TRUE(order.empty());

    Step();
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(seen[0].SameRequest(seen[1]));
    EXPECT_FALSE(seen[0].error());
    EXPECT_EQ(seen[0].ResultAs<TextAsset>()->text(), "alpha");
    EXPECT_TRUE(seen[0].complete().empty());
    EXPECT_EQ(UResourceManager::LoadingCount(), 0);
    EXPECT_TRUE(UResourceManager::IsLoaded(kTextA));

    // A loaded address answers before the call returns, with the same request.
    bool called = false;
    UResourceManager::LoadAsset<TextAsset>(kTextA, [&](const AssetRequest& r) {
        called = true;
        EXPECT_TRUE(r.SameRequest(seen[0]));
    });
    EXPECT_TRUE(called);
    EXPECT_EQ(assets->PendingCount(), 0u);
}

// The two accessors differ only on a wrong type: ResultAs answers null and ResultCast throws. A
// request without a result is no type error, so ResultCast gives null there too.
TEST_F(UResourceManagerTest, ResultCastRefusesAnotherType) {
    AssetRequest got;
    UResourceManager::LoadAsset(kTextA, [&](const AssetRequest& r) { got = r; });
    Step();
    EXPECT_EQ(got.ResultAs<TextureAsset>(), nullptr);
    EXPECT_THROW(got.ResultCast<TextureAsset>(), InvalidCastError);
    EXPECT_EQ(got.ResultCast<TextAsset>()->text(), "alpha");
    EXPECT_EQ(AssetRequest().ResultCast<TextAsset>(), nullptr);
}

TEST_F(UResourceManagerTest, ReleaseWhileLoadingDropsTheWaitersAndALaterLoadStartsAfresh) {
    int calls = 0;
    UResourceManager::LoadAsset(kTextA, [&](const AssetRequest&) { ++calls; });
    UResourceManager::ReleaseAsset(kTextA);
    EXPECT_EQ(UResourceManager::LoadingCount(), 0);
    EXPECT_EQ(assets->PendingCount(), 0u);  // the load was cancelled
    // Two frames give a load that was not really cancelled time to call back.
    Step(2);
    EXPECT_EQ(calls, 0);

    AssetRequest later;
    UResourceManager::LoadAsset(kTextA, [&](const AssetRequest& r) { later = r; });
    Step();
    ASSERT_TRUE(later);
    EXPECT_EQ(later.ResultAs<TextAsset>()->text(), "alpha");

    // Release drops the manager's reference, which was the last one, so the count falls to 0. The
    // copy held in later shares the handle and loses its result as well.
    UResourceManager::ReleaseAsset(kTextA);
    EXPECT_FALSE(UResourceManager::IsLoaded(kTextA));
    EXPECT_EQ(assets->RefCount(kTextA), 0);
    EXPECT_EQ(later.Result(), nullptr);  // the handle was released for every holder
}

// Withdrawing one of two callbacks leaves the load running for the other. Withdrawing the only
// one, as with kTextB, cancels the load itself, so nothing stays pending.
TEST_F(UResourceManagerTest, AbortWithdrawsOneCallbackAndCancelsWithTheLast) {
    int first = 0, second = 0;
    AssetCallback a = [&](const AssetRequest&) { ++first; };
    AssetCallback b = [&](const AssetRequest&) { ++second; };
    UResourceManager::LoadAsset(kTextA, a);
    UResourceManager::LoadAsset(kTextA, b);
    // Abort finds the callback by identity, so the same AssetCallback object must be given to both
    // calls. Writing the lambda out twice would make two callbacks.
    UResourceManager::AbortLoadAsset(kTextA, a);
    EXPECT_EQ(UResourceManager::LoadingCount(), 1);
    Step();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);

    UResourceManager::LoadAsset(kTextB, a);
    UResourceManager::AbortLoadAsset(kTextB, a);
    EXPECT_EQ(UResourceManager::LoadingCount(), 0);
    EXPECT_EQ(assets->PendingCount(), 0u);
    Step();
    EXPECT_EQ(first, 0);

    // A callback made separately is another callback, unless both carry one identity (a script
    // function's).
    int dummy = 0;
    // The address of dummy serves only as the identity token; its value plays no part in the
    // match.
    AssetCallback c([&](const AssetRequest&) { ++dummy; }, &dummy);
    UResourceManager::LoadAsset(kIcon, c);
    // This lambda carries no shared identity, so it matches nothing and the load goes on. The next
    // abort passes a different function with the token &dummy, which is enough to remove c.
    UResourceManager::AbortLoadAsset(kIcon, [](const AssetRequest&) {});
    EXPECT_EQ(UResourceManager::LoadingCount(), 1);
    UResourceManager::AbortLoadAsset(kIcon, AssetCallback([](const AssetRequest&) {}, &dummy));
    EXPECT_EQ(UResourceManager::LoadingCount(), 0);
}

// Covers three ways to fail: a catalogued file that is absent, an address outside the catalogue,
// and a file that does not parse.
TEST_F(UResourceManagerTest, AFailedLoadReportsItsErrorKeepsNothingAndLoadsAgainNextTime) {
    for (const char* address : {kMissing, kUnknown, kBroken}) {
        std::optional<std::string> error;
        bool handleIntact = false;
        // The handle is examined inside the callback because it is released once the callbacks
        // have run; checking it after Step would be too late.
        UResourceManager::LoadAsset(address, [&](const AssetRequest& r) {
            error = r.error();
            handleIntact = r.handle().IsValid() && r.handle().Status() == AsyncOperationStatus::Failed;
        });
        Step();
        ASSERT_TRUE(error) << address;
        EXPECT_FALSE(error->empty());
        EXPECT_TRUE(handleIntact) << "the handle goes only after the callbacks";
        EXPECT_FALSE(UResourceManager::IsLoaded(address));
        EXPECT_EQ(UResourceManager::LoadingCount(), 0);

        // A null callback is accepted and still starts a load. The pending count of 1 shows that
        // the earlier failure was not kept as an answer.
        UResourceManager::LoadAsset(address, nullptr);
        EXPECT_EQ(assets->PendingCount(), 1u) << "a new load";
        // Finishes the second load, so that the next address starts with nothing pending.
        Step();
    }
}

// The throwing callback is registered first, so the second one runs only if the exception is
// caught for each callback separately. Its text goes to the log.
TEST_F(UResourceManagerTest, ACallbackThatThrowsDoesNotStopTheOthers) {
    LogCapture log;
    int after = 0;
    UResourceManager::LoadAsset(kMissing, [](const AssetRequest&) { throw std::runtime_error("boom"); });
    UResourceManager::LoadAsset(kMissing, [&](const AssetRequest&) { ++after; });
    Step();
    EXPECT_EQ(after, 1);
    EXPECT_TRUE(log.ContainsSubstring("boom"));
    EXPECT_EQ(UResourceManager::LoadingCount(), 0);
}

TEST_F(UResourceManagerTest, ACallbackMayReleaseOrReloadItsOwnKey) {
    int reloaded = 0;
    // The retry is registered under the same key while the old request is still reporting.
    // Clean-up of the old request must not remove the new one, which is why one load is still
    // counted after the first Step.
    UResourceManager::LoadAsset(kMissing, [&](const AssetRequest&) {
        UResourceManager::LoadAsset(kMissing, [&](const AssetRequest&) { ++reloaded; });  // a retry
    });
    AssetRequest released;
    // Releasing from inside the callback must leave the key unloaded afterwards, and the copied
    // request must end with an invalid handle.
    UResourceManager::LoadAsset(kTextA, [&](const AssetRequest& r) {
        released = r;
        UResourceManager::ReleaseAsset(kTextA);
    });
    Step();
    EXPECT_EQ(UResourceManager::LoadingCount(), 1);  // the retry runs on its own
    EXPECT_FALSE(UResourceManager::IsLoaded(kTextA));
    EXPECT_FALSE(released.handle().IsValid());
    Step();
    EXPECT_EQ(reloaded, 1);
}

// The percentage is 0 for an address nobody requested, the operation's own progress while it
// loads, and 1 once it is loaded.
TEST_F(UResourceManagerTest, LoadingPercentAndCounts) {
    EXPECT_EQ(UResourceManager::GetAssetLoadingPercentComplete(kTextA), 0.0f);
    // A held operation does not finish by itself, so its progress can be set to an exact value and
    // read back.
    assets->HoldOperations(true);
    UResourceManager::LoadAsset(kTextA, nullptr);
    assets->SetProgress(assets->HeldOperations().front(), 0.25f);
    EXPECT_EQ(UResourceManager::GetAssetLoadingPercentComplete(kTextA), 0.25f);
    assets->HoldOperations(false);
    // Switching holding off does not let go of the operation already held, so it is resumed by
    // hand.
    assets->Resume(assets->HeldOperations().front());
    Step();
    EXPECT_EQ(UResourceManager::GetAssetLoadingPercentComplete(kTextA), 1.0f);
}

// Each of the four calls is refused with a log line, which gives two lines of each message. The
// callback is dropped, not called with an error.
TEST_F(UResourceManagerTest, EmptyKeysAreRefused) {
    LogCapture log;
    bool called = false;
    UResourceManager::LoadAsset("", [&](const AssetRequest&) { called = true; });
    UResourceManager::AbortLoadAsset("", nullptr);
    UResourceManager::ReleaseAsset("");
    EXPECT_EQ(UResourceManager::LoadAssetSync(""), nullptr);
    Step();
    EXPECT_FALSE(called);
    EXPECT_EQ(log.Count("address is null or empty"), 2u);
    EXPECT_EQ(log.Count("unload asset with null or empty address"), 2u);
}

// The overload that takes an AssetKind accepts only certain kinds. Video is turned down before any
// request is made, although kVideo is in the catalogue, while a texture goes through.
TEST_F(UResourceManagerTest, RunTimeTypesOutsideTheListAreRefused) {
    LogCapture log;
    bool called = false;
    UResourceManager::LoadAsset(engine::AssetKind::Video, kVideo, [&](const AssetRequest&) { called = true; });
    EXPECT_TRUE(log.Contains("unknow asset type: video"));
    EXPECT_EQ(UResourceManager::LoadingCount(), 0);
    UResourceManager::LoadAsset(engine::AssetKind::Texture, kIcon, [&](const AssetRequest&) { called = true; });
    Step();
    EXPECT_TRUE(called);
}

TEST_F(UResourceManagerTest, LabelsReportEachAssetThenTheWhole) {
    std::vector<std::string> order;
    // The last argument receives each asset and the one before it the finished request. Three
    // assets carry grp, but the TextAsset filter leaves A and B, so the order is alpha, beta, done
    // 2.
    UResourceManager::LoadAssetsByLabel<TextAsset>(
        "grp", [&](const AssetRequest& r) { order.push_back("done " + std::to_string(r.Results().size())); },
        [&](const std::shared_ptr<TextAsset>& t) { order.push_back(std::string(t->text())); });
    Step();
    EXPECT_EQ(order, (std::vector<std::string>{"alpha", "beta", "done 2"}));  // the texture is not a text
    // The label itself is the key of the request, so releasing grp also gives up the references to
    // the assets loaded through it.
    EXPECT_TRUE(UResourceManager::IsLoaded("grp"));
    UResourceManager::ReleaseAsset("grp");
    EXPECT_EQ(assets->RefCount(kTextA), 0);
}

// A list is keyed by object identity, not by its addresses: a copy keeps the key, while a list
// built separately from the same addresses gets its own.
TEST_F(UResourceManagerTest, AListIsOneRequestPerListObject) {
    AssetList list({kTextA, kIcon});
    AssetList copy = list;
    AssetList equal({kTextA, kIcon});
    EXPECT_EQ(list.Key(), copy.Key());
    EXPECT_NE(list.Key(), equal.Key());

    int calls = 0;
    UResourceManager::LoadAssetList(list, [&](const AssetRequest& r) {
        ++calls;
        EXPECT_EQ(r.Results().size(), 2u);
    });
    UResourceManager::LoadAssetList(copy, [&](const AssetRequest&) { ++calls; });
    UResourceManager::LoadAssetList(equal, [&](const AssetRequest&) { ++calls; });
    // Three calls make two loads, because list and copy share one and equal has another. All three
    // callbacks still run.
    EXPECT_EQ(UResourceManager::LoadingCount(), 2);
    Step();
    EXPECT_EQ(calls, 3);
    // Releasing through the copy unloads the request made through list, and leaves the one for
    // equal alone.
    UResourceManager::ReleaseAssets(copy);
    EXPECT_FALSE(UResourceManager::IsLoaded(list.Key()));
    EXPECT_TRUE(UResourceManager::IsLoaded(equal.Key()));
}

// The synchronous load completes the pending one without a Step, and the waiter has been called by
// the time it returns.
TEST_F(UResourceManagerTest, LoadSyncRunsTheWaitersFirstAndAnswersByType) {
    bool waiterCalled = false;
    UResourceManager::LoadAsset(kTextA, [&](const AssetRequest&) { waiterCalled = true; });
    auto text = UResourceManager::LoadAssetSync<TextAsset>(kTextA);
    EXPECT_TRUE(waiterCalled);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), "alpha");
    EXPECT_EQ(UResourceManager::LoadAssetSync<TextureAsset>(kTextA), nullptr);  // loaded, other type
    // A failed synchronous load answers null and leaves no loading entry behind.
    EXPECT_EQ(UResourceManager::LoadAssetSync<TextAsset>(kMissing), nullptr);
    EXPECT_FALSE(UResourceManager::IsLoading(kMissing));
    auto cube = UResourceManager::LoadAssetSync<TemplateAsset>(kCube);  // not requested before
    ASSERT_TRUE(cube);
    EXPECT_TRUE(UResourceManager::IsLoaded(kCube));
}

TEST_F(UResourceManagerTest, InstantiateMakesTheCopiesOnceAndReleasesThem) {
    LogCapture log;
    engine::GameObject* parent = world.CreateGameObject("Parent");
    std::vector<InstantiateRequest> done;
    UResourceManager::Instantiate(kCube, 3, [&](const InstantiateRequest& r) { done.push_back(r); }, parent->transform());
    // A second request for an address that already has one is refused with a log line and its
    // callback is never called, so done holds one entry, not two.
    UResourceManager::Instantiate(kCube, [&](const InstantiateRequest& r) { done.push_back(r); });
    EXPECT_TRUE(log.Contains(std::string("already exit instanited Prefab with address ") + kCube));
    Step();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_FALSE(done[0].error());
    std::vector<engine::GameObject*> copies = done[0].results();
    ASSERT_EQ(copies.size(), 3u);
    for (auto* c : copies) EXPECT_EQ(c->transform()->parent(), parent->transform());

    UResourceManager::ReleaseInstanceAsset(kCube);
    // Destruction takes effect at the end of the frame, so the handles and the child count are
    // checked only after a Step.
    Step();
    for (const auto& h : done[0].handles()) EXPECT_FALSE(h.IsValid());
    EXPECT_EQ(parent->transform()->childCount(), 0);
    EXPECT_FALSE(UResourceManager::GetInstantiateRequest(kCube));

    // Free again: a new request is made; a failing one calls back once with the error.
    UResourceManager::Instantiate(kUnknown, 2, [&](const InstantiateRequest& r) { done.push_back(r); });
    Step(2);
    ASSERT_EQ(done.size(), 2u);
    EXPECT_TRUE(done[1].error());
    EXPECT_EQ(done[1].resultCount(), 0u);
    UResourceManager::ReleaseInstanceAsset(kUnknown);
}

TEST_F(UResourceManagerTest, AFailedCopyCancelsThePendingOnesButKeepsTheMadeOnesReleasable) {
    // With holding on, each of the three copies stays a separate open operation, so the test can
    // give each its own outcome.
    assets->HoldOperations(true);
    InstantiateRequest done;
    UResourceManager::Instantiate(kCube, 3, [&](const InstantiateRequest& r) { done = r; });
    auto held = assets->HeldOperations();
    ASSERT_EQ(held.size(), 3u);
    assets->HoldOperations(false);
    // The first copy succeeds and the second fails, which ends the request while the third is
    // still open. The result is one made copy, one error and a cancelled third handle.
    assets->Resume(held[0]);
    assets->Fail(held[1], "disk on fire");
    Step();
    ASSERT_TRUE(done);
    EXPECT_EQ(done.error(), "disk on fire");
    EXPECT_EQ(done.resultCount(), 1u);
    EXPECT_FALSE(held[2].IsValid());  // cancelled
    ASSERT_EQ(done.handles().size(), 1u);
    // This handle turns false once its object is destroyed, which shows that the copy made before
    // the failure is still released with the request.
    engine::Handle<engine::GameObject> made = done.results()[0];
    ASSERT_TRUE(made);
    UResourceManager::ReleaseInstanceAsset(kCube);
    Step();
    EXPECT_FALSE(made);
}

TEST_F(UResourceManagerTest, TheErrorFileListsEachFailedAddressOnce) {
    TempDir data("errors");
    UResourceManager::SetDataFolder(data.path());
    const auto file = data.path() / "GameAsset" / "ErrorData.json";
    EXPECT_EQ(UResourceManager::ErrorFilePath(), file);
    LogCapture log;
    // Four calls give two entries: repeats succeed but are neither written nor logged again. The
    // non-ASCII name is three bytes of UTF-8 and must reach the file unescaped.
    for (const char* a : {"Assets/A.prefab", "Assets/A.prefab", "Assets/\xE6\x80\xAA.prefab", "Assets/A.prefab"})
        EXPECT_TRUE(UResourceManager::WriteErrorPath(a));
    EXPECT_EQ(ReadFile(file), "[\"Assets/A.prefab\",\"Assets/\xE6\x80\xAA.prefab\"]");
    EXPECT_EQ(log.Count("CC Error Path:Assets/A.prefab"), 1u);
    EXPECT_FALSE(std::filesystem::exists(file.string() + ".tmp"));

    // An unwritable folder: a failure, and the last good file is still whole.
    WriteFile(data.path() / "blocker", "x");
    // The blocker is an ordinary file, so no GameAsset folder can be created beneath it and the
    // write has to fail.
    UResourceManager::SetDataFolder(data.path() / "blocker");
    EXPECT_FALSE(UResourceManager::WriteErrorPath("Assets/B.prefab"));
    UResourceManager::SetDataFolder(data.path());
    EXPECT_EQ(ReadFile(file), "[\"Assets/A.prefab\",\"Assets/\xE6\x80\xAA.prefab\"]");
    // B stayed in the list in memory although its write failed, so this write puts both B and C in
    // the file.
    EXPECT_TRUE(UResourceManager::WriteErrorPath("Assets/C.prefab"));
    EXPECT_EQ(ReadFile(file),
              "[\"Assets/A.prefab\",\"Assets/\xE6\x80\xAA.prefab\",\"Assets/B.prefab\",\"Assets/C.prefab\"]");
}

// Nothing is loaded here: LoadText stores the callbacks, and Notify calls them with an empty
// request. The first Notify empties the store, so the second reports 0 and calls stays at 2.
TEST_F(UResourceManagerTest, TestHooksKeepCallbacksUntilNotify) {
    LogCapture log;
    int calls = 0;
    UResourceManager::LoadText("any", [&](const AssetRequest& r) {
        ++calls;
        EXPECT_FALSE(r);
    });
    UResourceManager::LoadText("any", [&](const AssetRequest&) { ++calls; });
    UResourceManager::Notify();
    UResourceManager::Notify();
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(log.Contains("notify: 2"));
    EXPECT_TRUE(log.Contains("notify: 0"));
}

}  // namespace
