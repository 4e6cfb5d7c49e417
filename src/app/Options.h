#pragma once
// Command line of the program.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace horde::app {

struct Options {
    std::string command;          // "run" or "sim", or empty with help
    std::string contentDir = "demo";
    std::string dataDir;          // default: a folder under the user's data home
    int64_t frames = -1;          // -1: until the game quits
    float dt = 1.0f / 60.0f;
    uint32_t seed = 1;
    std::string remote;           // remote content: a folder or an http(s) URL
    std::string remoteKeyFile;    // PEM file with the Ed25519 public key that signs the remote
    std::string phoneScript;      // commands for the desktop phone side (answers, failures)
    std::string inputFile;        // timed pointer input to replay (engine/ui/PointerScript.h)
    std::string snapshotDir;      // frame images go here; empty: none are drawn
    int64_t snapshotEvery = 1;    // every Nth frame
    bool autopilot = false;       // the steering policy holds the stick (engine/input/Autopilot.h)
    std::string recordFile;       // the axes and pointer events the run used, replayable with --input
    int64_t hashEvery = 0;        // log the battle's state hash every Nth frame and at the end; 0: never
    std::vector<std::pair<std::string, std::string>> settings;  // public settings for this run only
    bool help = false;
    int32_t level = 0;            // the battle's game level; 0: the one the scripts enter

    // horde sim (src/app/Sim.h)
    int64_t runs = 0;             // battles to run, >= 1
    int32_t jobs = 1;             // child processes at a time
    std::string jsonFile;         // per-run figures go here; empty: none are written
    bool noTiming = false;        // leave out the wall-clock figures (frames per second)
    bool seedGiven = false;
    // Hidden: this run is one battle of a sim; it stops at game over and prints its figures.
    bool simChild = false;
};

struct ParseResult {
    Options options;
    std::string error;  // empty on success
};

ParseResult ParseOptions(const std::vector<std::string>& args);
std::string HelpText();
std::string DefaultDataDir();

}  // namespace horde::app
