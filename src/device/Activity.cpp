/*
 * Runs calls made by method name against billing, the device facts and the game's listener. Call
 * and CallString share Invoke, which passes the call to Enter, matches it against a signature
 * table and runs the branch for its name. Answers to the game are not return values: SendAnswer
 * hands them to Respond, and the listener is looked up when the answer runs. mutex_ guards the
 * listener, the reported platform and the vibrations, and is released before the listener is
 * called.
 */
#include "device/Activity.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <charconv>

namespace horde::device {

namespace {

enum class Kind { String, Int, Listener };

// One callable method. Name, result kind and argument kinds must all agree for a call to reach it.
// The name is a view, so it has to refer to text that outlives the table, as the literals in
// Methods do.
struct Signature {
    std::string_view name;
    bool returnsString;
    std::vector<Kind> args;
};

const std::vector<Signature>& Methods() {
    // Built once on first use and never changed, so the pointer Invoke takes into it stays valid.
    static const std::vector<Signature> methods = {
        {"SDKAddListener", false, {Kind::Listener}},
        {"SDKInit", false, {}},
        {"SDKPay", false, {Kind::String}},
        {"queryPurchaseOrder", false, {}},
        {"InitGooglePay", false, {}},
        {"ConsumeCallback", false, {Kind::String, Kind::Int}},
        {"SetGameUid", false, {Kind::String}},
        {"SDKSendDataToNative", false, {Kind::String, Kind::String}},
        {"SDKGetDataFromNative", true, {Kind::String, Kind::String}},
        {"SDKGetPackageName", true, {}},
        {"GotoMarket", false, {Kind::String, Kind::String}},
    };
    return methods;
}

// Compares kinds exactly, with no conversion: ConsumeCallback with two strings fails because its
// second argument must be an int32_t. The size check comes first so that the loop can index both
// lists.
bool Matches(const Signature& sig, const std::vector<JavaArg>& args) {
    if (sig.args.size() != args.size()) return false;
    for (size_t i = 0; i < args.size(); ++i) {
        bool ok = (sig.args[i] == Kind::String && std::holds_alternative<std::string>(args[i])) ||
                  (sig.args[i] == Kind::Int && std::holds_alternative<int32_t>(args[i])) ||
                  (sig.args[i] == Kind::Listener && std::holds_alternative<std::shared_ptr<SdkListener>>(args[i]));
        if (!ok) return false;
    }
    return true;
}

std::string ArgText(const JavaArg& a) {
    if (const auto* s = std::get_if<std::string>(&a)) return *s;
    if (const auto* i = std::get_if<int32_t>(&a)) return std::to_string(*i);
    return "<listener>";
}

// std::get throws on another type, so call this only after Matches has shown that argument i is a
// string.
const std::string& Str(const std::vector<JavaArg>& args, size_t i) { return std::get<std::string>(args[i]); }

}  // namespace

Activity::Activity(DeviceInfo& info) : PhoneService("activity"), info_(info) {}

// Stops the thread while the members still exist, because pending answers reach listener_ and
// mutex_ through this.
Activity::~Activity() { StopThread(); }

JavaResult Activity::Call(std::string_view method, const std::vector<JavaArg>& args) {
    return Invoke(method, args, Returns::Void);
}

JavaResult Activity::CallString(std::string_view method, const std::vector<JavaArg>& args) {
    return Invoke(method, args, Returns::String);
}

JavaResult Activity::CallStatic(std::string_view className, std::string_view method) {
    std::string qualified = std::string(className) + "." + std::string(method);
    // Enter comes before the name check, so a failure it returns wins over NoSuchMethodError, and
    // unknown names pass through it too.
    if (auto failure = Enter(qualified)) return JavaResult::Raise(*failure);
    if (qualified != "com.utils.SysInfoUtils.GetMemoryInfo")
        return JavaResult::Raise("java.lang.NoSuchMethodError: no static method \"" + qualified + "\"");
    return JavaResult::Ok(info_.MemoryInfoText());
}

JavaResult Activity::Invoke(std::string_view method, const std::vector<JavaArg>& args, Returns returns) {
    std::vector<std::string> texts;
    texts.reserve(args.size());
    for (const auto& a : args) texts.push_back(ArgText(a));
    if (auto failure = Enter(method, std::move(texts))) return JavaResult::Raise(*failure);

    const Signature* sig = nullptr;
    // The names in the table are unique, so at most one row can match. The result kind counts too:
    // CallString("SDKInit") finds nothing, since that row returns void.
    for (const auto& s : Methods())
        if (s.name == method && s.returnsString == (returns == Returns::String) && Matches(s, args)) sig = &s;
    if (!sig)
        return JavaResult::Raise(fmt::format("java.lang.NoSuchMethodError: no non-static method \"{0}\" with {1} "
                                             "argument(s) returning {2}",
                                             method, args.size(), returns == Returns::String ? "String" : "void"));

    // A method that is in the table but has no branch here, such as SetGameUid or GotoMarket, ends
    // in the plain Ok at the bottom.
    if (method == "SDKAddListener") {
        std::lock_guard lock(mutex_);
        listener_ = std::get<std::shared_ptr<SdkListener>>(args[0]);
    } else if (method == "SDKInit") {
        int platform;
        {
            // The value is copied and the lock released before SendAnswer, as the answer itself
            // locks mutex_ in Listener. The doubled braces below are fmt escapes: platform 1 gives
            // {"platform":1}.
            std::lock_guard lock(mutex_);
            platform = reportedPlatform_;
        }
        SendAnswer(method, "OnSDKInit", fmt::format(R"({{"platform":{0}}})", platform));
    } else if (method == "SDKPay") {
        // The payment runs on the caller's thread; only its result waits for Respond.
        std::string result = billing_.Pay(Str(args, 0));
        SendAnswer(method, "OnSDKPay", std::move(result));
    } else if (method == "queryPurchaseOrder") {
        for (auto& result : billing_.UnconsumedResults()) SendAnswer(method, "OnSDKPay", std::move(result));
    } else if (method == "InitGooglePay") {
        std::string list = billing_.PriceListText();
        if (list.empty()) {
            SendAnswer(method, "onQuerySKUFail", R"({"message":"no products"})");
        } else {
            nlohmann::ordered_json j;
            // The list goes in as one JSON string, not as nested JSON, so dump escapes any quotes
            // in it and the receiver has to unpack data separately.
            j["data"] = list;
            SendAnswer(method, "onCallPayInfo", j.dump());
        }
    } else if (method == "ConsumeCallback") {
        billing_.Consume(Str(args, 0));
    } else if (method == "SDKSendDataToNative") {
        if (Str(args, 0) == "GAME_SetVibrator") {
            const std::string& ms = Str(args, 1);
            int value = 0;
            auto [p, ec] = std::from_chars(ms.data(), ms.data() + ms.size(), value);
            // The whole text must be a positive int: "250" is stored, while "250ms", "0", "-5" and
            // a number too large for int are ignored without an error.
            if (ec == std::errc() && p == ms.data() + ms.size() && value > 0) {
                std::lock_guard lock(mutex_);
                vibrations_.push_back(value);
            }
        }
    } else if (method == "SDKGetDataFromNative") {
        DeviceFacts f = info_.Facts();
        const std::string& fn = Str(args, 0);
        if (fn == "PM_GetChannel") return JavaResult::Ok(f.channel);
        if (fn == "PM_getVersionCode") return JavaResult::Ok(f.versionCode);
        if (fn == "PM_getGIRUrl") return JavaResult::Ok(f.girUrl);
        if (fn == "PM_getGIRExtra") return JavaResult::Ok(f.girExtra);
        return JavaResult::Ok();
    } else if (method == "SDKGetPackageName") {
        return JavaResult::Ok(info_.Facts().packageName);
    }
    return JavaResult::Ok();
}

// Returns a shared pointer, so the listener stays alive for the caller even if SDKAddListener
// replaces it meanwhile.
std::shared_ptr<SdkListener> Activity::Listener() const {
    std::lock_guard lock(mutex_);
    return listener_;
}

void Activity::SendAnswer(std::string_view method, std::string funcName, std::string data) {
    // The listener is fetched when the answer runs, so a replacement made in between receives it.
    // With no listener at that moment the message is dropped.
    Respond(method, [this, funcName = std::move(funcName), data = std::move(data)]() mutable {
        if (auto listener = Listener()) listener->SendDataToGame(std::move(funcName), std::move(data));
    });
}

void Activity::SetReportedPlatform(int platform) {
    std::lock_guard lock(mutex_);
    reportedPlatform_ = platform;
}

void Activity::SendToGame(std::string funcName, std::string data) { SendAnswer("SendToGame", std::move(funcName), std::move(data)); }

std::optional<std::string> Activity::AskGame(std::string funcName, std::string data) {
    // The lock is already released when the game is asked, so its handler may call back into this
    // activity.
    auto listener = Listener();
    if (!listener) return std::nullopt;
    return listener->getDataFromGame(std::move(funcName), std::move(data));
}

bool Activity::HasListener() const { return Listener() != nullptr; }

std::vector<int> Activity::Vibrations() const {
    std::lock_guard lock(mutex_);
    return vibrations_;
}

}  // namespace horde::device
