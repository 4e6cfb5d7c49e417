#pragma once
// The calls the game made into one service of the phone side, in order, with their arguments as
// text: the latest kMaxCalls of them (at least half that many once the log has been trimmed), so a
// long run, one vibration per hit, does not grow it for ever. Safe from any thread.
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace horde::device {

struct RecordedCall {
    std::string method;
    std::vector<std::string> args;
    bool operator==(const RecordedCall&) const = default;
};

class CallLog {
public:
    static constexpr size_t kMaxCalls = 4096;
    void Add(std::string_view method, std::vector<std::string> args);
    std::vector<RecordedCall> All() const;
    std::vector<RecordedCall> Of(std::string_view method) const;
    size_t Count(std::string_view method) const;
    std::vector<std::string> Methods() const;  // the method names, in call order
    void Clear();

private:
    mutable std::mutex mutex_;
    std::vector<RecordedCall> calls_;
};

}  // namespace horde::device
