#pragma once
// GameFramework.Log: the game's logging facade over the engine log.
// Debug is always written (at information level); Info, Warning and Error follow the switches of
// SetLogSwitcher; Exception is always written. Each level has a variant taking a format text whose
// "{0}", "{1}" placeholders are positional arguments. No line is longer than kMaxLineBytes: a
// longer text is cut (at a character boundary) and ends with a marker saying how much was cut, so
// outside input cannot flood the log.
#include <fmt/format.h>

#include <atomic>
#include <string>
#include <string_view>

#include "engine/core/Debug.h"

namespace horde::GameFramework {

class Log {
public:
    static constexpr size_t kMaxLineBytes = 16 * 1024;
    // `text` cut to at most `maxBytes` (at a character boundary), with the marker of what was cut.
    static std::string Bounded(std::string_view text, size_t maxBytes = kMaxLineBytes);

    static void Debug(std::string_view text);
    static void Info(std::string_view text);
    static void Warning(std::string_view text);
    static void Error(std::string_view text);
    static void Exception(std::string_view text);

    template <typename... A>
    static void Debug(fmt::format_string<A...> f, A&&... args) { Debug(fmt::format(f, std::forward<A>(args)...)); }
    template <typename... A>
    static void Info(fmt::format_string<A...> f, A&&... args) {
        if (logOn_) Info(fmt::format(f, std::forward<A>(args)...));
    }
    template <typename... A>
    static void Warning(fmt::format_string<A...> f, A&&... args) {
        if (warningOn_) Warning(fmt::format(f, std::forward<A>(args)...));
    }
    template <typename... A>
    static void Error(fmt::format_string<A...> f, A&&... args) {
        if (errorOn_) Error(fmt::format(f, std::forward<A>(args)...));
    }
    template <typename... A>
    static void Exception(fmt::format_string<A...> f, A&&... args) { Exception(fmt::format(f, std::forward<A>(args)...)); }

    // Turns the information, error and warning outputs on or off; all are on at start.
    static void SetLogSwitcher(bool log, bool error, bool warning);

private:
    static inline std::atomic<bool> logOn_{true};
    static inline std::atomic<bool> errorOn_{true};
    static inline std::atomic<bool> warningOn_{true};
};

}  // namespace horde::GameFramework
