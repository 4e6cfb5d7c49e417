// Reading the HUD atlas configuration, per sprite. When every sprite carries the same stored id,
// all but one are renumbered into free slots; that must stay linear, so the time per sprite of a
// 10,000-sprite atlas must match that of a 2,000-sprite one, and match an atlas whose ids need no
// renumbering at all. The ratios are printed after the table.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/HudAtlasBytes.h"
#include "hud/AtlasContext.h"

using namespace horde::hud;

namespace {

// Builds a synthetic atlas in memory, times how long AtlasContext takes to read it, and prints
// ratios once the runs are over. MakeAtlas makes the bytes and ReadAtlas parses them into a new
// context per iteration, reporting seconds per sprite as a counter. RatioReporter sits between the
// library and the console: it stores times and counters under the benchmark's name while the usual
// table is printed. main runs the benchmarks first and looks the stored values up by name
// afterwards, so those name strings must match the registered functions and arguments, including
// the ones for the HUD benchmarks.
enum class Ids { AllOne, Unique };

// Gives each sprite its own name and eight rect values that repeat every 64 sprites, so the two
// kinds of atlas differ in their ids alone. Sprite 70, for example, gets the values 6 to 13 (70 %
// 64 = 6), and id 1 or 71.
std::vector<uint8_t> MakeAtlas(int count, Ids ids) {
    std::vector<horde::bench::AtlasSprite> sprites(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        horde::bench::AtlasSprite& sprite = sprites[static_cast<size_t>(i)];
        sprite.name = "sprite_" + std::to_string(i);
        for (int r = 0; r < 8; ++r) sprite.rects[r] = static_cast<float>(i % 64 + r);
        sprite.id = ids == Ids::AllOne ? 1 : i + 1;
    }
    return horde::bench::AtlasBytes(sprites, 2048);
}

void ReadAtlas(benchmark::State& state, Ids ids) {
    const int count = static_cast<int>(state.range(0));
    // The bytes are made once, outside the timed loop, so only reading them is measured.
    const std::vector<uint8_t> bytes = MakeAtlas(count, ids);
    for (auto _ : state) {
        // A new context per iteration makes InitCfg start from nothing; its construction and
        // destruction are therefore part of the time.
        AtlasContext ctx;
        ctx.InitCfg(bytes);
        benchmark::DoNotOptimize(ctx.GetSpriteByID(count));
    }
    // The invariant rate is count * iterations / time, and kInvert turns it into seconds per
    // sprite. A 10,000-sprite atlas read in 1 ms gives 1e-3 / 1e4 = 1e-7, or 100 ns.
    state.counters["per_sprite"] =
        benchmark::Counter(count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The function name plus "/argument" is the key main searches for. After a rename the lookup
// yields 0 and the comparison is silently left out.
void BM_ReadAtlasAllId1(benchmark::State& state) { ReadAtlas(state, Ids::AllOne); }
void BM_ReadAtlasUniqueIds(benchmark::State& state) { ReadAtlas(state, Ids::Unique); }

BENCHMARK(BM_ReadAtlasAllId1)->Arg(2000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadAtlasUniqueIds)->Arg(10000)->Unit(benchmark::kMicrosecond);  // baseline: nothing renumbered

// Remembers each benchmark's time per sprite (the mean when repeated) so the ratios can be
// printed once all have run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    using ConsoleReporter::ConsoleReporter;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // Aggregate rows (mean, median and so on) share run_name with the single runs, so only
            // real runs may fill these maps. The iterations test also guards the division.
            if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
                // The accumulated time covers the whole run, hence the division. With repetitions
                // each run overwrites the one before, so the last one stays.
                seconds[run.run_name.str()] = run.real_accumulated_time / static_cast<double>(run.iterations);
                for (const auto& [counter, value] : run.counters) counters[run.run_name.str() + ":" + counter] = value.value;
            }
            auto it = run.counters.find("per_sprite");
            // Benchmarks without this counter, such as the HUD ones, have already been stored
            // above and need nothing more.
            if (it == run.counters.end()) continue;
            const std::string name = run.run_name.str();
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "mean") {
                perSprite[name] = it->second.value;
                // Once a mean is in place, the name is remembered so that a later single run can't
                // replace it.
                fromMean.insert(name);
            } else if (run.run_type == Run::RT_Iteration && !fromMean.contains(name)) {
                perSprite[name] = it->second.value;
            }
        }
        // The base class prints the table; without this call the values would be collected but no
        // rows shown.
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> perSprite;  // seconds
    std::map<std::string, double> seconds;    // per iteration, every benchmark
    std::map<std::string, double> counters;   // "name:counter"
    // Returns 0 for a benchmark that did not run, for example one filtered out on the command
    // line; callers test for > 0 before dividing.
    double Seconds(const std::string& name) const {
        auto it = seconds.find(name);
        return it == seconds.end() ? 0.0 : it->second;
    }
    double Counter(const std::string& name, const std::string& counter) const {
        auto it = counters.find(name + ":" + counter);
        return it == counters.end() ? 0.0 : it->second;
    }
    std::set<std::string> fromMean;
};

