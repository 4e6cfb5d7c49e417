/*
 * Checks the cutter that splits a byte stream into length-prefixed messages, first on small
 * hand-made inputs and then against a slow reference cutter. CutAll runs a cutter over one fixed
 * block and records the frames and the reason it stopped. Assemble plays the part of a receiver:
 * it copies chunks into a bounded buffer, cuts what is whole, consumes it and goes on until the
 * stream ends, a length is bad or the buffer is full. The last test feeds random streams to both
 * Assemble and the reference and requires the same frames and the same ending.
 */
#include "net/FrameCutter.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <random>

#include "net/ReferenceCutter.h"
#include "net/StreamBufferPool.h"
#include "net/TestGameServer.h"

using namespace horde::net;
using namespace horde::net::testing;

namespace {

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Everything one pass over a block yields, held by value so it outlives the cutter.
struct Cut {
    std::vector<Bytes> frames;
    CutStop stop;
    size_t consumed;
    // Compared only when stop is Malformed.
    int32_t badLength;
};

// Next must have returned false before Stop, Consumed and BadLength are read, because they
// describe where and why the cutting ended. Each frame is a view into data, so it is copied out.
Cut CutAll(const Bytes& data) {
    FrameCutter cutter(data);
    Cut out{};
    std::span<const uint8_t> frame;
    while (cutter.Next(frame)) out.frames.emplace_back(frame.begin(), frame.end());
    out.stop = cutter.Stop();
    out.consumed = cutter.Consumed();
    out.badLength = cutter.BadLength();
    return out;
}

}  // namespace

TEST(FrameCutter, CutsWholeMessagesAndSaysWhyItStopped) {
    const Bytes a = MakeMessage(1, 0);    // length field 10: 14 bytes, no body
    const Bytes b = MakeMessage(2, 30);
    const Bytes c = MakeMessage(3, 500);
    struct Case {
        const char* name;
        Bytes data;
        size_t frames;
        CutStop stop;
        size_t consumed;
    };
    // Consumed counts whole messages only. With a (14 bytes) followed by 100 of the 514 bytes of
    // c, one frame is cut, 14 bytes are consumed and the 100 stay for the next read. Fewer than 14
    // remaining bytes give NeedMore, while a complete head with a missing body gives Split.
    const std::vector<Case> cases = {
        {"empty", {}, 0, CutStop::NeedMore, 0},
        {"13 bytes are not examined", Bytes(a.begin(), a.end() - 1), 0, CutStop::NeedMore, 0},
        {"13 bytes of a bad length are not examined either", Bytes(13, 0), 0, CutStop::NeedMore, 0},
        {"length 10 is a whole 14-byte message", a, 1, CutStop::NeedMore, 14},
        {"two in one read, in order", Concat({a, b}), 2, CutStop::NeedMore, a.size() + b.size()},
        {"a split message waits", Concat({a, Bytes(c.begin(), c.begin() + 100)}), 1, CutStop::Split, a.size()},
        {"a split message's 14-byte head waits", Bytes(c.begin(), c.begin() + 14), 0, CutStop::Split, 0},
        {"a short tail is left alone", Concat({b, Bytes(a.begin(), a.begin() + 5)}), 1, CutStop::NeedMore, b.size()},
        {"three, the last split", Concat({a, b, Bytes(c.begin(), c.end() - 1)}), 2, CutStop::Split,
         a.size() + b.size()},
    };
    for (const Case& k : cases) {
        const Cut cut = CutAll(k.data);
        EXPECT_EQ(cut.frames.size(), k.frames) << k.name;
        EXPECT_EQ(cut.stop, k.stop) << k.name;
        EXPECT_EQ(cut.consumed, k.consumed) << k.name;
    }
    // The table compares only counts and positions; this checks the content and order of the
    // frames.
    const Cut two = CutAll(Concat({a, b}));
    ASSERT_EQ(two.frames.size(), 2u);
    EXPECT_EQ(two.frames[0], a);
    EXPECT_EQ(two.frames[1], b);
}

// A message takes its length field plus four bytes. INT32_MAX plus 4 does not fit in 32 signed
// bits, so a wrapped sum would look negative or tiny; the expected Split shows that it is treated
// as a very long message.
TEST(FrameCutter, LengthFieldsBelowTenAreMalformedAndHugeOnesDoNotWrap) {
    struct Case {
        int32_t length;
        CutStop stop;
    };
    for (auto [length, stop] : std::initializer_list<Case>{{9, CutStop::Malformed},
                                                           {0, CutStop::Malformed},
                                                           {-1, CutStop::Malformed},
                                                           {INT32_MIN, CutStop::Malformed},
                                                           {10, CutStop::NeedMore},
                                                           {INT32_MAX, CutStop::Split},
                                                           {2'097'149, CutStop::Split}}) {
        // Ten bytes after the four-byte length make a full 14-byte head, so the length is examined
        // in each case, and length 10 is complete as it stands.
        const Bytes data = MakeRawFrame(length, Bytes(10, 0));
        const Cut cut = CutAll(Concat({MakeMessage(7, 3), data}));
        EXPECT_EQ(cut.frames.size(), length == 10 ? 2u : 1u) << length;  // the good one before it is kept
        EXPECT_EQ(cut.stop, stop) << length;
        if (stop == CutStop::Malformed) {
            EXPECT_EQ(cut.badLength, length);
        }
    }
}

