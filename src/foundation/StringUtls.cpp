/*
 * Stateless text and number helpers that read string views and hand back newly built strings.
 * Several are layered: the URL helper chains the two file-name helpers, the magnitude formatters
 * share Abbreviate and fall back to plain printing, and the integer S2Sec prints its number before
 * grouping it. Failure is reported in two ways: most helpers answer unusual input with an empty or
 * unchanged string, while GetFileNameNoExtension and TryParseInt throw. The one piece of state
 * kept between calls is the atomic counter that varies the seed of GenerateRandomStr.
 */
#include "foundation/StringUtls.h"

#include <fmt/format.h>
#include <openssl/evp.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <random>
#include <stdexcept>

#include "foundation/EngineExtension.h"
#include "foundation/NumberText.h"

namespace horde {

bool StringUtls::IsInt(std::string_view value) {
    size_t i = 0;
    // A sign is skipped only at the front, so "-5" passes and "+-5" fails. Passing does not
    // promise that TryParseInt succeeds: a lone "+" passes here and throws there.
    if (i < value.size() && (value[i] == '+' || value[i] == '-')) ++i;
    for (; i < value.size(); ++i)
        if (value[i] < '0' || value[i] > '9') return false;
    return true;
}

std::string StringUtls::FixNewLine(std::string_view str) {
    std::string out;
    out.reserve(str.size());
    for (size_t i = 0; i < str.size(); ++i) {
        // Only the two characters backslash and n are replaced. A doubled backslash is no escape:
        // in backslash, backslash, n the first is copied and the other two become a newline. A
        // backslash at the very end is kept.
        if (str[i] == '\\' && i + 1 < str.size() && str[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += str[i];
        }
    }
    return out;
}

std::string StringUtls::GetMD5(std::string_view msg) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(msg.data(), msg.size(), digest, &len, EVP_md5(), nullptr);
    std::string out;
    // The width of two keeps the leading zero of small bytes, so 0x0A gives "0a" and every byte
    // takes exactly two characters.
    for (unsigned int i = 0; i < len; ++i) out += fmt::format("{:02x}", digest[i]);
    return out;
}

std::string StringUtls::GetFileName(std::string_view path, char separator) {
    if (path.empty()) return {};
    // Without a separator the whole path is the name; a path ending in the separator gives an
    // empty name.
    size_t pos = path.rfind(separator);
    return std::string(pos == std::string_view::npos ? path : path.substr(pos + 1));
}

std::string StringUtls::GetFileNameNoExtension(std::string_view path, char separator) {
    // Empty input returns before the search, so it does not throw. Directories are kept: "a/b.png"
    // with '.' gives "a/b".
    if (path.empty()) return {};
    size_t pos = path.rfind(separator);
    if (pos == std::string_view::npos)
        throw std::invalid_argument("Length cannot be less than zero. (Parameter 'length')");
    return std::string(path.substr(0, pos));
}

std::string StringUtls::GetExtensionName(std::string_view path) {
    // The dot is searched only after the last slash of either kind, so a dot in a directory name,
    // as in "a.b/c", is not taken for an extension. The result includes its dot: "x.tar.gz" gives
    // ".gz", and "x." gives nothing.
    size_t slash = path.find_last_of("/\\");
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot + 1 == name.size()) return {};
    return std::string(name.substr(dot));
}

std::string StringUtls::GetUrlName(std::string_view url) {
    // "res/pic.png" becomes "pic.png", then "pic". A last segment without a dot throws, but a URL
    // ending in '/' yields an empty name and so an empty result.
    return GetFileNameNoExtension(GetFileName(url, '/'), '.');
}

std::string StringUtls::GetDirectoryName(std::string_view fileName) {
    size_t pos = fileName.rfind('/');
    if (fileName.empty() || pos == std::string_view::npos) return {};
    return std::string(fileName.substr(0, pos));
}

std::string StringUtls::GetFormattedSeperatorNum(int64_t num) { return GroupThousands(num); }

std::string StringUtls::GetFormattedSeperatorNum(std::string_view num) {
    // Text with a decimal point or percent sign is returned unchanged, since it would not survive
    // the conversion to a whole number below.
    if (num.find('.') != std::string_view::npos || num.find('%') != std::string_view::npos) return std::string(num);
    return GroupThousands(EngineExtension::ToLong(num));
}

namespace {
template <typename F>
std::string Abbreviate(F value, bool withGiga) {
    if (withGiga && value / F(1000000000) >= 1) return FormatOneDecimal(value / F(1000000000)) + "G";
    if (value / F(1000000) >= 1) return FormatOneDecimal(value / F(1000000)) + "M";
    if (value / F(1000) >= 1) return FormatOneDecimal(value / F(1000)) + "K";
    return {};
}
}  // namespace

std::string StringUtls::GetFormattedInt(int32_t value) {
    std::string s = Abbreviate(static_cast<float>(value), false);
    return s.empty() ? fmt::format("{}", value) : s;
}

std::string StringUtls::GetFormattedLong(int64_t value) {
    // The float only serves the abbreviated form; small values are printed from the original
    // integer. Giga is off, so 2500000000 is shown as 2500 million.
    std::string s = Abbreviate(static_cast<float>(value), false);
    return s.empty() ? fmt::format("{}", value) : s;
}

std::string StringUtls::GetFormattedStr(double value) {
    // NaN fails every threshold comparison, so it falls through to its own check below.
    std::string s = Abbreviate(value, true);
    if (!s.empty()) return s;
    // The plain number as the game prints a double: shortest form, no exponent for ordinary sizes.
    if (std::isnan(value)) return "NaN";
    return fmt::format("{}", value);
}

