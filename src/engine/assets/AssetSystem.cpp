/*
 * Turns each request into a shared operation state that waits in a pending list until a pump, or a
 * caller that waits, completes it. Local kinds do their work at completion. Remote kinds do it
 * earlier, through a provider and usually on the worker thread, and leave a result for the main
 * thread to pick up. Completion sets the final status first and then runs the callbacks, which may
 * release operations, start new ones or destroy the system, so the loops here work on copies. Two
 * locks matter: one per operation for the worker's result, and one per provider slot so that
 * provider calls never overlap.
 */
#include "engine/assets/AssetSystem.h"

#include <algorithm>
#include <exception>

#include "engine/assets/AssetSystemImpl.h"
#include "engine/core/Debug.h"
#include "engine/core/World.h"

namespace horde::engine {

using detail::OperationState;
using detail::WorkerResult;

namespace {

// The system constructed last. Each system remembers the one before it in previous_ and puts that
// back if it is still current when destroyed.
AssetSystem* g_current = nullptr;

// Runs a callback and logs whatever it throws, so one failing callback neither stops the ones
// after it nor leaves the operation half completed.
template <typename F>
void Guarded(F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        Debug::LogException(std::string("asset callback failed: ") + e.what());
    } catch (...) {
        Debug::LogException("asset callback failed");
    }
}

}  // namespace

// --- worker ------------------------------------------------------------------------------------

namespace detail {

// Sets the flag under the lock so the thread cannot miss it between testing its condition and
// going to sleep. A job already running is finished before the join returns; jobs still queued are
// dropped.
Worker::~Worker() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

// The thread starts with the first job, so a worker that gets none costs no thread. It is started
// under the lock, and Run has to take the same lock before it looks at the queue.
void Worker::Post(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
        if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
    }
    wake_.notify_one();
}

void Worker::Run() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
            // Stopping is tested before the queue, so remaining jobs do not delay the join.
            if (stop_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // Runs with the lock released, so Post does not block the main thread for the length of a
        // job. An exception leaving this function would end the process.
        job();  // jobs catch everything themselves
    }
}

}  // namespace detail

// --- operations --------------------------------------------------------------------------------

AssetSystem::Impl::OpPtr AssetSystem::Impl::NewOp(OperationKind kind, std::string key) {
    auto op = std::make_shared<OperationState>();
    op->id = nextId++;
    op->kind = kind;
    op->key = std::move(key);
    // A weak link: a handle kept by a caller does not keep the system alive, and the pending list
    // and its operations form no ownership cycle.
    op->system = weak_from_this();
    op->held = holdNew;
    return op;
}

// Puts the operation at the end of the pending list and asks for a pump. A held one asks for none;
// Resume or Fail does that later.
AsyncOperationHandle AssetSystem::Impl::Enqueue(OpPtr op) {
    pending.push_back(op);
    if (!op->held) SchedulePump();
    return AsyncOperationHandle(std::move(op));
}

// Wraps the job so that its result or its exception ends up in workerResult, then queues the
// operation like any other. The wrapper shares ownership of the operation and the provider slot,
// so both outlive a release or a provider change while the job is queued or running.
AsyncOperationHandle AssetSystem::Impl::StartRemote(OperationKind kind, std::string key, RemoteJob job) {
    OpPtr op = NewOp(kind, std::move(key));
    op->remote = true;
    auto work = [op, slot = provider, job = std::move(job)] {
        WorkerResult r;
        // An operation released while its job was still queued skips the provider call altogether.
        if (op->cancelled) {
            r.failed = true;
            r.error = "released before it ran";
        } else {
            try {
                // The same lock is taken by commit and discard on the main thread, so they wait
                // for a running job to end.
                std::lock_guard lock(slot->mutex);
                job(*slot->provider, r, *op);
            } catch (const std::exception& e) {
                r.failed = true;
                r.error = e.what();
            } catch (...) {
                r.failed = true;
                r.error = "unknown failure";
            }
        }
        {
            // Result and flag change together under the lock, so whoever sees workerFinished set
            // also sees the complete result.
            std::lock_guard lock(op->workerMutex);
            op->workerResult = std::move(r);
            op->workerFinished = true;
        }
        op->workerDone.notify_all();
    };
    // A local provider is called right here, inside the starting call. Only the result is stored;
    // the callbacks still wait for Complete.
    if (provider->provider && provider->provider->IsLocal()) {
        work();
    } else {
        if (!worker) worker = std::make_unique<detail::Worker>();
        worker->Post(std::move(work));
    }
    return Enqueue(std::move(op));
}

