/*
 * Moves a cursor over a borrowed span and returns views into it, copying nothing; the first false
 * result latches its stop reason.
 */
#include "net/FrameCutter.h"

namespace horde::net {

int32_t ReadLengthField(const uint8_t* p) {
    // Widening before the shift keeps a top byte of 0x80 or more from overflowing int; FF FF FF FF
    // reads as -1.
    const uint32_t u = (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
    return static_cast<int32_t>(u);
}

bool FrameCutter::Next(std::span<const uint8_t>& frame) {
    if (done_) return false;
    const size_t left = data_.size() - start_;
    if (left < msgHeadLength) {
        stop_ = CutStop::NeedMore;
        done_ = true;
        return false;
    }
    const int32_t n = ReadLengthField(data_.data() + start_);
    if (n < kMinLengthField) {
        stop_ = CutStop::Malformed;
        badLength_ = n;
        done_ = true;
        return false;
    }
    // The smallest accepted field, 10, gives 14 bytes.
    const uint64_t whole = static_cast<uint64_t>(n) + MSG_BODY_LENGTH;
    if (whole > left) {
        stop_ = CutStop::Split;
        done_ = true;
        return false;
    }
    frame = data_.subspan(start_, static_cast<size_t>(whole));
    start_ += static_cast<size_t>(whole);
    return true;
}

}  // namespace horde::net
