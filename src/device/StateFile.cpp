#include "device/StateFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <system_error>

namespace horde::device {

namespace {
constexpr mode_t kOwnerOnly = 0600;
}  // namespace

std::optional<std::string> ReadStateFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    ::chmod(file.c_str(), kOwnerOnly);  // a file from before it was kept owner-only
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool WriteStateFile(const std::filesystem::path& file, std::string_view text) {
    std::filesystem::path tmp = file;
    tmp += ".tmp";
    // Owner-only from its creation: a mode set afterwards would leave a moment others could read.
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kOwnerOnly);
    if (fd < 0) return false;
    bool ok = ::fchmod(fd, kOwnerOnly) == 0;  // a leftover temporary file keeps its old mode
    for (size_t done = 0; ok && done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<size_t>(n);
    }
    ok = ::close(fd) == 0 && ok;
    if (!ok) return false;
    std::error_code ec;
    std::filesystem::rename(tmp, file, ec);
    return !ec;
}

StateLoad LoadStateFile(const std::filesystem::path& file,
                        const std::function<bool(const nlohmann::ordered_json& state)>& load) {
    std::optional<std::string> text = ReadStateFile(file);
    if (!text) return StateLoad::Missing;
    const nlohmann::ordered_json state = nlohmann::ordered_json::parse(*text, nullptr, false);
    if (!state.is_object()) return StateLoad::Unusable;
    try {
        return load(state) ? StateLoad::Loaded : StateLoad::Unusable;
    } catch (const nlohmann::ordered_json::exception&) {
        return StateLoad::Unusable;  // a field of the wrong kind
    }
}

}  // namespace horde::device
