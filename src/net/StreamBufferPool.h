#pragma once
// Byte arrays and receive buffers that cross the socket threads come from here and go back here,
// so a steady stream of messages allocates nothing.
//
// Arrays are pooled by exact length. The pool is shared by every thread (its own lock) and is
// capped twice: by count (kMaxPooledBuffers) and by bytes (kMaxPooledBytes), since a few hundred
// large messages would otherwise pin their memory for the rest of the run. An array returned
// to a full pool is simply freed.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "net/SocketTypes.h"

namespace horde::net {

using ByteArray = std::vector<uint8_t>;

// A fixed-capacity receive buffer: bytes arrive at the back and whole messages leave from the
// front. bufferCurLen counts the bytes held.
class StreamBuffer {
public:
    explicit StreamBuffer(size_t capacity) : buffer_(capacity) {}

    size_t Capacity() const { return buffer_.size(); }
    size_t Length() const { return bufferCurLen_; }
    bool Full() const { return bufferCurLen_ == buffer_.size(); }
    std::span<const uint8_t> Data() const { return {buffer_.data(), bufferCurLen_}; }

    // Where the next received bytes go, and how many fit.
    uint8_t* FreeBegin() { return buffer_.data() + bufferCurLen_; }
    size_t FreeSpace() const { return buffer_.size() - bufferCurLen_; }
    // Counts `n` bytes written at FreeBegin(); n <= FreeSpace().
    void Commit(size_t n);
    // Drops the first `n` bytes and moves the rest to the front; n <= Length().
    void Consume(size_t n);
    void Clear() { bufferCurLen_ = 0; }

    // A pooled array holding a copy of [start, start + length); the range must be held.
    ByteArray ToArray(size_t start, size_t length) const;

private:
    std::vector<uint8_t> buffer_;
    size_t bufferCurLen_ = 0;
};

class StreamBufferPool {
public:
    static constexpr size_t kMaxPooledBuffers = 500;
    static constexpr size_t kMaxPooledBytes = size_t{8} << 20;
    static constexpr size_t kMaxPooledStreams = 2;

    // An array of exactly `length` bytes (contents unspecified when it was pooled).
    static ByteArray GetBuffer(size_t length);
    // Gives an array back; it is kept for reuse while both caps allow, else freed.
    static void RecycleBuffer(ByteArray&& array);

    // A cleared receive buffer of `capacity` bytes.
    static std::unique_ptr<StreamBuffer> GetStream(size_t capacity = MAX_RECEIVE_BUFFER);
    static void RecycleStream(std::unique_ptr<StreamBuffer> stream);

    // What the pool holds now (diagnostics and tests).
    static size_t PooledBufferCount();
    static size_t PooledBytes();
    static size_t PooledStreamCount();
    // Frees everything pooled.
    static void Clear();
};

}  // namespace horde::net
