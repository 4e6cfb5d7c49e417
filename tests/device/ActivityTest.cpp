#include "device/Activity.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <thread>

#include "device/Phone.h"
#include "engine/prefs/PrefsStore.h"

using namespace horde::device;
using Json = nlohmann::json;

namespace {

struct RecordingListener : SdkListener {
    struct Message {
        std::string funcName, data;
        std::thread::id thread;
    };
    std::mutex mutex;
    std::vector<Message> messages;
    void SendDataToGame(std::string funcName, std::string data) override {
        std::lock_guard lock(mutex);
        messages.push_back({std::move(funcName), std::move(data), std::this_thread::get_id()});
    }
    std::optional<std::string> getDataFromGame(std::string, std::string) override { return "answer"; }
    size_t Size() {
        std::lock_guard lock(mutex);
        return messages.size();
    }
    std::vector<Message> Take() {
        std::lock_guard lock(mutex);
        return std::exchange(messages, {});
    }
};

struct ActivityFixture : ::testing::Test {
    Phone phone;
    Activity& activity = phone.activity;
    std::shared_ptr<RecordingListener> listener = std::make_shared<RecordingListener>();
    ActivityFixture() { EXPECT_TRUE(activity.Call("SDKAddListener", {listener}).ok); }
    std::vector<RecordingListener::Message> Messages() {
        EXPECT_TRUE(activity.WaitIdle());
        return listener->Take();
    }
};

}  // namespace

TEST_F(ActivityFixture, CallsThatMatchNoMethodRaise) {
    struct Case {
        const char* method;
        std::vector<JavaArg> args;
        bool string;
    };
    for (const auto& c : std::vector<Case>{{"SDKInitt", {}, false},
                                           {"SDKPay", {}, false},
                                           {"ConsumeCallback", {std::string("o"), std::string("0")}, false},
                                           {"SDKGetPackageName", {}, false},
                                           {"SDKInit", {}, true}}) {
        JavaResult r = c.string ? activity.CallString(c.method, c.args) : activity.Call(c.method, c.args);
        EXPECT_FALSE(r.ok) << c.method;
        EXPECT_NE(r.error.find("java.lang.NoSuchMethodError"), std::string::npos) << r.error;
    }
    EXPECT_EQ(activity.calls().Count("SDKInitt"), 1u);  // every call is recorded, right or wrong
    EXPECT_TRUE(Messages().empty());
}

TEST_F(ActivityFixture, InitIsAnsweredOnTheActivitysThread) {
    ASSERT_TRUE(activity.Call("SDKInit").ok);
    auto messages = Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].funcName, "OnSDKInit");
    EXPECT_EQ(Json::parse(messages[0].data)["platform"], 1);
    EXPECT_NE(messages[0].thread, std::this_thread::get_id());
}

TEST_F(ActivityFixture, AnswersHeldNeverOrFailed) {
    activity.SetAnswer("SDKInit", Answer::Held());
    activity.Call("SDKInit");
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(activity.HeldCount("SDKInit"), 1u);
    EXPECT_EQ(activity.ReleaseHeld("SDKInit"), 1u);
    EXPECT_EQ(Messages().size(), 1u);

    activity.SetAnswer("SDKInit", Answer::Never());
    activity.Call("SDKInit");
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(activity.HeldCount(), 0u);

    activity.FailOn("SetGameUid", "java.lang.IllegalStateException: boom");
    JavaResult r = activity.Call("SetGameUid", {std::string("u1")});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "java.lang.IllegalStateException: boom");
    activity.ClearFailure("SetGameUid");
    EXPECT_TRUE(activity.Call("SetGameUid", {std::string("u1")}).ok);
    EXPECT_EQ(activity.calls().Of("SetGameUid").back().args, std::vector<std::string>{"u1"});
}

TEST_F(ActivityFixture, AnswersLaterArriveAfterTheirDelay) {
    activity.SetAnswer("SDKInit", Answer::After(0.05));
    auto start = std::chrono::steady_clock::now();
    activity.Call("SDKInit");
    while (listener->Size() == 0 && std::chrono::steady_clock::now() - start < std::chrono::seconds(5))
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
    EXPECT_EQ(Messages().size(), 1u);
}

