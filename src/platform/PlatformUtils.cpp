/*
 * Gets the platform key by asking the SDK manager each time.
 */
#include "platform/PlatformUtils.h"

#include "platform/sdk/SDKManager.h"

namespace horde::platform {

std::string PlatformUtils::GetPlatformKey() { return platform::sdk::SDKManager::Instance().GetChannel(); }

}  // namespace horde::platform
