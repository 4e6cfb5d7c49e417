#include "app/Program.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

#include "app/Wiring.h"
#include "engine/core/Debug.h"
#include "engine/core/World.h"
#include "engine/render/FrameSnapshots.h"
#include "foundation/Log.h"
#include "hud/HudComponentTypes.h"
#include "hud/UIBattleRenderPassFeature.h"

namespace horde::app {

int Run(const Options& options) {
    std::error_code ec;
    std::filesystem::create_directories(options.dataDir, ec);
    if (ec) {
        std::fprintf(stderr, "horde: cannot create the data folder '%s': %s\n", options.dataDir.c_str(), ec.message().c_str());
        return 2;
    }

    hud::RegisterHudComponentTypes(options.contentDir);  // the battle scene may carry the "HUD" object
    engine::World world({.seed = options.seed});
    Wiring wiring(world, options);
    if (!wiring.ok()) {
        std::fprintf(stderr, "horde: %s\n", wiring.error().c_str());
        return 2;
    }
    wiring.BuildFirstScene();

    // Made only when asked for: without it nothing is drawn.
    std::unique_ptr<engine::FrameSnapshots> snapshots;
    if (!options.snapshotDir.empty()) {
        snapshots = std::make_unique<engine::FrameSnapshots>(
            world, engine::FrameSnapshotsDef{.directory = options.snapshotDir, .every = options.snapshotEvery});
        snapshots->pipeline().AddFeature<hud::UIBattleRenderPassFeature>()->CameraSettings.TargetCamerasName = {"UICamera"};
        snapshots->pipeline().SetCullingMask("UICamera", 0);  // the UI camera draws the display, not the scene's sprites
    }

    for (int64_t frame = 0; options.frames < 0 || frame < options.frames; ++frame) {
        wiring.SettleDevice();
        world.Step(options.dt);
        if (snapshots) snapshots->AfterFrame(world.time().frameCount);
        if (world.quitRequested()) break;
    }
    world.SendQuit();
    GameFramework::Log::Info("horde: quit after {0} frames", world.time().frameCount);
    return 0;
}

}  // namespace horde::app
