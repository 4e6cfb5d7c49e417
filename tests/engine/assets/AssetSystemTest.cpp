/*
 * Tests loading assets by address, label or list through AssetSystem, whose calls return handles
 * at once and finish later. Completion and callbacks arrive when the world steps, when the caller
 * waits on a handle, or when an owner drains its own queue. The tests share a fixture with a small
 * content folder and follow a handle from pending to succeeded, failed or released, watching
 * reference counts to see what stays loaded. The last part replaces the content at run time
 * through an update provider.
 */
#include "engine/assets/AssetSystem.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/assets/TempContent.h"
#include "engine/core/Debug.h"
#include "engine/core/World.h"

using namespace horde::engine;
using horde::test::TempContent;

namespace {

const char* kMain = "Assets/GameAsset/Lua/Main.lua.txt";
const char* kBattle = "Assets/GameAsset/Lua/Battle/Battle.lua.txt";
const char* kIcon = "Assets/GameAsset/Textures/Icon.png";

// Gives each test a fresh world, content folder and asset system. Members are destroyed in reverse
// order, so the asset system goes before the folder it reads and the world that steps it.
class AssetSystemTest : public testing::Test {
protected:
    void SetUp() override {
        // Three files carry the label "kz-lua", two texts and a texture, in the order the label
        // tests expect. The null content of Missing.txt yields a catalog entry without a file
        // behind it. Write comes before the AssetSystem is made, which is pointed at the finished
        // folder.
        content.Add(kMain, "Lua/Main.lua.txt", "text", "print('main')", {"kz-lua"})
            .Add(kBattle, "Lua/Battle/Battle.lua.txt", "text", "print('battle')", {"kz-lua"})
            .Add(kIcon, "Textures/Icon.png", "texture", "\x89PNG", {"kz-lua", "ui"}, {{"width", 64}, {"height", 32}})
            .Add("Assets/Missing.txt", "Missing.txt", "text", nullptr)
            .Write();
        assets = std::make_unique<AssetSystem>(AssetSystemDef{.contentFolder = content.folder()});
    }
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) world.Step(0.016f);
    }

    World world;
    TempContent content;
    std::unique_ptr<AssetSystem> assets;
};

TEST_F(AssetSystemTest, LoadByAddressCompletesInALaterFrame) {
    std::vector<std::string> seen;
    AsyncOperationHandle h = assets->LoadAssetAsync(kMain);
    h.OnCompleted([&](const AsyncOperationHandle& op) { seen.emplace_back(op.ResultAs<TextAsset>()->text()); });
    // Nothing may complete inside the call itself, so a caller has time to attach OnCompleted and
    // will not be called back in the middle of its own code.
    EXPECT_FALSE(h.IsDone());
    EXPECT_EQ(h.Status(), AsyncOperationStatus::None);
    EXPECT_TRUE(seen.empty());

    Step();
    ASSERT_TRUE(h.IsDone());
    EXPECT_EQ(h.Status(), AsyncOperationStatus::Succeeded);
    EXPECT_EQ(h.PercentComplete(), 1.0f);
    EXPECT_TRUE(h.Error().empty());
    EXPECT_EQ(seen, (std::vector<std::string>{"print('main')"}));
    auto text = h.ResultAs<TextAsset>();
    ASSERT_TRUE(text);
    EXPECT_EQ(text->name(), "Main.lua");  // the file name without its last extension
    EXPECT_EQ(text->address(), kMain);
    EXPECT_EQ(text->labels(), (std::vector<std::string>{"kz-lua"}));
    // print('main') is 13 characters long; the bytes are the file's content with nothing added.
    EXPECT_EQ(text->bytes().size(), 13u);
    // Asking for the wrong type gives null, not an error, and leaves the handle succeeded.
    EXPECT_EQ(h.ResultAs<TextureAsset>(), nullptr);
}

