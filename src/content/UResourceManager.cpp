/*
 * Shares asset loads by key: a request enters the loading table, moves to the loaded table when
 * its load succeeds, and leaves both when it fails or is released. Load starts or joins a request,
 * and OnLoadCompleted settles it and runs the waiting callbacks. Instantiate and OnInstantiated do
 * similar work for a batch of copies, in a table where the request stays until it is released.
 * Completions hold their request weakly and check it against the table, so the tables decide which
 * requests still count. Addresses reported through WriteErrorPath are kept in a list that is
 * rewritten to a JSON file.
 */
#include "content/UResourceManager.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "engine/assets/AssetSystem.h"
#include "foundation/Log.h"
#include "foundation/containers/StringMap.h"

namespace horde::content {

using engine::AssetKind;
using engine::AssetSystem;
using engine::AsyncOperationHandle;
using engine::AsyncOperationStatus;
using engine::Outcome;
using GameFramework::Log;

namespace {

struct ManagerState {
    // A key is in at most one of the loading and loaded tables. Addresses, labels and list keys
    // share both tables, told apart by their text alone.
    StringMap<std::shared_ptr<detail::AssetRequestState>> loadingAssetsDic;
    StringMap<std::shared_ptr<detail::AssetRequestState>> loadedAssetsDic;
    // Holds finished and failed requests too; an entry here blocks another Instantiate for its
    // address.
    StringMap<std::shared_ptr<detail::InstantiateRequestState>> instantiateDic;
    std::vector<std::string> errorPathList;
    std::vector<AssetCallback> testComplete;
    std::filesystem::path dataFolder = ".";
    uint64_t nextSerial = 1;
};

ManagerState& S() {
    static ManagerState state;
    return state;
}

// The request accessors return references, so an empty request needs objects that outlive the
// call; these stand in for the missing state.
const std::string kEmpty;
const std::vector<AssetCallback> kNoCallbacks;
const std::vector<std::shared_ptr<engine::Asset>> kNoAssets;
const std::vector<AsyncOperationHandle> kNoHandles;
const std::optional<std::string> kNoError;
const AsyncOperationHandle kNoHandle;

// Completion callbacks run from the asset system's pump: one that throws must neither skip the
// others nor the bookkeeping after them.
template <typename F>
void Guarded(std::string_view location, F&& f) {
    try {
        f();
    } catch (void*) {
        throw;  // the interpreter's own unwinding, not an error of the callback
    } catch (const std::exception& e) {
        Log::Exception(fmt::format("asset callback of '{0}' failed: {1}", location, e.what()));
    } catch (...) {
        Log::Exception(fmt::format("asset callback of '{0}' failed", location));
    }
}

// Settles the tables before any callback runs. A callback that loads the same key again is
// therefore answered from the loaded table after a success, and starts a fresh load after a
// failure.
void OnLoadCompleted(const std::shared_ptr<detail::AssetRequestState>& st) {
    ManagerState& s = S();
    auto it = s.loadingAssetsDic.find(st->location);
    // Released, aborted, or replaced by a newer request for the key: not ours to finish.
    if (it == s.loadingAssetsDic.end() || it->second != st) return;
    s.loadingAssetsDic.erase(it);
    const bool ok = st->handle.Status() == AsyncOperationStatus::Succeeded;
    if (ok) {
        s.loadedAssetsDic[st->location] = st;
        st->error.reset();
    } else {
        const std::string& e = st->handle.Error();
        // An empty message becomes "failed", because callers tell failure from success by whether
        // error() is set.
        st->error = e.empty() ? std::string("failed") : e;
    }
    // The list is taken out first, so a callback that releases this request or reaches its state
    // cannot disturb the loop.
    std::vector<AssetCallback> callbacks = std::move(st->complete);
    st->complete.clear();
    AssetRequest request(st);
    for (const auto& cb : callbacks) Guarded(st->location, [&] { cb(request); });
    // A failed load is not kept; its handle goes only now, so every callback saw it intact.
    if (!ok && st->handle.IsValid()) st->handle.Release();
}

// Ends the request and runs its callback at most once. Setting finished first makes OnInstantiated
// ignore copies that report later.
void FinishInstantiate(const std::shared_ptr<detail::InstantiateRequestState>& st, std::optional<std::string> error) {
    st->finished = true;
    st->error = std::move(error);
    // Moved to a local so that ReleaseInstanceAsset, which clears st->complete, can be called from
    // inside the callback without destroying the function being run.
    InstantiateCallback cb = std::move(st->complete);
    st->complete = nullptr;
    if (cb) Guarded(st->location, [&] { cb(InstantiateRequest(st)); });
}

// Counts arrivals until the batch is full or one fails. With a count of 3, two successes leave two
// results and no callback; a third success finishes without an error, while a failure finishes
// with one and leaves the two copies in results.
void OnInstantiated(const std::shared_ptr<detail::InstantiateRequestState>& st, const AsyncOperationHandle& op) {
    ManagerState& s = S();
    auto it = s.instantiateDic.find(st->location);
    // Refuses completions of a request that was released or replaced, and those that come after
    // the batch has already failed.
    if (it == s.instantiateDic.end() || it->second != st || st->finished) return;
    if (op.Status() == AsyncOperationStatus::Succeeded) {
        st->results.emplace_back(op.Instance());
        if (static_cast<int>(st->results.size()) >= st->totalCount) FinishInstantiate(st, std::nullopt);
        return;
    }
    // Keep the copies that were made (ReleaseInstanceAsset still destroys them); cancel the rest.
    std::vector<AsyncOperationHandle> kept;
    for (const auto& h : st->handles) {
        if (h.Status() == AsyncOperationStatus::Succeeded && h.IsValid()) {
            kept.push_back(h);
        } else if (h.IsValid()) {
            h.Release();
        }
    }
    st->handles = std::move(kept);
    const std::string& e = op.Error();
    FinishInstantiate(st, e.empty() ? std::string("failed") : e);
}

// Writes a temporary file beside the target and renames it over the target. Being in the same
// folder keeps both on one filesystem, which rename needs in order to replace the file in one
// step.
Outcome<void> WriteFileAtomically(const std::filesystem::path& path, const std::string& text) {
    std::error_code ec;
    // The error code is not examined: if the folder could not be made, the open below fails and
    // reports it.
    std::filesystem::create_directories(path.parent_path(), ec);
    std::filesystem::path tmp = path;
    tmp += ".tmp";
    auto fail = [&](const char* step) -> Outcome<void> {
        // The message is read before unlink, which can overwrite errno.
        std::string why = std::strerror(errno);
        ::unlink(tmp.c_str());
        return engine::Failure{"cannot " + std::string(step) + " '" + path.string() + "': " + why};
    };
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return fail("create");
    size_t written = 0;
    // write may accept only part of the data: of 10 bytes it may take 4, and the next pass offers
    // the remaining 6. An interrupted call is repeated from the same position.
    while (written < text.size()) {
        ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ::close(fd);
            return fail("write");
        }
        written += static_cast<size_t>(n);
    }
    // The data is flushed before the rename, so the final name is not given to contents still
    // waiting to reach the disk.
    if (::fsync(fd) != 0) {
        ::close(fd);
        return fail("flush");
    }
    if (::close(fd) != 0) return fail("close");
    if (::rename(tmp.c_str(), path.c_str()) != 0) return fail("replace");
    return {};
}

}  // namespace

