/*
 * Reads and writes little-endian binary data over one buffer with a cursor, a used size and a
 * capacity. Writers ask Claim for room, which may grow the buffer through auto_grow and reserve,
 * then fill the bytes it returns; readers check that the bytes fit before they touch them and move
 * the cursor afterwards. A stream set to read from given bytes borrows them, so they must outlive
 * that use, and it makes its own copy once it has to write, grow or swap. Failures come back as
 * false, null or a count of 0.
 */
#include "hud/CSerialzieStream.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "hud/TextCodec.h"

namespace horde::hud {

namespace {

constexpr bool kLittleHost = std::endian::native == std::endian::little;

// Shift-based, so the layout on disk is little-endian whatever the host.
template <typename U>
void StoreLE(uint8_t* p, U v) {
    // For a uint32_t of 0x01020304 this stores 04 03 02 01, lowest byte first.
    static_assert(std::is_unsigned_v<U>);
    for (size_t i = 0; i < sizeof(U); ++i) p[i] = static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * i));
}

template <typename U>
U LoadLE(const uint8_t* p) {
    static_assert(std::is_unsigned_v<U>);
    uint64_t v = 0;
    for (size_t i = 0; i < sizeof(U); ++i) v |= static_cast<uint64_t>(p[i]) << (8 * i);
    return static_cast<U>(v);
}

// Pairs each scalar with the unsigned type of the same size, so floats and signed values travel as
// raw bit patterns through StoreLE and LoadLE. A type without an entry here does not compile in
// ReadScalar or WriteScalar.
template <typename T>
struct Bits;
template <> struct Bits<int32_t> { using U = uint32_t; };
template <> struct Bits<uint32_t> { using U = uint32_t; };
template <> struct Bits<int64_t> { using U = uint64_t; };
template <> struct Bits<uint64_t> { using U = uint64_t; };
template <> struct Bits<uint8_t> { using U = uint8_t; };
template <> struct Bits<int16_t> { using U = uint16_t; };
template <> struct Bits<uint16_t> { using U = uint16_t; };
template <> struct Bits<float> { using U = uint32_t; };
template <> struct Bits<double> { using U = uint64_t; };

std::string_view AsView(std::span<const uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// What a writer stores for a text: valid UTF-8, so a reader never has to guess.
std::string_view Sanitized(std::string_view s, std::string& scratch) {
    // The result views either s or scratch, so both must stay alive and unchanged while it is
    // used.
    if (text::IsValidUtf8(s)) return s;
    scratch = text::DecodeUtf8(s);
    return scratch;
}

}  // namespace

CSerialzieStream::CSerialzieStream(SerializeType mode, int64_t growLimit)
    : m_nGrowLimit(std::clamp<int64_t>(growLimit, 0, kMaxCapacity)), m_arType(mode), m_bLittleByte(kLittleHost) {}

CSerialzieStream::CSerialzieStream(SerializeType mode, std::span<const uint8_t> bytes, int64_t growLimit)
    : m_nGrowLimit(std::clamp<int64_t>(growLimit, 0, kMaxCapacity)) {
    // growLimit bounds later growth only: the supplied bytes may be longer than it, and
    // ResetStream cuts them at kMaxCapacity instead.
    ResetStream(mode, bytes);
}

void CSerialzieStream::AdoptCopy() {
    // Through a temporary: the borrowed bytes may lie inside m_pData itself.
    std::vector<uint8_t> copy(m_Borrowed.begin(), m_Borrowed.end());
    m_pData.swap(copy);
    m_Borrowed = {};
}

void CSerialzieStream::ResetStream(SerializeType mode) {
    // A writer stores into m_pData, which need not hold the borrowed bytes, so they are copied to
    // put real storage behind the unchanged capacity.
    if (IsBorrowing() && mode != SerializeType::read) AdoptCopy();
    m_nSize = 0;
    m_nPos = 0;
    m_arType = mode;
    m_bLittleByte = kLittleHost;
}

