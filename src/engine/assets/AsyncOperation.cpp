/*
 * Reads the shared state behind a handle and passes waiting, releasing and late callbacks on to
 * the asset system. An empty handle answers its queries with neutral values instead of failing.
 * The state refers to the system through a reference that is locked for each call, so a handle
 * that outlives the system still reports its last state, while requests that need the system do
 * nothing.
 */
#include "engine/assets/AsyncOperation.h"

#include "engine/assets/AssetSystemImpl.h"
#include "engine/core/Debug.h"

namespace horde::engine {

namespace {
// The accessors below return references, so an empty handle needs objects that live as long as the
// program to refer to.
const std::string kEmpty;
const std::vector<std::shared_ptr<Asset>> kNoAssets;
const std::vector<std::string> kNoNames;
const std::vector<ResourceLocator> kNoLocators;
}  // namespace

// Stricter than the queries below: after a release they still read the state, while this already
// answers false.
bool AsyncOperationHandle::IsValid() const { return state_ && !state_->released; }
bool AsyncOperationHandle::IsDone() const { return state_ && state_->done; }
AsyncOperationStatus AsyncOperationHandle::Status() const {
    return state_ ? state_->status : AsyncOperationStatus::None;
}
float AsyncOperationHandle::PercentComplete() const { return state_ ? state_->progress.load() : 0.0f; }
const std::string& AsyncOperationHandle::Error() const { return state_ ? state_->error : kEmpty; }
// An empty handle also reports Initialize, so the kind alone does not prove that there is an
// operation.
OperationKind AsyncOperationHandle::Kind() const { return state_ ? state_->kind : OperationKind::Initialize; }
const std::string& AsyncOperationHandle::Key() const { return state_ ? state_->key : kEmpty; }
std::shared_ptr<Asset> AsyncOperationHandle::Result() const { return state_ ? state_->result : nullptr; }
const std::vector<std::shared_ptr<Asset>>& AsyncOperationHandle::Results() const {
    return state_ ? state_->results : kNoAssets;
}
GameObject* AsyncOperationHandle::Instance() const { return state_ ? state_->instance.Get() : nullptr; }
const std::vector<std::string>& AsyncOperationHandle::CatalogNames() const {
    return state_ ? state_->catalogNames : kNoNames;
}
const std::vector<ResourceLocator>& AsyncOperationHandle::Locators() const {
    return state_ ? state_->locators : kNoLocators;
}
int64_t AsyncOperationHandle::DownloadSize() const { return state_ ? state_->downloadSize : 0; }
uint64_t AsyncOperationHandle::Id() const { return state_ ? state_->id : 0; }

void AsyncOperationHandle::OnCompleted(Callback callback) const {
    if (!state_ || !callback || state_->released) return;
    if (!state_->done) {
        state_->callbacks.push_back(std::move(callback));
        return;
    }
    // Already done: still never inside this call.
    if (auto system = state_->system.lock()) {
        // The state is queued with the callback, so the operation stays alive until the pump has
        // run it, even if the caller drops every handle.
        system->late.emplace_back(state_, std::move(callback));
        system->SchedulePump();
    }
}

AsyncOperationStatus AsyncOperationHandle::WaitForCompletion() const {
    if (!state_) return AsyncOperationStatus::None;
    // With the system gone there is nothing to wait for, and the status is returned as it stands:
    // None for an operation that never finished.
    if (auto system = state_->system.lock()) system->Wait(state_);
    return state_->status;
}

void AsyncOperationHandle::Release() const {
    if (!state_) {
        Debug::LogWarning("release of an empty asset operation handle");
        return;
    }
    if (auto system = state_->system.lock()) system->Release(state_);
}

}  // namespace horde::engine
