#include "foundation/Log.h"

#include "foundation/TextCodec.h"

namespace horde::GameFramework {

namespace {
// The text as it may be written: as it is when short enough, else cut with its marker.
template <typename Write>
void Emit(std::string_view text, Write&& write) {
    if (text.size() <= Log::kMaxLineBytes) {
        write(text);
    } else {
        write(Log::Bounded(text));
    }
}
}  // namespace

std::string Log::Bounded(std::string_view text, size_t maxBytes) {
    if (text.size() <= maxBytes) return std::string(text);
    // The marker is counted in the budget; it is at most 40 bytes.
    constexpr size_t kMarkerRoom = 40;
    const std::string_view kept = foundation::CutUtf8(text, maxBytes > kMarkerRoom ? maxBytes - kMarkerRoom : 0);
    return fmt::format("{0}... [{1} bytes cut]", kept, text.size() - kept.size());
}

void Log::Debug(std::string_view text) { Emit(text, [](std::string_view t) { engine::Debug::Log(t); }); }
void Log::Info(std::string_view text) {
    if (logOn_) Emit(text, [](std::string_view t) { engine::Debug::Log(t); });
}
void Log::Warning(std::string_view text) {
    if (warningOn_) Emit(text, [](std::string_view t) { engine::Debug::LogWarning(t); });
}
void Log::Error(std::string_view text) {
    if (errorOn_) Emit(text, [](std::string_view t) { engine::Debug::LogError(t); });
}
void Log::Exception(std::string_view text) { Emit(text, [](std::string_view t) { engine::Debug::LogException(t); }); }

void Log::SetLogSwitcher(bool log, bool error, bool warning) {
    logOn_ = log;
    errorOn_ = error;
    warningOn_ = warning;
}

}  // namespace horde::GameFramework
