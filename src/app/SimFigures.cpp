/*
 * Turns the outcome of simulated battles into text and back: one JSON object per run, a readable
 * table for a batch, a timing line and a JSON document of the whole batch. A child's figures go
 * out through ToJson and come back through FiguresFromJson, which keeps defaults for whatever is
 * absent. The batch writers take the gathered runs by value and sort that copy by run index, so
 * the order in which runs finished does not show. ResultName is the one place that classifies a
 * run, and both the JSON and the table rely on it.
 */
#include "app/SimFigures.h"

#include <algorithm>
#include <cmath>
#include <map>

#include <fmt/format.h>

namespace horde::app {
namespace {

using nlohmann::json;

// Three decimals are all a battle clock needs, and they keep the file readable.
double Rounded(double v) { return std::round(v * 1000.0) / 1000.0; }

// Copies a field only when it is present, not null and of a matching kind; otherwise returns false
// and leaves out as it was, so the caller's default stands.
template <typename T>
bool Read(const json& j, const char* key, T& out) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return false;
    // bool has to be tested first: it is an arithmetic type too, and the number branch would
    // refuse a JSON true or false.
    if constexpr (std::is_same_v<T, bool>) {
        if (!it->is_boolean()) return false;
    } else if constexpr (std::is_arithmetic_v<T>) {
        if (!it->is_number()) return false;
    } else {
        if (!it->is_string()) return false;
    }
    out = it->get<T>();
    return true;
}

// Running sum, least and most of a series. The first sample sets both min and max, since starting
// from 0 would pin the minimum of positive values at 0. With no samples Mean gives 0, so callers
// look at count before printing a row.
struct Stat {
    double sum = 0, min = 0, max = 0;
    int64_t count = 0;
    void Add(double v) {
        min = count ? std::min(min, v) : v;
        max = count ? std::max(max, v) : v;
        sum += v;
        ++count;
    }
    double Mean() const { return count ? sum / static_cast<double>(count) : 0; }
};

// Whole seconds, rounded down, as minutes and seconds. Negative input shows as 00:00, and minutes
// do not roll over into hours: 3725 s gives 62:05.
std::string ClockText(double seconds) {
    const auto s = static_cast<int64_t>(std::floor(std::max(0.0, seconds)));
    return fmt::format("{:02}:{:02}", s / 60, s % 60);
}

}  // namespace

// The order of the tests matters: an error outranks every flag, and won counts only once the
// battle is over, so a run stopped by the cap is neither won nor lost.
const char* ResultName(const RunFigures& f) {
    if (!f.error.empty()) return "failed";
    if (!f.started) return "no battle";
    if (!f.over) return "cap";
    return f.won ? "won" : "lost";
}

json ToJson(const RunFigures& f, bool timing) {
    json shares = json::object();
    json order = json::array();
    for (const auto& [group, percent] : f.damageShares) {
        shares[std::to_string(group)] = percent;
        order.push_back(group);
    }
    json j = {{"run", f.run},
              {"seed", f.seed},
              {"result", ResultName(f)},
              {"started", f.started},
              {"over", f.over},
              {"won", f.won},
              {"battleTime", Rounded(f.battleTime)},
              {"fightTime", Rounded(f.fightTime)},
              {"kills", f.kills},
              {"heroLevel", f.heroLevel},
              {"coins", f.coins ? json(*f.coins) : json(nullptr)},
              {"damageShares", shares},
              {"damageGroups", order},  // the battle's order of the groups (JSON objects have none)
              {"frames", f.frames}};
    // fps depends on the machine, so it goes in only on request, to one decimal.
    if (timing) j["fps"] = std::round(f.fps * 10.0) / 10.0;
    // Written only for failed runs; a reader that finds no error key keeps the empty string, which
    // means the run did not fail.
    if (!f.error.empty()) j["error"] = f.error;
    return j;
}