// --- callbacks, lists, requests --------------------------------------------------------------

AssetCallback::AssetCallback(Fn fn, const void* identity) {
    // An empty function gets no body, so the callback tests false and Load does not queue it.
    if (fn) body_ = std::make_shared<const Body>(Body{std::move(fn), identity});
}

// Copies match through their shared body, and two empty callbacks match as well. Bodies made
// separately match only through an equal, non-null identity.
bool AssetCallback::operator==(const AssetCallback& other) const {
    if (body_ == other.body_) return true;
    return body_ && other.body_ && body_->identity && body_->identity == other.body_->identity;
}

// Two lists built from the same addresses get different keys, such as "#list:1" and "#list:2", and
// so load separately.
AssetList::AssetList(std::vector<std::string> addresses) {
    static std::atomic<uint64_t> serial{1};
    // '#' never starts an address or a label of the catalog, so a list key cannot meet one.
    body_ = std::make_shared<const Body>(Body{std::move(addresses), "#list:" + std::to_string(serial++)});
}

const std::string& AssetRequest::location() const { return state_ ? state_->location : kEmpty; }
const AsyncOperationHandle& AssetRequest::handle() const { return state_ ? state_->handle : kNoHandle; }
// Already empty while the callbacks run, since OnLoadCompleted takes the list first.
const std::vector<AssetCallback>& AssetRequest::complete() const { return state_ ? state_->complete : kNoCallbacks; }
const std::optional<std::string>& AssetRequest::error() const { return state_ ? state_->error : kNoError; }
std::shared_ptr<engine::Asset> AssetRequest::Result() const { return state_ ? state_->handle.Result() : nullptr; }
const std::vector<std::shared_ptr<engine::Asset>>& AssetRequest::Results() const {
    return state_ ? state_->handle.Results() : kNoAssets;
}