// Posts at most one pump per queue. A queue from the definition uses serial 0; otherwise the
// world's serial tells whether the posted pump belongs to the current world. If a pump was posted
// in world 3 and world 4 is now current, 3 differs from 4 and a new pump goes to the new queue.
void AssetSystem::Impl::SchedulePump() {
    MainThreadQueue* queue = def.queue;
    uint64_t serial = 0;
    if (!queue) {
        World* world = World::Current();
        if (!world) return;  // nobody drains: Pump() by hand
        queue = &world->mainThread();
        serial = world->serial();
    }
    if (pumpPosted && postedWorld == serial) return;
    pumpPosted = true;
    postedWorld = serial;
    // The queue may outlive the system, so the posted job holds a weak pointer and does nothing
    // once the system is gone.
    queue->Post([weak = weak_from_this()] {
        if (auto self = weak.lock()) self->Pump();
    });
}

// Tells whether an operation can complete now without blocking. Local ones can at once, remote
// ones when the worker has finished, and an injected error does not wait for the worker.
bool AssetSystem::Impl::Ready(OperationState& op) {
    if (op.done || op.released || op.held) return false;
    if (!op.remote || op.injectedError) return true;
    std::lock_guard lock(op.workerMutex);
    return op.workerFinished;
}

void AssetSystem::Impl::Pump() {
    // Cleared before any callback runs, so that an operation started by a callback can post the
    // next pump.
    pumpPosted = false;
    auto self = shared_from_this();  // a callback may destroy the system
    // Callbacks can add to or remove from the pending list, which would break a loop over it.
    // Working from a copy also leaves operations started by a callback for a later pump.
    std::vector<OpPtr> due;
    for (const auto& op : pending)
        if (Ready(*op)) due.push_back(op);
    for (const auto& op : due)
        if (Ready(*op)) Complete(op);  // an earlier callback may have waited for or released it
    // Complete leaves the operation in the list, so finished ones are removed here in one pass.
    std::erase_if(pending, [](const OpPtr& op) { return op->done || op->released; });

    // Taken out first, so an entry added by one of these callbacks waits for the next pump instead
    // of growing the list being walked.
    auto lateNow = std::move(late);
    late.clear();
    for (auto& entry : lateNow) {  // no structured binding: clang 14 cannot capture one
        const OpPtr& op = entry.first;
        if (op->released) continue;
        AsyncOperationHandle h(op);
        Guarded([&] { entry.second(h); });
    }
    // Remote work finishes on its own thread: look again next frame.
    bool waiting = std::any_of(pending.begin(), pending.end(),
                               [](const OpPtr& op) { return op->remote && !op->held && !op->done; });
    // Held operations do not count as waiting; otherwise one held remote operation would post a
    // pump each frame for nothing.
    if (waiting || !late.empty()) SchedulePump();
}

