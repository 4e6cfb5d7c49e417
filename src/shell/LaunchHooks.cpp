/*
 * Holds the one shared set of launch hooks, built on first use.
 */
#include "shell/LaunchHooks.h"

namespace horde {

LaunchHooks& Hooks() {
    static LaunchHooks hooks;
    return hooks;
}

}  // namespace horde
