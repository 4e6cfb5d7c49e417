#pragma once
// The launch chain reaches into layers above the shell (scripts, battle, content, platform). The
// shell declares what it needs here; the layers that provide it install the functions when they
// are wired up (the program's start-up), so dependencies keep pointing down. An unset hook does
// nothing.
#include <functional>
#include <string>
#include <string_view>

namespace horde {

class GameModuleManager;

struct LaunchHooks {
    // Registers the service modules, in order, on the launcher's manager at start.
    std::function<void(GameModuleManager&)> registerModules;
    // Tells the scripts of a launch-state change: CSCallLuaUtils.gameStateMachineChange(text).
    std::function<void(std::string_view)> gameStateMachineChange;
    // Entering the asset-loading state: the battle module reads its tables and preloads.
    std::function<void()> initTableMgr;
    // The application version code from the native side (empty when it has none).
    std::function<std::string()> versionCode;
    // After the loading screen hides: the post-login pop-up chain.
    std::function<void()> loginPopup;
    // InitGameModule: the web request limit, and the pools' recycle roots.
    std::function<void(int)> setMaxWebRequests;
    std::function<void()> initDataCenter;
};

LaunchHooks& Hooks();

}  // namespace horde
