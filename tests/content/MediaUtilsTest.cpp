/*
 * Checks where the answers about the app and the device come from: the installed phone, a callback
 * standing in for the SDK bridge, the stored preferences, or the desktop when no phone is
 * installed. Each test changes one of these sources and asks MediaUtils again. The sources are
 * global, so the fixture sets them afresh before each test.
 */
#include "content/MediaUtils.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "device/Phone.h"
#include "engine/core/Debug.h"
#include "engine/prefs/Prefs.h"

using namespace horde;
using namespace horde::content;
using horde::engine::LogCapture;

namespace {

// The preferences store stays installed after a test, and the next SetUp replaces it with a new
// one in memory.
class MediaUtilsTest : public testing::Test {
protected:
    void SetUp() override {
        MediaUtils::ResetForTests();
        engine::Prefs::Install(engine::PrefsStore::OpenInMemory());
        phone = std::make_shared<device::Phone>();
        device::Phone::Install(phone);
    }
    void TearDown() override {
        device::Phone::Install(nullptr);
        MediaUtils::ResetForTests();
    }
    // The same object that is installed, so a test can change the phone's answers through it at
    // any time.
    std::shared_ptr<device::Phone> phone;
};

TEST_F(MediaUtilsTest, VersionCodeComesFromTheNativeSideWithAFallback) {
    LogCapture log;
    phone->info.SetVersionCode("57");
    EXPECT_EQ(MediaUtils::GetVersionCode(), "57");
    EXPECT_TRUE(log.Contains(">>>>>>>>versionCode=57"));
    phone->info.SetVersionCode("");
    EXPECT_EQ(MediaUtils::GetVersionCode(), "1");
    EXPECT_TRUE(log.Contains(">>>>>>>>versionCode="));

    // The program may route the questions through its SDK bridge instead.
    MediaUtils::SetNativeData([](std::string_view fn, std::string_view) {
        // Any question other than PM_getGIRUrl gets "88", so the version code below can only have
        // come from this callback.
        return fn == "PM_getGIRUrl" ? std::string("https://gir.example/") : std::string("88");
    });
    EXPECT_EQ(MediaUtils::GetVersionCode(), "88");
    EXPECT_EQ(MediaUtils::GetGirUrl(), "https://gir.example/");
    // With the callback gone, the phone answers again.
    MediaUtils::SetNativeData(nullptr);
    // Facts are changed on a copy, which must be set back to take effect.
    device::DeviceFacts facts = phone->info.Facts();
    facts.girExtra = "extra";
    phone->info.SetFacts(facts);
    EXPECT_EQ(MediaUtils::GetGirExtra(), "extra");
}

TEST_F(MediaUtilsTest, DeviceIdIsMadeOnceAndKeptInThePreferences) {
    phone->info.SetDeviceUniqueIdentifier("abc123");
    std::string id = MediaUtils::GetDeviceId();
    // rfind with position 0 matches only at the start, so this tests for a prefix.
    ASSERT_EQ(id.rfind("abc123", 0), 0u);
    std::string suffix = id.substr(6);
    ASSERT_FALSE(suffix.empty());
    // The id is the device identifier plus a number of up to six digits: "abc12342" would give the
    // suffix "42".
    EXPECT_LE(suffix.size(), 6u);
    EXPECT_LE(std::stoi(suffix), 999999);
    EXPECT_EQ(engine::Prefs::Current()->GetString("DEVICE_ID_CS"), id);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(MediaUtils::GetDeviceId(), id);

    // Replacing the stored value after several calls shows that the preferences decide, not a copy
    // remembered by MediaUtils.
    engine::Prefs::Current()->SetString("DEVICE_ID_CS", "stored-before");
    EXPECT_EQ(MediaUtils::GetDeviceId(), "stored-before");
}

TEST_F(MediaUtilsTest, DeviceTextsAndScriptSetPlatform) {
    phone->info.SetOperatingSystem("Android OS 14 / API-34");
    phone->info.SetDeviceModel("Pixel Test");
    EXPECT_EQ(MediaUtils::GetSystemVersion(), "Android OS 14 / API-34");
    EXPECT_EQ(MediaUtils::GetDeviceModel(), "Pixel Test");
    EXPECT_EQ(MediaUtils::GetPackageName(), phone->info.Facts().packageName);
    EXPECT_EQ(MediaUtils::GetVersion(), phone->info.Facts().appVersion);
    // The test sets none of the values from here to GetFirebaseId; they are what a new Phone
    // reports.
    EXPECT_EQ(MediaUtils::GetCountry(), "United States");
    EXPECT_EQ(MediaUtils::GetCurrencySymbol(), "$");
    EXPECT_EQ(MediaUtils::GetLanguage(), "English");
    EXPECT_EQ(MediaUtils::GetGAID(), "");
    EXPECT_EQ(MediaUtils::GetFirebaseId(), "");

    EXPECT_EQ(MediaUtils::GetPlatform(), "");
    MediaUtils::SetPlatform("android");
    MediaUtils::SetPlatformId("1");
    EXPECT_EQ(MediaUtils::GetPlatform(), "android");
    EXPECT_EQ(MediaUtils::GetPlatformId(), "1");
}

TEST_F(MediaUtilsTest, WithoutAPhoneTheDesktopAnswers) {
    // The fixture still holds the phone, but MediaUtils can no longer reach it.
    device::Phone::Install(nullptr);
    EXPECT_EQ(MediaUtils::GetVersionCode(), "1");
    EXPECT_FALSE(MediaUtils::GetDeviceModel().empty());
    // The id must also stay the same from call to call without a phone.
    EXPECT_EQ(MediaUtils::GetDeviceId(), MediaUtils::GetDeviceId());
}

}  // namespace
