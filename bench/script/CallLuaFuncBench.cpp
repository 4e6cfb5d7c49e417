// CallLuaFunc by table name with two numeric arguments and an int result, against the floor of the
// raw C API doing the same call (lua_getglobal + lua_getfield + lua_pcall + lua_tointeger).
// BM_CallLuaFuncVsFloor interleaves batches of both in one loop and reports their ratio and the heap
// allocations per call (C++ operator new plus the interpreter's allocator).
#include <benchmark/benchmark.h>

#include "common/HeapCounter.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>

#include "script/LuaManager.h"

namespace {

using horde::lua::LuaEnv;
using horde::script::LuaManager;

struct Scripts {
    LuaEnv env;
    Scripts() {
        env.DoString("Bench = {} function Bench.Less(self, a, b) return a < b and 1 or 0 end");
        LuaManager::Instance().LuaEnv = &env;
    }
    ~Scripts() { LuaManager::Instance().Reset(); }
};

Scripts& Shared() {
    static Scripts scripts;
    return scripts;
}

inline lua_Integer RawCall(lua_State* L, double a, double b) {
    lua_getglobal(L, "Bench");
    lua_getfield(L, -1, "Less");
    lua_insert(L, -2);  // the function, then the table as its first argument
    lua_pushnumber(L, a);
    lua_pushnumber(L, b);
    if (lua_pcall(L, 3, 1, 0) != LUA_OK) std::abort();
    const lua_Integer r = lua_tointeger(L, -1);
    lua_pop(L, 1);
    return r;
}

inline int BridgeCall(double a, double b) { return LuaManager::CallLuaFunc<int>("Bench", "Less", a, b); }

void BM_RawLuaCall(benchmark::State& state) {
    lua_State* L = Shared().env.State();
    double a = 1;
    for (auto _ : state) benchmark::DoNotOptimize(RawCall(L, a, 2.0));
}

void BM_CallLuaFuncByTableName(benchmark::State& state) {
    Shared();
    double a = 1;
    for (auto _ : state) benchmark::DoNotOptimize(BridgeCall(a, 2.0));
}

void BM_CallLuaFuncVsFloor(benchmark::State& state) {
    constexpr int kBatch = 512;
    using Clock = std::chrono::steady_clock;
    lua_State* L = Shared().env.State();
    for (int i = 0; i < kBatch; ++i) BridgeCall(1, 2), RawCall(L, 1, 2);  // warm: names interned

    Clock::duration floor{}, bridge{};
    uint64_t allocations = 0, calls = 0;
    bool bridgeFirst = false;
    for (auto _ : state) {
        const auto runFloor = [&] {
            const auto t0 = Clock::now();
            for (int i = 0; i < kBatch; ++i) benchmark::DoNotOptimize(RawCall(L, 1.0, 2.0));
            floor += Clock::now() - t0;
        };
        const auto runBridge = [&] {
            const uint64_t news = horde::bench::HeapAllocations();
            const uint64_t luaAllocs = Shared().env.Allocations();
            const auto t0 = Clock::now();
            for (int i = 0; i < kBatch; ++i) benchmark::DoNotOptimize(BridgeCall(1.0, 2.0));
            bridge += Clock::now() - t0;
            allocations += horde::bench::HeapAllocations() - news + Shared().env.Allocations() - luaAllocs;
            calls += kBatch;
        };
        // Alternate the order so neither side always runs on a warmer cache.
        if (bridgeFirst) runBridge(), runFloor();
        else runFloor(), runBridge();
        bridgeFirst = !bridgeFirst;
    }
    const double floorNs = std::chrono::duration<double, std::nano>(floor).count() / static_cast<double>(calls);
    const double bridgeNs = std::chrono::duration<double, std::nano>(bridge).count() / static_cast<double>(calls);
    state.counters["floor_ns"] = floorNs;
    state.counters["bridge_ns"] = bridgeNs;
    state.counters["ratio"] = bridgeNs / floorNs;
    state.counters["allocs_per_call"] = static_cast<double>(allocations) / static_cast<double>(calls);
}

BENCHMARK(BM_RawLuaCall);              // the floor
BENCHMARK(BM_CallLuaFuncByTableName);  // what we ship
BENCHMARK(BM_CallLuaFuncVsFloor)->MinTime(1.0);

}  // namespace
