/*
 * Recycles byte arrays and receive buffers between threads through one process-wide state behind a
 * single mutex. Arrays are filed by exact size, so a request is met only by an array of that very
 * length, while streams are found by a scan for equal capacity. A miss falls through to a plain
 * allocation once the lock is released. StreamBuffer itself takes no lock and touches the pool
 * only in ToArray, which copies a message out before Consume overwrites its bytes.
 */
#include "net/StreamBufferPool.h"

#include "engine/core/Assert.h"

#include <cstring>
#include <mutex>
#include <unordered_map>

namespace horde::net {

void StreamBuffer::Commit(size_t n) {
    HORDE_ASSERT(n <= FreeSpace(), "committing more than the buffer has room for");
    bufferCurLen_ += n;
}

void StreamBuffer::Consume(size_t n) {
    HORDE_ASSERT(n <= bufferCurLen_, "consuming more than the buffer holds");
    if (n == 0) return;
    const size_t rest = bufferCurLen_ - n;
    // The two ranges may overlap, hence memmove: with 20 bytes held, Consume(14) slides the last 6
    // to the front.
    if (rest > 0) std::memmove(buffer_.data(), buffer_.data() + n, rest);
    bufferCurLen_ = rest;
}

ByteArray StreamBuffer::ToArray(size_t start, size_t length) const {
    // Comparing with the difference avoids an overflow in start + length; the first test keeps
    // that subtraction from wrapping.
    HORDE_ASSERT(start <= bufferCurLen_ && length <= bufferCurLen_ - start, "a range beyond the buffer's bytes");
    ByteArray out = StreamBufferPool::GetBuffer(length);
    if (length > 0) std::memcpy(out.data(), buffer_.data() + start, length);
    return out;
}

namespace {

struct PoolState {
    std::mutex mutex;
    // Buckets are never erased, so a steady stream of known lengths reuses their storage.
    std::unordered_map<size_t, std::vector<ByteArray>> buffers;
    // Both totals must change together with the buckets, under the same lock: the caps are checked
    // against them, not by walking the map.
    size_t bufferCount = 0;
    size_t bufferBytes = 0;
    std::vector<std::unique_ptr<StreamBuffer>> streams;
};

PoolState& State() {
    static PoolState state;
    return state;
}

}  // namespace

ByteArray StreamBufferPool::GetBuffer(size_t length) {
    if (length > 0) {
        PoolState& s = State();
        std::lock_guard lock(s.mutex);
        auto it = s.buffers.find(length);
        if (it != s.buffers.end() && !it->second.empty()) {
            ByteArray out = std::move(it->second.back());
            it->second.pop_back();
            --s.bufferCount;
            s.bufferBytes -= length;
            return out;
        }
    }
    return ByteArray(length);
}

void StreamBufferPool::RecycleBuffer(ByteArray&& array) {
    const size_t length = array.size();
    if (length == 0) return;
    PoolState& s = State();
    std::unique_lock lock(s.mutex);
    // bufferBytes never passes its cap, so the subtraction cannot wrap. With 8,388,600 of
    // 8,388,608 bytes pooled, an 8-byte array still fits and a 9-byte one does not.
    if (s.bufferCount >= kMaxPooledBuffers || length > kMaxPooledBytes - s.bufferBytes) {
        lock.unlock();
        ByteArray dropped = std::move(array);  // freed outside the lock
        return;
    }
    s.buffers[length].push_back(std::move(array));
    ++s.bufferCount;
    s.bufferBytes += length;
}

std::unique_ptr<StreamBuffer> StreamBufferPool::GetStream(size_t capacity) {
    {
        PoolState& s = State();
        std::lock_guard lock(s.mutex);
        for (auto it = s.streams.begin(); it != s.streams.end(); ++it) {
            if ((*it)->Capacity() == capacity) {
                std::unique_ptr<StreamBuffer> out = std::move(*it);
                s.streams.erase(it);
                // Resets the length alone; the old bytes stay in place until overwritten.
                out->Clear();
                return out;
            }
        }
    }
    return std::make_unique<StreamBuffer>(capacity);
}

void StreamBufferPool::RecycleStream(std::unique_ptr<StreamBuffer> stream) {
    if (!stream) return;
    PoolState& s = State();
    std::unique_lock lock(s.mutex);
    if (s.streams.size() >= kMaxPooledStreams) {
        lock.unlock();
        return;  // `stream` is freed here, outside the lock
    }
    s.streams.push_back(std::move(stream));
}

size_t StreamBufferPool::PooledBufferCount() {
    std::lock_guard lock(State().mutex);
    return State().bufferCount;
}

size_t StreamBufferPool::PooledBytes() {
    std::lock_guard lock(State().mutex);
    return State().bufferBytes;
}

size_t StreamBufferPool::PooledStreamCount() {
    std::lock_guard lock(State().mutex);
    return State().streams.size();
}

void StreamBufferPool::Clear() {
    PoolState& s = State();
    // These locals take the contents under the lock and free them after it is released.
    std::unordered_map<size_t, std::vector<ByteArray>> buffers;
    std::vector<std::unique_ptr<StreamBuffer>> streams;
    {
        std::lock_guard lock(s.mutex);
        buffers.swap(s.buffers);
        streams.swap(s.streams);
        s.bufferCount = 0;
        s.bufferBytes = 0;
    }
}

}  // namespace horde::net