TEST_F(AssetSystemTest, LoadByLabelKeepsCatalogOrderAndFiltersByKind) {
    std::vector<std::string> order;
    // The per-asset callback runs for the matches before OnCompleted does. The filter drops the
    // icon, so this yields two assets while the unfiltered load below yields three.
    AsyncOperationHandle texts = assets->LoadAssetsByLabelAsync(
        "kz-lua", [&](const std::shared_ptr<Asset>& a) { order.push_back("asset " + a->name()); }, AssetKind::Text);
    texts.OnCompleted([&](const AsyncOperationHandle& op) { order.push_back("done " + std::to_string(op.Results().size())); });
    AsyncOperationHandle all = assets->LoadAssetsByLabelAsync("kz-lua");
    AsyncOperationHandle none = assets->LoadAssetsByLabelAsync("no-such-label");
    Step();

    EXPECT_EQ(order, (std::vector<std::string>{"asset Main.lua", "asset Battle.lua", "done 2"}));
    ASSERT_EQ(all.Results().size(), 3u);
    EXPECT_EQ(all.Results()[2]->kind(), AssetKind::Texture);
    EXPECT_EQ(std::dynamic_pointer_cast<TextureAsset>(all.Results()[2])->width(), 64);
    // One loaded asset serves both operations.
    EXPECT_EQ(all.Results()[0], texts.Results()[0]);
    // Two operations hold the asset, so the count is 2 although it was loaded once.
    EXPECT_EQ(assets->RefCount(kMain), 2);
    // A label that matches nothing is a failure, not a success with an empty list.
    EXPECT_EQ(none.Status(), AsyncOperationStatus::Failed);
    EXPECT_EQ(none.Error(), "no assets with the label 'no-such-label'");
}

TEST_F(AssetSystemTest, LoadListFailsAsAWholeAndKeepsNothing) {
    AsyncOperationHandle ok = assets->LoadAssetListAsync({kBattle, kMain});
    // The first address is valid on purpose: its asset must be let go again when the second one
    // fails, which the final reference count checks.
    AsyncOperationHandle bad = assets->LoadAssetListAsync({kMain, "Assets/Nowhere.txt"});
    Step();
    ASSERT_EQ(ok.Status(), AsyncOperationStatus::Succeeded);
    ASSERT_EQ(ok.Results().size(), 2u);
    EXPECT_EQ(ok.Results()[0]->name(), "Battle.lua");  // list order
    EXPECT_EQ(bad.Status(), AsyncOperationStatus::Failed);
    EXPECT_EQ(bad.Error(), "no asset at address 'Assets/Nowhere.txt'");
    EXPECT_TRUE(bad.Results().empty());
    EXPECT_EQ(assets->RefCount(kMain), 1);  // only the successful list holds it
}

TEST_F(AssetSystemTest, FailedLoadsCarryTheirErrorText) {
    struct Case {
        const char* address;
        std::optional<AssetKind> kind;
        const char* error;
    };
    // The cases cover an address the catalog lacks, an asset of a kind other than the one asked
    // for, and an entry whose file does not exist. Each has its own text, so a log tells them
    // apart.
    for (const auto& c : std::initializer_list<Case>{
             {"Assets/Nowhere.txt", std::nullopt, "no asset at address 'Assets/Nowhere.txt'"},
             {"", std::nullopt, "no asset at address ''"},
             {kIcon, AssetKind::Text, "the asset at 'Assets/GameAsset/Textures/Icon.png' is a texture, not a text"},
             {"Assets/Missing.txt", std::nullopt, "the file 'Missing.txt' of 'Assets/Missing.txt' is missing"},
         }) {
        AsyncOperationHandle h = assets->LoadAssetAsync(c.address, c.kind);
        Step();
        EXPECT_EQ(h.Status(), AsyncOperationStatus::Failed) << c.address;
        EXPECT_EQ(h.Error(), c.error);
        EXPECT_EQ(h.Result(), nullptr);
    }
    // None of the handles was released, so a count of 0 means failed loads clean up after
    // themselves.
    EXPECT_EQ(assets->LoadedCount(), 0u);
}

