#pragma once
// The slow, obviously right way to cut the message stream: one byte at a time, the length field
// checked as soon as its four bytes are there. The fast cutter must agree with it on every
// stream, however the stream is chunked. Shared by the tests and the benchmark.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace horde::net::testing {

class ReferenceCutter {
public:
    // `capacity`: the receiver's buffer size; a message that cannot fit ends the stream.
    explicit ReferenceCutter(size_t capacity) : capacity_(capacity) {}

    void Feed(std::span<const uint8_t> bytes) {
        for (uint8_t b : bytes) {
            if (ended()) return;
            current_.push_back(b);
            if (current_.size() == 4) {
                const int32_t n = static_cast<int32_t>((uint32_t{current_[0]} << 24) | (uint32_t{current_[1]} << 16) |
                                                       (uint32_t{current_[2]} << 8) | uint32_t{current_[3]});
                if (n < 10) {
                    malformed_ = true;
                    badLength_ = n;
                    return;
                }
                need_ = static_cast<uint64_t>(n) + 4;
            }
            if (current_.size() >= 4 && current_.size() == need_) {
                ++count_;
                if (keep_) frames_.push_back(current_);
                current_.clear();
                need_ = 0;
            } else if (current_.size() == capacity_) {
                overflow_ = true;
            }
        }
    }

    void KeepFrames(bool keep) { keep_ = keep; }
    const std::vector<std::vector<uint8_t>>& frames() const { return frames_; }
    size_t count() const { return count_; }
    bool malformed() const { return malformed_; }
    int32_t badLength() const { return badLength_; }
    bool overflow() const { return overflow_; }
    bool ended() const { return malformed_ || overflow_; }

private:
    size_t capacity_;
    std::vector<uint8_t> current_;
    uint64_t need_ = 0;
    std::vector<std::vector<uint8_t>> frames_;
    size_t count_ = 0;
    bool keep_ = true;
    bool malformed_ = false;
    int32_t badLength_ = 0;
    bool overflow_ = false;
};

}  // namespace horde::net::testing