// Settles the outcome, records it, then calls back: an injected error wins over a finished worker
// result, which is read before any local work is considered. Callers make sure the operation is
// not done and that remote work has finished or an error was injected.
void AssetSystem::Impl::Complete(const OpPtr& op) {
    Outcome<void> outcome;
    if (op->injectedError) {
        outcome = Failure{*op->injectedError};
    } else if (op->remote) {
        WorkerResult r;
        {
            std::lock_guard lock(op->workerMutex);
            r = std::move(op->workerResult);
        }
        if (r.failed) {
            outcome = Failure{r.error};
        } else {
            op->catalogNames = std::move(r.names);
            op->locators = std::move(r.locators);
            op->downloadSize = r.size;
        }
    } else {
        switch (op->kind) {
            case OperationKind::Initialize:
                // Initialisation reports its failure through initError rather than a return value,
                // so the message is turned into an outcome here.
                EnsureInitialized();
                if (!initError.empty()) outcome = Failure{initError};
                break;
            case OperationKind::LoadAsset:
            case OperationKind::LoadAssets: outcome = RunLoad(*op); break;
            case OperationKind::Instantiate: outcome = RunInstantiate(op); break;
            case OperationKind::UpdateCatalogs: outcome = Failure{"no content update source is configured"}; break;
            case OperationKind::CheckCatalogs:
            case OperationKind::DownloadSize:
            case OperationKind::Download: break;  // no provider: nothing to update or download
        }
    }
    // Set before the callbacks run: they see the final state, and a callback that waits for this
    // same operation returns at once instead of completing it twice.
    op->done = true;
    op->held = false;
    op->progress = 1;
    if (outcome) {
        op->status = AsyncOperationStatus::Succeeded;
    } else {
        op->status = AsyncOperationStatus::Failed;
        op->error = outcome.error();
    }
    if (outcome && op->perAsset) {
        auto results = op->results;  // a callback may release the operation
        for (const auto& asset : results) {
            // Releasing the operation from a callback stops the remaining per-asset calls and the
            // completion callbacks too.
            if (op->released) return;
            Guarded([&] { op->perAsset(asset); });
        }
    }
    // Moved out so that a callback which releases the operation does not destroy the function
    // being run when Release clears the list.
    auto callbacks = std::move(op->callbacks);
    op->callbacks.clear();
    AsyncOperationHandle h(op);
    for (auto& cb : callbacks) {
        if (op->released) return;
        Guarded([&] { cb(h); });
    }
}

void AssetSystem::Impl::Unpend(const OpPtr& op) {
    std::erase(pending, op);
}

// Completes the operation inside this call, callbacks included. A remote one blocks the caller
// until the worker signals, unless an error was injected.
void AssetSystem::Impl::Wait(const OpPtr& op) {
    if (op->done || op->released) return;
    // Waiting overrides a hold; a held operation completes here as well.
    op->held = false;
    if (op->remote && !op->injectedError) {
        std::unique_lock lock(op->workerMutex);
        op->workerDone.wait(lock, [&] { return op->workerFinished; });
    }
    // Keeps the internals alive through Unpend even if a callback destroys the system.
    auto self = shared_from_this();
    Complete(op);
    Unpend(op);
}

// Gives back one reference per entry in the operation's list. With two loads of one address, the
// first release takes the count from 2 to 1 and keeps the asset cached; the second reaches 0 and
// removes it. The cache slot is erased only if it still holds this very entry, so a different
// entry under the same address is left alone.
void AssetSystem::Impl::ReleaseRefs(OperationState& op) {
    for (const auto& entry : op.refs) {
        if (--entry->refs > 0) continue;
        auto it = cache.find(entry->address);
        if (it != cache.end() && it->second == entry) cache.erase(it);
    }
    op.refs.clear();
}

void AssetSystem::Impl::Release(const OpPtr& op) {
    if (op->released) {
        Debug::LogWarning("asset operation '" + op->key + "' was already released");
        return;
    }
    op->released = true;
    op->callbacks.clear();
    // A pending operation has no references or instance to give back yet. The flag tells the
    // worker to skip or stop the job.
    if (!op->done) {
        op->cancelled = true;
        Unpend(op);
        return;
    }
    // The id is taken from the object, so the map entry goes before the object is destroyed.
    // Without a live object there is nothing to destroy, but the references below are still given
    // back.
    if (GameObject* go = op->instance.Get()) {
        instances.erase(go->Id().Packed());
        go->world()->Destroy(go);
    }
    op->instance.Reset();
    ReleaseRefs(*op);
    op->result.reset();
    op->results.clear();
}

