#pragma once
// The catalogued asset system: assets of a content folder found by address or label through the
// folder's catalog (see ContentCatalog.h), loaded into shared, reference-counted assets.
//
//   AssetSystem assets({.contentFolder = "demo"});
//   AsyncOperationHandle h = assets.LoadAssetAsync("Assets/GameAsset/Lua/Main.lua.txt");
//   h.OnCompleted([](const AsyncOperationHandle& op) { use(op.ResultAs<TextAsset>()); });
//   ...                                   // completes in a later frame
//   h.Release();                          // the asset goes when its last holder releases it
//
// Completion: every operation completes on the main thread, never inside the call that started
// it. The system pumps from the current world's main-thread queue (or the queue given in the
// definition); with neither, call Pump(). WaitForCompletion completes one at once.
//
// Reference counting: each successful load holds one reference on each of its assets; loads of a
// loaded address share its asset. Release gives the references back; a pending operation that is
// released is cancelled and its callbacks are never called. Releasing an instantiation destroys
// the instance.
//
// Content updates: CheckForCatalogUpdates, UpdateCatalogs, GetDownloadSizeAsync and
// DownloadDependenciesAsync run through the installed CatalogUpdateProvider on a worker thread;
// CommitCatalogUpdate switches to the staged content at once and tells the content-changed
// subscribers (whoever caches asset data drops it there). Operations started after the switch see
// the new content; assets already handed out stay as they were.
//
// The system that was constructed last (and is still alive) is Current(). Main thread only.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/AsyncOperation.h"
#include "engine/assets/CatalogUpdateProvider.h"
#include "engine/assets/ContentCatalog.h"
#include "engine/core/MainThreadQueue.h"

namespace horde::engine {

struct AssetSystemDef {
    // The shipped content: a folder holding catalog.json and the catalogued files.
    std::filesystem::path contentFolder;
    // Where completions are scheduled; null means the current world's main-thread queue.
    MainThreadQueue* queue = nullptr;
};

class AssetSystem {
public:
    using AssetCallback = std::function<void(const std::shared_ptr<Asset>&)>;

    explicit AssetSystem(AssetSystemDef def);
    ~AssetSystem();
    AssetSystem(const AssetSystem&) = delete;
    AssetSystem& operator=(const AssetSystem&) = delete;

    static AssetSystem* Current();
    const std::filesystem::path& contentFolder() const;

    // Reads the catalog of the active content (the provider's choice, else the shipped folder).
    // Any operation initialises the system on first use; this makes the step explicit.
    AsyncOperationHandle InitializeAsync();
    // The catalog in use (initialising the system now if needed); replaced when an update is
    // committed.
    const ContentCatalog& Catalog();

    // --- loading ---------------------------------------------------------------------------------
    // `kind`, when given, must match the entry's kind (a mismatch fails the load).
    AsyncOperationHandle LoadAssetAsync(std::string_view address, std::optional<AssetKind> kind = std::nullopt);
    // All assets with the label (of `kind` only, when given), in catalog order; `perAsset` is
    // called for each before the completion callbacks. No matching asset fails the load.
    AsyncOperationHandle LoadAssetsByLabelAsync(std::string_view label, AssetCallback perAsset = nullptr,
                                                std::optional<AssetKind> kind = std::nullopt);
    // The listed addresses as one operation; any missing address fails the whole of it.
    AsyncOperationHandle LoadAssetListAsync(std::vector<std::string> addresses, AssetCallback perAsset = nullptr,
                                            std::optional<AssetKind> kind = std::nullopt);
    // Loads the template at `address` and makes a copy under `parent` (null: a scene root) in the
    // template's world; a parent destroyed meanwhile fails the operation.
    AsyncOperationHandle InstantiateAsync(std::string_view address, Transform* parent = nullptr,
                                          bool worldPositionStays = false);
    // Releases the instantiation that made `instance`; false when it is not one of ours.
    bool ReleaseInstance(GameObject* instance);

    void Release(const AsyncOperationHandle& handle);

    // References held on the loaded asset at `address`; 0 when it is not loaded.
    int RefCount(std::string_view address) const;
    size_t LoadedCount() const;
    size_t PendingCount() const;

    // --- content updates ---------------------------------------------------------------------
    // Install before the first operation: the provider chooses the content used at start.
    void SetUpdateProvider(std::shared_ptr<CatalogUpdateProvider> provider);
    AsyncOperationHandle CheckForCatalogUpdates();
    AsyncOperationHandle UpdateCatalogs(std::vector<std::string> catalogNames);
    AsyncOperationHandle GetDownloadSizeAsync(std::vector<std::string> keys);
    AsyncOperationHandle DownloadDependenciesAsync(std::vector<std::string> keys);
    // Switches to the staged update and tells the content-changed subscribers. On failure the
    // content in use stays as it was.
    Outcome<void> CommitCatalogUpdate();
    void DiscardCatalogUpdate();

    // Called on the main thread right after the content in use changed.
    int SubscribeContentChanged(std::function<void()> callback);
    void UnsubscribeContentChanged(int token);

    // Completes what is due; normally run from the main-thread queue.
    void Pump();

    // --- test controls -------------------------------------------------------------------------
    // While on, new operations stay pending until resumed or failed (or waited for).
    void HoldOperations(bool hold);
    void Hold(const AsyncOperationHandle& handle);  // one pending operation
    void Resume(const AsyncOperationHandle& handle);  // completes it normally, in a later frame
    void Fail(const AsyncOperationHandle& handle, std::string error);  // fails it, in a later frame
    void SetProgress(const AsyncOperationHandle& handle, float fraction);
    std::vector<AsyncOperationHandle> HeldOperations() const;

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
    AssetSystem* previous_ = nullptr;
};

}  // namespace horde::engine
