/*
 * Exercises a binary archive whose ReadWrite calls store a value or fill it, depending on the mode
 * given at construction, so one routine describes a format in both directions. The cases make
 * bytes by hand or with a writing archive, run a reading one over them, and check the values along
 * with GetBufferSize, which while reading tells how many bytes were consumed. Truncated input,
 * excessive counts, containers, flushing to disk and the two shared archives are covered too. The
 * version is not among the bytes, so writer and reader must each set it before serialising.
 */
#include "hud/HUDCSerialize.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "AtlasBytes.h"
#include "hud/OrderedMap.h"

using horde::hud::Bounds;
using horde::hud::HUDCSerialize;
using horde::hud::ISerializable;
using horde::hud::OrderedMap;
using horde::hud::Quaternion;
using horde::hud::Rect;
using horde::hud::SerializeType;
using horde::hud::Vector3;
using Bytes = std::vector<uint8_t>;
namespace test = horde::hud::test;
namespace fs = std::filesystem;

namespace {

// A record whose layout depends on the archive's version: below 2 only the four-byte number is
// stored, from 2 on the label follows it. If writer and reader disagree on the version, everything
// after the number is read out of step.
struct Item : ISerializable {
    explicit Item(int32_t v = 0, std::string l = {}) : value(v), label(std::move(l)) {}
    int32_t value = 0;
    std::string label;
    void Serialize(HUDCSerialize& ar) override {
        ar.ReadWriteValue(value);
        if (ar.GetVersion() >= 2) ar.ReadWriteValue(label);
    }
    bool operator==(const Item& o) const { return value == o.value && label == o.label; }
};

// Cuts the buffer to GetBufferSize, so a comparison or a later read sees just the bytes written
// and nothing else the buffer may hold.
Bytes Written(HUDCSerialize& ar) {
    auto all = ar.GetBuffer();
    return Bytes(all.begin(), all.begin() + ar.GetBufferSize());
}

// A file that cannot be opened gives an empty vector, because the stream iterator then equals the
// end iterator at once.
Bytes FileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Owns a directory for one test and deletes it with its contents. Declare it before the archives
// that write into it: locals are destroyed in reverse order, so an archive's closing flush still
// finds the directory.
class TempDir {
public:
    TempDir() : path_(fs::temp_directory_path() / ("hud_archive_" + std::to_string(::getpid()) + "_" + Unique())) {
        fs::create_directories(path_);
    }
    ~TempDir() { fs::remove_all(path_); }
    fs::path operator/(const char* name) const { return path_ / name; }

private:
    // The process id keeps parallel test runs apart, and this counter separates the directories
    // made within one process.
    static std::string Unique() {
        static int n = 0;
        return std::to_string(++n);
    }
    fs::path path_;
};

}  // namespace

TEST(HUDCSerialize, TwoWayRoutinesWriteWhatTheyRead) {
    HUDCSerialize w(SerializeType::write);
    w.SetVersion(2);
    int32_t i = -5;
    float f = 0.25f;
    std::string s = "name";
    Vector3 v{1, 2, 3};
    Quaternion q{0.5f, 0, 0, 0.5f};
    Rect r = Rect::FromXYWH(0.1f, 0.2f, 0.3f, 0.4f);
    Bounds b{{-1, -2, -3}, {1, 2, 3}};
    horde::hud::Color32 c{1, 2, 3, 4};
    std::vector<int32_t> ints{3, 4};
    std::string fixed = "fx";
    std::vector<uint8_t> block{9, 9};
    bool flag = true;
    Item item(7, "seven");
    // Captures by reference, so the same variables are the source when writing and the destination
    // when reading. The order of the calls is the format: swapping two of them changes the bytes.
    const auto roundTrip = [&](HUDCSerialize& ar) {
        ar.ReadWriteValue(i);
        ar.ReadWriteValue(f);
        ar.ReadWriteValue(s);
        ar.ReadWriteValue(v);
        ar.ReadWriteValue(q);
        ar.ReadWriteValue(r);
        ar.ReadWriteValue(b);
        ar.ReadWriteValue(c);
        ar.ReadWriteValue(ints);
        ar.ReadWriteStringUTF8(fixed, 4);
        ar.ReadWriteStringUTF32(fixed, 3);
        ar.ReadWriteArray(block, 2);
        ar.ReadWriteValue(flag);
        ar.ReadWriteValue(item);
    };
    roundTrip(w);
    const Bytes bytes = Written(w);
    // One term per call above. Strings and lists carry a four-byte count, so "name" takes 4 + 4
    // and two integers 4 + 8. The fixed-length forms have no count: 4 bytes of UTF-8, 3 * 4 of
    // UTF-32, 2 of raw block. The item is its number, 4, plus its label, 4 + 5.
    EXPECT_EQ(bytes.size(), 4 + 4 + 8 + 12 + 16 + 16 + 24 + 4 + 12 + 4 + 12 + 2 + 1 + 4 + 9u);

    // make_tuple copies the values, so the clearing below leaves the expected ones intact. Without
    // that clearing, a read that did nothing would still compare equal.
    const auto saved = std::make_tuple(i, f, s, v, q, r, b, c, ints, fixed, block, flag, item);
    i = 0, f = 0, s.clear(), v = {}, q = {}, r = {}, b = {}, c = {}, ints.clear(), fixed.clear(), block.clear();
    flag = false, item = Item();
    HUDCSerialize rd(SerializeType::read, bytes);
    rd.SetVersion(2);
    roundTrip(rd);
    EXPECT_EQ(std::make_tuple(i, f, s, v, q, r, b, c, ints, fixed, block, flag, item), saved);
    EXPECT_EQ(rd.GetBufferSize(), static_cast<int32_t>(bytes.size()));
}

