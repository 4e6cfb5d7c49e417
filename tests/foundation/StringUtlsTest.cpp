/*
 * Pins down the text helpers with literal inputs and outputs. Number formatting comes first,
 * abbreviated and then grouped by thousands, followed by path splitting and a mix of parsing,
 * splitting and hashing. The helpers treat bad input differently: some return the text unchanged
 * or an empty string, others throw, and the expectations record which does what.
 */
#include "foundation/StringUtls.h"

#include <gtest/gtest.h>

#include "foundation/NumberText.h"

using horde::StringUtls;

TEST(NumberText, FormatsAbbreviatedNumbers) {
    struct Case { int64_t value; const char* text; };
    // Values below 1000, negatives included, stay plain. The unit is picked before rounding, so
    // 999999 becomes 1000.0K and not 1.0M, and 1250 shows the half going up to 1.3K.
    for (auto [value, text] : std::initializer_list<Case>{
             {999, "999"}, {1000, "1.0K"}, {1500, "1.5K"}, {2500000, "2.5M"}, {1250, "1.3K"},
             {999999, "1000.0K"}, {-5000, "-5000"}, {2147483647, "2147.5M"}}) {
        EXPECT_EQ(StringUtls::GetFormattedInt(static_cast<int32_t>(value)), text) << value;
    }
    // The long version stays at M for three billion, where the double version on the next line
    // moves on to G.
    EXPECT_EQ(StringUtls::GetFormattedLong(3000000000LL), "3000.0M");
    EXPECT_EQ(StringUtls::GetFormattedStr(3000000000.0), "3.0G");
    EXPECT_EQ(StringUtls::GetFormattedStr(12.5), "12.5");
    // 2.25 is exact in binary, so this is a true half and not a rounding accident.
    EXPECT_EQ(horde::FormatOneDecimal(2.25f), "2.3");   // halves away from zero
    EXPECT_EQ(horde::FormatOneDecimal(-2.25), "-2.3");
    EXPECT_EQ(horde::FormatOneDecimal(9.96), "10.0");
    // A negative value that rounds to zero loses its sign.
    EXPECT_EQ(horde::FormatOneDecimal(-0.04), "0.0");
}

TEST(NumberText, GroupsThousands) {
    EXPECT_EQ(StringUtls::GetFormattedSeperatorNum(int64_t{1234567}), "1,234,567");
    EXPECT_EQ(StringUtls::GetFormattedSeperatorNum(int64_t{-1234}), "-1,234");
    // Text that is not a whole number comes back unchanged instead of being grouped or rejected.
    EXPECT_EQ(StringUtls::GetFormattedSeperatorNum("12.5"), "12.5");
    EXPECT_EQ(StringUtls::GetFormattedSeperatorNum("50%"), "50%");
    EXPECT_EQ(StringUtls::GetFormattedSeperatorNum("9876543"), "9,876,543");
    EXPECT_EQ(StringUtls::S2Sec("123"), "123");
    EXPECT_EQ(StringUtls::S2Sec("1234"), "1,234");
    EXPECT_EQ(StringUtls::S2Sec(1234567), "1,234,567");
    EXPECT_EQ(StringUtls::S2Sec(""), "");
}

TEST(StringUtls, PathsAndNames) {
    EXPECT_EQ(StringUtls::GetUrlName("a/b/c.png"), "c");
    EXPECT_EQ(StringUtls::GetFileName("a/b/c.png", '/'), "c.png");
    EXPECT_EQ(StringUtls::GetFileName("c.png", '/'), "c.png");
    EXPECT_EQ(StringUtls::GetFileName("", '/'), "");
    // Without the separator there is no name to cut, and this helper throws where the others
    // return a value.
    EXPECT_THROW(StringUtls::GetFileNameNoExtension("abc", '.'), std::invalid_argument);
    // Only the last dot of the last path part counts: the dot in dir.x is ignored, and .tar stays
    // with the name.
    EXPECT_EQ(StringUtls::GetExtensionName("dir.x/file.tar.gz"), ".gz");
    EXPECT_EQ(StringUtls::GetExtensionName("dir.x/file"), "");
    EXPECT_EQ(StringUtls::GetDirectoryName("a/b/c"), "a/b");
    EXPECT_EQ(StringUtls::GetDirectoryName("abc"), "");
}

TEST(StringUtls, TextHelpers) {
    struct Case { const char* text; bool isInt; };
    // An empty text and a lone sign pass, so a true result does not promise that the text holds a
    // digit.
    for (auto [text, isInt] : std::initializer_list<Case>{{"", true}, {"-", true}, {"+12", true}, {"1.5", false}, {"1a", false}})
        EXPECT_EQ(StringUtls::IsInt(text), isInt) << text;
    EXPECT_EQ(StringUtls::ConvertToRomanFromInt(0), "");
    // 31 is just past the largest numeral supported here, 30; like 0, it gives an empty text.
    EXPECT_EQ(StringUtls::ConvertToRomanFromInt(31), "");
    EXPECT_EQ(StringUtls::ConvertToRomanFromInt(14), "XIV");
    EXPECT_EQ(StringUtls::ConvertToRomanFromInt(30), "XXX");
    // The input holds a backslash and an n as two characters, which become one newline; the
    // trailing backslash has no partner and stays.
    EXPECT_EQ(StringUtls::FixNewLine("a\\nb\\"), "a\nb\\");
    EXPECT_EQ(StringUtls::SplitString(",a,,b", ','), (std::vector<std::string>{"", "a", "", "b"}));
    // The limit counts UTF-16 units, not bytes: h and é are two units but three bytes.
    EXPECT_EQ(StringUtls::FormatStringMaxLength("h\xC3\xA9llo", 2), "h\xC3\xA9");
    EXPECT_EQ(StringUtls::FormatStringMaxLength("\xF0\x9F\x98\x80x", 1), "");  // an emoji is two units
    EXPECT_EQ(StringUtls::GetMD5("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(StringUtls::FormatDBString("x"), "'x'");
    EXPECT_EQ(StringUtls::TryParseInt(""), 0);
    EXPECT_EQ(StringUtls::TryParseInt(" -42 "), -42);
    // Despite the name, bad text and overflow throw; only the empty text gives 0.
    EXPECT_THROW(StringUtls::TryParseInt("4x"), std::invalid_argument);
    EXPECT_THROW(StringUtls::TryParseInt("99999999999"), std::out_of_range);
    std::string r = StringUtls::GenerateRandomStr(6);
    EXPECT_EQ(r.size(), 6u);
    EXPECT_TRUE(StringUtls::IsInt(r));
    // The tolerance lies between these two cases: a gap of 0.01 is equal and 0.02 is not.
    EXPECT_TRUE(horde::FloatComparer::Equals(0.5f, 0.51f));
    EXPECT_FALSE(horde::FloatComparer::Equals(0.5f, 0.52f));
}