const std::string& InstantiateRequest::location() const { return state_ ? state_->location : kEmpty; }
const std::vector<AsyncOperationHandle>& InstantiateRequest::handles() const {
    return state_ ? state_->handles : kNoHandles;
}
int InstantiateRequest::totalCount() const { return state_ ? state_->totalCount : 0; }
// Builds a new vector on each call and keeps null entries for destroyed copies, so its size agrees
// with resultCount().
std::vector<engine::GameObject*> InstantiateRequest::results() const {
    std::vector<engine::GameObject*> out;
    if (state_)
        for (const auto& h : state_->results) out.push_back(h.Get());
    return out;
}
size_t InstantiateRequest::resultCount() const { return state_ ? state_->results.size() : 0; }
const std::optional<std::string>& InstantiateRequest::error() const { return state_ ? state_->error : kNoError; }

// --- loading ---------------------------------------------------------------------------------

void UResourceManager::Load(Key kind, std::string_view key, const std::vector<std::string>& addresses,
                            std::optional<AssetKind> filter, AssetCallback complete, AssetProgress progress) {
    ManagerState& s = S();
    if (key.empty()) {
        Log::Error("address is null or empty");
        return;
    }
    // The loaded table is checked before the asset system, so a loaded key is still answered when
    // there is no current system.
    if (auto it = s.loadedAssetsDic.find(key); it != s.loadedAssetsDic.end()) {
        if (complete) complete(AssetRequest(it->second));
        return;
    }
    // Joining adds only the callback: the kind, filter and progress given by the first request
    // stay in force.
    if (auto it = s.loadingAssetsDic.find(key); it != s.loadingAssetsDic.end()) {
        if (complete) it->second->complete.push_back(std::move(complete));
        return;
    }
    AssetSystem* system = AssetSystem::Current();
    if (!system) {
        Log::Error(fmt::format("no asset system to load '{0}'", key));
        return;
    }
    auto st = std::make_shared<detail::AssetRequestState>();
    st->serial = s.nextSerial++;
    st->location = std::string(key);
    if (complete) st->complete.push_back(std::move(complete));
    // Entered before the load exists, so no completion can ever miss it.
    s.loadingAssetsDic[st->location] = st;

    AssetSystem::AssetCallback perAsset;
    if (progress) {
        // Held weakly so that progress stops once nothing keeps the request, and guarded so that a
        // throwing progress function does not break into the asset system's work.
        perAsset = [weak = std::weak_ptr(st), p = std::move(progress)](const std::shared_ptr<engine::Asset>& a) {
            if (auto live = weak.lock()) Guarded(live->location, [&] { p(a); });
        };
    }
    switch (kind) {
        case Key::Address: st->handle = system->LoadAssetAsync(key); break;
        case Key::Label: st->handle = system->LoadAssetsByLabelAsync(key, std::move(perAsset), filter); break;
        case Key::List: st->handle = system->LoadAssetListAsync(addresses, std::move(perAsset), filter); break;
    }
    // Attached only after st->handle is assigned, because OnLoadCompleted reads the status, error
    // and result through it. The weak capture leaves the tables and the callers' requests to
    // decide how long the state lives.
    st->handle.OnCompleted([weak = std::weak_ptr(st)](const AsyncOperationHandle&) {
        if (auto live = weak.lock()) OnLoadCompleted(live);
    });
}

void UResourceManager::LoadAsset(AssetKind type, std::string_view address, AssetCallback complete) {
    // The kind only decides whether the load is allowed. It is not passed on as a filter, so a
    // texture address asked for as Audio still loads and the caller must check the result's type.
    switch (type) {
        case AssetKind::Template:
        case AssetKind::Audio:
        case AssetKind::Texture:
        case AssetKind::Text:
        case AssetKind::SpriteAtlas:
        case AssetKind::Sprite:
        case AssetKind::Material: Load(Key::Address, address, {}, std::nullopt, std::move(complete), nullptr); return;
        default: Log::Info(std::string("unknow asset type: ") + engine::AssetKindName(type)); return;
    }
}

