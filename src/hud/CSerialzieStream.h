#pragma once
// CSerialzieStream: an in-memory, growable little-endian byte stream with typed readers and
// writers, the byte layer under the HUD archive.
//
// Bytes being read are untrusted. Every count, offset and length is checked in 64-bit arithmetic
// against the storage before it is used. A read that does not fit returns false, leaves its
// destination exactly as it was, and leaves the cursor inside the storage. Negative counts count as
// 0. Text is decoded with U+FFFD for anything ill-formed.
//
// In read mode the stream borrows the caller's bytes (they must outlive the reading) and never
// writes into them: writers are refused in read mode, and switching a borrowed stream to another
// mode copies the bytes first.
//
// Layout: no header, no alignment, no tags; scalars little-endian; a colour as a, r, g, b; a string
// or an array as an int32 count followed by its elements.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "hud/HudTypes.h"

namespace horde::hud {

class CSerialzieStream {
public:
    // The storage is addressed by int32 positions.
    static constexpr int64_t kMaxCapacity = 0x7FFFFFFF;
    static constexpr int32_t kGrowStep = 4096;
    // How far a stream grows unless its owner says otherwise: far above any HUD configuration,
    // far below what a seek to the end and a write, repeated, would otherwise ask for.
    static constexpr int64_t kDefaultGrowLimit = int64_t{64} << 20;

    enum class SeekOrigin : int32_t { Begin = 0, Current = 1, End = 2 };

    // An empty stream: no storage, capacity, length and position 0. The storage never grows past
    // growLimit bytes (at most kMaxCapacity): a write that would need more fails and writes nothing.
    explicit CSerialzieStream(SerializeType mode = SerializeType::write, int64_t growLimit = kDefaultGrowLimit);
    // read: borrows the bytes; write / append: copies them. Length and capacity are the byte count
    // (bytes beyond the grow limit are kept, but the storage grows no further).
    CSerialzieStream(SerializeType mode, std::span<const uint8_t> bytes, int64_t growLimit = kDefaultGrowLimit);

    CSerialzieStream(const CSerialzieStream&) = delete;
    CSerialzieStream& operator=(const CSerialzieStream&) = delete;

    // Length and position 0 in the new mode; the storage stays.
    void ResetStream(SerializeType mode);
    void ResetStream(SerializeType mode, std::span<const uint8_t> bytes);

    // Typed scalars. A reader that does not fit leaves v and the cursor unchanged.
    bool ReadInt(int32_t& v);
    bool ReadInt(uint32_t& v);
    bool ReadInt(int64_t& v);
    bool ReadInt(uint64_t& v);
    bool ReadInt(uint8_t& v);
    bool ReadInt(int16_t& v);
    bool ReadInt(uint16_t& v);
    bool ReadInt(bool& v);  // any non-zero byte is true
    bool ReadInt(float& v);
    bool ReadInt(double& v);
    bool ReadInt(Color32& v);
    bool WriteInt(int32_t v);
    bool WriteInt(uint32_t v);
    bool WriteInt(int64_t v);
    bool WriteInt(uint64_t v);
    bool WriteInt(uint8_t v);
    bool WriteInt(int16_t v);
    bool WriteInt(uint16_t v);
    bool WriteInt(bool v);  // 1 or 0
    bool WriteInt(float v);
    bool WriteInt(double v);
    bool WriteInt(Color32 v);

    // Counted UTF-8 string. A count that does not fit leaves s and the cursor unchanged; a count
    // whose bytes run past the storage leaves s unchanged and the cursor just after the count.
    bool ReadString(std::string& s);
    bool WriteString(std::string_view s);

    // Fixed fields of n bytes (UTF-8) or n characters (UTF-32, 4n bytes); the text ends at the
    // first zero byte / zero unit. A field that runs past the storage leaves s unchanged and moves
    // the cursor to the end of the storage. Writing zeroes the part of the field the text does not
    // fill.
    bool ReadStringUTF8(std::string& s, int32_t n);
    bool WriteStringUTF8(std::string_view s, int32_t n);
    bool ReadStringUTF32(std::string& s, int32_t n);
    bool WriteStringUTF32(std::string_view s, int32_t n);

    // Raw text: the bytes with no count.
    bool PushTextString(std::string_view s);
    bool PushTextString(std::span<const uint8_t> bytes);

