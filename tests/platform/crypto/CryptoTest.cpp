// Known vectors: the FIPS-197 examples for the single block, and the CBC/ECB/MD5 cases computed
// with the openssl command line over the same key derivation (text padded with spaces).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/crypto/AES.h"
#include "platform/crypto/TextCodec.h"

namespace horde::platform::crypto {

namespace {

// The result is dereferenced unchecked, so the text must be well-formed hex with an even number of
// digits.
std::vector<uint8_t> FromHex(std::string_view hex) { return *AesEncryptor::Hex2Byte(hex); }
std::string ToHex(std::span<const uint8_t> b) {
    std::string h = *AesEncryptor::Byte2Hex(b, b.size());
    // Byte2Hex writes capitals and the vectors are in lower case. The cast to unsigned char is
    // needed because tolower is undefined for negative values other than EOF.
    for (char& c : h) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return h;
}

TEST(Aes, SingleBlockMatchesFips197AndLeavesTheRestAlone) {
    struct Case { const char* key; const char* plain; const char* cipher; };
    for (auto [key, plain, cipher] : std::initializer_list<Case>{
             {"000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff", "69c4e0d86a7b0430d8cdb78070b4c55a"},
             {"2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e0370734", "3925841d02dc09fbdc118597196a0b32"}}) {
        std::vector<uint8_t> k = FromHex(key), block = FromHex(plain);
        k.push_back(0xEE);  // only the first 16 key bytes count
        // Three bytes past the block show that encryption works in place on the first 16 bytes and
        // goes no further.
        block.insert(block.end(), {1, 2, 3});
        auto aes = AES::Make(k);
        ASSERT_TRUE(aes);
        ASSERT_TRUE(aes->Cipher(block));
        EXPECT_EQ(ToHex(std::span(block).first(16)), cipher);
        EXPECT_EQ(std::vector<uint8_t>(block.begin() + 16, block.end()), (std::vector<uint8_t>{1, 2, 3}));
        // Decrypts the same buffer, so the plain text must come back from the cipher text just
        // checked.
        ASSERT_TRUE(aes->InvCipher(block));
        EXPECT_EQ(ToHex(std::span(block).first(16)), plain);
    }
}

TEST(Aes, RefusesShortKeysAndShortBuffers) {
    EXPECT_FALSE(AES::Make(std::vector<uint8_t>(15, 1)));
    auto aes = AES::Make(std::vector<uint8_t>(16, 1));
    std::vector<uint8_t> shortBlock(15, 7);
    auto r = aes->Cipher(shortBlock);
    EXPECT_FALSE(r);
    EXPECT_EQ(r.error, "buffer is shorter than one AES block");
    // A refused buffer is left as it was, not partly encrypted.
    EXPECT_EQ(shortBlock, std::vector<uint8_t>(15, 7));
    EXPECT_FALSE(aes->InvCipher(shortBlock));
}

TEST(AesEncryptor, EncryptsOnlyTheFirstBlockOfAZeroFilledBuffer) {
    auto enc = AesEncryptor::FromKeyText("abc");  // key bytes "abc0000000000000"
    ASSERT_TRUE(enc);
    // The 5 bytes are filled with zeros to one block of 16, which makes 24 Base64 characters.
    EXPECT_EQ(*enc->EncryptString("hello"), "0Bja2Ap2nfyedjbm9vPcIw==");
    // 20 characters: 32 bytes, the second block in clear ("qrst" and zeros).
    std::string twenty = *enc->EncryptString("abcdefghijklmnopqrst");
    EXPECT_EQ(twenty, "i1o/HcAuzxH6Qf3cgAnt5XFyc3QAAAAAAAAAAAAAAAA=");
    EXPECT_EQ(Base64Decode(twenty)->size(), 32u);
    // 16 characters still get a second, all-zero block.
    EXPECT_EQ(Base64Decode(*enc->EncryptString("0123456789abcdef"))->size(), 32u);

    // A key text's bytes count only up to its length in characters.
    EXPECT_EQ(*AESHelper::Encrypt("hi", "\xc3\xa9"), "zOQ4ciSjNPQkp6fC9d3/Gw==");
}

TEST(AesEncryptor, DecryptsHexInEitherCaseAndRefusesMalformedHex) {
    auto enc = AesEncryptor::FromKeyText("abc");
    // Decryption keeps the zero fill: 5 letters and 11 zero bytes make the 16 of the block. A
    // caller who wants the bare text has to cut it off.
    std::string expected = std::string("hello") + std::string(11, '\0');
    // This is the block EncryptString gives for "hello", written in hex. Encryption returns Base64
    // and decryption takes hex, so one's output can't be passed straight to the other.
    EXPECT_EQ(*enc->DecryptString("d018dad80a769dfc9e7636e6f6f3dc23"), expected);
    EXPECT_EQ(*enc->DecryptString("D018DAD80A769DFC9E7636E6F6F3DC23"), expected);
    EXPECT_EQ(*AESHelper::Decrypt("d018dad80a769dfc9e7636e6f6f3dc23", "abc"), expected);

    struct Case { std::string hex; const char* error; };
    // The first text has 31 digits and the second has the right length but a bad digit. The third
    // is valid hex for 8 bytes and the empty one for none, so both fail at the block size and not
    // at the hex check.
    for (const auto& [hex, error] : std::vector<Case>{
             {"d018dad80a769dfc9e7636e6f6f3dc2", "hex text has an odd number of digits"},
             {"zz18dad80a769dfc9e7636e6f6f3dc23", "hex text holds a character that is no hex digit"},
             {"d018dad80a769dfc", "buffer is shorter than one AES block"},
             {"", "buffer is shorter than one AES block"}}) {
        auto r = enc->DecryptString(hex);
        EXPECT_FALSE(r) << hex;
        EXPECT_EQ(r.error, error) << hex;
    }
}

TEST(AesEncryptor, HexHelpers) {
    std::vector<uint8_t> bytes{0x00, 0xAB, 0x7F};
    // The second argument is how many bytes to convert: 2 leaves out the last one, and 4 is
    // refused because there are only 3.
    EXPECT_EQ(*AesEncryptor::Byte2Hex(bytes, 2), "00AB");
    EXPECT_FALSE(AesEncryptor::Byte2Hex(bytes, 4));
    // Either case of a digit is accepted, and -1 marks a character that is no hex digit.
    for (auto [c, v] : std::initializer_list<std::pair<char, int>>{{'0', 0}, {'9', 9}, {'a', 10}, {'F', 15}, {'g', -1}, {' ', -1}})
        EXPECT_EQ(AesEncryptor::Char2Int(c), v) << c;
}

TEST(AESHelper, CbcAndEcbMatchOpenssl) {
    // With a third argument the text is chained from that initial vector (CBC); without it each
    // block is encrypted by itself (ECB), so the same text and key give different results.
    EXPECT_EQ(*AESHelper::AESEncrypt("hello world", "secret", "iv"), "y3Efx6X6CTCjMiBTUQLU2H==");
    EXPECT_EQ(*AESHelper::AESEncrypt("hello world", "secret"), "DS8qYlXSuG3x2cLUntZJjj==");
    // A whole block of input gets a whole block of padding.
    EXPECT_EQ(*AESHelper::AESEncrypt("0123456789abcdef", "secret", "iv"), "hfj4owsMqV4MuyDKzzdYq/cnEVUtfyYJBi4DqGaXazj=");
    // "é" is one character of two bytes: 31 spaces make 33 bytes, cut to 32.
    EXPECT_EQ(*AESHelper::AESEncrypt("勇者 hello", "\xc3\xa9"), "z831Kx+ML+AwDlHCL7oIdg==");

    // Unlike DecryptString above, this removes the padding, so the exact text comes back.
    EXPECT_EQ(*AESHelper::AESDecrypt("y3Efx6X6CTCjMiBTUQLU2H==", "secret", "iv"), "hello world");
    EXPECT_EQ(*AESHelper::AESDecrypt("DS8qYlXSuG3x2cLUntZJjj==", "secret"), "hello world");
    EXPECT_EQ(*AESHelper::AESDecrypt("z831Kx+ML+AwDlHCL7oIdg==", "\xc3\xa9"), "勇者 hello");
    EXPECT_EQ(*AESHelper::AESDecrypt("DS6ySpSI sZ7u8gYJ\nstEQxg==", "secret"), "hello world");  // blanks skipped
}

TEST(AESHelper, KeysLongerThanTheirSizeAreCut) {
    std::string longKey(40, 'k');
    auto a = AESHelper::AESEncrypt("x", longKey);
    auto b = AESHelper::AESEncrypt("x", std::string(32, 'k'));
    // Of the 40 characters the first 32 count, so both keys are the same and so are the results.
    EXPECT_EQ(*a, *b);
    EXPECT_EQ(*AESHelper::PaddedKey("iv", 16, 16), (std::vector<uint8_t>{'i', 'v', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                                                       ' ', ' ', ' ', ' ', ' ', ' '}));
}

TEST(AESHelper, MalformedInputIsAnErrorForTheCaller) {
    struct Case { const char* data; const char* key; const char* error; };
    // Each text passes the checks before the one it fails. The first has 11 characters, or 10
    // without its blank, and neither divides by 4; the second has 24 but holds a '*'. The last is
    // well formed, and the wrong key shows only once the decrypted padding makes no sense.
    for (auto [data, key, error] : std::initializer_list<Case>{
             {"not base64!", "secret", "Base64 text length is not a multiple of 4"},
             {"DS6y*pSIsZ7u8gYJstEQxg==", "secret", "Base64 text holds a character outside the alphabet"},
             {"AAAAAAAAAAAAAAAAAAAA", "secret", "input is not a whole number of AES blocks"},  // 15 bytes
             {"", "secret", "padded input cannot be empty"},
             {"DS8qYlXSuG3x2cLUntZJjj==", "wrong key", "bad padding"}}) {
        auto r = AESHelper::AESDecrypt(data, key);
        EXPECT_FALSE(r) << data;
        EXPECT_EQ(r.error, error) << data;
    }
    // Text or key that is not valid UTF-8 is refused, not repaired with replacement characters.
    EXPECT_FALSE(AESHelper::AESEncrypt("\xff\xfe", "secret"));
    EXPECT_FALSE(AESHelper::AESEncrypt("x", "\xff"));
}

TEST(AESHelper, Md5) {
    EXPECT_EQ(AESHelper::GetMd5Hash("abc"), "900150983cd24fb0d6963f7d28e17f72");
    // Empty input is valid for MD5 and has a digest of its own; the digest is returned in
    // lower-case hex.
    EXPECT_EQ(AESHelper::GetMd5Hash(""), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(TextCodec, Base64Rfc4648AndLossyUtf8) {
    for (auto [plain, coded] : std::initializer_list<std::pair<const char*, const char*>>{
             {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"foobar", "Zm9vYmFy"}}) {
        // One byte left over needs two '=' and two bytes need one; whole groups of three need
        // none.
        EXPECT_EQ(Base64Encode(Bytes(plain)), coded);
        EXPECT_EQ(Text(*Base64Decode(coded)), plain);
    }
    // The cases are a length of 3, three and four padding signs, padding in the middle of the
    // text, and a letter after padding. Padding is valid only as the last one or two characters.
    for (const char* bad : {"Zg=", "Z===", "====", "Zg==Zg==", "Zm9v=A=="}) EXPECT_FALSE(Base64Decode(bad)) << bad;

    EXPECT_EQ(DecodeUtf8Lossy(Bytes("a\xc3\xa9z")), "a\xc3\xa9z");
    // The literal is split because \x takes in all hex digits that follow, so "\xffb" would be
    // read as one number.
    EXPECT_EQ(DecodeUtf8Lossy(Bytes("a\xff" "b")), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(DecodeUtf8Lossy(Bytes("\xe4\xbd")), "\xEF\xBF\xBD");          // a truncated sequence is one
    EXPECT_EQ(DecodeUtf8Lossy(Bytes("\xed\xa0\x80")), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // a surrogate
    // The units add up as 1 + 1 + 1 + 2 = 5, because characters beyond 0xFFFF take a surrogate
    // pair in UTF-16.
    EXPECT_EQ(Utf16Length("a\xc3\xa9\xe5\x8b\x87\xf0\x9f\x98\x80"), 5u);    // a, é, 勇, an emoji as two
}

}  // namespace
}  // namespace horde::platform::crypto