TEST_F(AssetSystemTest, HeldOperationsCompleteOutOfOrderOrFailWithAText) {
    std::vector<std::string> order;
    auto note = [&](const char* name) {
        return [&order, name](const AsyncOperationHandle& op) {
            order.push_back(std::string(name) + (op.Status() == AsyncOperationStatus::Succeeded ? " ok" : " failed"));
        };
    };
    // Holding applies to operations started while it is on. Switching it off again does not let go
    // of the three already held, as the steps below show.
    assets->HoldOperations(true);
    AsyncOperationHandle a = assets->LoadAssetAsync(kMain);
    AsyncOperationHandle b = assets->LoadAssetAsync(kBattle);
    AsyncOperationHandle c = assets->LoadAssetAsync(kIcon);
    assets->HoldOperations(false);
    a.OnCompleted(note("a"));
    b.OnCompleted(note("b"));
    c.OnCompleted(note("c"));
    Step(3);
    EXPECT_TRUE(order.empty());
    EXPECT_EQ(assets->HeldOperations().size(), 3u);

    assets->Resume(c);
    EXPECT_TRUE(order.empty());  // still not inside the call
    Step();
    // Fail, like Resume, only decides the outcome; the callback waits for the next step. That
    // gives "c ok" before "a failed", although a was started first.
    assets->Fail(a, "disk on fire");
    // Progress can move without completing the operation, so b stays pending at 0.5.
    assets->SetProgress(b, 0.5f);
    Step();
    EXPECT_EQ(order, (std::vector<std::string>{"c ok", "a failed"}));
    EXPECT_EQ(a.Error(), "disk on fire");
    EXPECT_EQ(assets->RefCount(kMain), 0);  // a failed load holds nothing
    EXPECT_FALSE(b.IsDone());
    EXPECT_FLOAT_EQ(b.PercentComplete(), 0.5f);

    assets->Resume(b);
    Step();
    EXPECT_EQ(order, (std::vector<std::string>{"c ok", "a failed", "b ok"}));
    EXPECT_EQ(assets->PendingCount(), 0u);
}

TEST_F(AssetSystemTest, WaitForCompletionRunsTheCallbacksBeforeReturning) {
    int called = 0;
    assets->HoldOperations(true);
    AsyncOperationHandle h = assets->LoadAssetAsync(kMain);
    h.OnCompleted([&](const AsyncOperationHandle&) { ++called; });
    EXPECT_EQ(h.WaitForCompletion(), AsyncOperationStatus::Succeeded);  // a held one too
    EXPECT_EQ(called, 1);
    EXPECT_EQ(h.ResultAs<TextAsset>()->text(), "print('main')");
    // Waiting on a finished handle returns its status again without repeating the callbacks; the
    // steps that follow check that none was left queued either.
    EXPECT_EQ(h.WaitForCompletion(), AsyncOperationStatus::Succeeded);
    Step(2);
    EXPECT_EQ(called, 1);

    // Holding is still on from above, so this load cannot succeed by itself before Fail settles
    // it.
    AsyncOperationHandle failed = assets->LoadAssetAsync(kBattle);
    assets->Fail(failed, "no");
    EXPECT_EQ(failed.WaitForCompletion(), AsyncOperationStatus::Failed);
    EXPECT_EQ(failed.Error(), "no");
}

TEST_F(AssetSystemTest, CallbacksAddedAfterCompletionRunInALaterFrame) {
    AsyncOperationHandle h = assets->LoadAssetAsync(kMain);
    h.WaitForCompletion();
    int called = 0;
    h.OnCompleted([&](const AsyncOperationHandle& op) {
        EXPECT_TRUE(op.IsDone());
        ++called;
    });
    // Late callbacks are deferred too, so code after OnCompleted runs first whether or not the
    // asset was already there.
    EXPECT_EQ(called, 0);
    Step();
    EXPECT_EQ(called, 1);
}

