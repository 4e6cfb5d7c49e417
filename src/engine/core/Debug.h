#pragma once
// The engine's own log. Everything the program prints goes through one sink; tests swap the
// sink for a capture and assert exact lines.
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace horde::engine {

enum class LogType { Log = 0, Warning = 1, Error = 2, Exception = 3 };

const char* LogTypeTag(LogType type);  // "I", "W", "E", "X"

struct LogLine {
    LogType type;
    std::string text;
    bool operator==(const LogLine&) const = default;
};

using LogSink = std::function<void(LogType, std::string_view)>;

namespace Debug {
// Safe from any thread: the sink is called under one lock, so lines never interleave.
void Log(std::string_view text);
void LogWarning(std::string_view text);
void LogError(std::string_view text);
void LogException(std::string_view text);
void Write(LogType type, std::string_view text);

// Replaces the sink (nullptr restores the default, which prints "[I] text" to stderr) and
// returns the previous one.
LogSink SetSink(LogSink sink);
}  // namespace Debug

// Collects every line while alive; restores the previous sink on destruction. Use in tests.
class LogCapture {
public:
    explicit LogCapture(bool echo = false);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogLine> Lines() const;
    std::vector<std::string> Texts() const;
    bool Contains(std::string_view text) const;               // an exact line
    bool ContainsSubstring(std::string_view fragment) const;  // part of any line
    size_t Count(std::string_view text) const;
    void Clear();

private:
    mutable std::mutex mutex_;
    std::vector<LogLine> lines_;
    LogSink previous_;
    bool echo_;
};

}  // namespace horde::engine
