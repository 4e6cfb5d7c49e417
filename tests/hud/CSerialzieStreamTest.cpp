/*
 * Checks the bytes that CSerialzieStream writes, what it reads back, and how it behaves when data
 * or storage runs out. Most tests are tables of cases: a lambda writes to or reads from a stream,
 * and the bytes, result and cursor are compared with expected values. One cursor serves reading
 * and writing, so values must be read in the order and with the types they were written. A read
 * stream borrows the caller's bytes, which must outlive it, while write and append streams own a
 * copy that grows. A refused read keeps the destination's old value.
 */
#include "hud/CSerialzieStream.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "AtlasBytes.h"

using horde::hud::Color32;
using horde::hud::CSerialzieStream;
using horde::hud::SerializeType;
using horde::hud::Vector3;
using Bytes = std::vector<uint8_t>;
using Origin = CSerialzieStream::SeekOrigin;
namespace test = horde::hud::test;

namespace {

// GetBuffer spans the full capacity, which is 4096 after a single byte is written, so the copy is
// cut to Length.
Bytes Written(const CSerialzieStream& s) {
    auto all = s.GetBuffer();
    return Bytes(all.begin(), all.begin() + s.Length());
}

// Runs the given writes on a fresh stream, so each case starts at position 0 and its bytes depend
// on nothing else.
Bytes Write(const std::function<void(CSerialzieStream&)>& write) {
    CSerialzieStream s(SerializeType::write);
    write(s);
    return Written(s);
}

}  // namespace