void CSerialzieStream::ResetStream(SerializeType mode, std::span<const uint8_t> bytes) {
    if (static_cast<int64_t>(bytes.size()) > kMaxCapacity) bytes = bytes.first(static_cast<size_t>(kMaxCapacity));
    // True when the given bytes lie in the stream's own buffer, as when a written stream is
    // reopened for reading; that buffer must then survive.
    const bool aliasesOwn = !bytes.empty() && !m_pData.empty() && bytes.data() >= m_pData.data() &&
                            bytes.data() < m_pData.data() + m_pData.size();
    if (mode == SerializeType::read) {
        m_Borrowed = bytes;
        // Swapping with an empty vector frees the memory, which clear() would keep.
        if (!aliasesOwn) std::vector<uint8_t>().swap(m_pData);
    } else {
        // Copied before the swap, as bytes may point into m_pData.
        std::vector<uint8_t> copy(bytes.begin(), bytes.end());
        m_pData.swap(copy);
        m_Borrowed = {};
    }
    m_nSize = m_nSizeMax = static_cast<int32_t>(bytes.size());
    m_nPos = 0;
    m_arType = mode;
    m_bLittleByte = kLittleHost;
}

// ---- growth -------------------------------------------------------------------------------------

bool CSerialzieStream::reserve(int64_t n) {
    // Grows the capacity to exactly n and carries over only the m_nSize used bytes; the rest are
    // zero. A borrowing stream owns its bytes afterwards, and pointers into the old buffer are no
    // longer valid.
    if (m_nSizeMax >= n) return true;
    if (n > m_nGrowLimit) return false;
    std::vector<uint8_t> fresh(static_cast<size_t>(n));
    if (m_nSize > 0) std::memcpy(fresh.data(), Data(), static_cast<size_t>(m_nSize));
    m_pData.swap(fresh);
    m_Borrowed = {};
    m_nSizeMax = static_cast<int32_t>(n);
    return true;
}

// Makes room for n bytes at the cursor. With a step of 4096, capacity and cursor at 4096 and n 1,
// rounded is 4096 and the new capacity 4096 + 2 x 4096 = 12288. Cutting that to the growth limit
// still leaves enough room, since the need was compared with the limit first.
bool CSerialzieStream::auto_grow(int64_t n) {
    if (n <= 0 || int64_t{m_nPos} + n <= m_nSizeMax) return true;
    if (int64_t{m_nPos} + n > m_nGrowLimit) return false;
    const int64_t rounded = (n + kGrowStep - 1) / kGrowStep * kGrowStep;
    const int64_t grown = std::max<int64_t>(rounded + int64_t{2} * m_nSizeMax, kGrowStep);
    return reserve(std::min(grown, m_nGrowLimit));
}

void CSerialzieStream::Advance(int64_t n) {
    // Stops at the capacity, not at the used size: with capacity 100 and cursor 90, a step of 20
    // gives 100.
    m_nPos = static_cast<int32_t>(std::clamp<int64_t>(int64_t{m_nPos} + n, 0, m_nSizeMax));
}

// Gives the start of n writable bytes at the cursor and moves past them, or null with nothing
// moved when the stream reads, n is negative or growth is refused. The pointer holds only until
// the buffer is replaced, so callers fill it at once.
uint8_t* CSerialzieStream::Claim(int64_t n) {
    if (m_arType == SerializeType::read || n < 0 || !auto_grow(n)) return nullptr;
    uint8_t* p = m_pData.data() + m_nPos;
    m_nPos += static_cast<int32_t>(n);
    // The size is a high-water mark, so overwriting earlier bytes does not shorten the stream.
    m_nSize = std::max(m_nSize, m_nPos);
    return p;
}

// ---- scalars ------------------------------------------------------------------------------------

template <typename U>
bool CSerialzieStream::ReadScalar(U& v) {
    using Raw = typename Bits<U>::U;
    // On a short input neither v nor the cursor changes.
    if (!Fits(sizeof(Raw))) return false;
    v = std::bit_cast<U>(LoadLE<Raw>(Cursor()));
    m_nPos += static_cast<int32_t>(sizeof(Raw));
    return true;
}

template <typename U>
bool CSerialzieStream::WriteScalar(U v) {
    using Raw = typename Bits<U>::U;
    uint8_t* p = Claim(sizeof(Raw));
    if (p == nullptr) return false;
    StoreLE<Raw>(p, std::bit_cast<Raw>(v));
    return true;
}

