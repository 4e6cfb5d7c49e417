#pragma once
// One run of the game core: builds the world and the first scene, installs the layers' hooks,
// drives frames at the fixed delta, then quits.
#include "app/Options.h"

namespace horde::app {

int Run(const Options& options);

}  // namespace horde::app
