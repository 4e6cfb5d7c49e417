/*
 * Makes the crypto classes callable from Lua under the names AES, AesEncryptor and AESHelper.
 * Script strings serve as byte buffers as well as texts, so keys and blocks can hold arbitrary
 * bytes. The native functions return a CryptoResult, and Take turns a refused one into an
 * exception, so a script function bound here returns a plain value and no error field. Objects
 * made by New or FromBytes are held through shared pointers.
 */
#include "platform/crypto/lua/CryptoBindings.h"

#include <memory>
#include <optional>
#include <stdexcept>

#include "engine/lua/LuaClass.h"
#include "platform/crypto/AES.h"
#include "platform/crypto/TextCodec.h"

namespace horde::platform {

namespace Crypto = platform::crypto;
using Crypto::AES;
using Crypto::AesEncryptor;
using Crypto::AESHelper;

namespace {

// The one place where a CryptoResult becomes an exception. The result is taken by value, so its
// content can be moved out.
template <typename T>
T Take(Crypto::CryptoResult<T> r) {
    if (!r) throw std::runtime_error(r.error);
    return std::move(*r);
}

// The block comes by value and is the working copy changed in place, so the caller gets a new
// string. It has the same length, and bytes after the first 16 come back as they were.
std::string Transformed(const AES& aes, std::string block, bool encrypt) {
    std::span<uint8_t> bytes(reinterpret_cast<uint8_t*>(block.data()), block.size());
    // The status holds no useful value; Take is called for its throw, so that a block shorter than
    // 16 bytes is not returned as if it had been processed.
    Take(encrypt ? aes.Cipher(bytes) : aes.InvCipher(bytes));
    return block;
}

}  // namespace

void RegisterCryptoBindings(lua::LuaEnv& env) {
    // AES has a private default constructor, so the shared object is copied from the one AES::Make
    // returns. The key is used as raw bytes and needs at least 16 of them.
    lua::LuaClass<AES>(env, "AES")
        .StaticMethod("New", [](const std::string& key) { return std::make_shared<AES>(Take(AES::Make(Crypto::Bytes(key)))); })
        .Method("Cipher", [](AES& self, std::string block) { return Transformed(self, std::move(block), true); })
        .Method("InvCipher", [](AES& self, std::string block) { return Transformed(self, std::move(block), false); });

    // The two constructors differ in how they read the key: New treats it as text and fills a
    // short one with '0', while FromBytes takes raw bytes and refuses fewer than 16. The same
    // string can thus give different keys.
    lua::LuaClass<AesEncryptor>(env, "AesEncryptor")
        .StaticMethod("New", [](const std::string& key) {
            return std::make_shared<AesEncryptor>(Take(AesEncryptor::FromKeyText(key)));
        })
        .StaticMethod("FromBytes", [](const std::string& key) {
            return std::make_shared<AesEncryptor>(Take(AesEncryptor::FromKeyBytes(Crypto::Bytes(key))));
        })
        .StaticMethod("Byte2Hex", [](const std::string& bytes, int64_t n) {
            // Tested while the count is still signed; the cast below would turn -1 into the
            // largest size_t.
            if (n < 0) throw std::runtime_error("byte count below zero");
            return Take(AesEncryptor::Byte2Hex(Crypto::Bytes(bytes), static_cast<size_t>(n)));
        })
        .StaticMethod("Char2Int", [](const std::string& c) { return c.size() == 1 ? AesEncryptor::Char2Int(c[0]) : -1; })
        .Method("EncryptString", [](AesEncryptor& self, const std::string& text) { return Take(self.EncryptString(text)); })
        .Method("DecryptString", [](AesEncryptor& self, const std::string& hex) { return Take(self.DecryptString(hex)); });

    // Lua has a single name where C++ has two overloads, so the optional IV selects the mode.
    lua::LuaClass<AESHelper>(env, "AESHelper")
        .StaticMethod("AESEncrypt",
                      [](const std::string& data, const std::string& key, std::optional<std::string> iv) {
                          // An IV that is given selects CBC, however short, because it is padded
                          // with spaces to 16; leaving it out selects ECB.
                          return Take(iv ? AESHelper::AESEncrypt(data, key, *iv) : AESHelper::AESEncrypt(data, key));
                      })
        .StaticMethod("AESDecrypt",
                      [](const std::string& data, const std::string& key, std::optional<std::string> iv) {
                          // The script must make the same choice as when encrypting: text made
                          // with an IV needs that IV here, and text made without one must be read
                          // without one.
                          return Take(iv ? AESHelper::AESDecrypt(data, key, *iv) : AESHelper::AESDecrypt(data, key));
                      })
        .StaticMethod("Encrypt", [](const std::string& text, const std::string& key) { return Take(AESHelper::Encrypt(text, key)); })
        .StaticMethod("Decrypt", [](const std::string& hex, const std::string& key) { return Take(AESHelper::Decrypt(hex, key)); })
        .StaticMethod("GetMd5Hash", [](const std::string& text) { return AESHelper::GetMd5Hash(text); });
}

}  // namespace horde::platform
