#pragma once
// HUDCSerialize: a two-way archive over CSerialzieStream. One routine per type reads or writes the
// same fields in the same order depending on the mode, so a format is described once. The archive
// carries a format version that routines test to skip fields older files lack.
//
// Reading is safe on any bytes: element counts above kMaxElementCount (compared unsigned, so
// negative counts too) read as 0, and every read loop stops at the first element that consumes no
// bytes, so the work stays proportional to the input.
#include <concepts>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "hud/CSerialzieStream.h"
#include "hud/HudTypes.h"

namespace horde::hud {

class HUDCSerialize;

class ISerializable {
public:
    virtual ~ISerializable() = default;
    virtual void Serialize(HUDCSerialize& ar) = 0;
};

namespace detail {
// "Null" for the reference kinds an archive fills; values (strings included) are never null.
template <typename T>
struct IsNullable : std::false_type {};
template <typename T>
struct IsNullable<T*> : std::true_type {};
template <typename T, typename D>
struct IsNullable<std::unique_ptr<T, D>> : std::true_type {};
template <typename T>
struct IsNullable<std::shared_ptr<T>> : std::true_type {};
template <typename T>
struct IsNullable<std::optional<T>> : std::true_type {};

template <typename T>
bool IsNull(const T& v) {
    if constexpr (IsNullable<T>::value) {
        return !v;
    } else {
        return false;
    }
}
}  // namespace detail

class HUDCSerialize {
public:
    static constexpr uint32_t kMaxElementCount = 1'048'576;

    explicit HUDCSerialize(SerializeType mode);
    // read borrows the bytes (they must outlive the reading); write / append copy them.
    HUDCSerialize(SerializeType mode, std::span<const uint8_t> bytes);
    // read: the whole file when it exists, else an empty stream. write / append: the file is
    // written by Flush.
    HUDCSerialize(SerializeType mode, const std::filesystem::path& fileName);
    ~HUDCSerialize();  // closes a write or append archive that has a file name
    HUDCSerialize(const HUDCSerialize&) = delete;
    HUDCSerialize& operator=(const HUDCSerialize&) = delete;

    void ResetStream(SerializeType mode);
    void ResetStream(SerializeType mode, std::span<const uint8_t> bytes);

    // One shared archive each; every call invalidates what the previous caller was doing with it.
    static HUDCSerialize& ReadStream(std::span<const uint8_t> bytes);
    static HUDCSerialize& WriteStream();

    bool IsLoading() const { return m_arType == SerializeType::read; }
    SerializeType Mode() const { return m_arType; }
    void SetVersion(int32_t v) { m_nVersion = v; }
    int32_t GetVersion() const { return m_nVersion; }
    std::span<const uint8_t> GetBuffer() const { return m_arFile->GetBuffer(); }
    int32_t GetBufferSize() const { return m_arFile->GetBufferSize(); }
    CSerialzieStream& Stream() { return *m_arFile; }
    const std::filesystem::path& FileName() const { return m_szFileName; }

    // Appends what was written since the last successful flush to the file: the first flush of a
    // write archive creates the file anew (even when empty). The whole length is written; on any
    // file error the result is false and the bytes stay in the stream for another attempt. True
    // with nothing to do (no file name, read mode, nothing new).
    [[nodiscard]] bool Flush();
    // Flush, then read mode without a file name. Returns the flush's result.
    bool Close();

