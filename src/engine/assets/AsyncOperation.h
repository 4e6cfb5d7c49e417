#pragma once
// Handles of the asset system's operations. A handle is a shared view of one operation: copies
// see the same status and results. An operation completes on the main thread, never inside the
// call that started it: in a later frame (the asset system pumps from the world's main-thread
// queue), or at once through WaitForCompletion.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/Asset.h"
#include "engine/assets/CatalogUpdateProvider.h"
#include "engine/core/GameObject.h"

namespace horde::engine {

enum class AsyncOperationStatus : uint8_t { None = 0, Succeeded = 1, Failed = 2 };

enum class OperationKind : uint8_t {
    Initialize,
    LoadAsset,       // one address
    LoadAssets,      // a label or a list of addresses
    Instantiate,
    CheckCatalogs,
    UpdateCatalogs,
    DownloadSize,
    Download,
};

namespace detail {
struct OperationState;
}

class AsyncOperationHandle {
public:
    using Callback = std::function<void(const AsyncOperationHandle&)>;

    AsyncOperationHandle() = default;
    explicit AsyncOperationHandle(std::shared_ptr<detail::OperationState> state) : state_(std::move(state)) {}

    // False for an empty handle and once the operation was released.
    bool IsValid() const;
    bool IsDone() const;
    AsyncOperationStatus Status() const;  // None until done
    float PercentComplete() const;        // 0 to 1; 1 once done
    const std::string& Error() const;     // empty unless Failed
    OperationKind Kind() const;
    const std::string& Key() const;       // the address, label or first key it was made for

    // LoadAsset: the asset. Null until done and on failure.
    std::shared_ptr<Asset> Result() const;
    template <typename T>
    std::shared_ptr<T> ResultAs() const {
        return std::dynamic_pointer_cast<T>(Result());
    }
    // LoadAssets: the assets in catalog order (label) or list order.
    const std::vector<std::shared_ptr<Asset>>& Results() const;
    // Instantiate: the instance; null once destroyed.
    GameObject* Instance() const;
    // CheckCatalogs: the catalogs to update. UpdateCatalogs: their locators. DownloadSize: bytes.
    const std::vector<std::string>& CatalogNames() const;
    const std::vector<ResourceLocator>& Locators() const;
    int64_t DownloadSize() const;

    // Called on the main thread when the operation completes, in the order added; on a handle
    // already done, in a later frame. Never called for an operation released before it completed.
    void OnCompleted(Callback callback) const;

    // Completes the operation now (a held one too), running its callbacks before returning. A
    // remote operation blocks until its worker is done.
    AsyncOperationStatus WaitForCompletion() const;

    // Gives the operation's assets back (see AssetSystem::Release).
    void Release() const;

    uint64_t Id() const;
    bool operator==(const AsyncOperationHandle& o) const { return state_ == o.state_; }
    const std::shared_ptr<detail::OperationState>& state() const { return state_; }

private:
    std::shared_ptr<detail::OperationState> state_;
};

}  // namespace horde::engine