bool CSerialzieStream::ReadInt(int32_t& v) { return ReadScalar(v); }
bool CSerialzieStream::ReadInt(uint32_t& v) { return ReadScalar(v); }
bool CSerialzieStream::ReadInt(int64_t& v) { return ReadScalar(v); }
bool CSerialzieStream::ReadInt(uint64_t& v) { return ReadScalar(v); }
bool CSerialzieStream::ReadInt(uint8_t& v) { return ReadScalar(v); }
bool CSerialzieStream::ReadInt(int16_t& v) { return ReadScalar(v); }
bool CSerialzieStream::ReadInt(uint16_t& v) { return ReadScalar(v); }
bool CSerialzieStream::ReadInt(float& v) { return ReadScalar(v); }
bool CSerialzieStream::ReadInt(double& v) { return ReadScalar(v); }

bool CSerialzieStream::ReadInt(bool& v) {
    uint8_t b = 0;
    if (!ReadScalar(b)) return false;
    v = b != 0;
    return true;
}

bool CSerialzieStream::ReadInt(Color32& v) {
    if (!Fits(4)) return false;
    const uint8_t* p = Cursor();
    // The stored order is alpha, red, green, blue, and the write of a Color32 must keep to it.
    v = Color32{.r = p[1], .g = p[2], .b = p[3], .a = p[0]};
    m_nPos += 4;
    return true;
}

bool CSerialzieStream::WriteInt(int32_t v) { return WriteScalar(v); }
bool CSerialzieStream::WriteInt(uint32_t v) { return WriteScalar(v); }
bool CSerialzieStream::WriteInt(int64_t v) { return WriteScalar(v); }
bool CSerialzieStream::WriteInt(uint64_t v) { return WriteScalar(v); }
// A one-byte write grows to 2 x capacity + 4096 when full, which is what auto_grow(1) gives.
bool CSerialzieStream::WriteInt(uint8_t v) { return WriteScalar(v); }
bool CSerialzieStream::WriteInt(int16_t v) { return WriteScalar(v); }
bool CSerialzieStream::WriteInt(uint16_t v) { return WriteScalar(v); }
bool CSerialzieStream::WriteInt(bool v) { return WriteScalar(static_cast<uint8_t>(v ? 1 : 0)); }
bool CSerialzieStream::WriteInt(float v) { return WriteScalar(v); }
bool CSerialzieStream::WriteInt(double v) { return WriteScalar(v); }

bool CSerialzieStream::WriteInt(Color32 v) {
    uint8_t* p = Claim(4);
    if (p == nullptr) return false;
    p[0] = v.a;
    p[1] = v.r;
    p[2] = v.g;
    p[3] = v.b;
    return true;
}

// ---- strings ------------------------------------------------------------------------------------

bool CSerialzieStream::ReadString(std::string& s) {
    int32_t n = 0;
    if (!ReadInt(n)) return false;
    // A negative length counts as an empty text, with just the four length bytes consumed.
    if (n <= 0) {
        s.clear();
        return true;
    }
    if (!Fits(n)) return false;
    s = text::DecodeUtf8(std::span<const uint8_t>(Cursor(), static_cast<size_t>(n)));
    m_nPos += n;
    return true;
}

