/*
 * Checks the hash and signature functions behind content updates, and the signing of a whole
 * content folder. SignEd25519 returns the signature as hex text, and VerifyEd25519 takes that text
 * back and answers with an error naming the check that failed. SignContentFolder joins them: it
 * records the hash and size of the files in the catalog and then signs the catalog's bytes, so one
 * signature covers them all.
 */
#include "content/ContentUpdateCrypto.h"

#include <gtest/gtest.h>

#include "content/ContentUpdateSigning.h"
#include "content/UpdateRig.h"
#include "engine/assets/ContentCatalog.h"

using namespace horde;
using namespace horde::content;
using horde::test::TestKeys;

TEST(ContentUpdateCrypto, Sha256MatchesKnownDigests) {
    EXPECT_EQ(Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(ContentUpdateCrypto, OnlyTheRightKeyAndMessageVerify) {
    auto sig = SignEd25519(TestKeys().privateKeyPem, "catalog bytes");
    ASSERT_TRUE(sig.ok()) << sig.error();
    EXPECT_EQ(sig.value().size(), 128u);
    // A line break after the digits is accepted, since a signature read from a text file may end
    // with one.
    EXPECT_TRUE(VerifyEd25519(TestKeys().publicKeyPem, "catalog bytes", sig.value() + "\n").ok());

    struct Case {
        const char* name;
        std::string key, message, signature, error;
    };
    // The form is checked apart from the signature itself: 126 digits or the letter g are refused
    // as malformed, while a well-formed signature for another message or key fails only in the
    // verification.
    for (const auto& c : std::vector<Case>{
             {"another message", TestKeys().publicKeyPem, "catalog bytez", sig.value(), "the signature does not verify"},
             {"another key", test::OtherKeys().publicKeyPem, "catalog bytes", sig.value(), "the signature does not verify"},
             {"a short signature", TestKeys().publicKeyPem, "catalog bytes", sig.value().substr(2),
              "the signature is not 128 hex digits"},
             {"not hex", TestKeys().publicKeyPem, "catalog bytes", std::string(128, 'g'), "the signature is not 128 hex digits"},
             {"a private key as the public one", TestKeys().privateKeyPem, "catalog bytes", sig.value(),
              "the content public key is not a PEM public key"},
         }) {
        Outcome<void> r = VerifyEd25519(c.key, c.message, c.signature);
        EXPECT_FALSE(r.ok()) << c.name;
        EXPECT_EQ(r.error(), c.error) << c.name;
    }
}

TEST(ContentUpdateSigning, SignsAFolderIntoAVerifiableCatalog) {
    test::TempDir out("signed");
    auto report = SignContentFolder(test::kFixture, TestKeys().privateKeyPem, out.path());
    ASSERT_TRUE(report.ok()) << report.error();
    EXPECT_EQ(report.value().files, 3);
    std::string catalog = test::ReadFile(out.path() / "catalog.json");
    EXPECT_TRUE(VerifyEd25519(TestKeys().publicKeyPem, catalog, test::ReadFile(out.path() / "catalog.json.sig")).ok());
    auto parsed = engine::ContentCatalog::Parse(catalog);
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    const engine::CatalogEntry* main = parsed.value().Find(test::kMainAddress);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->sha256, Sha256Hex("return 'shipped main'\n"));
    // The size counts bytes: 6 for return, a space, 14 for the quoted text and the line break make
    // 22.
    EXPECT_EQ(main->size, 22);
    EXPECT_EQ(test::ReadFile(out.path() / "Lua/Main.lua.txt"), "return 'shipped main'\n");

    test::TempDir broken("unsigned");
    test::CopyTree(test::kFixture, broken.path());
    std::filesystem::remove(broken.path() / "Lua/Main.lua.txt");
    // Without an output folder the signing happens in place. The catalog still lists the removed
    // file, so the call must fail, name that file and leave no signature behind.
    auto refused = SignContentFolder(broken.path(), TestKeys().privateKeyPem);
    EXPECT_FALSE(refused.ok());
    EXPECT_NE(refused.error().find("Lua/Main.lua.txt"), std::string::npos) << refused.error();
    EXPECT_FALSE(std::filesystem::exists(broken.path() / "catalog.json.sig"));
}
