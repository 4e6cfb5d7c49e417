#pragma once
// Installs what the launch chain needs from the platform services: the post-login pop-up chain
// when the loading screen hides, and (unless the program set another) the version code the
// native side reports.
namespace horde::platform {

void InstallLaunchHooks();

}  // namespace horde::platform
