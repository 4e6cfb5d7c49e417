/*
 * Fills the launch hooks with lambdas that look up their platform service when called, so
 * installing them does not itself touch either service.
 */
#include "platform/PlatformHooks.h"

#include "platform/popup/LoginPopupUtil.h"
#include "platform/sdk/SDKManager.h"
#include "shell/LaunchHooks.h"

namespace horde::platform {

void InstallLaunchHooks() {
    Hooks().loginPopup = [] { platform::popup::LoginPopupUtil::Popup(); };
    if (!Hooks().versionCode)
        Hooks().versionCode = [] {
            return platform::sdk::SDKManager::Instance().GetDataFromNative("PM_getVersionCode", "");
        };
}

}  // namespace horde::platform