// --- the public face -----------------------------------------------------------------------------

AssetSystem::AssetSystem(AssetSystemDef def) : impl_(std::make_shared<Impl>()) {
    impl_->def = std::move(def);
    // The slot exists from the start, so code here tests only the provider inside it, not the slot
    // pointer.
    impl_->provider = std::make_shared<detail::ProviderSlot>();
    previous_ = g_current;
    g_current = this;
}

AssetSystem::~AssetSystem() {
    // Must come before the join: a running download polls this flag through its progress callback,
    // and without it the destructor would wait for the whole transfer.
    for (const auto& op : impl_->pending) op->cancelled = true;
    impl_->worker.reset();  // joins: a remote job sees its operation cancelled and stops
    if (g_current == this) g_current = previous_;
}

AssetSystem* AssetSystem::Current() { return g_current; }
const std::filesystem::path& AssetSystem::contentFolder() const { return impl_->def.contentFolder; }

AsyncOperationHandle AssetSystem::InitializeAsync() {
    return impl_->Enqueue(impl_->NewOp(OperationKind::Initialize, ""));
}

// A failed initialisation is not reported here; InitializeAsync delivers the message.
const ContentCatalog& AssetSystem::Catalog() {
    impl_->EnsureInitialized();
    return impl_->catalog;
}

AsyncOperationHandle AssetSystem::LoadAssetAsync(std::string_view address, std::optional<AssetKind> kind) {
    auto op = impl_->NewOp(OperationKind::LoadAsset, std::string(address));
    op->kindFilter = kind;
    return impl_->Enqueue(std::move(op));
}

AsyncOperationHandle AssetSystem::LoadAssetsByLabelAsync(std::string_view label, AssetCallback perAsset,
                                                         std::optional<AssetKind> kind) {
    auto op = impl_->NewOp(OperationKind::LoadAssets, std::string(label));
    op->byLabel = true;
    op->perAsset = std::move(perAsset);
    op->kindFilter = kind;
    return impl_->Enqueue(std::move(op));
}

AsyncOperationHandle AssetSystem::LoadAssetListAsync(std::vector<std::string> addresses, AssetCallback perAsset,
                                                     std::optional<AssetKind> kind) {
    // The first address serves as the key that names the operation in messages. It is copied
    // before the list is moved away on the next line.
    auto op = impl_->NewOp(OperationKind::LoadAssets, addresses.empty() ? std::string() : addresses.front());
    op->addresses = std::move(addresses);
    op->perAsset = std::move(perAsset);
    op->kindFilter = kind;
    return impl_->Enqueue(std::move(op));
}

AsyncOperationHandle AssetSystem::InstantiateAsync(std::string_view address, Transform* parent,
                                                   bool worldPositionStays) {
    auto op = impl_->NewOp(OperationKind::Instantiate, std::string(address));
    op->parent = parent;
    // Kept apart from the handle so that a parent destroyed before completion can be told from no
    // parent at all.
    op->hasParent = parent != nullptr;
    op->worldPositionStays = worldPositionStays;
    return impl_->Enqueue(std::move(op));
}

// Finds the operation by the object's packed id. The map holds weak pointers, so an entry whose
// operation is gone or already released gives false, and the entry is dropped either way.
bool AssetSystem::ReleaseInstance(GameObject* instance) {
    if (!instance) return false;
    auto it = impl_->instances.find(instance->Id().Packed());
    if (it == impl_->instances.end()) return false;
    auto op = it->second.lock();
    impl_->instances.erase(it);
    if (!op || op->released) return false;
    impl_->Release(op);
    return true;
}

void AssetSystem::Release(const AsyncOperationHandle& handle) {
    handle.Release();  // through the system that made it, whichever that is
}

