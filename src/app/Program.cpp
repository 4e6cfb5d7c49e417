#include "app/Program.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <system_error>

#include "app/Wiring.h"
#include "engine/core/Debug.h"
#include "engine/anim/SkeletonSprites.h"
#include "engine/assets/SpriteComponentType.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/render/FrameSnapshots.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/PointerScript.h"
#include "engine/ui/UICanvasRenderFeature.h"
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

    std::vector<engine::PointerScriptEvent> input;
    if (!options.inputFile.empty()) {
        std::ifstream in(options.inputFile, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        engine::PointerScriptParse parsed = engine::ParsePointerScript(text.str());
        if (!in || !parsed.error.empty()) {
            std::fprintf(stderr, "horde: cannot use the input file '%s': %s\n", options.inputFile.c_str(),
                         in ? parsed.error.c_str() : "cannot read it");
            return 2;
        }
        input = std::move(parsed.events);
    }

    hud::RegisterHudComponentTypes(options.contentDir);  // the battle scene may carry the "HUD" object
    engine::RegisterSpriteRendererComponentType(options.contentDir);  // units, effects and the ground
    engine::World world({.seed = options.seed});
    engine::EventSystem events(world);
    engine::PointerScriptPlayer player(std::move(input));
    // Axis lines steer as a stick does: the value holds until the next line for that axis.
    engine::Input::ResetAxes();
    player.setAxis = [](std::string_view name, float value) { engine::Input::SetAxis(name, value); };
    Wiring wiring(world, options);
    if (!wiring.ok()) {
        std::fprintf(stderr, "horde: %s\n", wiring.error().c_str());
        return 2;
    }
    wiring.BuildFirstScene();

    // Made only when asked for: without it nothing is drawn.
    std::unique_ptr<engine::FrameSnapshots> snapshots;
    std::unique_ptr<engine::SkeletonSprites> skeletons;
    if (!options.snapshotDir.empty()) {
        snapshots = std::make_unique<engine::FrameSnapshots>(
            world, engine::FrameSnapshotsDef{.directory = options.snapshotDir, .every = options.snapshotEvery});
        snapshots->pipeline().AddFeature<hud::UIBattleRenderPassFeature>()->CameraSettings.TargetCamerasName = {"UICamera"};
        snapshots->pipeline().AddFeature<engine::UICanvasRenderFeature>(world);  // canvases over the display
        snapshots->pipeline().SetCullingMask("UICamera", 0);  // the UI camera draws the display, not the scene's sprites
        // The battle's camera is stacked on the scene camera and draws the battle; drawn by both,
        // every unit would show twice.
        snapshots->pipeline().SetCullingMask("CameraMain", 0);
        skeletons = std::make_unique<engine::SkeletonSprites>(world);
        snapshots->pipeline().AddSpriteSource(skeletons.get());
    }

    for (int64_t frame = 0; options.frames < 0 || frame < options.frames; ++frame) {
        wiring.SettleDevice();
        // Input due by the start of this frame reaches the UI before the frame runs, as touches do.
        player.AdvanceTo(world.time().unscaledTime, events);
        world.Step(options.dt);
        if (snapshots) snapshots->AfterFrame(world.time().frameCount);
        if (world.quitRequested()) break;
    }
    world.SendQuit();
    GameFramework::Log::Info("horde: quit after {0} frames", world.time().frameCount);
    return 0;
}

}  // namespace horde::app
