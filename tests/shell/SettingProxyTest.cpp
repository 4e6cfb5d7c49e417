/*
 * Checks the settings proxy against a real preference store on disk, and the JSON helpers beside
 * it. The proxy is a singleton, whereas the store behind it is opened and detached by the tests,
 * so each fixture test starts with a fresh temporary folder. Values go in through typed setters
 * and come back through typed getters with an optional default.
 */
#include "shell/SettingProxy.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "engine/prefs/Prefs.h"
#include "shell/KZJsonUtils.h"

using namespace horde;

namespace {
struct SettingsFixture : ::testing::Test {
    std::filesystem::path dir;
    SettingProxy& settings = SettingProxy::Instance();
    SettingsFixture() {
        // mkdtemp overwrites the X characters in place, so the template has to be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/horde-settings-XXXXXX";
        dir = ::mkdtemp(tmpl);
        EXPECT_TRUE(engine::Prefs::OpenInFolder(dir));
    }
    ~SettingsFixture() override {
        // The store is detached before its folder is deleted, so the shared proxy does not go on
        // using files that are gone.
        engine::Prefs::Install(nullptr);
        std::filesystem::remove_all(dir);
    }
};
}  // namespace

TEST_F(SettingsFixture, TypedValuesAndDefaults) {
    // Booleans and integers share one representation: 5 reads back as true, and false reads back
    // as 0. A stored false also wins over a default of true, since defaults apply only to missing
    // keys.
    settings.SetPublicInt("bool5", 5);
    EXPECT_TRUE(settings.GetPublicBool("bool5"));
    settings.SetPublicBool("flag", false);
    EXPECT_EQ(settings.GetPublicInt("flag", 9), 0);
    EXPECT_FALSE(settings.GetPublicBool("flag", true));
    EXPECT_TRUE(settings.GetPublicBool("missing", true));
    EXPECT_FALSE(settings.GetPublicBool("missing"));
    settings.SetPublicFloat("volume", 0.25f);
    // Exact comparison works because 0.25 and 2.5 have exact binary forms.
    EXPECT_EQ(settings.GetPublicFloat("volume"), 0.25f);
    EXPECT_EQ(settings.GetPublicFloat("missing", 2.5f), 2.5f);
    settings.SetPublicString("lang", "ChineseSimplified");
    EXPECT_EQ(settings.GetPublicString("lang"), "ChineseSimplified");
    EXPECT_EQ(settings.GetPublicString("missing", "en"), "en");
    EXPECT_TRUE(settings.HasPublicSetting("lang"));
    settings.RemovePublicSetting("lang");
    EXPECT_FALSE(settings.HasPublicSetting("lang"));
    EXPECT_TRUE(settings.Save());
}

TEST_F(SettingsFixture, SettingsSurviveAReopenOfTheStore) {
    settings.SetPublicInt("level", 12);
    settings.SetPublicString("name", "勇者");
    // With no store installed a lookup reports the key as absent instead of failing. Reopening the
    // same folder must then bring both values back, including the non-ASCII text.
    engine::Prefs::Install(nullptr);
    EXPECT_FALSE(settings.HasPublicSetting("level"));
    ASSERT_TRUE(engine::Prefs::OpenInFolder(dir));
    EXPECT_EQ(settings.GetPublicInt("level"), 12);
    EXPECT_EQ(settings.GetPublicString("name"), "勇者");
}

TEST_F(SettingsFixture, RemoveAllLeavesThePendingOrders) {
    settings.SetPublicString("KZ_PURCHASE_KEY", "googleplay|#|A1|#|d|#|p1|#||#||#||#||#||#|");
    settings.SetPublicInt("a", 1);
    settings.SetPublicString("kz_currency_code", "EUR");
    // Clearing everything spares the purchase key, whose text must come back unchanged, while
    // other keys go, even one that shares the "kz" prefix.
    settings.RemoveAllSettings();
    EXPECT_FALSE(settings.HasPublicSetting("a"));
    EXPECT_FALSE(settings.HasPublicSetting("kz_currency_code"));
    EXPECT_EQ(settings.GetPublicString("KZ_PURCHASE_KEY"), "googleplay|#|A1|#|d|#|p1|#||#||#||#||#||#|");
}

TEST(KZJsonUtils, ParsesObjectsInKeyOrder) {
    JObject o = KZJsonUtils::JStr2JObject(R"({"skuId":"sku1","selfOrderId":"o9","a":{"b":1}})");
    // Insertion order is kept: sorted keys would have put "a" first.
    EXPECT_EQ(o.dump(), R"({"skuId":"sku1","selfOrderId":"o9","a":{"b":1}})");
    EXPECT_TRUE(KZJsonUtils::ContainsKey(o, "selfOrderId"));
    // Only top-level keys count, so "b" inside "a" is not found. Null and array values answer
    // false and do not throw.
    EXPECT_FALSE(KZJsonUtils::ContainsKey(o, "b"));
    EXPECT_FALSE(KZJsonUtils::ContainsKey(nullptr, "a"));
    JObject arr = JObject::array();
    EXPECT_FALSE(KZJsonUtils::ContainsKey(arr, "a"));
}

TEST(KZJsonUtils, MalformedOrNonObjectTextThrows) {
    for (const char* text : {"", "{", "{\"a\":}", "not json"})
        EXPECT_THROW(KZJsonUtils::JStr2JObject(text), nlohmann::json::parse_error) << text;
    // These are valid JSON but not objects, so the error type differs from that of malformed text.
    for (const char* text : {"[1,2]", "5", "\"s\"", "null"})
        EXPECT_THROW(KZJsonUtils::JStr2JObject(text), nlohmann::json::type_error) << text;
}
