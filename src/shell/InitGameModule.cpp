/*
 * Runs two launch hooks at module initialization, the web request limit first, and asks for no
 * frame calls.
 */
#include "shell/InitGameModule.h"

#include "shell/LaunchHooks.h"

namespace horde {

void InitGameModule::Initialize() {
    if (Hooks().setMaxWebRequests) Hooks().setMaxWebRequests(3);
    InitDataCenter();
}

void InitGameModule::InitDataCenter() {
    if (Hooks().initDataCenter) Hooks().initDataCenter();
}

}  // namespace horde
