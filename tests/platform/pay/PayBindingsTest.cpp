// Purchases and the crypto utilities from the scripts.
#include "PayRig.h"

namespace horde::platform::testing {
namespace {

// Each test gets a fresh PayRig, whose constructor has already registered the payment and crypto
// bindings, so the expressions here run through the same Lua environment as the game scripts.
class PayBindings : public ::testing::Test {
protected:
    // Only the first result is looked at. A value that TryGet cannot give as a string yields the
    // marker text, so the comparison fails readably instead of dereferencing nothing.
    std::string Eval(const std::string& expression) {
        lua::LuaValue v = rig.env.DoString("return " + expression).at(0);
        return v.TryGet<std::string>() ? *v.TryGet<std::string>() : "<not a string>";
    }
    PayRig rig;
};

TEST_F(PayBindings, CryptoFromTheScripts) {
    EXPECT_EQ(Eval("Core.AESHelper.AESEncrypt('hello world', 'secret', 'iv')"), "y3Efx6X6CTCjMiBTUQLU2H==");
    EXPECT_EQ(Eval("Core.AESHelper.AESEncrypt('hello world', 'secret')"), "DS8qYlXSuG3x2cLUntZJjj==");
    EXPECT_EQ(Eval("Core.AESHelper.AESDecrypt('DS8qYlXSuG3x2cLUntZJjj==', 'secret')"), "hello world");
    EXPECT_EQ(Eval("Core.AESHelper.GetMd5Hash('abc')"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(Eval("Core.AesEncryptor.New('abc'):EncryptString('hello')"), "0Bja2Ap2nfyedjbm9vPcIw==");
    // Only the first five characters are compared, so whatever follows "hello" in the decrypted
    // block is left open.
    EXPECT_EQ(Eval("Core.AESHelper.Decrypt('d018dad80a769dfc9e7636e6f6f3dc23', 'abc'):sub(1, 5)"), "hello");
    // The input is one 16-byte block plus the four bytes of 'tail'. Cipher handles the first block
    // only: the last eight hex digits, 7461696C, are still the plain letters t, a, i, l.
    EXPECT_EQ(Eval(R"(Core.AesEncryptor.Byte2Hex(Core.AES.New(('\0'):rep(0) .. '\0\1\2\3\4\5\6\7\8\9\10\11\12\13\14\15')
                          :Cipher('\0\17\34\51\68\85\102\119\136\153\170\187\204\221\238\255' .. 'tail'), 20))"),
              "69C4E0D86A7B0430D8CDB78070B4C55A7461696C");
    // Just the number of results is checked: an argument of two characters must return a value
    // too, not raise an error.
    EXPECT_EQ(rig.env.DoString("return Core.AesEncryptor.Char2Int('b'), Core.AesEncryptor.Char2Int('xy')").size(), 2u);
    EXPECT_EQ(Eval("Core.PayFailCode.VerifyFailed"), "1004");
}

TEST_F(PayBindings, RefusedInputIsAScriptError) {
    // Each call breaks one precondition: text that is not Base64, a wrong key, hex for two bytes
    // instead of a whole block, a five-byte key, a four-byte block, and three bytes asked of a
    // two-byte string.
    for (const char* call : {"Core.AESHelper.AESDecrypt('not base64!', 'secret')",
                             "Core.AESHelper.AESDecrypt('DS8qYlXSuG3x2cLUntZJjj==', 'wrong key')",
                             "Core.AesEncryptor.New('abc'):DecryptString('abcd')",
                             "Core.AES.New('short')",
                             "Core.AES.New(('k'):rep(16)):Cipher('tiny')",
                             "Core.AesEncryptor.Byte2Hex('ab', 3)"}) {
        EXPECT_THROW(rig.env.DoString(call), lua::LuaException) << call;
    }
    // The loop has already required this call to throw, so only the message matters here: the
    // native reason must reach the script error. The text has 11 characters, which leaves 3 over
    // when divided by 4.
    try {
        rig.env.DoString("Core.AESHelper.AESDecrypt('not base64!', 'secret')");
    } catch (const lua::LuaException& e) {
        EXPECT_NE(std::string(e.what()).find("Base64 text length is not a multiple of 4"), std::string::npos);
    }
}

TEST_F(PayBindings, APurchaseWithoutACallbackAndPriceTexts) {
    rig.env.DoString(std::string("Core.LuaPayHelper.CallPayment('") + kPackP1 + "')");
    // The cache is also empty before the purchase starts, so the grant count is what really makes
    // this wait.
    ASSERT_TRUE(rig.RunUntil([&] { return rig.Cache().empty() && rig.server->Grants().size() == 1; }));
    EXPECT_EQ(Eval("Core.LuaPayHelper.GetPriceText('0.99', 'kzgp_1')"), "US$0.99");
    EXPECT_EQ(Eval("Core.LuaPayHelper.GetPriceTextWithOutCurrencyCode('0.99', 'kzgp_1')"), "US$0.99");
}

}  // namespace
}  // namespace horde::platform::testing
