// The saved battle of a long fight: 5,000 non-zero cells in each of the six refresh arrays, 30
// hero skills, 10 reward entries. Ours: encode (the dense arrays walked, the text written)
// and decode-plus-apply (the text read and checked, the cells written back into dense arrays),
// in us of thread CPU time per round trip and heap allocations per round trip. Baseline, in the same run: the JSON
// library's plain dump of the same document (already built) and its plain parse of the same text,
// with nothing checked or applied. Printed: both times and baseline / ours.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "battle/BattleArchives.h"
#include "common/HeapCounter.h"

namespace {

using namespace horde;
using battle::BattleArchives;

// The thread's CPU time: the machines these run on are shared, and a wall clock would count the
// time other work held the core.
struct Clock {
    using time_point = std::chrono::duration<double, std::micro>;
    static time_point now() {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return time_point(static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) / 1e3);
    }
};

constexpr size_t kCells = 5000;

struct Dense {
    int32_t dim;
    std::vector<float> time, count;
};

// Cells spread over the array: timers with fractions, counts whole.
Dense Filled(int32_t dim, uint32_t seed) {
    const size_t n = static_cast<size_t>(dim) * dim * dim;
    Dense d{dim, std::vector<float>(n, 0.0f), std::vector<float>(n, 0.0f)};
    std::mt19937 rng(seed);
    std::vector<size_t> order(n);
    for (size_t i = 0; i < n; ++i) order[i] = i;
    std::shuffle(order.begin(), order.end(), rng);
    std::uniform_real_distribution<float> seconds(0.05f, 30.0f);
    for (size_t c = 0; c < kCells; ++c) {
        d.time[order[c]] = seconds(rng);
        d.count[order[c]] = static_cast<float>(1 + rng() % 40);
    }
    return d;
}

BattleArchives Header() {
    BattleArchives a;
    a.curGameLevel = 1;
    a.heroId = 1001;
    a.baseHp = 100;
    a.baseAttack = 10;
    a.weaponName = "Sword";
    a.curTime = 1325;
    a.curLevel = 38;
    a.curExp = 512;
    a.curHp = 77;
    for (int32_t s = 0; s < 30; ++s) a.skillIdList.push_back(100101 + s * 100);
    a.killBossTime = {300, 600, 900};
    a.curBossList = {2001001, 2001002};
    for (int32_t r = 0; r < 9; ++r) a.rewardDic[3][4001 + r] = 1 + r;
    a.rewardDic[2][1002] = 15000;
    for (int32_t g = 0; g < 30; ++g) a.skillDamageDic[1001 + g] = 10000 * (g + 1);
    return a;
}

struct Fixture {
    Dense little = Filled(BattleArchives::kLittleDim, 1);
    Dense elite = Filled(BattleArchives::kBossDim, 2);
    Dense boss = Filled(BattleArchives::kBossDim, 3);
    BattleArchives header = Header();
};

// The level manager's arrays as the encoder sees them, in member order.
BattleArchives::DenseArrays View(const Fixture& f) {
    return {{{f.little.time, f.little.dim},
             {f.little.count, f.little.dim},
             {f.elite.time, f.elite.dim},
             {f.elite.count, f.elite.dim},
             {f.boss.time, f.boss.dim},
             {f.boss.count, f.boss.dim}}};
}

// What saving does after reading the battle's fields: the dense arrays walked once, straight into
// the text, written into a buffer kept from the last save.
void Encode(const Fixture& f, const BattleArchives::DenseArrays& dense, std::string& text) {
    text.clear();
    f.header.AppendJson(text, dense);
}

