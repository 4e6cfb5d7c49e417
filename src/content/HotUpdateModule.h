#pragma once
// The content-update module: at start it brings the catalogued content up to date from the remote
// (see ContentUpdateSettings) and then hands over to the scripts.
//
// Initialize() runs ResourceCheck() as a routine on the launcher's object: initialise the asset
// system, check the remote catalog, update it, download what the shipped or earlier content lacks,
// and switch to the new content only when every step succeeded and everything verified. Whatever
// fails is logged ("content update failed: <reason>; keeping the local content") and the content in
// use stays as it was; the routine always ends in CheckComplete(), which starts the scripts.
//
// When the content did change, the asset system tells its content-changed subscribers
// (AssetSystem::SubscribeContentChanged) before the scripts start, so whoever preloaded script
// texts drops them and loads them again.
#include <functional>

#include "content/ContentUpdateSettings.h"
#include "engine/core/Routine.h"
#include "shell/GameModule.h"

namespace horde::content {

class HotUpdateModule final : public GameBaseModule {
public:
    HotUpdateModule() = default;
    explicit HotUpdateModule(ContentUpdateSettings settings) : settings_(std::move(settings)) {}

    // Before Initialize.
    void Configure(ContentUpdateSettings settings) { settings_ = std::move(settings); }
    // What CheckComplete calls to start the scripts: the script environment's LoadLuaScripts(null).
    void SetStartScripts(std::function<void()> startScripts) { startScripts_ = std::move(startScripts); }

    // Installs the remote side on the current asset system and starts ResourceCheck() on the
    // launcher. With no asset system or no launcher it logs and completes at once.
    void Initialize() override;
    engine::Routine ResourceCheck();
    // Stops the routine, forgets it and starts the scripts; only the first call does anything.
    void CheckComplete();

    bool Completed() const { return completed_; }
    bool ContentChanged() const { return contentChanged_; }
    const ContentUpdateSettings& settings() const { return settings_; }

private:
    ContentUpdateSettings settings_;
    std::function<void()> startScripts_;
    engine::RoutineHandle resourceCheckIterator;
    bool completed_ = false;
    bool contentChanged_ = false;
};

}  // namespace horde::content
