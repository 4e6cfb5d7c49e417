#pragma once
// One run of the game core: builds the world and the first scene, installs the layers' hooks,
// drives frames at the fixed delta, then quits.
#include <functional>

#include "app/Options.h"

namespace horde::engine {
class World;
}

namespace horde::app {

// What a caller of Run may add around the frames (the sim's per-run child).
struct RunHooks {
    std::function<void(engine::World&)> beforeFirstFrame;  // the layers are wired, no frame has run
    std::function<bool(engine::World&)> afterFrame;        // false ends the run after this frame
};

int Run(const Options& options, const RunHooks& hooks = {});

}  // namespace horde::app
