#pragma once
// The crypto utilities as the scripts see them, under Core (byte buffers are Lua strings; a
// refused input is a script error carrying the reason):
//   Core.AES.New(keyBytes)                     aes:Cipher(block), aes:InvCipher(block) -> block
//   Core.AesEncryptor.New(keyText), .FromBytes(keyBytes)
//                                              enc:EncryptString(text), enc:DecryptString(hexText)
//   Core.AesEncryptor.Byte2Hex(bytes, n), .Char2Int(c)
//   Core.AESHelper.AESEncrypt(data, key[, iv]), .AESDecrypt(data, key[, iv])   (iv: CBC, else ECB)
//   Core.AESHelper.Encrypt(text, key), .Decrypt(hexText, key), .GetMd5Hash(text)
namespace horde::lua {
class LuaEnv;
}

namespace horde::platform {

void RegisterCryptoBindings(lua::LuaEnv& env);

}  // namespace horde::platform