TEST_F(AssetSystemTest, ReleaseCountsReferencesPerOperation) {
    AsyncOperationHandle first = assets->LoadAssetAsync(kMain);
    AsyncOperationHandle second = assets->LoadAssetAsync(kMain);
    Step();
    EXPECT_EQ(first.Result(), second.Result());
    EXPECT_EQ(assets->RefCount(kMain), 2);
    // A weak pointer watches the asset without keeping it alive, so it can show that the last
    // release really destroys it.
    std::weak_ptr<Asset> old = first.Result();

    first.Release();
    // Releasing ends this handle alone: the asset stays loaded for the second one, and the count
    // drops from 2 to 1.
    EXPECT_FALSE(first.IsValid());
    EXPECT_EQ(first.Result(), nullptr);
    EXPECT_EQ(assets->RefCount(kMain), 1);
    second.Release();
    EXPECT_EQ(assets->RefCount(kMain), 0);
    EXPECT_EQ(assets->LoadedCount(), 0u);
    EXPECT_TRUE(old.expired());

    LogCapture log;
    second.Release();
    EXPECT_TRUE(log.Contains("asset operation 'Assets/GameAsset/Lua/Main.lua.txt' was already released"));
    // Loading once more checks that the repeated release was only logged. Had it lowered the count
    // to -1, this load would bring it to 0 instead of 1.
    AsyncOperationHandle again = assets->LoadAssetAsync(kMain);
    Step();
    EXPECT_EQ(assets->RefCount(kMain), 1);
}

TEST_F(AssetSystemTest, ReleasingAPendingOperationCancelsIt) {
    int called = 0;
    AsyncOperationHandle plain = assets->LoadAssetAsync(kMain);
    plain.OnCompleted([&](const AsyncOperationHandle&) { ++called; });
    // Switched on after the first load, so one operation is pending normally and the other is
    // held; both must be cancellable.
    assets->HoldOperations(true);
    AsyncOperationHandle held = assets->LoadAssetAsync(kBattle);
    held.OnCompleted([&](const AsyncOperationHandle&) { ++called; });
    plain.Release();
    held.Release();
    // Resuming a released operation must not bring it back: its callback stays silent and nothing
    // gets loaded.
    assets->Resume(held);
    Step(2);
    EXPECT_EQ(called, 0);
    EXPECT_EQ(plain.Status(), AsyncOperationStatus::None);
    EXPECT_FALSE(held.IsValid());
    EXPECT_EQ(assets->LoadedCount(), 0u);
    EXPECT_EQ(assets->PendingCount(), 0u);
}

TEST_F(AssetSystemTest, ACallbackThatThrowsIsLoggedAndTheOthersStillRun) {
    LogCapture log;
    int called = 0;
    AsyncOperationHandle h = assets->LoadAssetAsync(kMain);
    // Registered first so that the exception comes before the counting callback, which must run
    // all the same.
    h.OnCompleted([](const AsyncOperationHandle&) { throw std::runtime_error("boom"); });
    h.OnCompleted([&](const AsyncOperationHandle&) { ++called; });
    Step();
    EXPECT_EQ(called, 1);
    EXPECT_TRUE(log.Contains("asset callback failed: boom"));
}

TEST_F(AssetSystemTest, WithoutAnUpdateSourceThereIsNothingToUpdate) {
    AsyncOperationHandle check = assets->CheckForCatalogUpdates();
    AsyncOperationHandle size = assets->GetDownloadSizeAsync({kMain});
    AsyncOperationHandle update = assets->UpdateCatalogs({"remote"});
    EXPECT_FALSE(check.IsDone());
    Step();
    // Having no provider counts as being up to date: the check succeeds with no names and the
    // download size is 0. Applying an update is different and fails, since there is nothing to
    // apply.
    EXPECT_EQ(check.Status(), AsyncOperationStatus::Succeeded);
    EXPECT_TRUE(check.CatalogNames().empty());
    EXPECT_EQ(size.DownloadSize(), 0);
    EXPECT_EQ(update.Status(), AsyncOperationStatus::Failed);
    EXPECT_FALSE(assets->CommitCatalogUpdate().ok());
}