int AssetSystem::RefCount(std::string_view address) const {
    // The map's transparent comparison lets a string view be looked up without building a string.
    auto it = impl_->cache.find(address);
    return it == impl_->cache.end() ? 0 : it->second->refs;
}

size_t AssetSystem::LoadedCount() const { return impl_->cache.size(); }
size_t AssetSystem::PendingCount() const { return impl_->pending.size(); }

void AssetSystem::Pump() { impl_->Pump(); }

// --- content updates ---------------------------------------------------------------------------

void AssetSystem::SetUpdateProvider(std::shared_ptr<CatalogUpdateProvider> provider) {
    // Only a warning: the new provider is still installed and serves later update calls.
    if (impl_->initialized)
        Debug::LogWarning("content: the update provider was installed after the content was chosen");
    // A fresh slot: jobs already queued keep the provider they were made with.
    auto slot = std::make_shared<detail::ProviderSlot>();
    slot->provider = std::move(provider);
    impl_->provider = std::move(slot);
}

AsyncOperationHandle AssetSystem::CheckForCatalogUpdates() {
    // With no provider this becomes a plain operation that succeeds with an empty list of names.
    if (!impl_->provider->provider) return impl_->Enqueue(impl_->NewOp(OperationKind::CheckCatalogs, ""));
    return impl_->StartRemote(OperationKind::CheckCatalogs, "",
                              [](CatalogUpdateProvider& p, WorkerResult& r, OperationState&) {
                                  // Remote jobs may run on the worker thread, so they write to the
                                  // result and leave the operation's main-thread fields to
                                  // Complete.
                                  auto names = p.CheckForUpdates();
                                  if (!names) {
                                      r.failed = true;
                                      r.error = names.error();
                                  } else {
                                      r.names = std::move(names).value();
                                  }
                              });
}

AsyncOperationHandle AssetSystem::UpdateCatalogs(std::vector<std::string> catalogNames) {
    std::string key = catalogNames.empty() ? std::string() : catalogNames.front();
    // Unlike the other three update calls, this one fails without a provider.
    if (!impl_->provider->provider) return impl_->Enqueue(impl_->NewOp(OperationKind::UpdateCatalogs, key));
    return impl_->StartRemote(OperationKind::UpdateCatalogs, key,
                              [names = std::move(catalogNames)](CatalogUpdateProvider& p, WorkerResult& r,
                                                                OperationState&) {
                                  auto locators = p.UpdateCatalogs(names);
                                  if (!locators) {
                                      r.failed = true;
                                      r.error = locators.error();
                                  } else {
                                      r.locators = std::move(locators).value();
                                  }
                              });
}

AsyncOperationHandle AssetSystem::GetDownloadSizeAsync(std::vector<std::string> keys) {
    std::string key = keys.empty() ? std::string() : keys.front();
    // Without a provider the operation succeeds and the size keeps its initial 0.
    if (!impl_->provider->provider) return impl_->Enqueue(impl_->NewOp(OperationKind::DownloadSize, key));
    return impl_->StartRemote(OperationKind::DownloadSize, key,
                              [keys = std::move(keys)](CatalogUpdateProvider& p, WorkerResult& r, OperationState&) {
                                  auto size = p.DownloadSize(keys);
                                  if (!size) {
                                      r.failed = true;
                                      r.error = size.error();
                                  } else {
                                      r.size = size.value();
                                  }
                              });
}

AsyncOperationHandle AssetSystem::DownloadDependenciesAsync(std::vector<std::string> keys) {
    std::string key = keys.empty() ? std::string() : keys.front();
    if (!impl_->provider->provider) return impl_->Enqueue(impl_->NewOp(OperationKind::Download, key));
    return impl_->StartRemote(OperationKind::Download, key,
                              [keys = std::move(keys)](CatalogUpdateProvider& p, WorkerResult& r, OperationState& op) {
                                  auto done = p.Download(keys, [&op](float f) {
                                      // Progress outside 0 to 1 is ignored, NaN included since it
                                      // fails both comparisons: after 0.4, a report of 1.2 leaves
                                      // 0.4 in place. Returning false asks the provider to stop.
                                      if (f >= 0 && f <= 1) op.progress = f;
                                      return !op.cancelled.load();
                                  });
                                  if (!done) {
                                      r.failed = true;
                                      r.error = done.error();
                                  }
                              });
}

