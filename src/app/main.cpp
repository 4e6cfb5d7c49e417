/*
 * Picks one path from the parsed options: help, a usage error (exit 2), the sim parent, a sim
 * child or the ordinary run; an exception from the last three ends in exit 1.
 */
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "app/Options.h"
#include "app/Program.h"
#include "app/Sim.h"
#include "engine/core/Debug.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    horde::app::ParseResult parsed = horde::app::ParseOptions(args);
    // Tested before the error, so a request for help still exits 0 when another option was bad.
    if (parsed.options.help) {
        std::fputs(horde::app::HelpText().c_str(), stdout);
        return 0;
    }
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "horde: %s\n\n%s", parsed.error.c_str(), horde::app::HelpText().c_str());
        return 2;
    }
    try {
        // The sim starts its runs as children of this very program.
        if (parsed.options.command == "sim") return horde::app::RunSim(parsed.options, "/proc/self/exe");
        // Both sim paths return before the log sink below is installed.
        if (parsed.options.simChild) return horde::app::RunSimChild(parsed.options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "horde: %s\n", e.what());
        return 1;
    }
    // The log goes to standard output, one line each with its level tag.
    horde::engine::Debug::SetSink([](horde::engine::LogType type, std::string_view text) {
        // A string_view need not end in a zero, so the precision bounds the read.
        std::fprintf(stdout, "[%s] %.*s\n", horde::engine::LogTypeTag(type), static_cast<int>(text.size()), text.data());
        // Piped output is block-buffered; flushing shows each line at once.
        std::fflush(stdout);
    });
    try {
        return horde::app::Run(parsed.options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "horde: %s\n", e.what());
        return 1;
    }
}