    // ---- one-way primitives -------------------------------------------------------------------
    // Every Read returns false, and leaves v unchanged, when the value does not fit. Inside a
    // record (an ISerializable, an element of a list or a dictionary) a read that does not fit
    // stops the reading: the bytes after a field that could not be read are not the next field's,
    // so every later read fails too, until the stream is reset, and the rest of the record keeps
    // its defaults.
    bool ReadFailed() const { return m_bReadFailed; }
    bool Read(int32_t& v) { return !m_bReadFailed && Track(m_arFile->ReadInt(v)); }
    bool Read(uint32_t& v) { return !m_bReadFailed && Track(m_arFile->ReadInt(v)); }
    bool Read(int64_t& v) { return !m_bReadFailed && Track(m_arFile->ReadInt(v)); }
    bool Read(uint64_t& v) { return !m_bReadFailed && Track(m_arFile->ReadInt(v)); }
    bool Read(uint8_t& v) { return !m_bReadFailed && Track(m_arFile->ReadInt(v)); }
    bool Read(int16_t& v) { return !m_bReadFailed && Track(m_arFile->ReadInt(v)); }
    bool Read(uint16_t& v) { return !m_bReadFailed && Track(m_arFile->ReadInt(v)); }
    bool Read(bool& v) { return !m_bReadFailed && Track(m_arFile->ReadInt(v)); }
    bool Read(float& v) { return !m_bReadFailed && Track(m_arFile->ReadInt(v)); }
    bool Read(double& v) { return !m_bReadFailed && Track(m_arFile->ReadInt(v)); }
    bool Read(Color32& v) { return !m_bReadFailed && Track(m_arFile->ReadInt(v)); }
    bool Read(std::string& v) { return !m_bReadFailed && Track(m_arFile->ReadString(v)); }
    bool Read(Vector3& v);
    bool Read(Quaternion& v);
    bool Read(Rect& v);
    bool Read(Bounds& v);
    template <typename T>
        requires requires(CSerialzieStream& s, std::vector<T>& a) { s.ReadIntArray(a); }
    bool Read(std::vector<T>& v) {
        return !m_bReadFailed && Track(m_arFile->ReadIntArray(v));
    }

    bool Write(int32_t v) { return m_arFile->WriteInt(v); }
    bool Write(uint32_t v) { return m_arFile->WriteInt(v); }
    bool Write(int64_t v) { return m_arFile->WriteInt(v); }
    bool Write(uint64_t v) { return m_arFile->WriteInt(v); }
    bool Write(uint8_t v) { return m_arFile->WriteInt(v); }
    bool Write(int16_t v) { return m_arFile->WriteInt(v); }
    bool Write(uint16_t v) { return m_arFile->WriteInt(v); }
    bool Write(bool v) { return m_arFile->WriteInt(v); }
    bool Write(float v) { return m_arFile->WriteInt(v); }
    bool Write(double v) { return m_arFile->WriteInt(v); }
    bool Write(Color32 v) { return m_arFile->WriteInt(v); }
    bool Write(std::string_view v) { return m_arFile->WriteString(v); }
    bool Write(const std::string& v) { return m_arFile->WriteString(v); }
    bool Write(const char* v) { return m_arFile->WriteString(v == nullptr ? std::string_view() : v); }
    bool Write(const Vector3& v);
    bool Write(const Quaternion& v);
    bool Write(const Rect& v);
    bool Write(const Bounds& v);
    template <typename T>
        requires requires(CSerialzieStream& s, std::span<const T> a) { s.WriteIntArray(a); }
    bool Write(const std::vector<T>& v) {
        return m_arFile->WriteIntArray(std::span<const T>(v));
    }

    bool ReadStringUTF8(std::string& s, int32_t n) { return !m_bReadFailed && Track(m_arFile->ReadStringUTF8(s, n)); }
    bool ReadStringUTF32(std::string& s, int32_t n) { return !m_bReadFailed && Track(m_arFile->ReadStringUTF32(s, n)); }
    bool WriteStringUTF8(std::string_view s, int32_t n) { return m_arFile->WriteStringUTF8(s, n); }
    bool WriteStringUTF32(std::string_view s, int32_t n) { return m_arFile->WriteStringUTF32(s, n); }
    bool ReadArray(std::vector<uint8_t>& bytes, int32_t n) { return !m_bReadFailed && Track(m_arFile->ReadArray(bytes, n)); }
    bool WriteArray(std::span<const uint8_t> bytes, int32_t n) { return m_arFile->WriteArray(bytes, n); }
    bool PushTextString(std::string_view s) { return m_arFile->PushTextString(s); }
    bool PushTextString(std::span<const uint8_t> bytes) { return m_arFile->PushTextString(bytes); }