// Runs entirely on the calling thread: commit the staged content, switch to it, then notify. Any
// failure returns before the subscribers are told.
Outcome<void> AssetSystem::CommitCatalogUpdate() {
    auto slot = impl_->provider;
    if (!slot->provider) return Failure{"no content update source is configured"};
    impl_->EnsureInitialized();
    Outcome<ContentLocation> location = Failure{"not committed"};
    {
        // Held for the provider call alone. A subscriber may start an operation on a local
        // provider, which takes this same non-recursive mutex on this same thread and would
        // deadlock if it were still held.
        std::lock_guard lock(slot->mutex);
        location = slot->provider->Commit();
    }
    if (!location) return Failure{location.error()};
    Outcome<void> used = impl_->UseContent(location.value());
    if (!used) return used;
    // The switch worked, so a failure from an earlier initialisation no longer applies to later
    // operations.
    impl_->initError.clear();
    // Because the round runs on a copy, a subscriber removed during it is still called this time.
    auto subscribers = impl_->contentChanged;  // a subscriber may unsubscribe
    for (auto& [token, fn] : subscribers) Guarded(fn);
    return {};
}

void AssetSystem::DiscardCatalogUpdate() {
    auto slot = impl_->provider;
    if (!slot->provider) return;
    std::lock_guard lock(slot->mutex);
    slot->provider->Discard();
}

// Tokens count up from 1 and are not reused after unsubscribing, so an old token cannot remove a
// newer subscriber.
int AssetSystem::SubscribeContentChanged(std::function<void()> callback) {
    int token = impl_->nextToken++;
    impl_->contentChanged.emplace_back(token, std::move(callback));
    return token;
}

void AssetSystem::UnsubscribeContentChanged(int token) {
    std::erase_if(impl_->contentChanged, [token](const auto& p) { return p.first == token; });
}

// --- test controls -----------------------------------------------------------------------------

void AssetSystem::HoldOperations(bool hold) { impl_->holdNew = hold; }

// Delays completion only; a remote job that was already posted keeps running and its result waits.
void AssetSystem::Hold(const AsyncOperationHandle& handle) {
    if (auto& op = handle.state(); op && !op->done && !op->released) op->held = true;
}

void AssetSystem::Resume(const AsyncOperationHandle& handle) {
    auto& op = handle.state();
    if (!op || op->done || op->released || !op->held) return;
    op->held = false;
    impl_->SchedulePump();
}

// Records the error and lets the next pump deliver it. For a remote operation this does not wait
// for the worker, whose result is then ignored.
void AssetSystem::Fail(const AsyncOperationHandle& handle, std::string error) {
    auto& op = handle.state();
    if (!op || op->done || op->released) return;
    op->injectedError = error.empty() ? std::string("failed") : std::move(error);
    op->held = false;
    impl_->SchedulePump();
}

void AssetSystem::SetProgress(const AsyncOperationHandle& handle, float fraction) {
    auto& op = handle.state();
    // Written as a negated comparison so that NaN is rejected along with negative values; a
    // fraction of 1.5 is stored as 1.
    if (!op || op->done || !(fraction >= 0)) return;
    op->progress = std::min(fraction, 1.0f);
}

// Follows the pending list, so the handles come out in creation order.
std::vector<AsyncOperationHandle> AssetSystem::HeldOperations() const {
    std::vector<AsyncOperationHandle> out;
    for (const auto& op : impl_->pending)
        if (op->held) out.emplace_back(op);
    return out;
}

}  // namespace horde::engine
