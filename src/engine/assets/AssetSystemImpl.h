#pragma once
// Internals of the asset system shared by its source files; not for use outside this folder.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "engine/assets/AssetSystem.h"

namespace horde::engine {
namespace detail {

struct CacheEntry {
    std::string address;
    std::shared_ptr<Asset> asset;
    int refs = 0;
};

// What a remote operation's worker leaves for the main thread.
struct WorkerResult {
    bool failed = false;
    std::string error;
    std::vector<std::string> names;
    std::vector<ResourceLocator> locators;
    int64_t size = 0;
};

struct OperationState {
    uint64_t id = 0;
    OperationKind kind = OperationKind::Initialize;
    std::string key;
    std::weak_ptr<AssetSystem::Impl> system;

    // The request.
    std::vector<std::string> addresses;
    bool byLabel = false;
    std::optional<AssetKind> kindFilter;
    AssetSystem::AssetCallback perAsset;
    Handle<Transform> parent;
    bool hasParent = false;
    bool worldPositionStays = false;

    // Main-thread state.
    AsyncOperationStatus status = AsyncOperationStatus::None;
    bool done = false;
    bool released = false;
    bool held = false;
    std::optional<std::string> injectedError;
    std::string error;
    std::vector<AsyncOperationHandle::Callback> callbacks;

    // Results, set on completion.
    std::shared_ptr<Asset> result;
    std::vector<std::shared_ptr<Asset>> results;
    Handle<GameObject> instance;
    std::vector<std::string> catalogNames;
    std::vector<ResourceLocator> locators;
    int64_t downloadSize = 0;
    std::vector<std::shared_ptr<CacheEntry>> refs;

    // Shared with the worker thread (remote operations).
    bool remote = false;
    std::atomic<float> progress{0};
    std::atomic<bool> cancelled{false};
    std::mutex workerMutex;
    std::condition_variable workerDone;
    bool workerFinished = false;  // guarded by workerMutex
    WorkerResult workerResult;    // guarded by workerMutex until workerFinished
};

// The provider with the lock that keeps its calls one at a time.
struct ProviderSlot {
    std::mutex mutex;
    std::shared_ptr<CatalogUpdateProvider> provider;
};

// One background thread running remote jobs in order.
class Worker {
public:
    ~Worker();
    void Post(std::function<void()> job);

private:
    void Run();
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace detail

struct AssetSystem::Impl : std::enable_shared_from_this<AssetSystem::Impl> {
    using OpPtr = std::shared_ptr<detail::OperationState>;

    AssetSystemDef def;
    bool initialized = false;
    std::string initError;
    ContentCatalog catalog;
    std::vector<std::filesystem::path> roots;
    std::map<std::string, std::shared_ptr<detail::CacheEntry>, std::less<>> cache;

    std::vector<OpPtr> pending;  // creation order
    std::vector<std::pair<OpPtr, AsyncOperationHandle::Callback>> late;
    std::unordered_map<uint64_t, std::weak_ptr<detail::OperationState>> instances;  // by packed object id
    bool holdNew = false;
    uint64_t nextId = 1;

    bool pumpPosted = false;
    uint64_t postedWorld = 0;  // serial of the world whose queue holds the pump

    std::shared_ptr<detail::ProviderSlot> provider;
    std::unique_ptr<detail::Worker> worker;
    std::vector<std::pair<int, std::function<void()>>> contentChanged;
    int nextToken = 1;

    // Operations.
    OpPtr NewOp(OperationKind kind, std::string key);
    AsyncOperationHandle Enqueue(OpPtr op);
    using RemoteJob = std::function<void(CatalogUpdateProvider&, detail::WorkerResult&, detail::OperationState&)>;
    AsyncOperationHandle StartRemote(OperationKind kind, std::string key, RemoteJob job);
    void SchedulePump();
    void Pump();
    bool Ready(detail::OperationState& op);
    void Complete(const OpPtr& op);
    void Wait(const OpPtr& op);
    void Release(const OpPtr& op);
    void ReleaseRefs(detail::OperationState& op);
    void Unpend(const OpPtr& op);

    // Content (AssetLoading.cpp).
    void EnsureInitialized();
    Outcome<void> UseContent(const ContentLocation& location);
    Outcome<void> RunLoad(detail::OperationState& op);
    Outcome<void> RunInstantiate(const OpPtr& op);
    Outcome<std::shared_ptr<detail::CacheEntry>> Acquire(const CatalogEntry& entry);
    Outcome<std::string> ReadFile(const CatalogEntry& entry) const;
    Outcome<std::shared_ptr<Asset>> BuildAsset(const CatalogEntry& entry, std::string bytes) const;
};

}  // namespace horde::engine