std::optional<RunFigures> FiguresFromJson(std::string_view line) {
    // With exceptions off, malformed text parses to a discarded value, which is not an object and
    // so gives nullopt. The frames key is what marks an object as a figures line.
    json j = json::parse(line, nullptr, /*allow_exceptions=*/false);
    if (!j.is_object() || !j.contains("frames")) return std::nullopt;
    RunFigures f;
    Read(j, "run", f.run);
    Read(j, "seed", f.seed);
    Read(j, "started", f.started);
    Read(j, "over", f.over);
    Read(j, "won", f.won);
    double t = 0;
    if (Read(j, "battleTime", t)) f.battleTime = static_cast<float>(t);
    if (Read(j, "fightTime", t)) f.fightTime = static_cast<float>(t);
    Read(j, "kills", f.kills);
    Read(j, "heroLevel", f.heroLevel);
    int64_t coins = 0;
    // A null or missing coins leaves the optional empty, so "no tally" stays distinct from a tally
    // of 0 across the round trip.
    if (Read(j, "coins", coins)) f.coins = coins;
    Read(j, "frames", f.frames);
    Read(j, "fps", f.fps);
    Read(j, "error", f.error);
    auto shares = j.find("damageShares");
    auto order = j.find("damageGroups");
    if (shares != j.end() && shares->is_object() && order != j.end() && order->is_array()) {
        // Walks the order array rather than the object, whose keys come back sorted as text ("10"
        // before "9"). A group without an integer share is skipped.
        for (const json& g : *order) {
            if (!g.is_number_integer()) continue;
            auto s = shares->find(std::to_string(g.get<int32_t>()));
            if (s != shares->end() && s->is_number_integer()) f.damageShares.emplace_back(g.get<int32_t>(), s->get<int32_t>());
        }
    }
    return f;
}

std::vector<std::pair<int32_t, int32_t>> DamageShares(const std::vector<std::pair<int32_t, int64_t>>& damage) {
    std::vector<std::pair<int32_t, int32_t>> out;
    double total = 0;
    for (const auto& [group, amount] : damage) total += static_cast<double>(amount);
    if (damage.empty() || !(total > 0)) return out;
    int32_t given = 0;
    for (size_t i = 0; i < damage.size(); ++i) {
        int32_t share = 0;
        // Amounts 50, 1 and 149 total 200: the first gets 25, the second 0.5 cut to 0 and raised
        // to 1, and the last takes the remaining 74 rather than its own 74.5.
        if (i + 1 < damage.size()) {
            share = std::max(1, static_cast<int32_t>(static_cast<double>(damage[i].second) / total * 100.0));
            given += share;
        } else {
            share = 100 - given;
        }
        out.emplace_back(damage[i].first, share);
    }
    return out;
}