TEST(CSerialzieStream, ScalarsAreLittleEndianAndReadBack) {
    struct Case {
        const char* name;
        std::function<void(CSerialzieStream&)> write;
        Bytes bytes;
        std::function<bool(CSerialzieStream&)> readsBack;
    };
    // Expected bytes run from the lowest to the highest: 0x01020304 becomes 4, 3, 2, 1. 1.0f has
    // the bits 0x3F800000, and -2.0 has only its top byte set, 0xC0. A colour is not turned round
    // as one number: its fourth component comes first, then the other three in order.
    const std::vector<Case> cases = {
        {"int32", [](auto& s) { s.WriteInt(int32_t{-2}); }, {0xFE, 0xFF, 0xFF, 0xFF},
         [](auto& s) { int32_t v = 0; return s.ReadInt(v) && v == -2; }},
        {"uint32", [](auto& s) { s.WriteInt(uint32_t{0x01020304}); }, {4, 3, 2, 1},
         [](auto& s) { uint32_t v = 0; return s.ReadInt(v) && v == 0x01020304u; }},
        {"int64", [](auto& s) { s.WriteInt(int64_t{-3}); }, {0xFD, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
         [](auto& s) { int64_t v = 0; return s.ReadInt(v) && v == -3; }},
        {"uint64", [](auto& s) { s.WriteInt(uint64_t{0x0102030405060708}); }, {8, 7, 6, 5, 4, 3, 2, 1},
         [](auto& s) { uint64_t v = 0; return s.ReadInt(v) && v == 0x0102030405060708u; }},
        {"byte", [](auto& s) { s.WriteInt(uint8_t{0xAB}); }, {0xAB},
         [](auto& s) { uint8_t v = 0; return s.ReadInt(v) && v == 0xAB; }},
        {"int16", [](auto& s) { s.WriteInt(int16_t{-2}); }, {0xFE, 0xFF},
         [](auto& s) { int16_t v = 0; return s.ReadInt(v) && v == -2; }},
        {"uint16", [](auto& s) { s.WriteInt(uint16_t{0x1234}); }, {0x34, 0x12},
         [](auto& s) { uint16_t v = 0; return s.ReadInt(v) && v == 0x1234; }},
        {"bool", [](auto& s) { s.WriteInt(true); s.WriteInt(false); }, {1, 0},
         [](auto& s) { bool a = false, b = true; return s.ReadInt(a) && s.ReadInt(b) && a && !b; }},
        {"float", [](auto& s) { s.WriteInt(1.0f); }, {0x00, 0x00, 0x80, 0x3F},
         [](auto& s) { float v = 0; return s.ReadInt(v) && v == 1.0f; }},
        {"double", [](auto& s) { s.WriteInt(-2.0); }, {0, 0, 0, 0, 0, 0, 0x00, 0xC0},
         [](auto& s) { double v = 0; return s.ReadInt(v) && v == -2.0; }},
        {"colour", [](auto& s) { s.WriteInt(Color32{1, 2, 3, 4}); }, {4, 1, 2, 3},
         [](auto& s) { Color32 v{}; return s.ReadInt(v) && v == Color32{1, 2, 3, 4}; }},
    };
    for (const Case& c : cases) {
        const Bytes bytes = Write(c.write);
        EXPECT_EQ(bytes, c.bytes) << c.name;
        CSerialzieStream r(SerializeType::read, bytes);
        EXPECT_TRUE(c.readsBack(r)) << c.name;
        // The cursor must stop exactly at the end. A reader that took the right value but the
        // wrong width would put everything after it out of step.
        EXPECT_EQ(r.Position(), static_cast<int64_t>(bytes.size())) << c.name;
    }
}

TEST(CSerialzieStream, AnyNonZeroByteReadsAsTrue) {
    const Bytes bytes = {0x00, 0x02, 0xFF};
    CSerialzieStream r(SerializeType::read, bytes);
    // Each variable starts with the opposite of the value expected, so a read that left it alone
    // would fail.
    bool a = true, b = false, c = false;
    EXPECT_TRUE(r.ReadInt(a) && r.ReadInt(b) && r.ReadInt(c));
    EXPECT_FALSE(a);
    EXPECT_TRUE(b);
    EXPECT_TRUE(c);
}

TEST(CSerialzieStream, CountedStringsAndArrays) {
    struct Case {
        const char* name;
        std::function<void(CSerialzieStream&)> write;
        Bytes bytes;
    };
    // The count is four bytes in front. For a string it counts bytes, not characters: "h" and one
    // accented letter give 3. For arrays it counts elements, and each string in an array has a
    // count of its own. PushTextString writes no count at all.
    const std::vector<Case> cases = {
        {"empty string", [](auto& s) { s.WriteString(""); }, {0, 0, 0, 0}},
        {"null string", [](auto& s) { s.WriteString(std::string_view()); }, {0, 0, 0, 0}},
        {"utf-8 string", [](auto& s) { s.WriteString("h\xC3\xA9"); }, {3, 0, 0, 0, 'h', 0xC3, 0xA9}},
        {"ill-formed string is written as U+FFFD", [](auto& s) { s.WriteString("a\xFF"); },
         {4, 0, 0, 0, 'a', 0xEF, 0xBF, 0xBD}},
        {"empty int array", [](auto& s) { s.WriteIntArray(std::span<const int32_t>()); }, {0, 0, 0, 0}},
        {"int array", [](auto& s) { s.WriteIntArray(std::vector<int32_t>{1, -1}); },
         {2, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"byte array", [](auto& s) { s.WriteIntArray(std::vector<uint8_t>{9, 8}); }, {2, 0, 0, 0, 9, 8}},
        {"float array", [](auto& s) { s.WriteIntArray(std::vector<float>{1.0f}); }, {1, 0, 0, 0, 0, 0, 0x80, 0x3F}},
        {"string array", [](auto& s) { s.WriteIntArray(std::vector<std::string>{"a", ""}); },
         {2, 0, 0, 0, 1, 0, 0, 0, 'a', 0, 0, 0, 0}},
        {"vector array", [](auto& s) { s.WriteIntArray(std::vector<Vector3>{{1, 0, -2}}); },
         {1, 0, 0, 0, 0, 0, 0x80, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0xC0}},
        {"colour array", [](auto& s) { s.WriteIntArray(std::vector<Color32>{{1, 2, 3, 4}, {5, 6, 7, 8}}); },
         {2, 0, 0, 0, 4, 1, 2, 3, 8, 5, 6, 7}},
        {"raw text", [](auto& s) { s.PushTextString("ab"); s.PushTextString(""); }, {'a', 'b'}},
    };
    for (const Case& c : cases) EXPECT_EQ(Write(c.write), c.bytes) << c.name;

    // Puts values of different types one after another with nothing between them, so the reads
    // below have to follow the same order.
    const Bytes all = Write([](auto& s) {
        s.WriteString("h\xC3\xA9");
        s.WriteIntArray(std::vector<int32_t>{1, -1});
        s.WriteIntArray(std::vector<uint32_t>{7});
        s.WriteIntArray(std::vector<uint8_t>{9, 8});
        s.WriteIntArray(std::vector<std::string>{"a", ""});
        s.WriteIntArray(std::vector<Vector3>{{1, 0, -2}});
        s.WriteIntArray(std::vector<Color32>{{1, 2, 3, 4}});
        s.WriteIntArray(std::vector<float>{0.5f});
    });
    CSerialzieStream r(SerializeType::read, all);
    std::string s;
    std::vector<int32_t> ints;
    std::vector<uint32_t> uints;
    std::vector<uint8_t> bytes;
    std::vector<std::string> strings;
    std::vector<Vector3> vectors;
    std::vector<Color32> colours;
    std::vector<float> floats;
    // The && chain stops at the first failed read, so a later value is not read from a wrong
    // position.
    ASSERT_TRUE(r.ReadString(s) && r.ReadIntArray(ints) && r.ReadIntArray(uints) && r.ReadIntArray(bytes) &&
                r.ReadIntArray(strings) && r.ReadIntArray(vectors) && r.ReadIntArray(colours) && r.ReadIntArray(floats));
    EXPECT_EQ(s, "h\xC3\xA9");
    EXPECT_EQ(ints, (std::vector<int32_t>{1, -1}));
    EXPECT_EQ(uints, (std::vector<uint32_t>{7}));
    EXPECT_EQ(bytes, (std::vector<uint8_t>{9, 8}));
    EXPECT_EQ(strings, (std::vector<std::string>{"a", ""}));
    EXPECT_EQ(vectors, (std::vector<Vector3>{{1, 0, -2}}));
    EXPECT_EQ(colours, (std::vector<Color32>{{1, 2, 3, 4}}));
    EXPECT_EQ(floats, (std::vector<float>{0.5f}));
    EXPECT_EQ(r.Position(), r.Length());
}

TEST(CSerialzieStream, GrowthRoundsTo4096AndAtLeastDoubles) {
    CSerialzieStream one(SerializeType::write);
    EXPECT_EQ(one.Capacity(), 0);
    // The first write to an empty stream reserves a whole block of 4096, even for one byte.
    one.WriteInt(uint8_t{1});
    EXPECT_EQ(one.Capacity(), 4096);

    CSerialzieStream big(SerializeType::write);
    const Bytes block(5000, 7);
    big.WriteArray(block, 5000);
    // 5000 rounded up to a multiple of 4096 is 8192; the old capacity of 0 adds nothing.
    EXPECT_EQ(big.Capacity(), 8192);
    big.WriteArray(block, 5000);  // 10000 > 8192: 8192 (5000 rounded) + 2 x 8192
    EXPECT_EQ(big.Capacity(), 8192 + 2 * 8192);
    EXPECT_EQ(big.Length(), 10000);
    EXPECT_EQ(big.GetBufferSize(), 10000);
    EXPECT_EQ(big.GetBuffer()[9999], 7);
    EXPECT_EQ(big.GetBuffer()[10000], 0);  // fresh storage is zero

    CSerialzieStream full(SerializeType::write);
    // reserve creates storage without moving the cursor, so the Seek is needed to reach the end.
    // The next byte then adds 4096 to twice the old 4096, which gives 12288.
    full.reserve(4096);
    full.Seek(4096, Origin::Begin);
    full.WriteInt(uint8_t{1});  // a full stream grows by 2 x capacity + 4096
    EXPECT_EQ(full.Capacity(), 3 * 4096);
}

TEST(CSerialzieStream, GrowthStopsAtTheLimitAndTheWriteThatWouldPassItFails) {
    // Seeking to the end and writing one byte, again and again, doubles the storage each time.
    const auto driveToTheEnd = [](CSerialzieStream& s) {
        // Seek clamps to the capacity, so the cursor lands at the end of the storage and the next
        // byte forces growth. The result is true once a write is refused. The loop also ends after
        // 40 rounds or when the capacity passes the limit, and then it returns false.
        for (int i = 0; i < 40 && s.Capacity() <= CSerialzieStream::kDefaultGrowLimit; ++i) {
            s.Seek(CSerialzieStream::kMaxCapacity, Origin::Begin);
            if (!s.WriteInt(uint8_t{1})) return true;
        }
        return false;
    };
    CSerialzieStream byDefault(SerializeType::write);
    EXPECT_TRUE(driveToTheEnd(byDefault)) << "no write was ever refused";
    EXPECT_LE(byDefault.Capacity(), CSerialzieStream::kDefaultGrowLimit);

    // The third argument sets a lower limit for this stream, which makes the refusal cheap to
    // reach.
    CSerialzieStream small(SerializeType::append, Bytes(100, 9), 10000);
    EXPECT_TRUE(driveToTheEnd(small));
    EXPECT_LE(small.Capacity(), 10000);
    const int32_t capacity = small.Capacity();
    small.Seek(0, Origin::Begin);
    const std::string large(20000, 'x');
    // The string needs 20004 bytes with its count. The position stays at 0, so not even the four
    // bytes of the count go in.
    EXPECT_FALSE(small.WriteString(large));  // nothing of a refused write is stored
    EXPECT_EQ(small.Position(), 0);
    // One byte more than the limit is refused, and the capacity stays as it was.
    EXPECT_FALSE(small.reserve(10001));
    EXPECT_EQ(small.Capacity(), capacity);
    EXPECT_TRUE(small.WriteInt(int32_t{5}));  // what fits still writes
}

TEST(CSerialzieStream, ShortReadsLeaveTheDestinationAndStayInsideTheBuffer) {
    struct Case {
        const char* name;
        Bytes bytes;
        int32_t start;
        std::function<bool(CSerialzieStream&)> read;  // true when the destination kept its value
        // Where the cursor stands after the refusal depends on the kind of read. Scalars and raw
        // blocks do not move it. Counted strings and arrays have already consumed their four-byte
        // count. Fixed fields leave it at the end of the buffer.
        int64_t cursorAfter;
    };
    // Some counts are chosen to overflow 32 bits. 0x40000001 units of four bytes wrap round to 4,
    // which would seem to fit into eight bytes, and 0x20000000 vectors of 12 bytes exceed the
    // range as well. In the broken string array the cursor ends at 13: 4 for the array count, 5
    // for the first string and 4 for the second count.
    const std::vector<Case> cases = {
        {"int32 two bytes before the end", {1, 2, 3, 4, 5, 6}, 4,
         [](auto& s) { int32_t v = 77; return !s.ReadInt(v) && v == 77; }, 4},
        {"int64 in seven bytes", Bytes(7, 1), 0, [](auto& s) { int64_t v = 5; return !s.ReadInt(v) && v == 5; }, 0},
        {"colour in three bytes", {1, 2, 3}, 0,
         [](auto& s) { Color32 v{9, 9, 9, 9}; return !s.ReadInt(v) && v == Color32{9, 9, 9, 9}; }, 0},
        {"string count 1000 in 10 bytes", test::Bytes().i32(1000).raw({1, 2, 3, 4, 5, 6}).data, 0,
         [](auto& s) { std::string v = "kept"; return !s.ReadString(v) && v == "kept"; }, 4},
        {"string count cut short", {5, 0}, 0,
         [](auto& s) { std::string v = "kept"; return !s.ReadString(v) && v == "kept"; }, 0},
        {"int array past the end", test::Bytes().i32(3).i32(1).i32(2).data, 0,
         [](auto& s) { std::vector<int32_t> v{9}; return !s.ReadIntArray(v) && v == std::vector<int32_t>{9}; }, 4},
        {"huge byte array", test::Bytes().i32(0x7FFFFFFF).data, 0,
         [](auto& s) { std::vector<uint8_t> v{9}; return !s.ReadIntArray(v) && v.size() == 1; }, 4},
        {"vector array past the end", test::Bytes().i32(0x20000000).f32(1).data, 0,
         [](auto& s) { std::vector<Vector3> v; return !s.ReadIntArray(v) && v.empty(); }, 4},
        {"string array with a broken element", test::Bytes().i32(2).i32(1).u8('a').i32(50).data, 0,
         [](auto& s) { std::vector<std::string> v{"x"}; return !s.ReadIntArray(v) && v == std::vector<std::string>{"x"}; },
         13},
        {"fixed utf-8 field past the end", {'a', 'b', 'c'}, 0,
         [](auto& s) { std::string v = "kept"; return !s.ReadStringUTF8(v, 8) && v == "kept"; }, 3},
        {"fixed utf-32 field past the end", Bytes(8, 'a'), 0,
         [](auto& s) { std::string v = "kept"; return !s.ReadStringUTF32(v, 0x40000001) && v == "kept"; }, 8},
        {"raw block past the end", {1, 2, 3}, 1,
         [](auto& s) { std::vector<uint8_t> v{9}; return !s.ReadArray(v, 3) && v == std::vector<uint8_t>{9}; }, 1},
    };
    for (const Case& c : cases) {
        CSerialzieStream s(SerializeType::read, c.bytes);
        s.Seek(c.start, Origin::Begin);
        EXPECT_TRUE(c.read(s)) << c.name;
        EXPECT_EQ(s.Position(), c.cursorAfter) << c.name;
    }

    // After a refused scalar, what does fit still reads.
    const Bytes six = {1, 2, 3, 4, 5, 6};
    CSerialzieStream s(SerializeType::read, six);
    // Two bytes remain, too few for an int32. Since the refusal leaves the cursor at 4, the single
    // byte read next is the fifth one, with the value 5.
    s.Seek(4, Origin::Begin);
    int32_t v = 0;
    EXPECT_FALSE(s.ReadInt(v));
    uint8_t b = 0;
    EXPECT_TRUE(s.ReadInt(b));
    EXPECT_EQ(b, 5);
}

TEST(CSerialzieStream, NonPositiveCountsReadAsEmpty) {
    // A count of zero or less is a valid empty value, not an error. The read returns true and
    // clears the destination, unlike a refused read, which keeps it.
    for (int32_t count : {0, -1, INT32_MIN}) {
        const Bytes bytes = test::Bytes().i32(count).data;
        CSerialzieStream s(SerializeType::read, bytes);
        std::vector<int32_t> ints{1};
        EXPECT_TRUE(s.ReadIntArray(ints)) << count;
        EXPECT_TRUE(ints.empty()) << count;
        s.Seek(0, Origin::Begin);
        std::string text = "x";
        EXPECT_TRUE(s.ReadString(text)) << count;
        EXPECT_EQ(text, "") << count;
        EXPECT_EQ(s.Position(), 4) << count;
        std::string field = "x";
        // Here the count is an argument and not part of the stream, so nothing is consumed and the
        // cursor stays at 4.
        EXPECT_TRUE(s.ReadStringUTF8(field, count)) << count;
        EXPECT_EQ(field, "");
        EXPECT_EQ(s.Position(), 4) << count;
    }
}

TEST(CSerialzieStream, FixedFieldsEndAtTheFirstZeroAndAlwaysSpanTheirWidth) {
    // The text ends at the zero in third place and the 'z' behind it is ignored, but the cursor
    // still moves over all eight bytes and stops at 'x'.
    const Bytes utf8 = {'a', 'b', 0, 'z', 0, 0, 0, 0, 'x'};
    CSerialzieStream r(SerializeType::read, utf8);
    std::string s;
    EXPECT_TRUE(r.ReadStringUTF8(s, 8));
    EXPECT_EQ(s, "ab");
    EXPECT_EQ(r.Position(), 8);

    // The width of a UTF-32 field counts code points, so 4 means 16 bytes. The first one lies
    // above U+FFFF and becomes four bytes of UTF-8.
    const Bytes utf32 = test::Bytes().i32(0x1F600).i32('a').i32(0).i32('q').data;
    CSerialzieStream r32(SerializeType::read, utf32);
    EXPECT_TRUE(r32.ReadStringUTF32(s, 4));
    // The literal is split because a hex escape takes every hex digit that follows; "\x80a" would
    // be read as one escape that includes the 'a'.
    EXPECT_EQ(s, "\xF0\x9F\x98\x80"
                 "a");
    EXPECT_EQ(r32.Position(), 16);

    // Written fields are cut to their width and zero-filled, even over old bytes of a reused stream.
    CSerialzieStream w(SerializeType::write);
    // ResetStream keeps the storage, so the 0xEE bytes are still there underneath. Padding that
    // was skipped instead of written would show up as 0xEE in the result.
    w.WriteArray(Bytes(20, 0xEE), 20);
    w.ResetStream(SerializeType::write);
    w.WriteStringUTF8("abc", 5);
    // A text longer than its field is cut to the width with no zero after it: "toolong" in three
    // bytes is stored as "too".
    w.WriteStringUTF8("toolong", 3);
    w.WriteStringUTF32("\xC3\xA9", 2);
    // The source has one byte but three are asked for, so the other two are filled with zeros.
    w.WriteArray(Bytes{1}, 3);
    EXPECT_EQ(Written(w), (Bytes{'a', 'b', 'c', 0, 0, 't', 'o', 'o', 0xE9, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0}));
}

TEST(CSerialzieStream, IllFormedTextBecomesReplacementCharacters) {
    struct Case {
        const char* name;
        Bytes field;
        std::string text;
    };
    const std::string fffd = "\xEF\xBF\xBD";
    // The number of replacements follows from where a sequence stops being possible. E2 82 is a
    // proper beginning that breaks off, so it gives one. ED cannot be followed by A0, nor F4 by
    // 90, so the first byte is replaced alone and each byte after it counts as a stray. C0 can
    // never start a character, so C0 AF gives two.
    const std::vector<Case> utf8 = {
        {"stray continuation", {'a', 0x80, 'b'}, "a" + fffd + "b"},
        {"overlong slash", {0xC0, 0xAF}, fffd + fffd},
        {"surrogate", {0xED, 0xA0, 0x80}, fffd + fffd + fffd},
        {"truncated sequence", {0xE2, 0x82}, fffd},
        {"above U+10FFFF", {0xF4, 0x90, 0x80, 0x80}, fffd + fffd + fffd + fffd},
        {"valid 4-byte", {0xF0, 0x9F, 0x98, 0x80}, "\xF0\x9F\x98\x80"},
    };
    for (const Case& c : utf8) {
        Bytes bytes = test::Bytes().i32(static_cast<int64_t>(c.field.size())).data;
        bytes.insert(bytes.end(), c.field.begin(), c.field.end());
        CSerialzieStream r(SerializeType::read, bytes);
        std::string s;
        EXPECT_TRUE(r.ReadString(s)) << c.name;
        EXPECT_EQ(s, c.text) << c.name;
    }
    // A surrogate, the first value above U+10FFFF and the largest 32-bit value each give one
    // replacement, and the valid unit after them still reads normally.
    const Bytes utf32 = test::Bytes().i32(0xD800).i32(0x110000).i32(0xFFFFFFFF).i32('k').data;
    CSerialzieStream r(SerializeType::read, utf32);
    std::string s;
    EXPECT_TRUE(r.ReadStringUTF32(s, 4));
    EXPECT_EQ(s, fffd + fffd + fffd + "k");
}

TEST(CSerialzieStream, SeekCountsBackFromTheEndAndClamps) {
    struct Case {
        SerializeType mode;
        int64_t start, offset;
        Origin origin;
        int64_t position, length;
    };
    // A 10-byte stream in storage of 16.
    const std::vector<Case> cases = {
        {SerializeType::read, 0, 3, Origin::End, 7, 10},
        {SerializeType::write, 0, 3, Origin::End, 7, 10},
        {SerializeType::write, 2, 3, Origin::Current, 5, 10},
        {SerializeType::write, 0, -5, Origin::Begin, 0, 10},
        {SerializeType::write, 0, INT64_MIN, Origin::End, 16, 16},  // far beyond: the capacity
        {SerializeType::write, 0, 13, Origin::Begin, 13, 13},       // the length follows in write mode
        {SerializeType::append, 0, 13, Origin::Begin, 13, 13},
        {SerializeType::write, 4, 1, static_cast<Origin>(9), 4, 10},
        {SerializeType::write, 4, INT64_MAX, Origin::Current, 16, 16},
    };
    for (const Case& c : cases) {
        CSerialzieStream s(SerializeType::write);
        // An explicit reserve gives exactly 16 bytes, not a rounded block, which is why the far
        // seeks below end at 16.
        s.reserve(16);
        s.WriteArray(Bytes(10, 1), 10);
        s.ResetStream(c.mode);
        s.SetLength(10);  // keeps the storage; SetLength never grows
        s.Seek(0, Origin::Begin);
        // Sets the starting cursor by SetPosition, so the only Seek with an effect on the result
        // is the one under test.
        s.SetPosition(c.start);
        EXPECT_EQ(s.Seek(c.offset, c.origin), c.position) << c.offset;
        EXPECT_EQ(s.Length(), c.length) << c.offset;
    }
}

TEST(CSerialzieStream, StreamOperationsLengthAndFlush) {
    CSerialzieStream s(SerializeType::write);
    const Bytes src = {1, 2, 3, 4, 5};
    // The arguments are offset and count: three bytes starting from index 1. The next call would
    // need index 5 of a five-byte source and is refused as a whole.
    EXPECT_TRUE(s.Write(src, 1, 3));
    EXPECT_FALSE(s.Write(src, 3, 3));  // past the source
    EXPECT_TRUE(s.Write(src, 0, 0));
    EXPECT_EQ(Written(s), (Bytes{2, 3, 4}));

    // Shortening the stream pulls the cursor back to the new end, so it cannot stay beyond the
    // data.
    s.SetLength(1);
    EXPECT_EQ(s.Length(), 1);
    EXPECT_EQ(s.Position(), 1);
    // SetLength does not grow the storage, so a larger value is cut to the capacity. A negative
    // one becomes 0.
    s.SetLength(1 << 20);
    EXPECT_EQ(s.Length(), s.Capacity());
    s.SetLength(-4);
    EXPECT_EQ(s.Length(), 0);

    const Bytes five = {1, 2, 3, 4, 5};
    CSerialzieStream r(SerializeType::read, five);
    Bytes dst(4, 0);
    // Writing from index 1 of a four-byte destination leaves room for three, although ten were
    // asked for and five are available. The next read gets the last two, and after that the count
    // is 0.
    EXPECT_EQ(r.Read(dst, 1, 10), 3);  // bounded by the destination
    EXPECT_EQ(dst, (Bytes{0, 1, 2, 3}));
    EXPECT_EQ(r.Read(dst, 0, 10), 2);
    EXPECT_EQ(r.Read(dst, 0, 10), 0);
    EXPECT_EQ(r.Read(dst, -1, 1), 0);
    EXPECT_TRUE(r.CanRead());
    EXPECT_FALSE(r.CanWrite());

    CSerialzieStream w(SerializeType::write);
    w.WriteInt(int32_t{5});
    const uint8_t* storage = w.GetBuffer().data();
    // Flush empties and rewinds the stream but keeps its storage at the same address, so it can be
    // refilled without allocating.
    w.Flush();
    EXPECT_EQ(w.Length(), 0);
    EXPECT_EQ(w.Position(), 0);
    EXPECT_EQ(w.Capacity(), 4096);
    EXPECT_EQ(w.GetBuffer().data(), storage);

    Bytes out(3, 0);
    // The arguments are source, source offset, destination, destination offset and count. The
    // destination must already be large enough, and a range that leaves either side is refused.
    EXPECT_TRUE(CSerialzieStream::CopyArray(five, 2, out, 0, 3));
    EXPECT_EQ(out, (Bytes{3, 4, 5}));
    EXPECT_FALSE(CSerialzieStream::CopyArray(five, 3, out, 0, 3));
    EXPECT_FALSE(CSerialzieStream::CopyArray(five, 0, out, -1, 1));
}

TEST(CSerialzieStream, ReadModeBorrowsTheCallersBytesAndNeverWritesThem) {
    const Bytes original = {1, 2, 3, 4, 5, 6, 7, 8};
    Bytes bytes = original;
    CSerialzieStream s(SerializeType::read, bytes);
    EXPECT_EQ(s.GetBuffer().data(), bytes.data());
    EXPECT_FALSE(s.WriteInt(int32_t{9}));
    EXPECT_FALSE(s.WriteString("x"));
    EXPECT_FALSE(s.Write(bytes, 0, 2));
    // A width of 4 at offset 0 is accepted, 3 is not a supported width, and 4 bytes from offset 6
    // would pass the end at 8. Even the accepted call leaves the caller's bytes as they were.
    EXPECT_TRUE(s.AutoSwapInt(4, 0));
    EXPECT_FALSE(s.AutoSwapInt(3, 0));
    EXPECT_FALSE(s.AutoSwapInt(4, 6));
    EXPECT_EQ(bytes, original);

    // Changing to write mode copies the borrowed bytes first. The new integer overwrites only the
    // first four, so index 4 still holds the original 5.
    s.ResetStream(SerializeType::write);  // now it writes into its own copy
    EXPECT_TRUE(s.WriteInt(int32_t{-1}));
    EXPECT_EQ(bytes, original);
    EXPECT_NE(s.GetBuffer().data(), bytes.data());
    EXPECT_EQ(s.GetBuffer()[0], 0xFF);
    EXPECT_EQ(s.GetBuffer()[4], 5);

    CSerialzieStream copy(SerializeType::append, bytes);  // write modes copy at once
    EXPECT_NE(copy.GetBuffer().data(), bytes.data());
    EXPECT_EQ(copy.Length(), 8);
}

// Any prefix of a valid stream reads without fault: each value either reads back or is refused.
TEST(CSerialzieStream, EveryPrefixOfAWrittenSequenceReadsSafely) {
    // The fixed seed gives the same sequence on every run. Taking the remainder avoids the
    // standard distributions, whose results may differ between library implementations.
    std::mt19937 rng(11);
    CSerialzieStream w(SerializeType::write);
    std::vector<int> kinds;
    for (int i = 0; i < 60; ++i) {
        const int kind = static_cast<int>(rng() % 6);
        kinds.push_back(kind);
        switch (kind) {
            case 0: w.WriteInt(static_cast<int32_t>(i)); break;
            // Lengths and contents are derived from the index i, so the reading loop can work out
            // the expected value again from i alone.
            case 1: w.WriteString(std::string(static_cast<size_t>(i % 7), 'a' + i % 26)); break;
            case 2: w.WriteIntArray(std::vector<float>(static_cast<size_t>(i % 5), 1.5f)); break;
            case 3: w.WriteStringUTF32("x\xC3\xA9", 3); break;
            case 4: w.WriteInt(static_cast<double>(i)); break;
            case 5: w.WriteIntArray(std::vector<std::string>{"p", "qq"}); break;
        }
    }
    const Bytes all = Written(w);
    // Includes the full length, so the complete stream is tested along with every shorter one.
    for (size_t cut = 0; cut <= all.size(); ++cut) {
        const Bytes prefix(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(cut));
        CSerialzieStream r(SerializeType::read, prefix);
        bool allRead = true;
        for (size_t i = 0; i < kinds.size(); ++i) {
            bool ok = false;
            // The same six kinds as in the writing switch; both have to change together. Values
            // are checked only after a successful read, because a refused one leaves the starting
            // value in place.
            switch (kinds[i]) {
                case 0: { int32_t v = -1; ok = r.ReadInt(v); if (ok) { ASSERT_EQ(v, static_cast<int32_t>(i)); } break; }
                case 1: { std::string v; ok = r.ReadString(v); if (ok) { ASSERT_EQ(v.size(), i % 7); } break; }
                case 2: { std::vector<float> v; ok = r.ReadIntArray(v); if (ok) { ASSERT_EQ(v.size(), i % 5); } break; }
                case 3: { std::string v; ok = r.ReadStringUTF32(v, 3); if (ok) { ASSERT_EQ(v, "x\xC3\xA9"); } break; }
                case 4: { double v = -1; ok = r.ReadInt(v); if (ok) { ASSERT_EQ(v, static_cast<double>(i)); } break; }
                case 5: { std::vector<std::string> v; ok = r.ReadIntArray(v); if (ok) { ASSERT_EQ(v.size(), 2u); } break; }
            }
            ASSERT_LE(r.Position(), static_cast<int64_t>(cut));
            // Stop at the first refusal: the cursor may now stand behind a count, so another read
            // would take the middle of a value for its beginning.
            if (!ok) {
                allRead = false;
                break;
            }
        }
        // Each value takes at least four bytes, so any cut before the end leaves at least one
        // value incomplete. A prefix that read completely would mean that a short value had been
        // accepted.
        EXPECT_EQ(allRead, cut == all.size()) << cut;
    }
}