TEST_F(ActivityFixture, DeviceFactsAndNativeData) {
    phone.info.SetVersionCode("321");
    phone.info.SetChannel("market_cn");
    struct Case {
        const char* fn;
        std::string expected;
    };
    for (const auto& c : std::vector<Case>{{"PM_GetChannel", "market_cn"}, {"PM_getVersionCode", "321"}, {"PM_getGIRUrl", ""}, {"PM_whatever", ""}}) {
        JavaResult r = activity.CallString("SDKGetDataFromNative", {std::string(c.fn), std::string()});
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.value, c.expected) << c.fn;
    }
    EXPECT_EQ(activity.CallString("SDKGetPackageName").value, "com.horde.game");
    JavaResult mem = activity.CallStatic("com.utils.SysInfoUtils", "GetMemoryInfo");
    EXPECT_TRUE(Json::parse(mem.value).contains("availMem"));
    EXPECT_FALSE(activity.CallStatic("com.utils.SysInfoUtils", "Nope").ok);

    activity.Call("SDKSendDataToNative", {std::string("GAME_SetVibrator"), std::string("80")});
    activity.Call("SDKSendDataToNative", {std::string("GAME_SetVibrator"), std::string("x")});
    EXPECT_EQ(activity.Vibrations(), std::vector<int>{80});
    EXPECT_EQ(activity.AskGame("anything", ""), "answer");
}

TEST_F(ActivityFixture, TheStorePaysReportsAndRedeliversUntilConsumed) {
    activity.Call("InitGooglePay");
    auto list = Messages();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].funcName, "onCallPayInfo");
    EXPECT_EQ(Json::parse(list[0].data)["data"], "USD|kzgp_1:US$0.99;kzgp_2:US$4.99;kzgp_3:US$9.99");

    activity.billing().QueueOutcome(PayOutcome::Cancel);
    activity.Call("SDKPay", {std::string(R"({"skuId":"kzgp_2","selfOrderId":"o1"})")});
    activity.Call("SDKPay", {std::string(R"({"skuId":"kzgp_2","selfOrderId":"o2"})")});
    activity.Call("SDKPay", {std::string(R"({"skuId":"nope","selfOrderId":"o3"})")});
    auto results = Messages();
    ASSERT_EQ(results.size(), 3u);
    Json cancel = Json::parse(results[0].data), ok = Json::parse(results[1].data), nosku = Json::parse(results[2].data);
    EXPECT_EQ(cancel["code"], 1);
    EXPECT_EQ(nosku["code"], 3);
    EXPECT_EQ(ok["code"], 0);
    EXPECT_EQ(ok["selfOrderID"], "o2");
    EXPECT_EQ(ok["productId"], "kzgp_2");
    for (const char* key : {"orderId", "signData", "signature"}) EXPECT_FALSE(ok[key].get<std::string>().empty()) << key;

    activity.Call("queryPurchaseOrder");
    EXPECT_EQ(Messages().size(), 1u);
    activity.Call("ConsumeCallback", {ok["orderId"].get<std::string>(), 0});
    activity.Call("queryPurchaseOrder");
    EXPECT_TRUE(Messages().empty());

    activity.billing().ClearProducts();
    activity.Call("InitGooglePay");
    EXPECT_EQ(Messages().at(0).funcName, "onQuerySKUFail");
}

TEST(DeviceInfo, TheDeviceIdIsMadeOnceAndKept) {
    DeviceInfo info;
    info.SetDeviceUniqueIdentifier("abc");
    auto store = horde::engine::PrefsStore::OpenInMemory();
    std::string id = info.DeviceId(*store);
    EXPECT_EQ(id.rfind("abc", 0), 0u);
    EXPECT_LE(id.size(), 3u + 6u);
    EXPECT_GT(id.size(), 3u);
    EXPECT_EQ(store->GetString("DEVICE_ID_CS"), id);
    info.SetDeviceUniqueIdentifier("other");
    EXPECT_EQ(info.DeviceId(*store), id);
}
