/*
 * Points three launch hooks at the content classes, so the shell can reach them through Hooks()
 * alone.
 */
#include "content/MediaUtils.h"
#include "content/PoolHelper.h"
#include "content/ResourceModule.h"
#include "content/WebRequestManager.h"
#include "shell/LaunchHooks.h"

namespace horde::content {

void InstallContentLaunchHooks() {
    Hooks().setMaxWebRequests = [](int limit) {
        // Without a manager instance the limit is dropped, not kept for later.
        if (WebRequestManager* m = WebRequestManager::Instance()) m->Initialize(limit);
    };
    Hooks().initDataCenter = [] { PoolHelper::InitPoolHelper(); };
    Hooks().versionCode = [] { return MediaUtils::GetVersionCode(); };
}

}  // namespace horde::content
