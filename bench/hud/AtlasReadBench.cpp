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

#include "hud/AtlasContext.h"
#include "hud/CSerialzieStream.h"

using namespace horde::hud;

namespace {

enum class Ids { AllOne, Unique };

std::vector<uint8_t> MakeAtlas(int count, Ids ids) {
    CSerialzieStream s(SerializeType::write);
    s.WriteInt(uint8_t{4});
    s.WriteInt(int32_t{1});  // file version
    s.WriteInt(int32_t{count});
    for (int i = 0; i < count; ++i) {
        const std::string name = "sprite_" + std::to_string(i);
        s.WriteString(name);
        s.WriteString(name);
        for (int r = 0; r < 8; ++r) s.WriteInt(static_cast<float>(i % 64 + r));  // outer, inner
        s.WriteInt(false);
        for (int p = 0; p < 4; ++p) s.WriteInt(0.0f);
        s.WriteString("HudAtlas");
        s.WriteInt(ids == Ids::AllOne ? int32_t{1} : int32_t{i + 1});
        s.WriteInt(int32_t{1});
    }
    s.WriteInt(int32_t{1});
    for (const char* text : {"HudAtlas", "HudAtlas", "HudAtlas"}) s.WriteString(text);
    for (int32_t v : {0, 1, 2048, 2048, 1}) s.WriteInt(v);
    s.WriteString("HUD/Sprite");
    s.WriteInt(false);
    const auto all = s.GetBuffer();
    return std::vector<uint8_t>(all.begin(), all.begin() + s.GetBufferSize());
}

void ReadAtlas(benchmark::State& state, Ids ids) {
    const int count = static_cast<int>(state.range(0));
    const std::vector<uint8_t> bytes = MakeAtlas(count, ids);
    for (auto _ : state) {
        AtlasContext ctx;
        ctx.InitCfg(bytes);
        benchmark::DoNotOptimize(ctx.GetSpriteByID(count));
    }
    state.counters["per_sprite"] =
        benchmark::Counter(count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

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
            auto it = run.counters.find("per_sprite");
            if (it == run.counters.end()) continue;
            const std::string name = run.run_name.str();
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "mean") {
                perSprite[name] = it->second.value;
                fromMean.insert(name);
            } else if (run.run_type == Run::RT_Iteration && !fromMean.contains(name)) {
                perSprite[name] = it->second.value;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> perSprite;  // seconds
    std::set<std::string> fromMean;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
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
        std::printf("  ratio all-id-1 / unique ids (10,000): %.2f  (the cost of renumbering)\n", large / baseline);
    }
    return 0;
}
