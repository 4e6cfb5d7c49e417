#pragma once
// The figures of one simulated battle, how they travel from the child process to the sim (one
// JSON line), how they are written for a notebook and how a batch of them becomes the table.
// Pure: no processes, no battle.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace horde::app {

struct RunFigures {
    int64_t run = 0;             // index in the batch
    uint32_t seed = 0;
    bool started = false;        // the battle reached its first frame
    bool over = false;           // it ended (false: stopped at the frame cap)
    bool won = false;
    float battleTime = 0;        // the level clock, seconds
    int32_t kills = 0;
    int32_t heroLevel = 0;
    std::optional<int64_t> coins;  // empty while the battle keeps no reward tally
    std::vector<std::pair<int32_t, int32_t>> damageShares;  // skill group -> percent, the battle's order
    int64_t frames = 0;          // frames stepped, launch included
    double fps = 0;              // frames per second of wall time (not deterministic)
    std::string error;           // the run failed: what went wrong
};

// "won", "lost", "cap" (still running at the frame cap), "no battle" or "failed".
const char* ResultName(const RunFigures& f);

// `timing` false leaves out fps, so two files of one seed compare equal.
nlohmann::json ToJson(const RunFigures& f, bool timing);
// The figures a child printed; nullopt when the text is no figures line.
std::optional<RunFigures> FiguresFromJson(std::string_view line);

// Damage shares in percent from damage per skill group in the battle's order: every group but the
// last gets max(1, floor(share)), the last what is left of 100. Empty without damage.
std::vector<std::pair<int32_t, int32_t>> DamageShares(const std::vector<std::pair<int32_t, int64_t>>& damage);

struct SimSummary {
    uint32_t seed = 0;
    int32_t level = 0;  // 0: the scripts' level
    int64_t frameCap = 0;
    float dt = 0;
};

// The table of a batch, sorted by run index; deterministic for one seed.
std::string FormatTable(const SimSummary& summary, std::vector<RunFigures> runs);
// The wall-clock line that goes beside the table: mean, least and most simulation fps.
std::string FormatTiming(const std::vector<RunFigures>& runs, double wallSeconds, int32_t jobs);
// The whole file for --json.
nlohmann::json BatchJson(const SimSummary& summary, std::vector<RunFigures> runs, bool timing);

}  // namespace horde::app