// What resuming does with the text: read and check it, fill the level's dense arrays.
size_t DecodeApply(const std::string& text, Dense& little, Dense& elite, Dense& boss, double& parseUs) {
    const auto t0 = Clock::now();
    engine::Outcome<BattleArchives> a = BattleArchives::Parse(text);
    parseUs += (Clock::now() - t0).count();
    if (!a) return 0;
    const BattleArchives& v = a.value();
    for (Dense* d : {&little, &elite, &boss}) {
        std::fill(d->time.begin(), d->time.end(), 0.0f);
        std::fill(d->count.begin(), d->count.end(), 0.0f);
    }
    BattleArchives::Densify(v.curLittleRefreshTime, little.dim, little.time);
    BattleArchives::Densify(v.curLittleRefreshCount, little.dim, little.count);
    BattleArchives::Densify(v.curEliteRefreshTime, elite.dim, elite.time);
    BattleArchives::Densify(v.curEliteRefreshCount, elite.dim, elite.count);
    BattleArchives::Densify(v.curBossRefreshTime, boss.dim, boss.time);
    BattleArchives::Densify(v.curBossRefreshCount, boss.dim, boss.count);
    return v.skillIdList.size() + v.rewardDic.size();
}

void BM_ArchivesRoundTrip(benchmark::State& state) {
    Fixture f;
    Dense little{f.little.dim, f.little.time, f.little.count};
    Dense elite{f.elite.dim, f.elite.time, f.elite.count};
    Dense boss{f.boss.dim, f.boss.time, f.boss.count};
    const BattleArchives::DenseArrays dense = View(f);
    std::string text;
    Encode(f, dense, text);
    {
        // The encoder's text is the one the record writes from its sparse lists.
        BattleArchives a = f.header;
        BattleArchives::Sparsify(f.little.time, f.little.dim, a.curLittleRefreshTime);
        BattleArchives::Sparsify(f.little.count, f.little.dim, a.curLittleRefreshCount);
        BattleArchives::Sparsify(f.elite.time, f.elite.dim, a.curEliteRefreshTime);
        BattleArchives::Sparsify(f.elite.count, f.elite.dim, a.curEliteRefreshCount);
        BattleArchives::Sparsify(f.boss.time, f.boss.dim, a.curBossRefreshTime);
        BattleArchives::Sparsify(f.boss.count, f.boss.dim, a.curBossRefreshCount);
        if (a.ToJson() != text) state.SkipWithError("the dense encoder wrote another text");
    }
    const nlohmann::ordered_json doc = nlohmann::ordered_json::parse(text);

    double encodeUs = 0, decodeUs = 0, parseUs = 0, baseDumpUs = 0, baseParseUs = 0, allocs = 0;
    int64_t runs = 0;
    size_t sink = 0;
    for (auto _ : state) {
        const uint64_t a0 = bench::HeapAllocations();
        const auto t0 = Clock::now();
        Encode(f, dense, text);
        const auto t1 = Clock::now();
        sink += DecodeApply(text, little, elite, boss, parseUs);
        const auto t2 = Clock::now();
        const uint64_t a1 = bench::HeapAllocations();
        const std::string dumped = doc.dump();
        const auto t3 = Clock::now();
        const nlohmann::ordered_json parsed = nlohmann::ordered_json::parse(text);
        const auto t4 = Clock::now();
        sink += dumped.size() + parsed.size();
        benchmark::DoNotOptimize(sink);
        encodeUs += (t1 - t0).count();
        decodeUs += (t2 - t1).count();
        baseDumpUs += (t3 - t2).count();
        baseParseUs += (t4 - t3).count();
        allocs += static_cast<double>(a1 - a0);
        ++runs;
    }
    if (little.time != f.little.time || boss.count != f.boss.count) state.SkipWithError("the round trip changed the arrays");
    const double r = static_cast<double>(runs);
    state.counters["text_kb"] = static_cast<double>(text.size()) / 1024.0;
    state.counters["encode_us"] = encodeUs / r;
    state.counters["decode_apply_us"] = decodeUs / r;
    state.counters["of_which_parse_us"] = parseUs / r;
    state.counters["ours_us"] = (encodeUs + decodeUs) / r;
    state.counters["baseline_dump_parse_us"] = (baseDumpUs + baseParseUs) / r;
    state.counters["baseline_over_ours"] = (baseDumpUs + baseParseUs) / (encodeUs + decodeUs);
    state.counters["ours_allocs"] = allocs / r;
}
BENCHMARK(BM_ArchivesRoundTrip)->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace
