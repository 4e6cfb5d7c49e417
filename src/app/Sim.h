#pragma once
// `horde sim`: a batch of battles played headless at full speed, each in a child process of its
// own (the script host and the live battle are process-wide, and a crash ends one run, not the
// batch), several at a time. Each child is this program's own `run` with the hidden --sim-child
// flag: it plays like any run (the same scripts, the same input flags), stops at game over or at
// the frame cap and prints its figures as one JSON line on its standard output; the sim gathers
// them, prints the table and writes the file.
#include <cstdint>
#include <string>
#include <vector>

#include "app/Options.h"

namespace horde::app {

// Seconds of frames a battle gets by default: the level's five minutes, a minute for the launch
// and the pauses the frames step through.
inline constexpr double kDefaultSimSeconds = 6 * 60;

// The seed of run `index` of a batch seeded with `base`: well spread, so neighbouring runs share
// nothing, and a function of the two alone, so a run can be played again by itself.
uint32_t RunSeed(uint32_t base, int64_t index);

// The frame cap of each run: --frames when given, else kDefaultSimSeconds at the frame delta.
int64_t SimFrameCap(const Options& options);

// The command line of run `index`'s child (without the program's path).
std::vector<std::string> SimChildArgs(const Options& options, int64_t index, const std::string& dataDir);

// The batch (command "sim"). 0 when every run reported its figures, 1 when some failed, 2 when
// the batch could not start.
int RunSim(const Options& options, const std::string& program);

// One run of a batch (run --sim-child): plays, then prints its figures line on standard output.
// The log is not written (standard output carries the figures only).
int RunSimChild(const Options& options);

}  // namespace horde::app
