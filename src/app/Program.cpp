#include "app/Program.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <system_error>

#include "app/LevelOverride.h"
#include "app/Wiring.h"
#include "battle/BattleAutopilotSource.h"
#include "battle/BattleManager.h"
#include "battle/BattleStateHash.h"
#include "engine/input/Autopilot.h"
#include "engine/prefs/Prefs.h"
#include "engine/prefs/PrefsStore.h"
#include "engine/core/Debug.h"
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
namespace {

// The axes and pointer events a run used, written as they happen in the --input format. Axis
// lines are written when an axis changes, stamped with the frame that saw the new value; pointer
// events with the frame they reached the UI in, so a replay delivers everything in the same frame.
class InputRecorder {
public:
    bool Open(const std::string& path) {
        out_.open(path, std::ios::binary | std::ios::trunc);
        if (out_) out_ << "# recorded by horde run: replay with --input\n";
        return static_cast<bool>(out_);
    }
    bool IsOpen() const { return out_.is_open(); }
    void Pointer(engine::PointerScriptEvent e, double frameTime) {
        if (!IsOpen() || e.kind == engine::PointerScriptEvent::Kind::Axis) return;
        e.time = frameTime;
        out_ << engine::FormatPointerScriptLine(e);
    }
    void Axes(double frameTime) {
        if (!IsOpen()) return;
        for (size_t i = 0; i < 2; ++i) {
            float v = engine::Input::GetAxis(kAxes[i]);
            if (v == last_[i]) continue;
            last_[i] = v;
            engine::PointerScriptEvent e;
            e.time = frameTime;
            e.kind = engine::PointerScriptEvent::Kind::Axis;
            e.axis = kAxes[i];
            e.value = v;
            out_ << engine::FormatPointerScriptLine(e);
        }
    }
    bool Close() {
        if (!IsOpen()) return true;
        out_.flush();
        bool ok = static_cast<bool>(out_);
        out_.close();
        return ok;
    }

private:
    static constexpr const char* kAxes[2] = {"Horizontal", "Vertical"};
    std::ofstream out_;
    float last_[2] = {0, 0};  // a run starts from axes at rest
};

// Public settings given on the command line hold for this run only: what was there before is put
// back when the run ends.
class RunSettings {
public:
    void Apply(const std::vector<std::pair<std::string, std::string>>& settings) {
        auto store = engine::Prefs::Current();
        if (!store) return;
        for (const auto& [name, value] : settings) {
            bool had = store->HasKey(name);
            saved_.push_back({name, had, had ? store->GetString(name) : std::string()});
            store->SetString(name, value);
        }
    }
    ~RunSettings() {
        auto store = engine::Prefs::Current();
        if (!store) return;
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->had) store->SetString(it->name, it->value);
            else store->DeleteKey(it->name);
        }
    }

private:
    struct Saved {
        std::string name;
        bool had;
        std::string value;
    };
    std::vector<Saved> saved_;
};

void LogStateHash(const char* when, int64_t frame) {
    const battle::BattleManager* battle = battle::BattleManager::Instance();
    if (battle && battle->IsInitialised())
        GameFramework::Log::Info("state hash {0}frame {1}: {2}", when, frame, battle::FormatStateHash(battle::HashBattleState(*battle)));
    else
        GameFramework::Log::Info("state hash {0}frame {1}: no battle", when, frame);
}

}  // namespace

int Run(const Options& options, const RunHooks& hooks) {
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

    InputRecorder recorder;
    if (!options.recordFile.empty() && !recorder.Open(options.recordFile)) {
        std::fprintf(stderr, "horde: cannot write the record file '%s'\n", options.recordFile.c_str());
        return 2;
    }

    hud::RegisterHudComponentTypes(options.contentDir);  // the battle scene may carry the "HUD" object
    engine::World world({.seed = options.seed});
    engine::EventSystem events(world);
    engine::PointerScriptPlayer player(std::move(input));
    // Axis lines steer as a stick does: the value holds until the next line for that axis.
    engine::Input::ResetAxes();
    player.setAxis = [](std::string_view name, float value) { engine::Input::SetAxis(name, value); };
    double frameTime = 0;
    player.onPlayed = [&](const engine::PointerScriptEvent& e) { recorder.Pointer(e, frameTime); };
    // The auto-pilot sees the battle as it was left by the last frame and steers for the next.
    engine::AutopilotPolicy autopilot;
    battle::BattleAutopilotSource battleView;
    engine::AutopilotView view;
    Wiring wiring(world, options);
    if (!wiring.ok()) {
        std::fprintf(stderr, "horde: %s\n", wiring.error().c_str());
        return 2;
    }
    if (options.level > 0) InstallLevelOverride(options.level);
    RunSettings settings;
    settings.Apply(options.settings);
    wiring.BuildFirstScene();

    // Made only when asked for: without it nothing is drawn.
    std::unique_ptr<engine::FrameSnapshots> snapshots;
    if (!options.snapshotDir.empty()) {
        snapshots = std::make_unique<engine::FrameSnapshots>(
            world, engine::FrameSnapshotsDef{.directory = options.snapshotDir, .every = options.snapshotEvery});
        snapshots->pipeline().AddFeature<hud::UIBattleRenderPassFeature>()->CameraSettings.TargetCamerasName = {"UICamera"};
        snapshots->pipeline().AddFeature<engine::UICanvasRenderFeature>(world);  // canvases over the display
        snapshots->pipeline().SetCullingMask("UICamera", 0);  // the UI camera draws the display, not the scene's sprites
    }

    if (hooks.beforeFirstFrame) hooks.beforeFirstFrame(world);
    for (int64_t frame = 0; options.frames < 0 || frame < options.frames; ++frame) {
        wiring.SettleDevice();
        // Input due by the start of this frame reaches the UI before the frame runs, as touches do.
        frameTime = world.time().unscaledTime;
        player.AdvanceTo(frameTime, events);
        if (options.autopilot) {
            battleView.Read(view);
            engine::Vector2 axes = autopilot.Steer(view);
            engine::Input::SetAxis("Horizontal", axes.x);
            engine::Input::SetAxis("Vertical", axes.y);
        }
        recorder.Axes(frameTime);
        world.Step(options.dt);
        if (options.hashEvery > 0 && world.time().frameCount % options.hashEvery == 0)
            LogStateHash("", world.time().frameCount);
        if (snapshots) snapshots->AfterFrame(world.time().frameCount);
        if (world.quitRequested()) break;
        if (hooks.afterFrame && !hooks.afterFrame(world)) break;
    }
    if (options.hashEvery > 0) LogStateHash("final ", world.time().frameCount);
    world.SendQuit();
    if (!recorder.Close()) GameFramework::Log::Error("horde: the record file '{0}' could not be written", options.recordFile);
    GameFramework::Log::Info("horde: quit after {0} frames", world.time().frameCount);
    return 0;
}

}  // namespace horde::app
