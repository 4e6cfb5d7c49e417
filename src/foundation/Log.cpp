#include "foundation/Log.h"

namespace horde::GameFramework {

void Log::Debug(std::string_view text) { engine::Debug::Log(text); }
void Log::Info(std::string_view text) {
    if (logOn_) engine::Debug::Log(text);
}
void Log::Warning(std::string_view text) {
    if (warningOn_) engine::Debug::LogWarning(text);
}
void Log::Error(std::string_view text) {
    if (errorOn_) engine::Debug::LogError(text);
}
void Log::Exception(std::string_view text) { engine::Debug::LogException(text); }

void Log::SetLogSwitcher(bool log, bool error, bool warning) {
    logOn_ = log;
    errorOn_ = error;
    warningOn_ = warning;
}

}  // namespace horde::GameFramework