// Finds or starts the request, then waits on its handle. The local st keeps the state alive when
// the completion takes it out of the loading table.
std::shared_ptr<engine::Asset> UResourceManager::LoadSync(std::string_view address) {
    ManagerState& s = S();
    if (address.empty()) {
        Log::Error("address is null or empty");
        return nullptr;
    }
    std::shared_ptr<detail::AssetRequestState> st;
    if (auto it = s.loadedAssetsDic.find(address); it != s.loadedAssetsDic.end()) {
        st = it->second;
    } else if (auto jt = s.loadingAssetsDic.find(address); jt != s.loadingAssetsDic.end()) {
        st = jt->second;
    } else {
        // Started without a callback; the new state is then picked up from the loading table,
        // where Load entered it.
        Load(Key::Address, address, {}, std::nullopt, {}, nullptr);
        auto kt = s.loadingAssetsDic.find(address);
        if (kt == s.loadingAssetsDic.end()) return nullptr;  // refused (logged)
        st = kt->second;
    }
    if (!st->handle.IsDone()) st->handle.WaitForCompletion();  // our completion runs inside
    return st->handle.Result();
}

// Affects only loads in progress; a loaded key is left alone. With callbacks A and B waiting,
// withdrawing A leaves the load running for B, and withdrawing B then cancels it.
void UResourceManager::AbortLoadAsset(std::string_view addressOrLabel, const AssetCallback& complete) {
    ManagerState& s = S();
    if (addressOrLabel.empty()) {
        Log::Error("unload asset with null or empty address");
        return;
    }
    auto it = s.loadingAssetsDic.find(addressOrLabel);
    if (it == s.loadingAssetsDic.end()) return;
    std::shared_ptr<detail::AssetRequestState> st = it->second;
    auto& list = st->complete;
    // Removes the first match only, so a callback queued twice has to be withdrawn twice.
    if (auto cb = std::find(list.begin(), list.end(), complete); cb != list.end()) list.erase(cb);
    // A callback that is not in the list changes nothing while others wait. A load started without
    // callbacks has an empty list, so it goes on to be cancelled.
    if (!list.empty()) return;
    // The entry goes before the handle is released, so a completion arriving during or after the
    // release finds nothing to finish. The local st keeps the state alive in between.
    s.loadingAssetsDic.erase(it);
    if (st->handle.IsValid()) st->handle.Release();
}

void UResourceManager::ReleaseAsset(std::string_view addressOrLabel) {
    ManagerState& s = S();
    if (addressOrLabel.empty()) {
        Log::Error("unload asset with null or empty address");
        return;
    }
    std::shared_ptr<detail::AssetRequestState> st;
    if (auto it = s.loadedAssetsDic.find(addressOrLabel); it != s.loadedAssetsDic.end()) {
        st = it->second;
        s.loadedAssetsDic.erase(it);
    } else if (auto jt = s.loadingAssetsDic.find(addressOrLabel); jt != s.loadingAssetsDic.end()) {
        st = jt->second;
        s.loadingAssetsDic.erase(jt);
    } else {
        return;
    }
    // Requests still held by callers share this state, so they lose the asset too.
    if (st->handle.IsValid()) st->handle.Release();
}

void UResourceManager::ReleaseAssets(const AssetList& list) { ReleaseAsset(list.Key()); }

int UResourceManager::LoadingCount() { return static_cast<int>(S().loadingAssetsDic.size()); }
bool UResourceManager::IsLoading(std::string_view key) { return S().loadingAssetsDic.contains(key); }
bool UResourceManager::IsLoaded(std::string_view key) { return S().loadedAssetsDic.contains(key); }

float UResourceManager::GetAssetLoadingPercentComplete(std::string_view address) {
    ManagerState& s = S();
    if (s.loadedAssetsDic.contains(address)) return 1.0f;
    if (auto it = s.loadingAssetsDic.find(address); it != s.loadingAssetsDic.end())
        return it->second->handle.PercentComplete();
    // Failed keys read 0 as well, because a failure stays in neither table.
    return 0.0f;
}

// --- instances -------------------------------------------------------------------------------