std::string StringUtls::GenerateRandomStr(int codeCount) {
    static std::atomic<uint32_t> counter{0};
    // The atomic increment gives each concurrent call its own number, so two calls within the same
    // clock tick still start from different sums.
    uint32_t before = counter.fetch_add(1);
    uint32_t after = before + 1;
    int64_t ticks = std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::system_clock::now().time_since_epoch()).count() / 100;
    uint64_t n = static_cast<uint64_t>(ticks) + before;
    uint32_t low = static_cast<uint32_t>(n);
    // Shifting a 64-bit value by 64 or more is undefined, so once the counter reaches 64 this part
    // is zero and the low word alone is the seed.
    uint32_t shifted = static_cast<uint32_t>(after < 64 ? (n >> after) : 0);
    std::mt19937 gen(low | shifted);
    std::string out;
    // Each draw is cut to 31 bits and reduced to one decimal digit. A codeCount of zero or less
    // gives an empty string.
    for (int i = 0; i < codeCount; ++i) out += static_cast<char>('0' + (gen() & 0x7FFFFFFF) % 10);
    return out;
}

std::string StringUtls::FormatDBString(std::string_view str) { return "'" + std::string(str) + "'"; }

std::string StringUtls::ConvertToRomanFromInt(int lv) {
    // The tens are written as repeated X, which holds only below 40; the accepted range ends at
    // 30. For example 24 gives "XX" plus "IV", and 30 gives "XXX" plus the empty entry.
    if (lv < 1 || lv > 30) return {};
    static const char* ones[] = {"", "I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX"};
    return std::string(static_cast<size_t>(lv / 10), 'X') + ones[lv % 10];
}

void StringUtls::SplitString(std::string_view str, char key, std::vector<std::string>& list) {
    // The list is emptied before str is read, so str must not view a string stored in it.
    list.clear();
    size_t start = 0;
    for (;;) {
        size_t pos = str.find(key, start);
        // Empty pieces are kept: "a,,b" gives three entries, a trailing key adds an empty last
        // one, and empty text gives a single empty entry.
        list.emplace_back(str.substr(start, pos == std::string_view::npos ? std::string_view::npos : pos - start));
        if (pos == std::string_view::npos) break;
        start = pos + 1;
    }
}

std::vector<std::string> StringUtls::SplitString(std::string_view str, char key) {
    std::vector<std::string> out;
    SplitString(str, key, out);
    return out;
}

std::string StringUtls::FormatStringMaxLength(std::string_view str, int maxLen) {
    if (maxLen < 0) maxLen = 0;
    // Walk UTF-8 sequences, counting UTF-16 units (two for characters beyond the basic plane).
    size_t i = 0;
    int units = 0;
    while (i < str.size()) {
        unsigned char c = static_cast<unsigned char>(str[i]);
        // The lead byte decides the length; a byte that can lead no sequence counts as one byte
        // and one unit, so the walk still advances.
        size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
        int u = len == 4 ? 2 : 1;
        // The cut falls before the character that would not fit. With maxLen 3, "ab" followed by a
        // four-byte character gives 2 + 2 units, so only "ab" is returned.
        if (units + u > maxLen) return std::string(str.substr(0, i));
        units += u;
        // A sequence broken off at the end of the text must not carry i past it.
        i += std::min(len, str.size() - i);
    }
    return std::string(str);
}

std::string StringUtls::S2Sec(std::string_view rawStr) {
    if (rawStr.empty()) return {};
    std::string s(rawStr);
    // Commas go in from the right, so positions further left stay valid. "1234567" becomes
    // "1234,567" at position 4, then "1,234,567" at 1; the bound prevents a leading comma.
    for (size_t pos = s.size(); pos > 3;) {
        pos -= 3;
        s.insert(pos, ",");
    }
    return s;
}

std::string StringUtls::S2Sec(int32_t rawNum) { return S2Sec(fmt::format("{}", rawNum)); }

int32_t StringUtls::TryParseInt(std::string_view str) {
    // Only truly empty text counts as 0; text of blanks alone is trimmed to nothing and throws.
    if (str.empty()) return 0;
    std::string_view s = str;
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) throw std::invalid_argument("Input string was not in a correct format.");
    int64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') throw std::invalid_argument("Input string was not in a correct format.");
        v = v * 10 + (c - '0');
        // Checking after each digit keeps v far from int64 overflow however long the text is. One
        // more than INT32_MAX is let through because the sign is applied later: "-2147483648" is
        // valid, while the positive form is refused by the final check.
        if (v > int64_t{INT32_MAX} + 1) throw std::out_of_range("Value was either too large or too small for an Int32.");
    }
    if (negative) v = -v;
    if (v > INT32_MAX || v < INT32_MIN) throw std::out_of_range("Value was either too large or too small for an Int32.");
    return static_cast<int32_t>(v);
}

std::string StringBuilderUtils::StringBuilerAppend(std::string_view p1, std::string_view p2) {
    std::string s;
    // Reserving the sum lets both appends run without growing the string again.
    s.reserve(p1.size() + p2.size());
    return s.append(p1).append(p2);
}
std::string StringBuilderUtils::StringBuilerAppend(std::string_view p1, std::string_view p2, std::string_view p3) {
    return std::string(p1).append(p2).append(p3);
}
std::string StringBuilderUtils::StringBuilerAppend(std::string_view p1, std::string_view p2, std::string_view p3,
                                                   std::string_view p4) {
    return std::string(p1).append(p2).append(p3).append(p4);
}

// This relation is not transitive: 0.00 matches 0.01 and 0.01 matches 0.02, but 0.00 does not
// match 0.02. NaN matches nothing, not even itself.
bool FloatComparer::Equals(float x, float y) { return std::fabs(x - y) < 0.015f; }

size_t FloatComparer::GetHashCode(float x) {
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

}  // namespace horde