    // The value read, or def when it does not fit.
    uint8_t ReadByte(uint8_t def) { return ReadOr(def); }
    bool ReadBool(bool def) { return ReadOr(def); }
    int16_t ReadInt16(int16_t def) { return ReadOr(def); }
    int32_t ReadInt32(int32_t def) { return ReadOr(def); }
    float ReadFloat(float def) { return ReadOr(def); }
    std::string ReadString(std::string def) { return ReadOr(std::move(def)); }

    // ---- two-way primitives -------------------------------------------------------------------
    // Reads into v in read mode, writes v otherwise; an ISerializable serializes itself.
    template <typename T>
    bool ReadWriteValue(T& v) {
        if constexpr (std::is_base_of_v<ISerializable, T>) {
            Record record(*this);
            v.Serialize(*this);
            return !m_bReadFailed;
        } else {
            return IsLoading() ? Read(v) : Write(std::as_const(v));
        }
    }
    bool ReadWriteStringUTF8(std::string& s, int32_t n) {
        return IsLoading() ? ReadStringUTF8(s, n) : WriteStringUTF8(s, n);
    }
    bool ReadWriteStringUTF32(std::string& s, int32_t n) {
        return IsLoading() ? ReadStringUTF32(s, n) : WriteStringUTF32(s, n);
    }
    bool ReadWriteArray(std::vector<uint8_t>& bytes, int32_t n) {
        return IsLoading() ? ReadArray(bytes, n) : WriteArray(bytes, n);
    }

    // ---- generic two-way helpers --------------------------------------------------------------
    template <std::derived_from<ISerializable> T>
    void ReadWriteValue(std::unique_ptr<T>& v) {
        AutoNewValue(v);
        Record record(*this);
        v->Serialize(*this);
    }
    template <typename T, typename Func>
    void ReadWriteValue(std::unique_ptr<T>& v, Func&& func) {
        AutoNewValue(v);
        Record record(*this);
        func(*this, v);
    }
    template <typename T>
    static void AutoNewValue(std::unique_ptr<T>& v) {
        if (!v) v = std::make_unique<T>();
    }

    // The element count only: reading makes that many default elements.
    template <typename T>
    void SerializeArray(std::vector<T>& array) {
        if (IsLoading()) {
            array.assign(ReadCount(), T{});
        } else {
            WriteCount(array.size());
        }
    }

    // A list of references: reading appends each element func leaves non-null.
    template <typename T, typename Func>
    void SerializeArray(std::vector<std::unique_ptr<T>>& list, Func&& func) {
        if (IsLoading()) {
            list.clear();
            ReadEach(ReadCount(), [&] {
                auto element = std::make_unique<T>();
                func(*this, element);
                return element;
            }, [&](std::unique_ptr<T>&& element) {
                if (element) list.push_back(std::move(element));
            });
        } else {
            WriteCount(list.size());
            for (auto& element : list) func(*this, element);
        }
    }

    // An array of values: each element read or written by func.
    template <typename T, typename Func>
    void SerializeArray(std::vector<T>& array, Func&& func) {
        if (IsLoading()) {
            std::vector<T> read;
            ReadEach(ReadCount(), [&] {
                T element{};
                func(*this, element);
                return element;
            }, [&](T&& element) { read.push_back(std::move(element)); });
            array.swap(read);
        } else {
            WriteCount(array.size());
            for (T& element : array) func(*this, element);
        }
    }

    // Objects made anew on reading; a null one is written as a fresh default object.
    template <std::derived_from<ISerializable> T>
    void SerializeObjectArray(std::vector<std::unique_ptr<T>>& array) {
        if (IsLoading()) {
            std::vector<std::unique_ptr<T>> read;
            ReadEach(ReadCount(), [&] {
                auto element = std::make_unique<T>();
                element->Serialize(*this);
                return element;
            }, [&](std::unique_ptr<T>&& element) { read.push_back(std::move(element)); });
            array.swap(read);
        } else {
            WriteCount(array.size());
            for (auto& element : array) {
                if (element) {
                    element->Serialize(*this);
                } else {
                    T stand_in;
                    stand_in.Serialize(*this);
                }
            }
        }
    }

