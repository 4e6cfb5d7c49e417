#include "foundation/TextCodec.h"

#include <gtest/gtest.h>

namespace horde::foundation {
namespace {

TEST(TextCodec, EachIllFormedPieceBecomesOneReplacement) {
    const std::string r = "\xEF\xBF\xBD";
    struct Case {
        std::string in, out;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"a\xc3\xa9z", "a\xc3\xa9z"},
             {"a\xff" "b", "a" + r + "b"},
             {"\xe4\xbd", r},                    // a truncated sequence is one piece
             {"\xed\xa0\x80", r + r + r},        // a surrogate: three
             {"\xc0\xaf", r + r},                // an overlong form
             {"\xf4\x90\x80\x80", r + r + r + r},  // above U+10FFFF
         }) {
        EXPECT_EQ(DecodeUtf8(c.in), c.out) << c.in;
        EXPECT_EQ(IsValidUtf8(c.in), c.in == c.out) << c.in;
        EXPECT_TRUE(IsValidUtf8(DecodeUtf8(c.in)));
    }
}

TEST(TextCodec, LengthsCountUtf16Units) {
    EXPECT_EQ(Utf16Length("a\xc3\xa9\xe5\x8b\x87\xf0\x9f\x98\x80"), 5u);  // a, é, 勇, an emoji as two
    const std::string units = EncodeUtf32LE("\xe5\x8b\x87!");
    ASSERT_EQ(units.size(), 8u);
    EXPECT_EQ(DecodeUtf32LE(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(units.data()), units.size())),
              "\xe5\x8b\x87!");
}

}  // namespace
}  // namespace horde::foundation
