#include "content/HotUpdateModule.h"

#include <memory>

#include "content/RemoteContentUpdater.h"
#include "engine/assets/AssetSystem.h"
#include "foundation/Log.h"
#include "shell/GameLauncher.h"

namespace horde::content {

using engine::AssetSystem;
using engine::AsyncOperationHandle;
using engine::AsyncOperationStatus;
using GameFramework::Log;

namespace {

bool Succeeded(const AsyncOperationHandle& h) { return h.Status() == AsyncOperationStatus::Succeeded; }

void LogFailure(const std::string& reason) {
    Log::Error("content update failed: {0}; keeping the local content", reason);
}

}  // namespace

void HotUpdateModule::Initialize() {
    AssetSystem* assets = AssetSystem::Current();
    GameLauncher* launcher = GameLauncher::Instance();
    if (!assets || !launcher) {
        LogFailure(assets ? "no launcher to run on" : "no asset system");
        CheckComplete();
        return;
    }
    if (settings_.localContent.empty()) settings_.localContent = assets->contentFolder();
    assets->SetUpdateProvider(std::make_shared<RemoteContentUpdater>(settings_));
    if (settings_.remote.empty()) Log::Info("content update: no remote content is configured, nothing to do");
    resourceCheckIterator = launcher->StartCoroutine(ResourceCheck());
}

engine::Routine HotUpdateModule::ResourceCheck() {
    AssetSystem* assets = AssetSystem::Current();
    auto wait = [](const AsyncOperationHandle& h) -> bool { return !h.IsDone() && h.IsValid(); };

    AsyncOperationHandle init = assets->InitializeAsync();
    while (wait(init)) co_await engine::NextFrame{};
    init.Release();

    AsyncOperationHandle check = assets->CheckForCatalogUpdates();
    while (wait(check)) co_await engine::NextFrame{};
    if (!Succeeded(check)) LogFailure(check.Error());

    if (Succeeded(check) && !check.CatalogNames().empty()) {
        AsyncOperationHandle update = assets->UpdateCatalogs(check.CatalogNames());
        while (wait(update)) co_await engine::NextFrame{};
        bool ok = Succeeded(update);
        if (!ok) LogFailure(update.Error());

        for (size_t i = 0; ok && i < update.Locators().size(); ++i) {
            const auto keys = update.Locators()[i].keys;
            AsyncOperationHandle size = assets->GetDownloadSizeAsync(keys);
            while (wait(size)) co_await engine::NextFrame{};
            if (!Succeeded(size)) {
                LogFailure(size.Error());
                ok = false;
            } else if (size.DownloadSize() > 0) {
                AsyncOperationHandle download = assets->DownloadDependenciesAsync(keys);
                while (wait(download)) co_await engine::NextFrame{};
                if (!Succeeded(download)) {
                    LogFailure(download.Error());
                    ok = false;
                }
                download.Release();
            }
            size.Release();
        }

        if (ok) {
            if (engine::Outcome<void> switched = assets->CommitCatalogUpdate(); switched) {
                contentChanged_ = true;
                Log::Info("content update: the remote content is in use");
            } else {
                LogFailure(switched.error());
                assets->DiscardCatalogUpdate();
            }
        } else {
            assets->DiscardCatalogUpdate();
        }
        update.Release();
    }
    check.Release();
    CheckComplete();
}

void HotUpdateModule::CheckComplete() {
    if (completed_) return;
    completed_ = true;
    if (GameLauncher* launcher = GameLauncher::Instance(); launcher && resourceCheckIterator)
        launcher->StopCoroutine(resourceCheckIterator);
    resourceCheckIterator = {};
    if (startScripts_) startScripts_();
}

}  // namespace horde::content