TEST(HUDCSerialize, CompoundValuesReadWholeOrNotAtAll) {
    const Bytes bytes = test::Bytes().f32(1).f32(2).data;  // 8 of a rectangle's 16 bytes
    HUDCSerialize ar(SerializeType::read, bytes);
    Rect r{5, 5, 5, 5};
    EXPECT_FALSE(ar.ReadWriteValue(r));
    EXPECT_EQ(r, (Rect{5, 5, 5, 5}));
    // Still 0: the 8 bytes that are there were not consumed either, so a failed compound read
    // moves neither the value nor the position.
    EXPECT_EQ(ar.GetBufferSize(), 0);
}

namespace {
// The defaults differ from what the truncated bytes would yield, so a field that was wrongly read
// shows up at once.
struct Framed : ISerializable {
    int32_t id = -1;
    Rect frame{5, 5, 5, 5};
    bool flag = false;
    int32_t count = 7;
    std::string name = "none";
    void Serialize(HUDCSerialize& ar) override {
        ar.ReadWriteValue(id);
        ar.ReadWriteValue(frame);
        ar.ReadWriteValue(flag);
        ar.ReadWriteValue(count);
        ar.ReadWriteValue(name);
    }
};
}  // namespace

TEST(HUDCSerialize, AfterAFieldThatDoesNotFitTheRestOfTheRecordKeepsItsDefaults) {
    // The id, then 12 bytes where the 16 of the rectangle belong: they would read as a flag, a
    // count and the start of a name.
    const Bytes truncated = test::Bytes().i32(3).u8(1).i32(0x01010101).u8(0).u8(0).u8(0).i32(2).data;
    {
        HUDCSerialize ar(SerializeType::read, truncated);
        Framed record;
        EXPECT_FALSE(ar.ReadWriteValue(record));
        EXPECT_EQ(record.id, 3);
        EXPECT_EQ(record.frame, (Rect{5, 5, 5, 5}));
        EXPECT_FALSE(record.flag);
        EXPECT_EQ(record.count, 7);
        EXPECT_EQ(record.name, "none");
        // The failure belongs to the archive and not just to the call that hit it. The 12 bytes
        // left would be enough for the int32 below, yet that read is refused as well.
        EXPECT_TRUE(ar.ReadFailed());
        int32_t after = 9;
        EXPECT_FALSE(ar.Read(after)) << "the archive is out of step with its bytes";
        EXPECT_EQ(after, 9);
    }
    {
        // In a list: the record that failed is kept as read so far, and nothing after it is read.
        const Bytes listed = test::Bytes().i32(2).raw({}).data;
        // The count promises two records but the bytes hold only the truncated one, so a list of
        // size 1 shows that the loop stopped and did not add a second, default record.
        Bytes bytes = listed;
        bytes.insert(bytes.end(), truncated.begin(), truncated.end());
        HUDCSerialize ar(SerializeType::read, bytes);
        std::vector<std::unique_ptr<Framed>> records;
        ar.SerializeObjectArray(records);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0]->id, 3);
        EXPECT_FALSE(records[0]->flag);
        EXPECT_EQ(records[0]->count, 7);
    }
    {
        // A dictionary's pair is a record too.
        const Bytes pair = test::Bytes().i32(1).str("key").f32(1).f32(2).i32(5).data;
        // After the key, 12 bytes remain where the rectangle needs 16. Had the count still been
        // read, it would have taken the bits of the float 1; its default 7 shows that it was
        // skipped. The pair stays in the map.
        HUDCSerialize ar(SerializeType::read, pair);
        OrderedMap<std::string, Framed> map;
        ar.SerializeDictionary(map, [](HUDCSerialize& a, std::string& key, Framed& value) {
            a.ReadWriteValue(key);
            a.ReadWriteValue(value.frame);
            a.ReadWriteValue(value.count);
        });
        ASSERT_EQ(map.size(), 1u);
        EXPECT_EQ(map.begin()->second.count, 7);
    }
    // A reset starts afresh.
    HUDCSerialize ar(SerializeType::read, truncated);
    Framed record;
    ar.ReadWriteValue(record);
    // Resetting over the same bytes clears the failure and rewinds to the start, which is why the
    // id reads as 3 again.
    ar.ResetStream(SerializeType::read, truncated);
    EXPECT_FALSE(ar.ReadFailed());
    int32_t id = 0;
    EXPECT_TRUE(ar.Read(id));
    EXPECT_EQ(id, 3);
}

