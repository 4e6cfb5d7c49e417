/*
 * Passes log text to one replaceable sink under one mutex, and offers a capture that installs
 * itself as that sink while it lives. The mutex is held while the sink runs, so a sink must not
 * log or call SetSink itself. Each capture puts back the sink it found, so nested captures must
 * end in reverse order.
 */
#include "engine/core/Debug.h"

#include <cstdio>

namespace horde::engine {
namespace {

// A function-local static is built on first use, so logging also works during the static
// initialization of other files.
std::mutex& SinkMutex() {
    static std::mutex m;
    return m;
}

void DefaultSink(LogType type, std::string_view text) {
    std::fprintf(stderr, "[%s] %.*s\n", LogTypeTag(type), static_cast<int>(text.size()), text.data());
}

// Callers hold SinkMutex() while they use the returned reference.
LogSink& CurrentSink() {
    static LogSink sink = DefaultSink;
    return sink;
}

}  // namespace

const char* LogTypeTag(LogType type) {
    switch (type) {
        case LogType::Log: return "I";
        case LogType::Warning: return "W";
        case LogType::Error: return "E";
        case LogType::Exception: return "X";
    }
    return "?";
}

namespace Debug {
void Write(LogType type, std::string_view text) {
    std::lock_guard lock(SinkMutex());
    CurrentSink()(type, text);
}
void Log(std::string_view text) { Write(LogType::Log, text); }
void LogWarning(std::string_view text) { Write(LogType::Warning, text); }
void LogError(std::string_view text) { Write(LogType::Error, text); }
void LogException(std::string_view text) { Write(LogType::Exception, text); }

LogSink SetSink(LogSink sink) {
    std::lock_guard lock(SinkMutex());
    LogSink previous = std::move(CurrentSink());
    // An empty function is replaced by the default, so Write can call the sink without testing it.
    CurrentSink() = sink ? std::move(sink) : LogSink(DefaultSink);
    return previous;
}
}  // namespace Debug

LogCapture::LogCapture(bool echo) : echo_(echo) {
    previous_ = Debug::SetSink([this](LogType type, std::string_view text) {
        if (echo_) DefaultSink(type, text);
        // Readers such as Lines() do not take the sink's lock, so lines_ needs a mutex of its own.
        std::lock_guard lock(mutex_);
        lines_.push_back({type, std::string(text)});
    });
}

LogCapture::~LogCapture() { Debug::SetSink(std::move(previous_)); }

std::vector<LogLine> LogCapture::Lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

std::vector<std::string> LogCapture::Texts() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    out.reserve(lines_.size());
    for (const auto& l : lines_) out.push_back(l.text);
    return out;
}

// Takes no lock here because Count does, and std::mutex cannot be locked twice by one thread.
bool LogCapture::Contains(std::string_view text) const { return Count(text) > 0; }

bool LogCapture::ContainsSubstring(std::string_view fragment) const {
    std::lock_guard lock(mutex_);
    for (const auto& l : lines_)
        if (l.text.find(fragment) != std::string::npos) return true;
    return false;
}

size_t LogCapture::Count(std::string_view text) const {
    std::lock_guard lock(mutex_);
    size_t n = 0;
    for (const auto& l : lines_) n += (l.text == text);
    return n;
}

void LogCapture::Clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
}

}  // namespace horde::engine
