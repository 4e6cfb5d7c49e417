/*
 * Plays a batch of battles, each in a child process of the same program, and prints their combined
 * figures. RunSim keeps up to the asked number of children alive, collects what each writes to its
 * pipe, and on end of file has Finish reap the child and parse its figures. RunSimChild is the
 * other end: it runs one battle through Run, samples the battle from hooks and prints one line of
 * JSON. The two sides meet only in the argument list from SimChildArgs, the child's stdout and
 * exit status, and a stderr file in its data folder.
 */
#include "app/Sim.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "app/Program.h"
#include "app/SimFigures.h"
#include "battle/BattleManager.h"
#include "battle/LevelManager.h"
#include "engine/core/Debug.h"

// POSIX leaves this declaration to the program. Spawn passes it on so that children inherit the
// parent's environment.
extern char** environ;

namespace horde::app {
namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// The SplitMix64 mixing step: neighbouring inputs come out looking unrelated, and different inputs
// give different 64-bit results. Unsigned overflow is intended. Changing a constant changes the
// seed of every run, and with it every table.
uint64_t SplitMix64(uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// The figures the battle keeps. Rewards and damage per skill group are read when this battle
// keeps them (GetCoinNum, damageDic), so the sim reports them as soon as the battle does.
template <typename B>
void SampleCounters(B& b, RunFigures& f) {
    // Each call overwrites the previous sample, so the latest one stands. Without a level manager
    // the battle time keeps its earlier value.
    f.started = true;
    f.won = b.IsPass;
    f.kills = b.killMonsterCount;
    f.heroLevel = b.curLevel;
    if (auto* level = b.LevelMgr()) f.battleTime = level->curTime;
}

// This has to stay a template: a requires test on a missing member quietly drops the branch only
// when the type is a template parameter, and would not compile for a plain BattleManager.
template <typename B>
void SampleTallies(B& b, RunFigures& f) {
    if constexpr (requires { b.GetCoinNum(); }) f.coins = static_cast<int64_t>(b.GetCoinNum());
    if constexpr (requires { b.damageDic; }) {
        std::vector<std::pair<int32_t, int64_t>> damage;
        for (const auto& [group, amount] : b.damageDic) damage.emplace_back(group, static_cast<int64_t>(amount));
        f.damageShares = DamageShares(damage);
    }
}

// Gives the last line that is not empty, so "a", "b" and a blank line yield "b". A file that
// cannot be opened yields an empty text.
std::string LastLine(const fs::path& file) {
    std::ifstream in(file);
    std::string line, last;
    while (std::getline(in, line))
        if (!line.empty()) last = line;
    return last;
}

// A plain record without a destructor: whoever drops a started child must close fd and wait for
// pid, as Finish and the error path of RunSim do.
struct Child {
    pid_t pid = -1;
    int fd = -1;
    int64_t index = 0;
    fs::path dataDir;
    std::string out;
};

// On success the child holds its pid and the pipe's read end; on failure both pipe ends are closed
// and error is set. The data folder must exist beforehand, because stderr.txt is opened in it.
bool Spawn(const std::string& program, const std::vector<std::string>& args, Child& child, std::string& error) {
    int pipeFds[2];
    // With O_CLOEXEC the original pipe ends close when the child starts its program; only the
    // duplicate made on descriptor 1 stays, as dup2 clears the flag. Otherwise later children
    // would also hold the read ends of their siblings' pipes.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        error = std::string("cannot make a pipe: ") + std::strerror(errno);
        return false;
    }
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    // The pointers lead into argv's strings, so argv must not change until posix_spawn has
    // returned.
    for (std::string& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    const std::string errFile = (child.dataDir / "stderr.txt").string();

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    // Stderr goes to a file so that children do not write over the progress line and Finish can
    // quote the last message.
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // posix_spawn does not search PATH, so program has to be a usable path. It returns the error
    // number itself, which is why the message below uses rc and not errno.
    const int rc = posix_spawn(&child.pid, program.c_str(), &actions, nullptr, cargv.data(), environ);
    // The parent must give up its write end next: while any copy is open the pipe has no end of
    // file, and RunSim would wait for this child forever.
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (rc != 0) {
        ::close(pipeFds[0]);
        error = "cannot start '" + program + "': " + std::strerror(rc);
        return false;
    }
    child.fd = pipeFds[0];
    return true;
}

// Reaps a child whose pipe has closed and turns what it printed into its figures.
RunFigures Finish(Child& child, uint32_t seed) {
    ::close(child.fd);
    int status = 0;
    while (::waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Lines that do not parse as figures are skipped and a later match replaces an earlier one, so
    // other output before the result does no harm.
    std::optional<RunFigures> figures;
    std::istringstream lines(child.out);
    for (std::string line; std::getline(lines, line);)
        if (auto f = FiguresFromJson(line)) figures = std::move(f);
    RunFigures f = figures.value_or(RunFigures{});
    // Index and seed come from the parent, so a run that printed nothing can still be identified
    // and repeated.
    f.run = child.index;
    f.seed = seed;
    std::string why;
    if (WIFSIGNALED(status)) why = fmt::format("killed by signal {}", WTERMSIG(status));
    else if (WIFEXITED(status) && WEXITSTATUS(status) != 0) why = fmt::format("exit code {}", WEXITSTATUS(status));
    else if (!figures) why = "no figures";
    if (!why.empty()) {
        // Adds the child's last words to the reason: a Run that returns 2 is reported as "exit
        // code 2: " followed by the message it printed.
        const std::string last = LastLine(child.dataDir / "stderr.txt");
        f.error = last.empty() ? why : why + ": " + last;
    }
    return f;
}

void Progress(bool tty, int64_t done, int64_t total, size_t running) {
    if (!tty) return;
    // The carriage return redraws the same line, and the trailing spaces cover what is left when
    // the running count loses a digit.
    std::fprintf(stderr, "\rhorde sim: %lld/%lld runs done, %zu running   ", static_cast<long long>(done),
                 static_cast<long long>(total), running);
    std::fflush(stderr);
}

}  // namespace

// Base and index fill separate halves of the mixed number, so base 1 with run 1 and base 2 with
// run 0 differ, which a plain sum would not give. The seed does not depend on --jobs. Cut to 32
// bits, two runs can still happen to share a seed.
uint32_t RunSeed(uint32_t base, int64_t index) {
    return static_cast<uint32_t>(SplitMix64((static_cast<uint64_t>(base) << 32) ^ static_cast<uint64_t>(index)));
}

// An explicit --frames wins, zero included. Otherwise, at 0.02 the division gives about
// 18000.0004, which ceil alone would raise to 18001; taking off 0.001 first gives 18000.
int64_t SimFrameCap(const Options& options) {
    if (options.frames >= 0) return options.frames;
    // The delta is a float: 0.02 is a hair under, and must not cost a frame more than 18,000.
    return static_cast<int64_t>(std::ceil(kDefaultSimSeconds / static_cast<double>(options.dt) - 1e-3));
}

std::vector<std::string> SimChildArgs(const Options& options, int64_t index, const std::string& dataDir) {
    // fmt prints the shortest text that reads back as the same float, so the child steps by the
    // parent's delta; std::to_string would cut 1/60 to 0.016667.
    std::vector<std::string> args = {"run", "--sim-child",
                                     "--content", options.contentDir,
                                     "--data", dataDir,
                                     "--seed", std::to_string(RunSeed(options.seed, index)),
                                     "--frames", std::to_string(SimFrameCap(options)),
                                     "--dt", fmt::format("{}", options.dt)};
    // Level 0 is left out because the child's parser refuses it.
    if (options.level > 0) args.insert(args.end(), {"--level", std::to_string(options.level)});
    // The battle is steered by what `run` offers: here is where an input policy joins the child.
    return args;
}

// Returns 2 when the batch cannot be set up or its JSON cannot be written, 1 when at least one run
// failed, and 0 otherwise.
int RunSim(const Options& options, const std::string& program) {
    std::error_code ec;
    if (!fs::is_directory(options.contentDir, ec)) {
        std::fprintf(stderr, "horde sim: no content folder '%s'\n", options.contentDir.c_str());
        return 2;
    }
    // Every run gets a fresh data folder: a battle saved by one run must not be resumed by the next.
    std::string pattern = (fs::temp_directory_path(ec) / "horde-sim-XXXXXX").string();
    // mkdtemp writes the final name over the X's in place, so the path is copied from pattern only
    // afterwards.
    if (ec || !::mkdtemp(pattern.data())) {
        std::fprintf(stderr, "horde sim: cannot make a work folder: %s\n", std::strerror(errno));
        return 2;
    }
    const fs::path work = pattern;

    const bool tty = ::isatty(2) == 1;
    const auto start = Clock::now();
    std::vector<RunFigures> results;
    std::vector<Child> running;
    int64_t next = 0;
    while (next < options.runs || !running.empty()) {
        // Tops up the free places: with 10 runs and 4 jobs it starts runs 0 to 3 at once, then
        // another as each one ends.
        while (next < options.runs && static_cast<int64_t>(running.size()) < options.jobs) {
            Child child;
            child.index = next++;
            child.dataDir = work / fmt::format("run-{}", child.index);
            std::string error;
            fs::create_directories(child.dataDir, ec);
            if (ec) error = "cannot make a run's data folder: " + ec.message();
            if (!error.empty() || !Spawn(program, SimChildArgs(options, child.index, child.dataDir.string()), child, error)) {
                // Nothing else would start either: the batch stops, its children with it.
                std::fprintf(stderr, "%shorde sim: %s\n", tty ? "\n" : "", error.c_str());
                for (Child& c : running) {
                    ::kill(c.pid, SIGTERM);
                    ::close(c.fd);
                    ::waitpid(c.pid, nullptr, 0);
                }
                // The children are waited for first, since they write into this folder.
                fs::remove_all(work, ec);
                return 2;
            }
            running.push_back(std::move(child));
        }
        std::vector<pollfd> fds;
        // Rebuilt on every pass in the order of running, so that fds[i] belongs to running[i].
        for (const Child& c : running) fds.push_back({c.fd, POLLIN, 0});
        // After an interrupted poll the revents are still zero, so the loop below does nothing and
        // the wait starts again.
        if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) break;
        // Going backwards keeps the indices matched: erasing entry 1 of 3 moves only entry 2,
        // which has been handled already.
        for (size_t i = fds.size(); i-- > 0;) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buf[4096];
            // Reading while the child runs keeps a full pipe from blocking it. After a hang-up the
            // remaining bytes still come first; a later pass reads 0 and finishes the child.
            const ssize_t n = ::read(running[i].fd, buf, sizeof buf);
            if (n > 0) {
                running[i].out.append(buf, static_cast<size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            // Results are stored in the order the children end, which can differ from the order of
            // their indices.
            results.push_back(Finish(running[i], RunSeed(options.seed, running[i].index)));
            // Removed only after Finish, which reads stderr.txt from it.
            fs::remove_all(running[i].dataDir, ec);
            running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
        }
        Progress(tty, static_cast<int64_t>(results.size()), options.runs, running.size());
    }
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    // Prints 60 blanks over the progress line, which is at most 52 characters long with the
    // parser's limits on runs and jobs.
    if (tty) std::fprintf(stderr, "\r%60s\r", "");
    fs::remove_all(work, ec);

    const SimSummary summary{.seed = options.seed, .level = options.level, .frameCap = SimFrameCap(options), .dt = options.dt};
    std::fputs(FormatTable(summary, results).c_str(), stdout);
    if (!options.noTiming) std::fputs(FormatTiming(results, wall, options.jobs).c_str(), stdout);
    std::fflush(stdout);
    if (!options.jsonFile.empty()) {
        std::ofstream out(options.jsonFile, std::ios::binary | std::ios::trunc);
        out << BatchJson(summary, results, !options.noTiming).dump(2) << "\n";
        if (!out) {
            std::fprintf(stderr, "horde sim: cannot write '%s'\n", options.jsonFile.c_str());
            return 2;
        }
    }
    for (const RunFigures& f : results)
        if (!f.error.empty()) return 1;
    return 0;
}

int RunSimChild(const Options& options) {
    engine::Debug::SetSink([](engine::LogType, std::string_view) {});
    RunFigures figures;
    figures.seed = options.seed;
    int64_t frames = 0;
    // Set just before the first frame, so loading does not count toward the frame rate. If Run
    // fails earlier, frames is 0 and so is the rate.
    Clock::time_point start;
    const int64_t cap = options.frames;
    // The battle may be torn down in the frame it ends (the scripts leave at gameOver): the result
    // is taken as the state Over is entered.
    battle::BattleManager::SetTraceHook([&figures](const char* step) {
        if (std::strcmp(step, "enter Over") != 0) return;
        if (battle::BattleManager* b = battle::BattleManager::Instance()) {
            SampleCounters(*b, figures);
            SampleTallies(*b, figures);
            figures.over = true;
        }
    });
    RunHooks hooks;
    hooks.beforeFirstFrame = [&start](engine::World&) { start = Clock::now(); };
    hooks.afterFrame = [&](engine::World&) {
        ++frames;
        // Stops without sampling again, so the figures taken on entering Over are kept.
        if (figures.over) return false;
        battle::BattleManager* b = battle::BattleManager::Instance();
        if (b && b->IsInitialised()) {
            SampleCounters(*b, figures);
            // The tallies are copied only in the last frame the cap allows, for a battle that has
            // not ended by then; the cheaper counters are refreshed every frame.
            if (cap >= 0 && frames >= cap) SampleTallies(*b, figures);
        }
        return true;
    };
    int rc = 1;
    try {
        rc = Run(options, hooks);
    } catch (const std::exception& e) {
        // A thrown error leaves rc at 1 and is carried in the figures, so the JSON line is still
        // printed.
        figures.error = e.what();
    }
    // The hook holds a reference to the local figures and must be gone before this function
    // returns.
    battle::BattleManager::SetTraceHook(nullptr);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    figures.frames = frames;
    figures.fps = seconds > 0 ? static_cast<double>(frames) / seconds : 0;
    if (rc != 0 && figures.error.empty()) figures.error = fmt::format("the run ended with code {}", rc);
    // Dumped without indentation, because Finish parses the output line by line.
    std::fputs((ToJson(figures, true).dump() + "\n").c_str(), stdout);
    std::fflush(stdout);
    return rc;
}

}  // namespace horde::app