TEST(HUDCSerialize, ReadsWithADefaultReturnItWhenTheValueDoesNotFit) {
    const Bytes bytes = {1};
    HUDCSerialize ar(SerializeType::read, bytes);
    // Four bytes do not fit in one, so the default comes back and nothing is consumed; ReadByte
    // can still take the 1. A default read that falls short thus does not block later reads, as a
    // record failing midway does.
    EXPECT_EQ(ar.ReadInt32(7), 7);
    EXPECT_EQ(ar.ReadByte(3), 1);
    EXPECT_EQ(ar.ReadInt32(7), 7);
    EXPECT_EQ(ar.ReadBool(true), true);
    EXPECT_EQ(ar.ReadInt16(-2), -2);
    EXPECT_EQ(ar.ReadFloat(1.5f), 1.5f);
    EXPECT_EQ(ar.ReadString("def"), "def");
}

TEST(HUDCSerialize, ElementCountsAboveTheCapReadAsZero) {
    // A negative count, one just above 2^20, and the lowest int32. The million used in the next
    // test is below the cap and is accepted.
    for (int64_t count : {int64_t{-1}, int64_t{1'048'577}, int64_t{INT32_MIN}}) {
        Bytes bytes = test::Bytes().i32(count).data;
        // Leaves 60 bytes after the count, enough for 15 integers. The list is therefore empty
        // because of the count, not for want of data, and just the count's 4 bytes are consumed.
        bytes.resize(64, 1);
        HUDCSerialize ar(SerializeType::read, bytes);
        std::vector<int32_t> list{1, 2};
        ar.SerializeBaseArray(list);
        EXPECT_TRUE(list.empty()) << count;
        EXPECT_EQ(ar.GetBufferSize(), 4) << count;
    }
}

TEST(HUDCSerialize, ReadLoopsStopAtTheFirstElementThatReadsNothing) {
    // A count of a million over four bytes of elements: the work must follow the bytes.
    Bytes bytes = test::Bytes().i32(1'000'000).i32(42).data;
    HUDCSerialize ar(SerializeType::read, bytes);
    std::vector<int32_t> values;
    // The first call takes 42, the second finds no bytes. That second element is dropped again, so
    // the result holds one value and not a trailing zero.
    ar.SerializeArray(values, [](HUDCSerialize& a, int32_t& v) { a.ReadWriteValue(v); });
    EXPECT_EQ(values, (std::vector<int32_t>{42}));

    HUDCSerialize again(SerializeType::read, bytes);
    int calls = 0;
    std::vector<std::unique_ptr<Item>> items;
    // Progress is judged by bytes consumed, not by what the callback does. A callback that reads
    // nothing is called once, its element is discarded and the loop ends.
    again.SerializeArray(items, [&](HUDCSerialize&, std::unique_ptr<Item>&) { ++calls; });  // reads nothing
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(items.empty());

    HUDCSerialize strings(SerializeType::read, bytes);
    std::vector<std::string> names{"old"};
    // 42 is read as a string count past the end (an empty element); then nothing more reads.
    strings.SerializeBaseArray(names);
    // The empty element is kept because its count did consume four bytes. The earlier "old" is
    // gone: reading replaces a list instead of adding to it.
    EXPECT_EQ(names, (std::vector<std::string>{""}));
}