namespace {

// What the receive thread does with its buffer, minus the socket: bytes arrive in chunks, each
// read takes at most the free space, whole messages are cut off the front.
struct Assembled {
    std::vector<Bytes> frames;
    bool malformed = false;
    int32_t badLength = 0;
    bool overflow = false;
};

// Chunks are used in rotation until the stream is used up, so the list must not be empty or hold
// only zeros. Returns early on a bad length or a full buffer, leaving the rest of the stream
// unread.
Assembled Assemble(const Bytes& stream, const std::vector<size_t>& chunks, size_t capacity) {
    StreamBuffer buffer(capacity);
    Assembled out;
    size_t pos = 0;
    size_t chunk = 0;
    while (pos < stream.size()) {
        size_t want = std::min(chunks[chunk++ % chunks.size()], stream.size() - pos);
        // A chunk can exceed the free space, so it may take several reads: 3000 bytes into an
        // empty 1024-byte buffer starts with a read of 1024, and the cutter runs before the next
        // one.
        while (want > 0) {
            const size_t n = std::min(want, buffer.FreeSpace());
            std::memcpy(buffer.FreeBegin(), stream.data() + pos, n);
            buffer.Commit(n);
            pos += n;
            want -= n;
            const auto held = buffer.Data();
            FrameCutter cutter(held);
            std::span<const uint8_t> frame;
            while (cutter.Next(frame)) {
                // The frame points into held, so its offset from the start of held is its place in
                // the buffer. Copies must be made before Consume, which gives up those bytes.
                ByteArray a = buffer.ToArray(static_cast<size_t>(frame.data() - held.data()), frame.size());
                // Copied before the array is moved into the pool; afterwards its content no longer
                // belongs to this loop.
                out.frames.push_back(a);
                StreamBufferPool::RecycleBuffer(std::move(a));
            }
            buffer.Consume(cutter.Consumed());
            if (cutter.Stop() == CutStop::Malformed) {
                out.malformed = true;
                out.badLength = cutter.BadLength();
                return out;
            }
            // Tested after Consume, so a message that fills the buffer exactly has already been
            // cut and removed. A buffer still full here holds the start of a message that can
            // never fit, and the next read would have no room.
            if (buffer.Full()) {
                out.overflow = true;
                return out;
            }
        }
    }
    return out;
}

}  // namespace

TEST(FrameCutter, AgreesWithTheByteAtATimeCutterHoweverTheStreamIsChunked) {
    // The fixed seed repeats the same streams on each run, so a failing round number can be
    // reproduced.
    std::mt19937 rng(20240611);
    constexpr size_t kCapacity = 1024;
    for (int round = 0; round < 400; ++round) {
        Bytes stream;
        const int messages = std::uniform_int_distribution<int>(1, 40)(rng);
        // Values 3 to 5 leave the stream plain, and 2 gives a message that fits exactly.
        const int twist = std::uniform_int_distribution<int>(0, 5)(rng);  // 0: a bad length, 1: too long
        const int at = std::uniform_int_distribution<int>(0, messages - 1)(rng);
        for (int i = 0; i < messages; ++i) {
            if (i == at && twist == 0) {
                const int32_t bad = std::uniform_int_distribution<int32_t>(-5, 9)(rng);
                // At least ten bytes follow the bad length because the fast cutter looks at a
                // length only once 14 bytes are held, while the reference judges it after four.
                // With a shorter tail at the end of the stream the two would disagree.
                const Bytes m = MakeRawFrame(bad, Bytes(10 + rng() % 20, 0x55));
                stream.insert(stream.end(), m.begin(), m.end());
                // Messages after the bad one are still appended, so both cutters must also stop
                // there and ignore them.
                continue;
            }
            size_t body = std::uniform_int_distribution<size_t>(0, 300)(rng);
            // The smallest case is 1024 - 14 + 1 = 1011 body bytes, a 1025-byte message for a
            // 1024-byte buffer.
            if (i == at && twist == 1) body = kCapacity + rng() % 100 - 14 + 1;  // one byte too many, or more
            if (i == at && twist == 2) body = kCapacity - 14;                     // exactly fills the buffer
            Bytes m = MakeMessage(static_cast<uint32_t>(i), body, static_cast<uint8_t>(rng()));
            // Random bytes start after the 14-byte head, so the length field stays valid.
            for (size_t k = 14; k < m.size(); ++k) m[k] = static_cast<uint8_t>(rng());
            stream.insert(stream.end(), m.begin(), m.end());
        }
        std::vector<size_t> chunks;
        // Rounds rotate through single bytes, 1460-byte chunks, chunks of 1 to 40 bytes and chunks
        // of 1 to 3000 bytes. The larger ones exceed the capacity and exercise the repeated reads
        // in Assemble.
        const int chunkKind = round % 4;
        for (int i = 0; i < 16; ++i)
            chunks.push_back(chunkKind == 0 ? 1 : chunkKind == 1 ? 1460 : 1 + rng() % (chunkKind == 2 ? 40 : 3000));

        ReferenceCutter reference(kCapacity);
        // One call is enough, since the reference works byte by byte and chunking cannot change
        // its result.
        reference.Feed(stream);
        const Assembled fast = Assemble(stream, chunks, kCapacity);
        ASSERT_EQ(fast.frames, reference.frames()) << "round " << round;
        ASSERT_EQ(fast.malformed, reference.malformed()) << "round " << round;
        ASSERT_EQ(fast.overflow, reference.overflow()) << "round " << round;
        if (fast.malformed) {
            ASSERT_EQ(fast.badLength, reference.badLength()) << "round " << round;
        }
    }
}