bool CSerialzieStream::WriteString(std::string_view s) {
    std::string scratch;
    const std::string_view bytes = Sanitized(s, scratch);
    const int64_t n = static_cast<int64_t>(bytes.size());
    // Room for the length and the text is made together, so a refused growth cannot leave a length
    // without its text. The text abc takes 4 + 3 = 7 bytes.
    if (!CanWrite() || n > kMaxCapacity - 4 || !auto_grow(4 + n)) return false;
    if (!WriteInt(static_cast<int32_t>(n))) return false;
    return PushTextString(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

// Reads a field of fixed width n: the text ends at the first zero byte, but the cursor crosses the
// whole field. With n 8 and abc followed by zeros, s becomes abc and the cursor moves 8. A field
// that does not fit sends the cursor to the capacity and leaves s alone.
bool CSerialzieStream::ReadStringUTF8(std::string& s, int32_t n) {
    if (n <= 0) {
        s.clear();
        return true;
    }
    if (!Fits(n)) {
        m_nPos = m_nSizeMax;
        return false;
    }
    const std::span<const uint8_t> field(Cursor(), static_cast<size_t>(n));
    const auto zero = std::find(field.begin(), field.end(), uint8_t{0});
    s = text::DecodeUtf8(field.first(static_cast<size_t>(zero - field.begin())));
    m_nPos += n;
    return true;
}

bool CSerialzieStream::ReadStringUTF32(std::string& s, int32_t n) {
    // n counts characters of four bytes, widened first since 4 x n can exceed int32_t; a negative
    // n acts as 0.
    const int64_t width = int64_t{4} * std::max(n, 0);
    if (width == 0) {
        s.clear();
        return true;
    }
    if (!Fits(width)) {
        m_nPos = m_nSizeMax;
        return false;
    }
    // Only a whole unit of four zero bytes ends the text, because ordinary characters contain zero
    // bytes: A is 41 00 00 00.
    const uint8_t* p = Cursor();
    int64_t used = 0;
    while (used < width && (p[used] | p[used + 1] | p[used + 2] | p[used + 3]) != 0) used += 4;
    s = text::DecodeUtf32LE(std::span<const uint8_t>(p, static_cast<size_t>(used)));
    m_nPos += static_cast<int32_t>(width);
    return true;
}

namespace {

// Fits encoded bytes to a fixed field: abc in a width of 8 gives 3 text bytes and 5 zeros, and a
// longer text is cut at the width with no terminator.
bool WriteField(uint8_t* field, int64_t width, std::string_view encoded) {
    if (field == nullptr) return false;
    const size_t copied = static_cast<size_t>(std::min<int64_t>(width, static_cast<int64_t>(encoded.size())));
    if (copied > 0) std::memcpy(field, encoded.data(), copied);
    // A reused stream still holds old bytes here; the field must not carry them.
    std::memset(field + copied, 0, static_cast<size_t>(width) - copied);
    return true;
}

}  // namespace

bool CSerialzieStream::WriteStringUTF8(std::string_view s, int32_t n) {
    if (n <= 0) return true;
    std::string scratch;
    return WriteField(Claim(n), n, Sanitized(s, scratch));
}

bool CSerialzieStream::WriteStringUTF32(std::string_view s, int32_t n) {
    if (n <= 0) return true;
    const int64_t width = int64_t{4} * n;
    if (width > kMaxCapacity) return false;
    return WriteField(Claim(width), width, text::EncodeUtf32LE(s));
}

bool CSerialzieStream::PushTextString(std::string_view s) {
    std::string scratch;
    const std::string_view bytes = Sanitized(s, scratch);
    return PushTextString(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

bool CSerialzieStream::PushTextString(std::span<const uint8_t> bytes) {
    if (bytes.empty()) return m_arType != SerializeType::read;
    if (static_cast<int64_t>(bytes.size()) > kMaxCapacity) return false;
    uint8_t* p = Claim(static_cast<int64_t>(bytes.size()));
    if (p == nullptr) return false;
    std::memcpy(p, bytes.data(), bytes.size());
    return true;
}

// ---- arrays -------------------------------------------------------------------------------------

template <typename T, typename ReadOne>
bool CSerialzieStream::ReadCounted(std::vector<T>& a, int64_t width, ReadOne readOne) {
    // Elements go into out first and are swapped in at the end, so a failed read leaves a as it
    // was. The count is multiplied in 64 bits: three Vector3 need 36 bytes, and a huge count
    // cannot wrap to a small product.
    int32_t count = 0;
    if (!ReadInt(count)) return false;
    if (count <= 0) {
        a.clear();
        return true;
    }
    // width is the least an element can take, so this bounds the allocation by the input.
    if (!Fits(int64_t{count} * width)) return false;
    std::vector<T> out(static_cast<size_t>(count));
    for (T& element : out) {
        if (!readOne(element)) return false;
    }
    a.swap(out);
    return true;
}

bool CSerialzieStream::ReadIntArray(std::vector<uint8_t>& a) {
    int32_t count = 0;
    if (!ReadInt(count)) return false;
    if (count <= 0) {
        a.clear();
        return true;
    }
    if (!Fits(count)) return false;
    a.assign(Cursor(), Cursor() + count);
    m_nPos += count;
    return true;
}

bool CSerialzieStream::ReadIntArray(std::vector<int32_t>& a) {
    return ReadCounted(a, 4, [this](int32_t& v) { return ReadInt(v); });
}
bool CSerialzieStream::ReadIntArray(std::vector<uint32_t>& a) {
    return ReadCounted(a, 4, [this](uint32_t& v) { return ReadInt(v); });
}
bool CSerialzieStream::ReadIntArray(std::vector<float>& a) {
    return ReadCounted(a, 4, [this](float& v) { return ReadInt(v); });
}
bool CSerialzieStream::ReadIntArray(std::vector<std::string>& a) {
    return ReadCounted(a, 4, [this](std::string& v) { return ReadString(v); });
}
bool CSerialzieStream::ReadIntArray(std::vector<Vector3>& a) {
    return ReadCounted(a, 12, [this](Vector3& v) { return ReadInt(v.x) && ReadInt(v.y) && ReadInt(v.z); });
}
bool CSerialzieStream::ReadIntArray(std::vector<Color32>& a) {
    return ReadCounted(a, 4, [this](Color32& v) { return ReadInt(v); });
}

namespace {

template <typename T, typename WriteOne>
bool WriteCounted(CSerialzieStream& s, std::span<const T> a, int64_t bytes, WriteOne writeOne) {
    // Room for the count and the elements is made first, so the buffer is normally replaced at
    // most once and a refusal writes nothing.
    if (a.size() > static_cast<size_t>(INT32_MAX) || !s.CanWrite() || !s.auto_grow(4 + bytes)) return false;
    if (!s.WriteInt(static_cast<int32_t>(a.size()))) return false;
    for (const T& v : a) {
        if (!writeOne(v)) return false;
    }
    return true;
}

}  // namespace

bool CSerialzieStream::WriteIntArray(std::span<const uint8_t> a) {
    if (a.size() > static_cast<size_t>(INT32_MAX) || !CanWrite() || !auto_grow(4 + static_cast<int64_t>(a.size())))
        return false;
    return WriteInt(static_cast<int32_t>(a.size())) && PushTextString(a);
}
bool CSerialzieStream::WriteIntArray(std::span<const int32_t> a) {
    return WriteCounted(*this, a, 4 * static_cast<int64_t>(a.size()), [this](int32_t v) { return WriteInt(v); });
}
bool CSerialzieStream::WriteIntArray(std::span<const uint32_t> a) {
    return WriteCounted(*this, a, 4 * static_cast<int64_t>(a.size()), [this](uint32_t v) { return WriteInt(v); });
}
bool CSerialzieStream::WriteIntArray(std::span<const float> a) {
    return WriteCounted(*this, a, 4 * static_cast<int64_t>(a.size()), [this](float v) { return WriteInt(v); });
}
bool CSerialzieStream::WriteIntArray(std::span<const std::string> a) {
    int64_t bytes = 0;
    // These are the sizes of the raw texts: repairing invalid UTF-8 can change a length, and
    // WriteString then makes its own room.
    for (const std::string& s : a) bytes += 4 + static_cast<int64_t>(s.size());
    return WriteCounted(*this, a, bytes, [this](const std::string& v) { return WriteString(v); });
}
bool CSerialzieStream::WriteIntArray(std::span<const Vector3> a) {
    return WriteCounted(*this, a, 12 * static_cast<int64_t>(a.size()),
                        [this](const Vector3& v) { return WriteInt(v.x) && WriteInt(v.y) && WriteInt(v.z); });
}
bool CSerialzieStream::WriteIntArray(std::span<const Color32> a) {
    return WriteCounted(*this, a, 4 * static_cast<int64_t>(a.size()), [this](Color32 v) { return WriteInt(v); });
}

bool CSerialzieStream::ReadArray(std::vector<uint8_t>& bytes, int32_t n) {
    if (n <= 0) return true;
    if (!Fits(n)) return false;
    // The vector grows but does not shrink: reading 4 bytes into one of 10 replaces the first 4
    // and keeps the other 6.
    if (bytes.size() < static_cast<size_t>(n)) bytes.resize(static_cast<size_t>(n));
    std::memcpy(bytes.data(), Cursor(), static_cast<size_t>(n));
    m_nPos += n;
    return true;
}

bool CSerialzieStream::WriteArray(std::span<const uint8_t> bytes, int32_t n) {
    if (n <= 0) return true;
    return WriteField(Claim(n), n, AsView(bytes));
}

// ---- byte order ---------------------------------------------------------------------------------

void CSerialzieStream::swap_int(std::span<uint8_t> bytes) {
    if (bytes.size() == 2 || bytes.size() == 4 || bytes.size() == 8) std::reverse(bytes.begin(), bytes.end());
}

bool CSerialzieStream::AutoSwapInt(int32_t size, int32_t pos) {
    if (size != 2 && size != 4 && size != 8) return false;
    if (pos < 0 || int64_t{pos} + size > m_nSizeMax) return false;
    // The stored bytes are little-endian already, so such a host has nothing to turn round.
    if (m_bLittleByte) return true;
    if (IsBorrowing()) AdoptCopy();  // never in the caller's bytes
    swap_int(std::span<uint8_t>(m_pData.data() + pos, static_cast<size_t>(size)));
    return true;
}

// ---- stream abstraction -------------------------------------------------------------------------

int32_t CSerialzieStream::Read(std::span<uint8_t> dst, int32_t offset, int32_t count) {
    // Stops at the used size, not the capacity, and at the space in dst: 10 bytes asked with 6
    // left gives 6. A result of 0 covers both the end of the data and unusable arguments.
    if (offset < 0 || count <= 0 || static_cast<size_t>(offset) > dst.size() || m_nPos >= m_nSize) return 0;
    int64_t n = std::min<int64_t>(count, int64_t{m_nSize} - m_nPos);
    n = std::min<int64_t>(n, static_cast<int64_t>(dst.size()) - offset);
    if (n <= 0) return 0;
    std::memcpy(dst.data() + offset, Cursor(), static_cast<size_t>(n));
    m_nPos += static_cast<int32_t>(n);
    return static_cast<int32_t>(n);
}

bool CSerialzieStream::Write(std::span<const uint8_t> src, int32_t offset, int32_t count) {
    if (count <= 0) return true;
    if (offset < 0 || int64_t{offset} + count > static_cast<int64_t>(src.size())) return false;
    return PushTextString(src.subspan(static_cast<size_t>(offset), static_cast<size_t>(count)));
}

int64_t CSerialzieStream::Seek(int64_t offset, SeekOrigin origin) {
    // Anything this far out clamps to the same end; bounding it first keeps the sums in range.
    constexpr int64_t kFar = int64_t{1} << 40;
    offset = std::clamp(offset, -kFar, kFar);
    int64_t target = m_nPos;
    switch (origin) {
        case SeekOrigin::Begin: target = offset; break;
        case SeekOrigin::Current: target = int64_t{m_nPos} + offset; break;
        // A positive offset from the end goes backwards: with 10 bytes used, 4 gives position 6.
        case SeekOrigin::End: target = int64_t{m_nSize} - offset; break;
    }
    m_nPos = static_cast<int32_t>(std::clamp<int64_t>(target, 0, m_nSizeMax));
    // Seeking past the used size while writing extends the stream, up to the capacity; it does not
    // grow the buffer.
    if (m_arType != SerializeType::read) m_nSize = std::max(m_nSize, m_nPos);
    return m_nPos;
}

void CSerialzieStream::SetLength(int64_t v) {
    // Extends at most to the capacity, and a cut pulls the cursor back with it: length 5 moves a
    // cursor at 8 to 5.
    m_nSize = static_cast<int32_t>(std::clamp<int64_t>(v, 0, m_nSizeMax));
    m_nPos = std::min(m_nPos, m_nSize);
}

void CSerialzieStream::Flush() {
    // The buffer and its capacity stay for reuse.
    m_nPos = 0;
    m_nSize = 0;
}

bool CSerialzieStream::CopyArray(std::span<const uint8_t> src, int32_t srcOffset, std::span<uint8_t> dst,
                                 int32_t dstOffset, int32_t count) {
    if (count <= 0) return true;
    if (srcOffset < 0 || dstOffset < 0 || int64_t{srcOffset} + count > static_cast<int64_t>(src.size()) ||
        int64_t{dstOffset} + count > static_cast<int64_t>(dst.size()))
        return false;
    // Copies forwards byte by byte, so if both spans share a buffer, a target ahead of its source
    // repeats bytes: 1 2 3 4 copied from 0 to 1 with count 3 gives 1 1 1 1.
    for (int32_t i = 0; i < count; ++i) dst[static_cast<size_t>(dstOffset + i)] = src[static_cast<size_t>(srcOffset + i)];
    return true;
}

}  // namespace horde::hud
