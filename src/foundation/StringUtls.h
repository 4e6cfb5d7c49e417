#pragma once
// Text and number utilities shared by the scripts (through the binding), payments, SDK, animation,
// items and UI effects. Texts are UTF-8; lengths that the game counts in 16-bit units
// (FormatStringMaxLength) are counted in UTF-16 units.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace horde {

class StringUtls {
public:
    static bool IsNullOrEmpty(std::string_view str) { return str.empty(); }
    static bool IsInt(std::string_view value);  // ^[+-]?\d*$ : "" and a lone sign count
    static std::string FixNewLine(std::string_view str);
    static std::string GetMD5(std::string_view msg);  // 32 lower-case hex digits
    static std::string GetFileName(std::string_view path, char separator);
    // Throws std::invalid_argument when the separator does not occur.
    static std::string GetFileNameNoExtension(std::string_view path, char separator);
    static std::string GetExtensionName(std::string_view path);
    static std::string GetUrlName(std::string_view url);
    static std::string GetDirectoryName(std::string_view fileName);
    static std::string GetFormattedSeperatorNum(int64_t num);
    static std::string GetFormattedSeperatorNum(std::string_view num);
    static std::string GetFormattedInt(int32_t value);
    static std::string GetFormattedLong(int64_t value);
    static std::string GetFormattedStr(double value);
    static std::string GenerateRandomStr(int codeCount);
    static std::string FormatDBString(std::string_view str);
    static std::string ConvertToRomanFromInt(int lv);
    static void SplitString(std::string_view str, char key, std::vector<std::string>& list);
    static std::vector<std::string> SplitString(std::string_view str, char key);
    static std::string FormatStringMaxLength(std::string_view str, int maxLen);
    static std::string S2Sec(std::string_view rawStr);
    static std::string S2Sec(int32_t rawNum);
    // 0 for empty; throws std::invalid_argument / std::out_of_range on malformed or too large text.
    static int32_t TryParseInt(std::string_view str);
};

class StringBuilderUtils {
public:
    static std::string StringBuilerAppend(std::string_view p1, std::string_view p2);
    static std::string StringBuilerAppend(std::string_view p1, std::string_view p2, std::string_view p3);
    static std::string StringBuilerAppend(std::string_view p1, std::string_view p2, std::string_view p3,
                                          std::string_view p4);
};

// Tolerant float equality for the wait-object caches: equal within 0.015. The hash is the float's
// own, so only bit-identical keys are sure to meet in a hashed map.
struct FloatComparer {
    bool operator()(float x, float y) const { return Equals(x, y); }
    static bool Equals(float x, float y);
    static size_t GetHashCode(float x);
};

struct FloatHash {
    size_t operator()(float x) const { return FloatComparer::GetHashCode(x); }
};

}  // namespace horde
