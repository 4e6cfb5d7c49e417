// Cutting the received stream: 64 MB of 14-1,024-byte messages arriving in 1,460-byte chunks
// (one TCP segment each), through the receive thread's path minus the socket: append the chunk
// to the receive buffer, cut every whole message off the front into a pooled array, move the
// rest to the front. Floors run beside it on the same stream: memcpy of the chunks (what any
// receiver must at least do) and the byte-at-a-time reference cutter of the tests.
// BM_FrameCuttingVsFloors runs all three passes per iteration and reports MB/s and ratios.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <random>
#include <vector>

#include "../../tests/net/ReferenceCutter.h"
#include "net/FrameCutter.h"
#include "net/StreamBufferPool.h"

namespace {

using horde::net::ByteArray;
using horde::net::CutStop;
using horde::net::FrameCutter;
using horde::net::MAX_RECEIVE_BUFFER;
using horde::net::StreamBuffer;
using horde::net::StreamBufferPool;

constexpr size_t kStreamBytes = size_t{64} << 20;
constexpr size_t kChunk = 1460;

const std::vector<uint8_t>& Stream() {
    static const std::vector<uint8_t> stream = [] {
        std::vector<uint8_t> s;
        s.reserve(kStreamBytes + 1024);
        std::mt19937 rng(7);
        std::uniform_int_distribution<uint32_t> whole(14, 1024);
        while (s.size() + 1024 <= kStreamBytes) {
            const uint32_t n = whole(rng) - 4;
            s.push_back(static_cast<uint8_t>(n >> 24));
            s.push_back(static_cast<uint8_t>(n >> 16));
            s.push_back(static_cast<uint8_t>(n >> 8));
            s.push_back(static_cast<uint8_t>(n));
            for (uint32_t i = 0; i < n; ++i) s.push_back(static_cast<uint8_t>(rng()));
        }
        return s;
    }();
    return stream;
}

// The receive path; returns the number of messages cut.
size_t CutPass(const std::vector<uint8_t>& s, StreamBuffer& buffer) {
    size_t messages = 0;
    buffer.Clear();
    for (size_t pos = 0; pos < s.size(); pos += kChunk) {
        const size_t n = std::min(kChunk, s.size() - pos);
        std::memcpy(buffer.FreeBegin(), s.data() + pos, n);
        buffer.Commit(n);
        const auto held = buffer.Data();
        FrameCutter cutter(held);
        std::span<const uint8_t> frame;
        while (cutter.Next(frame)) {
            ByteArray a = buffer.ToArray(static_cast<size_t>(frame.data() - held.data()), frame.size());
            benchmark::DoNotOptimize(a.data());
            StreamBufferPool::RecycleBuffer(std::move(a));  // as the main thread does after delivery
            ++messages;
        }
        buffer.Consume(cutter.Consumed());
        if (cutter.Stop() == CutStop::Malformed || buffer.Full()) std::abort();
    }
    return messages;
}

size_t MemcpyPass(const std::vector<uint8_t>& s, std::vector<uint8_t>& buffer) {
    size_t at = 0;
    for (size_t pos = 0; pos < s.size(); pos += kChunk) {
        const size_t n = std::min(kChunk, s.size() - pos);
        if (at + n > buffer.size()) at = 0;
        std::memcpy(buffer.data() + at, s.data() + pos, n);
        at += n;
    }
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
    return at;
}

size_t ReferencePass(const std::vector<uint8_t>& s) {
    horde::net::testing::ReferenceCutter reference(MAX_RECEIVE_BUFFER);
    reference.KeepFrames(false);
    for (size_t pos = 0; pos < s.size(); pos += kChunk)
        reference.Feed(std::span<const uint8_t>(s.data() + pos, std::min(kChunk, s.size() - pos)));
    return reference.count();
}

void BM_FrameCutter(benchmark::State& state) {
    const auto& s = Stream();
    StreamBuffer buffer(MAX_RECEIVE_BUFFER);
    for (auto _ : state) benchmark::DoNotOptimize(CutPass(s, buffer));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.size()));
}

void BM_MemcpyFloor(benchmark::State& state) {
    const auto& s = Stream();
    std::vector<uint8_t> buffer(MAX_RECEIVE_BUFFER);
    for (auto _ : state) benchmark::DoNotOptimize(MemcpyPass(s, buffer));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.size()));
}

void BM_ByteAtATimeReference(benchmark::State& state) {
    const auto& s = Stream();
    for (auto _ : state) benchmark::DoNotOptimize(ReferencePass(s));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.size()));
}

void BM_FrameCuttingVsFloors(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const auto& s = Stream();
    StreamBuffer buffer(MAX_RECEIVE_BUFFER);
    std::vector<uint8_t> plain(MAX_RECEIVE_BUFFER);
    double cut = 0, copy = 0, reference = 0;
    size_t messages = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        messages = CutPass(s, buffer);
        auto t1 = Clock::now();
        MemcpyPass(s, plain);
        auto t2 = Clock::now();
        if (ReferencePass(s) != messages) std::abort();
        auto t3 = Clock::now();
        cut += std::chrono::duration<double>(t1 - t0).count();
        copy += std::chrono::duration<double>(t2 - t1).count();
        reference += std::chrono::duration<double>(t3 - t2).count();
    }
    const double mb = static_cast<double>(s.size()) * static_cast<double>(state.iterations()) / (1 << 20);
    state.counters["cutter_MBps"] = mb / cut;
    state.counters["memcpy_MBps"] = mb / copy;
    state.counters["reference_MBps"] = mb / reference;
    state.counters["cutter_time_x_memcpy"] = cut / copy;
    state.counters["reference_time_x_cutter"] = reference / cut;
    state.counters["messages"] = static_cast<double>(messages);
}

}  // namespace

BENCHMARK(BM_MemcpyFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameCutter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ByteAtATimeReference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameCuttingVsFloors)->Unit(benchmark::kMillisecond)->Iterations(5);
