/*
 * Turns the program's argument list into an Options value, with the first problem found reported
 * as text instead of an exception. ParseOptions starts from the defaults, takes an optional
 * leading command word, then walks the flags from left to right, reading numbers through
 * ParseNumber, and at the end checks that the flags fit the command. Callers look at the result's
 * error before using its options, since a failed parse returns them half filled. The help text is
 * written by hand beside the parser, so a changed default, range or flag has to be changed in
 * both.
 */
#include "app/Options.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace horde::app {
namespace {

// Accepts a text only if the whole of it is one number, so "12x" and "" both fail. Ranges are left
// to the caller, which tests them right after the call.
template <typename T>
bool ParseNumber(const std::string& text, T& out) {
    // Both branches need different calls, and if constexpr compiles just the one that fits T:
    // strtod for the float delta, from_chars for the integers.
    if constexpr (std::is_floating_point_v<T>) {
        char* end = nullptr;
        double v = std::strtod(text.c_str(), &end);
        // The end pointer catches trailing text such as "0.5s". The finite test refuses "inf" and
        // "nan", which strtod reads as numbers, and "1e999", which overflows to infinity.
        if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(v)) return false;
        out = static_cast<T>(v);
        return true;
    } else {
        // from_chars skips no spaces and takes no plus sign, and it takes a minus sign only for
        // signed types, so a seed of "-1" is refused. A value too large for T, such as 4294967296
        // for the 32-bit seed, comes back as an error code and not wrapped.
        auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
        return !text.empty() && ec == std::errc() && p == text.data() + text.size();
    }
}

}  // namespace

// An environment variable that is set but empty counts as unset. Without the *xdg test an empty
// XDG_DATA_HOME would give "/horde", a folder at the file system's root. With neither variable
// usable the folder is relative to the working directory.
std::string DefaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/horde";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/horde";
    return ".horde-data";
}

// The --sim-child flag is left out on purpose: it is passed by the sim to its own children and is
// not meant to be typed.
std::string HelpText() {
    return "usage: horde run [--content DIR] [--frames N] [--dt SECONDS] [--seed N] [--data DIR]\n"
           "                 [--remote LOC --remote-key FILE] [--phone TEXT] [--input FILE]\n"
           "                 [--snapshot DIR [--snapshot-every N]] [--level ID] [--autopilot]\n"
           "                 [--record FILE] [--hash-every N] [--setting NAME=VALUE]...\n"
           "\n"
           "Runs the game core on a content folder, frame by frame at a fixed delta.\n"
           "  --content DIR   content folder with the asset catalog and scripts (default: demo)\n"
           "  --frames N      stop after N frames (default: run until the game quits)\n"
           "  --dt SECONDS    frame delta, also the real-time step (default: 1/60)\n"
           "  --seed N        seed of the random source (default: 1)\n"
           "  --data DIR      the application's data folder (default: $XDG_DATA_HOME/horde or ~/.local/share/horde)\n"
           "  --remote LOC    remote content to update from: a folder or an http(s) URL\n"
           "  --remote-key F  PEM file with the Ed25519 public key the remote catalog is signed with;\n"
           "                  without it nothing downloaded is used\n"
           "  --phone TEXT    commands for the desktop phone side (how it answers the bridge)\n"
           "  --input FILE    timed pointer events to replay, one a line: '<seconds> down|move|up <x> <y>',\n"
           "                  '<seconds> scroll <x> <y> <delta>' (pixels from the bottom-left),\n"
           "                  '<seconds> axis <name> <value>' (Horizontal or Vertical, held until the next;\n"
           "                  clamped to [-1, 1]); '#' starts a comment, times must not decrease\n"
           "  --snapshot DIR  draw frames in software and write them as DIR/frame_NNNNNN.png\n"
           "  --snapshot-every N  only every Nth frame (default: 1)\n"
           "  --level ID      play game level ID instead of the one the scripts enter\n"
           "  --autopilot     a steering policy holds the stick: away from monsters, toward items, round\n"
           "                  the boss arena (overrides axis lines of --input)\n"
           "  --record FILE   write the axes and pointer events the run used, in the --input format, so\n"
           "                  that --input FILE replays the run exactly\n"
           "  --hash-every N  log the battle's state hash every Nth frame and at the end\n"
           "                  (\"state hash frame N: <16 hex digits>\")\n"
           "  --setting NAME=VALUE  a public setting as the scripts read it, for this run only (the\n"
           "                  demo reads demo_level: 2 is the weakened hero's level)\n"
           "  --help          this text\n"
           "\n"
           "usage: horde sim --runs N [--content DIR] [--seed S] [--jobs J] [--level ID] [--json FILE]\n"
           "                 [--frames CAP] [--dt SECONDS] [--no-timing]\n"
           "\n"
           "Plays N battles headless at full speed, J at a time in child processes, run i seeded\n"
           "from S and i, and prints their figures (win rate, battle time, kills, hero level,\n"
           "coins, damage shares per skill group, simulation speed). The same S prints the same\n"
           "table; only the timing line differs.\n"
           "  --runs N        battles to play (>= 1)\n"
           "  --jobs J        battles at a time (default: 1)\n"
           "  --frames CAP    a battle still running after CAP frames stops there (default: 6 minutes)\n"
           "  --json FILE     write every run's figures as JSON\n"
           "  --no-timing     leave out the wall-clock figures (table and JSON)\n";
}

