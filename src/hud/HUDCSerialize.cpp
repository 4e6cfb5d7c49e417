/*
 * Moves archive data between memory and disk and reads or writes the compound values. A read
 * archive over a file loads it whole into m_fileBytes, which the stream then borrows; a write or
 * append archive collects bytes in the stream until Flush sends them to the file. Compound reads
 * check the room for the whole value first and then go through the scalar readers, in the same
 * field order as the matching writers. Resetting the stream also clears the version and the
 * failed-read flag.
 */
#include "hud/HUDCSerialize.h"

#include <cstdio>
#include <fstream>
#include <system_error>

namespace horde::hud {

namespace {

// Closes the file on the early returns of WriteAll, where the result is already a failure and the
// close result no longer matters.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Writes all of bytes, then flushes and closes, checking each step: a short write or a failed
// close (where buffered data really reaches the disk) is a failure.
bool WriteAll(const std::filesystem::path& path, const char* mode, std::span<const uint8_t> bytes) {
    File file(std::fopen(path.c_str(), mode));
    if (!file) return false;
    // Empty input skips the write but still goes through open and close, so mode "wb" leaves an
    // empty file behind.
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) return false;
    if (std::fflush(file.get()) != 0) return false;
    // release() gives up ownership first, so the file is closed exactly once and the result of
    // that close can be returned.
    return std::fclose(file.release()) == 0;
}

// Every failure gives an empty vector: a missing file, a directory, a failed read or a size beyond
// what int32 positions can address. A failed tellg gives -1, which the size test also catches.
std::vector<uint8_t> ReadWholeFile(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return {};
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size <= 0 || size > CSerialzieStream::kMaxCapacity) return {};
    in.seekg(0, std::ios::beg);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) return {};
    return bytes;
}

}  // namespace

HUDCSerialize::HUDCSerialize(SerializeType mode)
    : m_arFile(std::make_unique<CSerialzieStream>(mode)), m_arType(mode) {}

HUDCSerialize::HUDCSerialize(SerializeType mode, std::span<const uint8_t> bytes)
    : m_arFile(std::make_unique<CSerialzieStream>(mode, bytes)), m_arType(mode) {}

HUDCSerialize::HUDCSerialize(SerializeType mode, const std::filesystem::path& fileName)
    : m_arType(mode), m_szFileName(fileName) {
    // The bytes must be loaded before the stream is made, because the stream borrows them. In the
    // other modes m_fileBytes stays empty, so append starts with an empty stream and does not load
    // the existing file.
    if (mode == SerializeType::read) m_fileBytes = ReadWholeFile(fileName);
    m_arFile = std::make_unique<CSerialzieStream>(mode, m_fileBytes);
}

HUDCSerialize::~HUDCSerialize() {
    // A failure here has no one left to report to; callers who care flush first.
    if (m_arType != SerializeType::read && !m_szFileName.empty()) (void)Close();
}

void HUDCSerialize::ResetStream(SerializeType mode) {
    if (!m_arFile) m_arFile = std::make_unique<CSerialzieStream>(mode);
    m_arFile->ResetStream(mode);
    m_arType = mode;
    m_nVersion = 0;
    m_bReadFailed = false;
}

void HUDCSerialize::ResetStream(SerializeType mode, std::span<const uint8_t> bytes) {
    if (!m_arFile) m_arFile = std::make_unique<CSerialzieStream>(mode);
    m_arFile->ResetStream(mode, bytes);
    // The file's bytes are no longer what the stream reads (unless the caller passed them back).
    const bool keepsFileBytes = !bytes.empty() && !m_fileBytes.empty() && bytes.data() >= m_fileBytes.data() &&
                                bytes.data() < m_fileBytes.data() + m_fileBytes.size();
    // Swapping with a temporary gives the memory back, which clear() need not do. It comes after
    // the stream has been pointed at the new bytes.
    if (!keepsFileBytes) std::vector<uint8_t>().swap(m_fileBytes);
    m_arType = mode;
    m_nVersion = 0;
    m_bReadFailed = false;
}

// The archive is made on first use and reused afterwards. It borrows the bytes, so they must stay
// alive while the caller reads.
HUDCSerialize& HUDCSerialize::ReadStream(std::span<const uint8_t> bytes) {
    static std::unique_ptr<HUDCSerialize> shared;
    if (!shared) shared = std::make_unique<HUDCSerialize>(SerializeType::read);
    shared->ResetStream(SerializeType::read, bytes);
    return *shared;
}

