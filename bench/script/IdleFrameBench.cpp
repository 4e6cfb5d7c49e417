// An idle frame of the script environment (LuaModule::Update forwarding to a script Update that
// does nothing) at three sizes of live script heap, in one run: the cost must not grow with the
// heap. BM_IdleFrameAcrossHeapSizes interleaves batches of frames of the three and reports each
// one's microseconds per frame, the ratio of the largest heap's to the smallest's, and for
// reference what one forced incremental collection step costs at each size (what every frame
// used to pay).
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <array>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "common/HeapCounter.h"
#include "script/LuaModule.h"

namespace {

using horde::LuaModule;
using Clock = std::chrono::steady_clock;

const char* kMain = R"(
    function Start() end
    function Update(dt, realtime) end
    -- Live data the scripts keep: tables of a few fields, as a game's state is.
    function Grow(bytes)
        keep = {}
        local n = bytes // 210
        for i = 1, n do keep[i] = { id = i, hp = i * 2, name = "unit" } end
        collectgarbage()
        collectgarbage()
    end
)";

struct Scripts {
    std::unique_ptr<LuaModule> module = std::make_unique<LuaModule>();
    explicit Scripts(size_t heapBytes) {
        module->Initialize();
        module->Env()->AddLoader([](std::string& path) -> std::optional<std::string> {
            if (path != "Main") return std::nullopt;
            return std::string(kMain);
        });
        module->LoadLuaScripts(nullptr);
        module->Env()->GetGlobal<horde::lua::LuaFunction>("Grow").Call(static_cast<lua_Integer>(heapBytes));
    }
    size_t HeapBytes() const { return module->Env()->MemoryInUse(); }
};

void BM_IdleFrameAcrossHeapSizes(benchmark::State& state) {
    constexpr int kFrames = 2000;
    constexpr size_t kSizes[] = {size_t{256} << 10, size_t{16} << 20, size_t{100} << 20};
    std::array<std::unique_ptr<Scripts>, 3> scripts;
    for (size_t i = 0; i < scripts.size(); ++i) scripts[i] = std::make_unique<Scripts>(kSizes[i]);

    std::array<Clock::duration, 3> spent{};
    std::array<uint64_t, 3> allocations{};
    float realtime = 0;
    uint64_t frames = 0;
    size_t first = 0;
    for (auto _ : state) {
        // Rotate which size goes first so none always runs on a warmer cache.
        for (size_t k = 0; k < scripts.size(); ++k) {
            const size_t i = (first + k) % scripts.size();
            LuaModule& m = *scripts[i]->module;
            const uint64_t luaAllocs = m.Env()->Allocations();
            const uint64_t news = horde::bench::HeapAllocations();
            const auto t0 = Clock::now();
            for (int f = 0; f < kFrames; ++f) m.Update(1.0f / 60, realtime);
            spent[i] += Clock::now() - t0;
            allocations[i] += m.Env()->Allocations() - luaAllocs + horde::bench::HeapAllocations() - news;
        }
        first = (first + 1) % scripts.size();
        realtime += 1.0f / 60 * kFrames;
        frames += kFrames;
    }
    const char* names[] = {"small", "medium", "large"};  // about 0.25, 16 and 100 MB: heap_MB_* tells
    std::array<double, 3> us{};
    for (size_t i = 0; i < scripts.size(); ++i) {
        us[i] = std::chrono::duration<double, std::micro>(spent[i]).count() / static_cast<double>(frames);
        state.counters[std::string("frame_us_") + names[i]] = us[i];
        state.counters[std::string("heap_MB_") + names[i]] = static_cast<double>(scripts[i]->HeapBytes()) / (1 << 20);
        state.counters[std::string("allocs_per_frame_") + names[i]] =
            static_cast<double>(allocations[i]) / static_cast<double>(frames);
    }
    state.counters["ratio_large_vs_small"] = us[2] / us[0];
    state.counters["ratio_medium_vs_small"] = us[1] / us[0];

    // For reference: one forced collection step per frame, as the environment's tick used to do.
    for (size_t i = 0; i < scripts.size(); ++i) {
        lua_State* L = scripts[i]->module->Env()->State();
        constexpr int kSteps = 200;
        const auto t0 = Clock::now();
        for (int s = 0; s < kSteps; ++s) lua_gc(L, LUA_GCSTEP, 0);
        state.counters[std::string("forced_step_us_") + names[i]] =
            std::chrono::duration<double, std::micro>(Clock::now() - t0).count() / kSteps;
    }
}

}  // namespace

BENCHMARK(BM_IdleFrameAcrossHeapSizes)->Unit(benchmark::kMillisecond)->MinTime(1.0);
