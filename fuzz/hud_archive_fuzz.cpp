// Fuzzes the HUD archive reader with arbitrary bytes, two ways:
//  1. as an atlas configuration: reading must not fault, the id tables must be consistent, and
//     writing what was read must be stable (write, read back, write again: the same bytes);
//  2. as data for a sequence of typed stream reads chosen by the input's own tail, checking that
//     the cursor never leaves the buffer.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "hud/AtlasContext.h"
#include "hud/CSerialzieStream.h"
#include "hud/HUDCSerialize.h"

using namespace horde::hud;

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "hud_archive_fuzz: %s\n", what);
    std::abort();
}

std::vector<uint8_t> Written(const AtlasContext& ctx) {
    HUDCSerialize ar(SerializeType::write);
    const_cast<AtlasContext&>(ctx).Serialize(ar);
    const auto all = ar.GetBuffer();
    return std::vector<uint8_t>(all.begin(), all.begin() + ar.GetBufferSize());
}

void CheckIds(const AtlasContext& ctx) {
    const int64_t spriteBound = static_cast<int64_t>(ctx.sprites().size()) + 1;
    if (ctx.SpriteTableSize() > spriteBound) Fail("sprite table larger than the records");
    for (const auto& [name, sprite] : ctx.sprites()) {
        if (ctx.GetSpriteByID(sprite->m_nNameID) != sprite.get()) Fail("sprite not in its slot");
        if (sprite->m_nAtlasID != ctx.AtlasNameToID(sprite->m_szAtlasName)) Fail("sprite atlas id");
    }
    if (ctx.AtlasTableSize() > static_cast<int64_t>(ctx.atlases().size()) + 1) Fail("atlas table too large");
    for (const auto& [name, atlas] : ctx.atlases()) {
        if (ctx.GetAtlasByID(atlas->m_nAtlasID) != atlas.get()) Fail("atlas not in its slot");
    }
}

void FuzzConfiguration(std::span<const uint8_t> bytes) {
    AtlasContext ctx;
    ctx.InitCfg(bytes);
    CheckIds(ctx);
    const std::vector<uint8_t> first = Written(ctx);
    AtlasContext again;
    again.InitCfg(first);
    CheckIds(again);
    if (again.MakeSpriteAtlasID()) Fail("written ids were renumbered on reading");
    if (Written(again) != first) Fail("writing what was read is not stable");
}

// Op codes and parameters come from the end of the input, the stream reads from the start.
class Ops {
public:
    explicit Ops(std::span<const uint8_t> b) : bytes_(b), at_(b.size()) {}
    bool More() const { return at_ > 0; }
    uint8_t Byte() { return at_ > 0 ? bytes_[--at_] : 0; }
    int32_t Int() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = v << 8 | Byte();
        return static_cast<int32_t>(v);
    }

private:
    std::span<const uint8_t> bytes_;
    size_t at_;
};

void FuzzStream(std::span<const uint8_t> bytes) {
    CSerialzieStream r(SerializeType::read, bytes);
    // The writer may be steered to seek to its end and write, over and over: bounded growth keeps
    // the target's memory in proportion to nothing worse than this limit.
    constexpr int64_t kWriterLimit = int64_t{1} << 20;
    CSerialzieStream w(SerializeType::append, bytes.first(bytes.size() / 2), kWriterLimit);
    Ops ops(bytes);
    for (int step = 0; step < 64 && ops.More(); ++step) {
        switch (ops.Byte() % 20) {
            case 0: { int32_t v = 0; if (r.ReadInt(v)) w.WriteInt(v); break; }
            case 1: { int64_t v = 0; if (r.ReadInt(v)) w.WriteInt(v); break; }
            case 2: { uint16_t v = 0; if (r.ReadInt(v)) w.WriteInt(v); break; }
            case 3: { bool v = false; if (r.ReadInt(v)) w.WriteInt(v); break; }
            case 4: { double v = 0; if (r.ReadInt(v)) w.WriteInt(v); break; }
            case 5: { Color32 v{}; if (r.ReadInt(v)) w.WriteInt(v); break; }
            case 6: { std::string v; if (r.ReadString(v)) w.WriteString(v); break; }
            case 7: { std::string v; const int32_t n = ops.Int(); if (r.ReadStringUTF8(v, n)) w.WriteStringUTF8(v, n % 512); break; }
            case 8: { std::string v; const int32_t n = ops.Int(); if (r.ReadStringUTF32(v, n)) w.WriteStringUTF32(v, n % 128); break; }
            case 9: { std::vector<uint8_t> v; if (r.ReadIntArray(v)) w.WriteIntArray(std::span<const uint8_t>(v)); break; }
            case 10: { std::vector<int32_t> v; if (r.ReadIntArray(v)) w.WriteIntArray(std::span<const int32_t>(v)); break; }
            case 11: { std::vector<float> v; if (r.ReadIntArray(v)) w.WriteIntArray(std::span<const float>(v)); break; }
            case 12: { std::vector<std::string> v; if (r.ReadIntArray(v)) w.WriteIntArray(std::span<const std::string>(v)); break; }
            case 13: { std::vector<Vector3> v; if (r.ReadIntArray(v)) w.WriteIntArray(std::span<const Vector3>(v)); break; }
            case 14: { std::vector<Color32> v; if (r.ReadIntArray(v)) w.WriteIntArray(std::span<const Color32>(v)); break; }
            case 15: { std::vector<uint8_t> v; const int32_t n = ops.Int(); if (r.ReadArray(v, n)) w.WriteArray(v, n % 4096); break; }
            case 16: { const int32_t o = ops.Int(); r.Seek(o, static_cast<CSerialzieStream::SeekOrigin>(ops.Byte() % 4)); w.Seek(o, CSerialzieStream::SeekOrigin::Current); break; }
            case 17: { const int32_t n = ops.Int(); r.SetLength(n); w.SetLength(n); break; }
            case 18: { std::vector<uint8_t> dst(ops.Byte()); const int32_t n = r.Read(dst, ops.Byte() % 8, ops.Int()); if (n > 0) w.Write(dst, 0, n); break; }
            case 19: { r.AutoSwapInt(ops.Byte() % 9, ops.Int()); break; }
        }
        if (r.Position() < 0 || r.Position() > r.Capacity()) Fail("read cursor left the buffer");
        if (w.Position() < 0 || w.Position() > w.Capacity() || w.Length() > w.Capacity()) Fail("write cursor");
        if (w.Capacity() > std::max<int64_t>(kWriterLimit, static_cast<int64_t>(bytes.size() / 2))) Fail("writer grew past its limit");
        if (r.GetBuffer().data() != bytes.data() && !bytes.empty()) Fail("read stream stopped borrowing");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    FuzzConfiguration(bytes);
    FuzzStream(bytes);
    return 0;
}