void UResourceManager::Instantiate(std::string_view address, int count, InstantiateCallback complete,
                                   engine::Transform* parent) {
    ManagerState& s = S();
    if (address.empty()) {
        Log::Error("address is null or empty");
        return;
    }
    // Finished and failed requests are refused here too, so trying again after a failure needs
    // ReleaseInstanceAsset first.
    if (s.instantiateDic.contains(address)) {
        Log::Info("already exit instanited Prefab with address {0}", address);
        return;
    }
    AssetSystem* system = AssetSystem::Current();
    if (!system) {
        Log::Error(fmt::format("no asset system to instantiate '{0}'", address));
        return;
    }
    auto st = std::make_shared<detail::InstantiateRequestState>();
    st->location = std::string(address);
    // A negative count is treated as 0.
    st->totalCount = std::max(count, 0);
    st->complete = std::move(complete);
    s.instantiateDic[st->location] = st;
    // The callback runs before Instantiate returns, and the empty request still holds the address
    // until it is released.
    if (st->totalCount == 0) {  // nothing to wait for
        FinishInstantiate(st, std::nullopt);
        return;
    }
    for (int i = 0; i < st->totalCount; ++i) {
        AsyncOperationHandle h = system->InstantiateAsync(address, parent, false);
        // Listed before its completion is attached, since a failure walks this list to decide
        // which copies to keep and which to cancel.
        st->handles.push_back(h);
        h.OnCompleted([weak = std::weak_ptr(st)](const AsyncOperationHandle& op) {
            if (auto live = weak.lock()) OnInstantiated(live, op);
        });
    }
}

void UResourceManager::ReleaseInstanceAsset(std::string_view address) {
    ManagerState& s = S();
    auto it = s.instantiateDic.find(address);
    if (it == s.instantiateDic.end()) return;
    std::shared_ptr<detail::InstantiateRequestState> st = it->second;
    s.instantiateDic.erase(it);
    // Anyone still holding an InstantiateRequest keeps this state, so it is marked finished and
    // emptied as well as removed from the table. The location and total count remain readable.
    st->finished = true;
    st->complete = nullptr;
    // Releasing a made copy's handle destroys the copy; a pending one is cancelled.
    for (const auto& h : st->handles)
        if (h.IsValid()) h.Release();
    st->handles.clear();
    st->results.clear();
}

InstantiateRequest UResourceManager::GetInstantiateRequest(std::string_view address) {
    ManagerState& s = S();
    auto it = s.instantiateDic.find(address);
    return it == s.instantiateDic.end() ? InstantiateRequest() : InstantiateRequest(it->second);
}

// --- failed addresses ------------------------------------------------------------------------

Outcome<void> UResourceManager::WriteErrorPath(std::string_view address) {
    ManagerState& s = S();
    // A known address returns success without touching the file.
    if (std::find(s.errorPathList.begin(), s.errorPathList.end(), address) != s.errorPathList.end()) return {};
    s.errorPathList.emplace_back(address);
    Log::Error("CC Error Path:{0}", address);
    // The whole list is written each time, in the order the addresses were first reported: "a" and
    // then "b" gives ["a","b"].
    nlohmann::json list = s.errorPathList;
    // Bytes that are not valid UTF-8 are replaced; with the default handler dump would throw on
    // them.
    std::string text = list.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    Outcome<void> written = WriteFileAtomically(ErrorFilePath(), text);
    if (!written) Log::Error(written.error());
    return written;
}

const std::vector<std::string>& UResourceManager::ErrorPaths() { return S().errorPathList; }
void UResourceManager::SetDataFolder(std::filesystem::path folder) { S().dataFolder = std::move(folder); }
const std::filesystem::path& UResourceManager::DataFolder() { return S().dataFolder; }
std::filesystem::path UResourceManager::ErrorFilePath() { return S().dataFolder / "GameAsset" / "ErrorData.json"; }

// --- test hooks ------------------------------------------------------------------------------

void UResourceManager::LoadText(std::string_view /*address*/, AssetCallback complete) {
    if (complete) S().testComplete.push_back(std::move(complete));
}

void UResourceManager::Notify() {
    // Taken out before the calls, so a callback that calls LoadText is kept for the next Notify
    // instead of growing the list being walked.
    std::vector<AssetCallback> callbacks = std::move(S().testComplete);
    S().testComplete.clear();
    Log::Info("notify: " + std::to_string(callbacks.size()));
    AssetRequest empty;
    for (const auto& cb : callbacks) cb(empty);
}

// Assigns in place, so references obtained from S() stay valid. The data folder returns to "." and
// the recorded addresses are dropped, but the counter behind the list keys goes on. Loads still
// running find no entry when they complete and do nothing.
void UResourceManager::ResetForTests() { S() = ManagerState{}; }

}  // namespace horde::content