// Stops at the first bad argument and returns with r.error set. A flag given twice keeps the later
// value, except --setting, which collects every pair.
ParseResult ParseOptions(const std::vector<std::string>& args) {
    ParseResult r;
    Options& o = r.options;
    o.dataDir = DefaultDataDir();
    size_t i = 0;
    // rfind with position 0 can match only at the start, so this is a "does not begin with" test.
    // For "run --frames 5" the command becomes "run" and the loop starts at index 1.
    if (i < args.size() && args[i].rfind("--", 0) != 0) o.command = args[i++];
    for (; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            // Parsing goes on after help, so a bad flag later on the line is still reported.
            o.help = true;
            continue;
        }
        // Takes the next argument whatever it looks like, so "--data --frames" names a folder
        // "--frames". Advancing i here makes the loop's own step land behind the value. The
        // reference a stays bound to the flag itself, which keeps the error text right.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                r.error = a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--content") {
            if (!value(o.contentDir)) return r;
        } else if (a == "--data") {
            if (!value(o.dataDir)) return r;
        } else if (a == "--remote") {
            if (!value(o.remote)) return r;
        } else if (a == "--remote-key") {
            if (!value(o.remoteKeyFile)) return r;
        } else if (a == "--phone") {
            if (!value(o.phoneScript)) return r;
        } else if (a == "--input") {
            if (!value(o.inputFile)) return r;
        } else if (a == "--snapshot") {
            if (!value(o.snapshotDir)) return r;
        } else if (a == "--autopilot") {
            o.autopilot = true;
        } else if (a == "--record") {
            if (!value(o.recordFile)) return r;
        } else if (a == "--hash-every") {
            if (!value(v)) return r;
            // Zero is refused although it is the field's default: it stands for "not asked for",
            // which is said by leaving the flag out.
            if (!ParseNumber(v, o.hashEvery) || o.hashEvery < 1) { r.error = "--hash-every needs a whole number >= 1, not '" + v + "'"; return r; }
        } else if (a == "--setting") {
            if (!value(v)) return r;
            // Splits at the first '=', so "a=b=c" sets a to "b=c" and "a=" sets it to an empty
            // text. A missing name, as in "=x", is an error. Pairs keep their order, so for a
            // repeated name the last one is applied last.
            size_t eq = v.find('=');
            if (eq == 0 || eq == std::string::npos) { r.error = "--setting needs NAME=VALUE, not '" + v + "'"; return r; }
            o.settings.emplace_back(v.substr(0, eq), v.substr(eq + 1));
        } else if (a == "--snapshot-every") {
            if (!value(v)) return r;
            if (!ParseNumber(v, o.snapshotEvery) || o.snapshotEvery < 1) { r.error = "--snapshot-every needs a whole number >= 1, not '" + v + "'"; return r; }
        } else if (a == "--frames") {
            if (!value(v)) return r;
            // Zero is a valid count and runs no frame at all. The default of -1, no limit, cannot
            // be typed.
            if (!ParseNumber(v, o.frames) || o.frames < 0) { r.error = "--frames needs a whole number >= 0, not '" + v + "'"; return r; }
        } else if (a == "--dt") {
            if (!value(v)) return r;
            // The check runs on the value after narrowing to float: "1e-60" is a fine double but
            // becomes 0 as a float, and is refused here.
            if (!ParseNumber(v, o.dt) || !(o.dt > 0) || o.dt > 10) { r.error = "--dt needs seconds in (0, 10], not '" + v + "'"; return r; }
        } else if (a == "--seed") {
            if (!value(v)) return r;
            if (!ParseNumber(v, o.seed)) { r.error = "--seed needs a whole number, not '" + v + "'"; return r; }
            o.seedGiven = true;
        } else if (a == "--level") {
            if (!value(v)) return r;
            // Level 0 means that the scripts' own choice stands, so it cannot be asked for by
            // number.
            if (!ParseNumber(v, o.level) || o.level < 1) { r.error = "--level needs a level id >= 1, not '" + v + "'"; return r; }
        } else if (a == "--runs") {
            if (!value(v)) return r;
            // The lower bound keeps 0 free to mean that --runs was not given, which the checks at
            // the end rely on.
            if (!ParseNumber(v, o.runs) || o.runs < 1 || o.runs > 1000000) { r.error = "--runs needs a whole number in [1, 1000000], not '" + v + "'"; return r; }
        } else if (a == "--jobs") {
            if (!value(v)) return r;
            if (!ParseNumber(v, o.jobs) || o.jobs < 1 || o.jobs > 256) { r.error = "--jobs needs a whole number in [1, 256], not '" + v + "'"; return r; }
        } else if (a == "--json") {
            if (!value(o.jsonFile)) return r;
            // An empty name would read as "no JSON wanted", so it is reported instead of being
            // dropped silently.
            if (o.jsonFile.empty()) { r.error = "--json needs a file name"; return r; }
        } else if (a == "--no-timing") {
            o.noTiming = true;
        } else if (a == "--sim-child") {
            o.simChild = true;
        } else {
            r.error = "unknown argument '" + a + "'";
            return r;
        }
    }
    // Help returns before the command is checked, so "horde --help" works without a command.
    if (o.help) return r;
    if (o.command != "run" && o.command != "sim") {
        r.error = o.command.empty() ? "missing command" : "unknown command '" + o.command + "'";
    } else if (o.command == "sim") {
        // A sim starts its own children with --sim-child, so the flag is refused on the sim
        // itself.
        if (o.runs == 0) r.error = "sim needs --runs N";
        else if (!o.inputFile.empty() || !o.snapshotDir.empty() || o.simChild) r.error = "sim plays headless: --input, --snapshot and --sim-child belong to run";
    } else if (o.runs != 0 || o.jobs != 1 || !o.jsonFile.empty() || o.noTiming) {
        // These flags are noticed by values that differ from their defaults, not by having been
        // typed, so a new default in Options must be matched in this condition.
        r.error = "--runs, --jobs, --json and --no-timing belong to sim";
    }
    return r;
}

}  // namespace horde::app