TEST(HUDCSerialize, GenericHelpersRoundTrip) {
    std::vector<std::unique_ptr<Item>> objects;
    objects.push_back(std::make_unique<Item>(Item(1, "a")));
    objects.push_back(nullptr);  // written as a default object
    std::vector<Item> structs{Item(3, "c")};
    std::vector<std::string> names{"x", "y"};
    std::vector<int32_t> numbers{5};
    std::vector<Item> counted(3);
    OrderedMap<std::string, std::unique_ptr<Item>> map;
    // k2 goes in before k1 so that a container sorted by key would fail the order check at the
    // end.
    map.InsertOrAssign("k2", std::make_unique<Item>(Item(2)));
    map.InsertOrAssign("k1", std::make_unique<Item>(Item(1)));
    const auto serializeAll = [&](HUDCSerialize& ar) {
        ar.SetVersion(2);
        ar.SerializeObjectArray(objects);
        ar.SerializeStructArray(structs);
        ar.SerializeBaseArray(names);
        ar.SerializeBaseArray(numbers);
        ar.SerializeArray(counted);
        ar.SerializeDictionary(map, [](HUDCSerialize& a, std::string& key, std::unique_ptr<Item>& value) {
            // Must come before the dereference: when reading, the value arrives as an empty
            // pointer and needs an object to read into.
            HUDCSerialize::AutoNewValue(value);
            a.ReadWriteValue(key);
            a.ReadWriteValue(*value);
        });
    };
    HUDCSerialize w(SerializeType::write);
    serializeAll(w);
    const Bytes bytes = Written(w);

    objects.clear(), structs.clear(), names.clear(), numbers.clear(), counted.clear(), map.clear();
    HUDCSerialize r(SerializeType::read, bytes);
    serializeAll(r);
    EXPECT_EQ(r.GetBufferSize(), static_cast<int32_t>(bytes.size()));
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(*objects[0], (Item(1, "a")));
    EXPECT_EQ(*objects[1], Item());
    EXPECT_EQ(structs, (std::vector<Item>{Item(3, "c")}));
    EXPECT_EQ(names, (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(numbers, (std::vector<int32_t>{5}));
    EXPECT_EQ(counted.size(), 3u);
    std::vector<std::string> keys;
    for (auto& [key, value] : map) keys.push_back(key + "=" + std::to_string(value->value));
    EXPECT_EQ(keys, (std::vector<std::string>{"k2=2", "k1=1"}));  // the order they were written in
}

TEST(HUDCSerialize, ARepeatedDictionaryKeyKeepsItsPlaceAndTakesTheLaterValue) {
    // The pairs are a=1, b=2, a=3. The second "a" overwrites the value in the first slot, which
    // gives a3, b2 and not b2, a3.
    const Bytes bytes = test::Bytes().i32(3).str("a").i32(1).str("b").i32(2).str("a").i32(3).data;
    HUDCSerialize ar(SerializeType::read, bytes);
    OrderedMap<std::string, std::unique_ptr<int32_t>> map;
    ar.SerializeDictionary(map, [](HUDCSerialize& a, std::string& key, std::unique_ptr<int32_t>& value) {
        HUDCSerialize::AutoNewValue(value);
        a.ReadWriteValue(key);
        a.ReadWriteValue(*value);
    });
    std::vector<std::string> entries;
    for (auto& [key, value] : map) entries.push_back(key + std::to_string(*value));
    EXPECT_EQ(entries, (std::vector<std::string>{"a3", "b2"}));
}

TEST(HUDCSerialize, FlushAppendsEachBatchAndCreatesTheFileOnce) {
    TempDir dir;
    const fs::path path = dir / "out.bin";
    {
        std::ofstream old(path, std::ios::binary);
        old << "stale contents";
    }
    // The first flush replaces the stale file; later ones add to it. Each flush also empties the
    // buffer, so no batch is written twice.
    HUDCSerialize ar(SerializeType::write, path);
    ar.Write(int32_t{1});
    ASSERT_TRUE(ar.Flush());
    EXPECT_EQ(ar.GetBufferSize(), 0);
    ASSERT_TRUE(ar.Flush());  // nothing new: nothing appended
    ar.Write(uint8_t{2});
    ASSERT_TRUE(ar.Flush());
    // The int32 is stored with its lowest byte first, followed by the single byte of the second
    // batch.
    EXPECT_EQ(FileBytes(path), (Bytes{1, 0, 0, 0, 2}));

    const fs::path empty = dir / "empty.bin";
    {
        HUDCSerialize never(SerializeType::write, empty);
        // Flushing without any write still creates the file, with length zero.
        ASSERT_TRUE(never.Flush());
    }
    EXPECT_TRUE(fs::exists(empty));
    EXPECT_EQ(fs::file_size(empty), 0u);

    {
        HUDCSerialize append(SerializeType::append, path);  // closed, and so flushed, on destruction
        append.Write(uint8_t{3});
    }
    EXPECT_EQ(FileBytes(path), (Bytes{1, 0, 0, 0, 2, 3}));

    HUDCSerialize back(SerializeType::read, path);
    EXPECT_EQ(back.ReadInt32(0), 1);
    EXPECT_EQ(back.ReadByte(0), 2);
    // A file that does not exist behaves as one with no bytes, so reads return their defaults.
    HUDCSerialize missing(SerializeType::read, dir / "missing.bin");
    EXPECT_EQ(missing.ReadInt32(-1), -1);
}

TEST(HUDCSerialize, FlushWritesTheWholeLengthEvenAfterSeekingBack) {
    TempDir dir;
    const fs::path path = dir / "patched.bin";
    HUDCSerialize ar(SerializeType::write, path);
    ar.Write(int32_t{0});  // a placeholder patched below
    ar.Write(int32_t{9});
    ar.Stream().Seek(0, horde::hud::CSerialzieStream::SeekOrigin::Begin);
    // Afterwards the position is 4 while the data is 8 bytes long. A flush going by the position
    // would lose the 9.
    ar.Write(int32_t{8});
    ASSERT_TRUE(ar.Flush());
    EXPECT_EQ(FileBytes(path), (Bytes{8, 0, 0, 0, 9, 0, 0, 0}));
}

TEST(HUDCSerialize, AFailedFlushReportsAndKeepsTheBytes) {
    TempDir dir;
    // The parent directory does not exist yet, so the file cannot be created until the test makes
    // it below.
    const fs::path path = dir / "no_such_dir" / "out.bin";
    HUDCSerialize ar(SerializeType::write, path);
    ar.Write(int32_t{5});
    EXPECT_FALSE(ar.Flush());
    EXPECT_EQ(ar.GetBufferSize(), 4);
    fs::create_directories(path.parent_path());
    EXPECT_TRUE(ar.Flush());  // the retry still creates the file and writes everything
    EXPECT_EQ(FileBytes(path), (Bytes{5, 0, 0, 0}));
    EXPECT_TRUE(ar.Close());
    // A closed archive is left in reading mode with no file name.
    EXPECT_TRUE(ar.IsLoading());
    EXPECT_TRUE(ar.FileName().empty());
}

TEST(HUDCSerialize, SharedArchivesAreResetOnEveryCall) {
    const Bytes bytes = {7, 0, 0, 0};
    HUDCSerialize& r = HUDCSerialize::ReadStream(bytes);
    r.SetVersion(3);
    EXPECT_TRUE(r.IsLoading());
    EXPECT_EQ(r.ReadInt32(0), 7);
    HUDCSerialize& again = HUDCSerialize::ReadStream(bytes);
    // Both calls hand out the same object, so the second one restarts whatever the first caller
    // was reading. The version falls back to 0 and has to be set after each call.
    EXPECT_EQ(&again, &r);
    EXPECT_EQ(again.GetVersion(), 0);
    EXPECT_EQ(again.ReadInt32(0), 7);

    HUDCSerialize& w = HUDCSerialize::WriteStream();
    w.Write(int32_t{1});
    // Discards the four bytes just written: take the contents of the shared writer before asking
    // for it again.
    HUDCSerialize& w2 = HUDCSerialize::WriteStream();
    EXPECT_EQ(&w2, &w);
    EXPECT_EQ(w2.GetBufferSize(), 0);
    EXPECT_FALSE(w2.IsLoading());
}