std::string FormatTable(const SimSummary& summary, std::vector<RunFigures> runs) {
    std::sort(runs.begin(), runs.end(), [](const RunFigures& a, const RunFigures& b) { return a.run < b.run; });
    int64_t won = 0, lost = 0, cap = 0, none = 0, failed = 0;
    Stat time, fight, kills, level, coins, frames;
    std::map<int32_t, Stat> shares;
    int64_t withDamage = 0;
    for (const RunFigures& f : runs) {
        const std::string result = ResultName(f);
        // Failed runs and runs without a battle are counted but add nothing to the statistics, as
        // their zeros would drag down the means.
        if (result == "failed") { ++failed; continue; }
        if (result == "no battle") { ++none; continue; }
        (result == "won" ? won : result == "lost" ? lost : cap) += 1;
        time.Add(f.battleTime);
        fight.Add(f.fightTime);
        kills.Add(f.kills);
        level.Add(f.heroLevel);
        if (f.coins) coins.Add(static_cast<double>(*f.coins));
        frames.Add(static_cast<double>(f.frames));
        if (!f.damageShares.empty()) ++withDamage;
        for (const auto& [group, percent] : f.damageShares) shares[group].Add(percent);
    }
    const int64_t n = static_cast<int64_t>(runs.size());
    std::string out = fmt::format("horde sim: {} runs, seed {}, {}, frame cap {} at dt {:.4f}\n", n, summary.seed,
                                  summary.level > 0 ? fmt::format("level {}", summary.level) : std::string("the scripts' level"),
                                  summary.frameCap, summary.dt);
    out += fmt::format("results         won {}  lost {}  at cap {}  no battle {}  failed {}\n", won, lost, cap, none, failed);
    // The rate is over all runs, failed ones included: 4 won out of 10 with 1 failed is 40.0%.
    out += fmt::format("win rate        {:.1f}%\n", n ? 100.0 * static_cast<double>(won) / static_cast<double>(n) : 0.0);
    out += fmt::format("{:<14}{:>10}{:>10}{:>10}\n", "", "mean", "min", "max");
    if (time.count) out += fmt::format("{:<14}{:>10}{:>10}{:>10}\n", "battle time", ClockText(time.Mean()), ClockText(time.min), ClockText(time.max));
    if (fight.count) out += fmt::format("{:<14}{:>10}{:>10}{:>10}\n", "fight time", ClockText(fight.Mean()), ClockText(fight.min), ClockText(fight.max));
    auto row = [&out](const char* name, const Stat& s) {
        if (s.count) out += fmt::format("{:<14}{:>10.1f}{:>10.0f}{:>10.0f}\n", name, s.Mean(), s.min, s.max);
    };
    row("kills", kills);
    row("hero level", level);
    // Runs without a tally are left out of the coins row; "untallied" appears when battles were
    // played but none of them kept one.
    if (coins.count) row("coins", coins);
    else if (time.count) out += fmt::format("{:<14}{:>10}\n", "coins", "untallied");
    row("frames", frames);
    if (shares.empty()) {
        out += "damage shares   none recorded\n";
    } else {
        out += fmt::format("damage shares per skill group, % (mean over the {} runs that dealt damage):\n", withDamage);
        // The mean divides by all runs that dealt damage, so a group missing from a run counts as
        // 0 there, while min and max cover only the runs that had it. Shares of 40 and 20 in 2 of
        // 4 such runs print mean 15.0, min 20, max 40.
        for (const auto& [group, s] : shares)
            out += fmt::format("  group {:<8}{:>8.1f}{:>10.0f}{:>10.0f}  in {} runs\n", group,
                               s.sum / static_cast<double>(withDamage), s.min, s.max, s.count);
    }
    for (const RunFigures& f : runs)
        if (!f.error.empty()) out += fmt::format("run {} failed: {}\n", f.run, f.error);
    return out;
}

std::string FormatTiming(const std::vector<RunFigures>& runs, double wallSeconds, int32_t jobs) {
    Stat fps;
    int64_t frames = 0;
    for (const RunFigures& f : runs) {
        // Failed runs and runs without frames have no meaningful speed and would pull the minimum
        // to 0.
        if (!f.error.empty() || f.frames == 0) continue;
        fps.Add(f.fps);
        frames += f.frames;
    }
    // The first figure is the plain mean of the runs' own speeds, the last is total frames over
    // wall time, so parallel jobs raise only the last: two runs of 6000 frames at 3000 frames/s,
    // side by side in 2 s, give 3000 per run and 6000 in all.
    return fmt::format("timing: {:.0f} frames/s per run (min {:.0f}, max {:.0f}); {} frames in {:.2f} s on {} jobs, {:.0f} frames/s in all\n",
                       fps.Mean(), fps.min, fps.max, frames, wallSeconds, jobs,
                       wallSeconds > 0 ? static_cast<double>(frames) / wallSeconds : 0.0);
}

json BatchJson(const SimSummary& summary, std::vector<RunFigures> runs, bool timing) {
    std::sort(runs.begin(), runs.end(), [](const RunFigures& a, const RunFigures& b) { return a.run < b.run; });
    json list = json::array();
    for (const RunFigures& f : runs) list.push_back(ToJson(f, timing));
    return {{"seed", summary.seed}, {"level", summary.level}, {"frameCap", summary.frameCap},
            {"dt", summary.dt}, {"runs", list}};
}

}  // namespace horde::app