// A provider that "downloads" by pointing at a second folder.
class FolderSwapProvider : public CatalogUpdateProvider {
public:
    explicit FolderSwapProvider(std::filesystem::path next) : next_(std::move(next)) {}
    ContentLocation ActiveContent(const ContentLocation& shipped) override { return shipped; }
    Outcome<std::vector<std::string>> CheckForUpdates() override { return std::vector<std::string>{"next"}; }
    Outcome<std::vector<ResourceLocator>> UpdateCatalogs(const std::vector<std::string>&) override {
        return std::vector<ResourceLocator>{{"next", {"kz-lua"}}};
    }
    Outcome<int64_t> DownloadSize(const std::vector<std::string>&) override { return int64_t{7}; }
    Outcome<void> Download(const std::vector<std::string>&, const std::function<bool(float)>& progress) override {
        progress(0.5f);
        downloaded = true;
        return {};
    }
    Outcome<ContentLocation> Commit() override {
        if (!downloaded) return Failure{"nothing staged"};
        return ContentLocation{next_ / "catalog.json", {next_}};
    }
    void Discard() override { downloaded = false; }
    // Atomic so that a download on a worker thread and a commit on another thread can both touch
    // it.
    std::atomic<bool> downloaded{false};

private:
    std::filesystem::path next_;
};

TEST_F(AssetSystemTest, ACommittedUpdateSwitchesContentForNewLoadsOnly) {
    TempContent next("next");
    next.Add(kMain, "Main.lua.txt", "text", "print('updated')", {"kz-lua"}).Write();
    auto provider = std::make_shared<FolderSwapProvider>(next.folder());
    assets->SetUpdateProvider(provider);
    int changed = 0;
    assets->SubscribeContentChanged([&] { ++changed; });

    // Loaded before the switch and kept, to show later that a handle keeps its old asset.
    AsyncOperationHandle before = assets->LoadAssetAsync(kMain);
    before.WaitForCompletion();
    AsyncOperationHandle check = assets->CheckForCatalogUpdates();
    EXPECT_FALSE(check.IsDone());
    // The bound makes a check that never finishes fail the test instead of hanging it; 2000 rounds
    // of at least 1 ms allow two seconds or more.
    for (int i = 0; i < 2000 && !check.IsDone(); ++i) {  // the check runs on the worker thread
        Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(check.CatalogNames(), (std::vector<std::string>{"next"})) << check.Error();
    EXPECT_FALSE(assets->CommitCatalogUpdate().ok());  // nothing downloaded yet
    AsyncOperationHandle download = assets->DownloadDependenciesAsync({"kz-lua"});
    EXPECT_EQ(download.WaitForCompletion(), AsyncOperationStatus::Succeeded);
    ASSERT_TRUE(assets->CommitCatalogUpdate().ok());
    // The refused commit above must not notify, so exactly one change is counted.
    EXPECT_EQ(changed, 1);

    EXPECT_EQ(before.ResultAs<TextAsset>()->text(), "print('main')");  // handed out before: unchanged
    AsyncOperationHandle after = assets->LoadAssetAsync(kMain);
    after.WaitForCompletion();
    EXPECT_EQ(after.ResultAs<TextAsset>()->text(), "print('updated')");
    // The new catalog lists only the main script. The battle script is still in the old folder,
    // but there is no fallback to it.
    EXPECT_EQ(assets->LoadAssetAsync(kBattle).WaitForCompletion(), AsyncOperationStatus::Failed);
    before.Release();  // its asset left the catalog's cache with the switch
    // The one reference belongs to the later load. Releasing the old handle must not be charged to
    // the new asset at the same address.
    EXPECT_EQ(assets->RefCount(kMain), 1);
}

TEST(AssetSystem, WithoutAWorldTheOwnerPumps) {
    TempContent content;
    content.Add("a", "a.txt", "text", "A").Write();
    // Declared before the asset system, which keeps using it through a pointer, so that it is
    // destroyed after it.
    MainThreadQueue queue;
    AssetSystem assets({.contentFolder = content.folder(), .queue = &queue});
    AsyncOperationHandle h = assets.LoadAssetAsync("a");
    EXPECT_FALSE(h.IsDone());
    // Does the job of a world step: the finished load is delivered only when the queue's owner
    // drains it.
    queue.Drain();
    EXPECT_EQ(h.Status(), AsyncOperationStatus::Succeeded);
    EXPECT_EQ(AssetSystem::Current(), &assets);
}

}  // namespace