void PrintHudRatios(const RatioReporter& r) {
    const double frame = r.Seconds("BM_HudFrame");
    const double copy = r.Seconds("BM_HudFrameCopyBaseline");
    if (frame > 0 && copy > 0) {
        std::printf("\nHUD frame (300 bars, 200 words of 5 glyphs, 30 in and 30 out per frame):\n");
        std::printf("  %.1f us per frame, %.0f allocations per frame after warm-up\n", frame * 1e6,
                    r.Counter("BM_HudFrame", "allocs_per_frame"));
        std::printf("  ratio frame / plain copy of its vertex bytes: %.1f\n", frame / copy);
    }
    // Indexed by the second argument of BM_MeshRebuild, so the order must follow the Shape enum in
    // HudFrameBench.cpp.
    const char* shapes[] = {"steady", "shrinking 10 %", "growing"};
    bool header = false;
    for (int n : {100, 1000, 10000}) {
        const double base = r.Counter("BM_MeshCopyBaseline/" + std::to_string(n), "verts_per_s");
        for (int shape = 0; shape < 3; ++shape) {
            const double v = r.Counter("BM_MeshRebuild/" + std::to_string(n) + "/" + std::to_string(shape), "verts_per_s");
            // Skips a row when either side is absent, which also keeps the division by base valid.
            if (v <= 0 || base <= 0) continue;
            // The heading waits for the first row that has data, so a filtered run prints no empty
            // section.
            if (!header) std::printf("\nMesh rebuild, vertices written per second against a plain copy of the same bytes:\n");
            header = true;
            std::printf("  %6d quads, %-15s %7.1f M/s  ratio %.2f\n", n, shapes[shape], v / 1e6, v / base);
        }
    }
    const double cold = r.Seconds("BM_ShowJumpWorld500/0");
    const double warm = r.Seconds("BM_ShowJumpWorld500/1");
    if (cold > 0 && warm > 0) {
        std::printf("\n500 ShowJumpWorld in one frame: cold pool %.0f us (%.0f allocations), warm %.0f us (%.0f); cold / warm %.2f\n",
                    cold * 1e6, r.Counter("BM_ShowJumpWorld500/0", "allocs"), warm * 1e6,
                    r.Counter("BM_ShowJumpWorld500/1", "allocs"), cold / warm);
    }
    const double snap = r.Seconds("BM_SnapshotFrame/0");
    const double snapPng = r.Seconds("BM_SnapshotFrame/1");
    if (snap > 0) {
        std::printf("\nSnapshot of a 1080 x 1920 frame: %.1f ms rasterised, %.1f ms with the PNG written\n", snap * 1e3,
                    snapPng * 1e3);
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Initialize has removed the flags it knows from argv, so whatever remains is a mistake and
    // stops the program.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Colour is used only on a terminal; output sent to a file or pipe keeps the tabular layout
    // without colour codes.
    RatioReporter reporter(isatty(fileno(stdout)) ? benchmark::ConsoleReporter::OO_Defaults
                                                  : benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto get = [&](const char* name) {
        auto it = reporter.perSprite.find(name);
        return it == reporter.perSprite.end() ? 0.0 : it->second;
    };
    const double small = get("BM_ReadAtlasAllId1/2000");
    const double large = get("BM_ReadAtlasAllId1/10000");
    const double baseline = get("BM_ReadAtlasUniqueIds/10000");
    if (small > 0 && large > 0 && baseline > 0) {
        std::printf("\nTime per sprite (all sprites stored with id 1):\n");
        std::printf("  2,000 sprites:  %.1f ns\n", small * 1e9);
        std::printf("  10,000 sprites: %.1f ns\n", large * 1e9);
        std::printf("  ratio 10,000 / 2,000:               %.2f  (1.00 = linear; quadratic renumbering would be ~5)\n",
                    large / small);
        // Both sides have 10,000 sprites, so atlas size cancels out: 150 ns against 100 ns would
        // print 1.50.
        std::printf("  ratio all-id-1 / unique ids (10,000): %.2f  (the cost of renumbering)\n", large / baseline);
    }
    PrintHudRatios(reporter);
    return 0;
}
