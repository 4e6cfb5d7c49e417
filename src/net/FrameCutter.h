#pragma once
// Cuts a received byte stream into whole messages. Pure logic over a span: no sockets, no pool,
// no logging, so every framing case is testable on its own.
//
// Rules, applied from the front of the span:
//   - fewer than msgHeadLength (14) bytes left: not examined, wait for more (NeedMore);
//   - a length field below 10 (negative included) can never describe a message: Malformed;
//   - a message whose last byte has not arrived yet: Split;
//   - otherwise the N + 4 bytes are one message, and cutting goes on after it.
// Sizes are computed in 64 bits, so a length field near INT32_MAX cannot wrap.
#include <cstddef>
#include <cstdint>
#include <span>

#include "net/SocketTypes.h"

namespace horde::net {

enum class CutStop {
    NeedMore,   // under msgHeadLength bytes left (possibly none)
    Split,      // the front message is incomplete
    Malformed,  // the front length field is below 10
};

// The big-endian signed 32-bit length field at p (4 readable bytes).
int32_t ReadLengthField(const uint8_t* p);

class FrameCutter {
public:
    explicit FrameCutter(std::span<const uint8_t> data) : data_(data) {}

    // The next whole message at the front (its length field included) into `frame`, true; or
    // false when there is none, and Stop() says why. Once false, it stays false.
    bool Next(std::span<const uint8_t>& frame);

    // Bytes taken by the messages returned so far; the rest starts there.
    size_t Consumed() const { return start_; }
    CutStop Stop() const { return stop_; }
    // The offending length field when Stop() is Malformed.
    int32_t BadLength() const { return badLength_; }

private:
    std::span<const uint8_t> data_;
    size_t start_ = 0;
    CutStop stop_ = CutStop::NeedMore;
    int32_t badLength_ = 0;
    bool done_ = false;
};

}  // namespace horde::net