HUDCSerialize& HUDCSerialize::WriteStream() {
    static std::unique_ptr<HUDCSerialize> shared;
    if (!shared) shared = std::make_unique<HUDCSerialize>(SerializeType::write);
    shared->ResetStream(SerializeType::write);
    return *shared;
}

bool HUDCSerialize::Flush() {
    if (m_szFileName.empty() || m_arType == SerializeType::read) return true;
    // Everything written, not just up to the cursor: a caller may have sought back to patch a
    // field before flushing.
    const auto pending = m_arFile->GetBuffer().first(static_cast<size_t>(m_arFile->Length()));
    // m_bCreate records that this archive has already made its file. Flushing 10 bytes and later 4
    // more creates the file with 10 and then appends, giving 14. If the first attempt fails the
    // flag stays false, and the next one starts the file over.
    if (m_arType == SerializeType::write && !m_bCreate) {
        std::error_code ec;
        std::filesystem::remove(m_szFileName, ec);  // created anew; a missing file is fine
        if (!WriteAll(m_szFileName, "wb", pending)) return false;
        m_bCreate = true;
    } else {
        if (pending.empty()) return true;
        if (!WriteAll(m_szFileName, "ab", pending)) return false;
    }
    // Only after success: length and cursor return to 0, so the next flush sends just the newer
    // bytes.
    m_arFile->Flush();
    return true;
}

bool HUDCSerialize::Close() {
    // Must run first, because Flush does nothing once the mode is read or the name is cleared. The
    // archive closes even when this fails, so another attempt is possible only by calling Flush
    // before Close.
    const bool flushed = Flush();
    m_bCreate = false;
    m_arType = SerializeType::read;
    m_arFile->ResetStream(SerializeType::read);
    m_bReadFailed = false;
    m_szFileName.clear();
    return flushed;
}

// ---- compound primitives ----------------------------------------------------------------------
// Each reads all of its floats or none, so a truncated value never comes back half-filled.

namespace {
// The sum is taken in 64 bits, so a cursor near the int32 maximum cannot wrap round and appear to
// fit.
bool Fits(CSerialzieStream& s, int64_t n) { return int64_t{s.GetBufferSize()} + n <= s.Capacity(); }
}  // namespace

bool HUDCSerialize::Read(Vector3& v) {
    // Three floats take 12 bytes. With 8 left, x and y would be overwritten before z failed; here
    // nothing is touched, and Track still marks the failure inside a record.
    if (m_bReadFailed || !Fits(*m_arFile, 12)) return Track(false);
    return Read(v.x) && Read(v.y) && Read(v.z);
}
bool HUDCSerialize::Read(Quaternion& v) {
    if (m_bReadFailed || !Fits(*m_arFile, 16)) return Track(false);
    return Read(v.x) && Read(v.y) && Read(v.z) && Read(v.w);
}
bool HUDCSerialize::Read(Rect& v) {
    if (m_bReadFailed || !Fits(*m_arFile, 16)) return Track(false);
    return Read(v.xMin) && Read(v.yMin) && Read(v.xMax) && Read(v.yMax);
}
bool HUDCSerialize::Read(Bounds& v) {
    if (m_bReadFailed || !Fits(*m_arFile, 24)) return Track(false);
    return Read(v.min) && Read(v.max);
}

bool HUDCSerialize::Write(const Vector3& v) { return Write(v.x) && Write(v.y) && Write(v.z); }
bool HUDCSerialize::Write(const Quaternion& v) { return Write(v.x) && Write(v.y) && Write(v.z) && Write(v.w); }
bool HUDCSerialize::Write(const Rect& v) { return Write(v.xMin) && Write(v.yMin) && Write(v.xMax) && Write(v.yMax); }
bool HUDCSerialize::Write(const Bounds& v) { return Write(v.min) && Write(v.max); }

int32_t HUDCSerialize::ReadCount() {
    int32_t count = 0;
    if (!Read(count)) return 0;
    // The unsigned comparison covers both ends: -1 becomes 4294967295 and reads as 0, while
    // exactly 1048576 is still accepted.
    return static_cast<uint32_t>(count) > kMaxElementCount ? 0 : count;
}

// The clamp keeps a size above the int32 maximum from turning into a negative count in the cast.
void HUDCSerialize::WriteCount(size_t n) { Write(static_cast<int32_t>(std::min<size_t>(n, INT32_MAX))); }

}  // namespace horde::hud