    // Counted arrays. A count <= 0 reads as an empty array; a count whose elements cannot fit
    // in the rest of the storage leaves the array unchanged (cursor just after the count).
    bool ReadIntArray(std::vector<uint8_t>& a);
    bool ReadIntArray(std::vector<int32_t>& a);
    bool ReadIntArray(std::vector<uint32_t>& a);
    bool ReadIntArray(std::vector<float>& a);
    bool ReadIntArray(std::vector<std::string>& a);
    bool ReadIntArray(std::vector<Vector3>& a);
    bool ReadIntArray(std::vector<Color32>& a);
    bool WriteIntArray(std::span<const uint8_t> a);
    bool WriteIntArray(std::span<const int32_t> a);
    bool WriteIntArray(std::span<const uint32_t> a);
    bool WriteIntArray(std::span<const float> a);
    bool WriteIntArray(std::span<const std::string> a);
    bool WriteIntArray(std::span<const Vector3> a);
    bool WriteIntArray(std::span<const Color32> a);

    // Raw block of exactly n bytes. Reading grows a shorter destination to n; a block that does
    // not fit leaves it unchanged. Writing copies min(n, size) bytes and zeroes the rest.
    bool ReadArray(std::vector<uint8_t>& bytes, int32_t n);
    bool WriteArray(std::span<const uint8_t> bytes, int32_t n);

    // The whole storage (its length is the capacity, not the written length).
    std::span<const uint8_t> GetBuffer() const { return {Data(), static_cast<size_t>(m_nSizeMax)}; }
    // The cursor: after a run of writes from 0, the number of bytes written.
    int32_t GetBufferSize() const { return m_nPos; }
    int32_t Capacity() const { return m_nSizeMax; }
    SerializeType Mode() const { return m_arType; }
    bool IsBorrowing() const { return !m_Borrowed.empty(); }
    bool IsLittleEndianHost() const { return m_bLittleByte; }

    // Growth. Both return false when the storage would pass the grow limit.
    int64_t GrowLimit() const { return m_nGrowLimit; }
    bool reserve(int64_t n);
    bool auto_grow(int64_t n);

    // Reverses the 2, 4 or 8 bytes at pos in place when the host is big-endian.
    bool AutoSwapInt(int32_t size, int32_t pos);
    static void swap_int(std::span<uint8_t> bytes);

    // The stream abstraction.
    int32_t Read(std::span<uint8_t> dst, int32_t offset, int32_t count);
    bool Write(std::span<const uint8_t> src, int32_t offset, int32_t count);
    // End counts back from the length: Seek(3, End) on a length of 10 gives 7. Clamped to 0 ...
    // capacity; in write and append mode the length follows the cursor out.
    int64_t Seek(int64_t offset, SeekOrigin origin);
    void SetLength(int64_t v);
    void Flush();  // cursor and length 0, storage kept
    int64_t Position() const { return m_nPos; }
    void SetPosition(int64_t v) { Seek(v, SeekOrigin::Begin); }
    int64_t Length() const { return m_nSize; }
    bool CanRead() const { return m_arType == SerializeType::read; }
    bool CanSeek() const { return true; }
    bool CanWrite() const { return m_arType != SerializeType::read; }

    static bool CopyArray(std::span<const uint8_t> src, int32_t srcOffset, std::span<uint8_t> dst, int32_t dstOffset,
                          int32_t count);

private:
    const uint8_t* Data() const { return IsBorrowing() ? m_Borrowed.data() : m_pData.data(); }
    bool Fits(int64_t n) const { return n >= 0 && int64_t{m_nPos} + n <= int64_t{m_nSizeMax}; }
    const uint8_t* Cursor() const { return Data() + m_nPos; }
    void Advance(int64_t n);
    // Room for n bytes at the cursor, or null when refused; advances and raises the length.
    uint8_t* Claim(int64_t n);
    void AdoptCopy();
    template <typename U>
    bool ReadScalar(U& v);
    template <typename U>
    bool WriteScalar(U v);
    template <typename T, typename ReadOne>
    bool ReadCounted(std::vector<T>& a, int64_t width, ReadOne readOne);

    std::vector<uint8_t> m_pData;           // owned storage (write / append, or read after a copy)
    std::span<const uint8_t> m_Borrowed;    // the caller's bytes in read mode
    int32_t m_nSize = 0;                    // logical length
    int32_t m_nSizeMax = 0;                 // capacity
    int32_t m_nPos = 0;                     // cursor, always within 0 ... capacity
    int64_t m_nGrowLimit = kDefaultGrowLimit;  // capacity growth stops here
    SerializeType m_arType = SerializeType::write;
    bool m_bLittleByte = true;
};

}  // namespace horde::hud
