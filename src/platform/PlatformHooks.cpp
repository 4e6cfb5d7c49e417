#include "platform/PlatformHooks.h"

#include "platform/popup/LoginPopupUtil.h"
#include "platform/sdk/SDKManager.h"
#include "shell/LaunchHooks.h"

namespace horde::platform {

void InstallLaunchHooks() {
    Hooks().loginPopup = [] { GameAsset::Scripts::Utils::LoginPopupTask::LoginPopupUtil::Popup(); };
    if (!Hooks().versionCode)
        Hooks().versionCode = [] {
            return GameAsset::Scripts::SDK::BaseCore::SDKManager::Instance().GetDataFromNative("PM_getVersionCode", "");
        };
}

}  // namespace horde::platform