    template <std::derived_from<ISerializable> T>
    void SerializeStructArray(std::vector<T>& list) {
        if (IsLoading()) {
            list.clear();
            ReadEach(ReadCount(), [&] {
                T element{};
                element.Serialize(*this);
                return element;
            }, [&](T&& element) { list.push_back(std::move(element)); });
        } else {
            WriteCount(list.size());
            for (T& element : list) element.Serialize(*this);
        }
    }

    // Map: any container with clear(), InsertOrAssign(key, value) and iteration over pairs in the
    // order to write (the HUD uses OrderedMap). func(ar, key, value) reads or writes one pair; on
    // reading, key and value start empty and the pair is kept when neither is null, a repeated key
    // replacing the earlier value.
    template <typename Map, typename Func>
    void SerializeDictionary(Map& map, Func&& func) {
        using K = typename Map::key_type;
        using V = typename Map::mapped_type;
        if (IsLoading()) {
            map.clear();
            ReadEach(ReadCount(), [&] {
                std::pair<K, V> entry{};
                func(*this, entry.first, entry.second);
                return entry;
            }, [&](std::pair<K, V>&& entry) {
                if (!detail::IsNull(entry.first) && !detail::IsNull(entry.second)) {
                    map.InsertOrAssign(std::move(entry.first), std::move(entry.second));
                }
            });
        } else {
            WriteCount(map.size());
            for (auto& [key, value] : map) {
                K k = key;
                func(*this, k, value);
            }
        }
    }

    void SerializeBaseArray(std::vector<std::string>& list) { SerializeBase(list); }
    void SerializeBaseArray(std::vector<int32_t>& list) { SerializeBase(list); }

private:
    // Remembers a read that failed inside a record; each reader tests m_bReadFailed before it
    // touches the stream.
    bool Track(bool ok) {
        if (!ok && m_nRecordDepth > 0) m_bReadFailed = true;
        return ok;
    }

    // An element count as read: above the cap (or negative) it is 0.
    int32_t ReadCount();
    void WriteCount(size_t n);

    // A record being read: once one of its reads fails, the archive is out of step with the
    // bytes, so every later read fails (until the stream is reset) and what is left keeps its
    // defaults. Failures outside any record are the caller's own to judge.
    class Record {
    public:
        explicit Record(HUDCSerialize& ar) : ar_(ar) { ++ar_.m_nRecordDepth; }
        ~Record() { --ar_.m_nRecordDepth; }
        Record(const Record&) = delete;
        Record& operator=(const Record&) = delete;

    private:
        HUDCSerialize& ar_;
    };

    // Reads up to count elements (each a record) with make(), handing each to keep(); stops at the
    // first element that consumed no bytes, which is dropped, and after one whose read failed.
    template <typename Make, typename Keep>
    void ReadEach(int32_t count, Make&& make, Keep&& keep) {
        for (int32_t i = 0; i < count && !m_bReadFailed; ++i) {
            const int32_t before = GetBufferSize();
            auto element = [&] {
                Record record(*this);
                return make();
            }();
            if (GetBufferSize() == before) break;
            keep(std::move(element));
        }
    }

    template <typename T>
    void SerializeBase(std::vector<T>& list) {
        if (IsLoading()) {
            list.clear();
            ReadEach(ReadCount(), [&] {
                T element{};
                Read(element);
                return element;
            }, [&](T&& element) { list.push_back(std::move(element)); });
        } else {
            WriteCount(list.size());
            for (const T& element : list) Write(element);
        }
    }

    template <typename T>
    T ReadOr(T def) {
        T v = std::move(def);
        Read(v);
        return v;
    }

    std::vector<uint8_t> m_fileBytes;  // what a read archive over a file borrows
    std::unique_ptr<CSerialzieStream> m_arFile;
    SerializeType m_arType;
    std::filesystem::path m_szFileName;
    int32_t m_nVersion = 0;
    bool m_bCreate = false;
    bool m_bReadFailed = false;
    int32_t m_nRecordDepth = 0;
};

}  // namespace horde::hud
