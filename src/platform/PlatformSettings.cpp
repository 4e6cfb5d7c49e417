/*
 * Holds the one shared settings object, built on first use.
 */
#include "platform/PlatformSettings.h"

namespace horde::platform {

PlatformSettings& Settings() {
    static PlatformSettings settings;
    return settings;
}

}  // namespace horde::platform
