// Core.WebRequestManager, Core.WebRequestUtil, Core.HttpRequest and Core.MediaUtils.
#include <any>
#include <optional>
#include <string>

#include "content/ContentBindings.h"
#include "content/ContentBindingsSupport.h"
#include "content/MediaUtils.h"
#include "content/WebRequestManager.h"
#include "content/WebRequestUtil.h"
#include "engine/lua/LuaClass.h"

namespace horde::content {

using engine::http::HttpRequest;
using engine::http::HttpResult;
using lua::LuaFunction;
using lua::LuaValue;

namespace {

using namespace bindings;

WebRequestManager::Callback ScriptWebCallback(const LuaFunction& fn) {
    if (fn.IsNil()) return nullptr;
    return [fn](const WebRequestPtr& r, bool hasError, const std::any& ud) { fn.Call(r, hasError, UserOf(ud)); };
}

// The trailing (fn, priority, timeout, userdata) of every request call.
struct Tail {
    WebRequestManager::Callback callback;
    int priority;
    int timeout;
    std::any userdata;
};
Tail TailOf(const LuaFunction& fn, std::optional<int> priority, std::optional<int> timeout, LuaValue ud) {
    return {ScriptWebCallback(fn), priority.value_or(0), timeout.value_or(0), std::any(std::move(ud))};
}

#define HORDE_WEB_TAIL LuaFunction fn, std::optional<int> priority, std::optional<int> timeout, LuaValue ud
#define HORDE_WEB_ARGS                                          \
    Tail t = TailOf(fn, priority, timeout, std::move(ud));      \
    auto&& [cb, pr, to, data] = t

void RegisterHttpRequest(lua::LuaEnv& env) {
    lua::LuaClass<HttpRequest>(env, "HttpRequest")
        .StaticMethod("Create", [](std::string method, std::string url) { return HttpRequest::Create(method, url); })
        .Property("url", [](HttpRequest& r) { return r.url(); })
        .Property("method", [](HttpRequest& r) { return r.method(); })
        .Property("isSent", [](HttpRequest& r) { return r.isSent(); })
        .Property("isDone", [](HttpRequest& r) { return r.isDone(); })
        .Property("result", [](HttpRequest& r) { return r.result(); })
        .Property("responseCode", [](HttpRequest& r) { return static_cast<int64_t>(r.responseCode()); })
        .Property("text", [](HttpRequest& r) { return r.text(); })
        .Property("error", [](HttpRequest& r) { return r.error(); })
        .Property("isHttpError", [](HttpRequest& r) { return r.isHttpError(); })
        .Property("isNetworkError", [](HttpRequest& r) { return r.isNetworkError(); })
        .Property("downloadedBytes", [](HttpRequest& r) { return static_cast<int64_t>(r.downloadedBytes()); })
        .Property("timeout", [](HttpRequest& r) { return r.timeout; }, [](HttpRequest& r, int seconds) { r.timeout = seconds; })
        .Method("SetRequestHeader", [](HttpRequest& r, std::string name, std::string value) {
            return r.SetRequestHeader(name, value);
        })
        .Method("GetResponseHeader", [](HttpRequest& r, std::string name) { return r.GetResponseHeader(name); })
        .Method("Abort", [](HttpRequest& r) { r.Abort(); })
        .Method("Dispose", [](HttpRequest& r) { r.Dispose(); })
        .Enum<HttpResult>("Result", {{"InProgress", HttpResult::InProgress},
                                     {"Success", HttpResult::Success},
                                     {"ConnectionError", HttpResult::ConnectionError},
                                     {"ProtocolError", HttpResult::ProtocolError},
                                     {"DataProcessingError", HttpResult::DataProcessingError}});
}

void RegisterWebRequestManager(lua::LuaEnv& env) {
    using M = WebRequestManager;
    lua::LuaClass<M>(env, "WebRequestManager")
        .StaticProperty("Instance", [] { return M::Instance(); })
        .Property("maxWorkingWebRequestThread", [](M& m) { return m.maxWorkingWebRequestThread; },
                  [](M& m, int n) { m.Initialize(n); })
        .Property("WaitingCount", [](M& m) { return static_cast<int64_t>(m.WaitingCount()); })
        .Property("WorkingCount", [](M& m) { return static_cast<int64_t>(m.WorkingCount()); })
        .Method("Initialize", [](M& m, int n) { m.Initialize(n); })
        .Method("Request", [](M& m, std::shared_ptr<HttpRequest> request, HORDE_WEB_TAIL) {
            HORDE_WEB_ARGS;
            m.Request(std::move(request), std::move(cb), pr, to, std::move(data));
        })
        .Method("Get", [](M& m, std::string uri, HORDE_WEB_TAIL) {
            HORDE_WEB_ARGS;
            return m.Get(uri, std::move(cb), pr, to, std::move(data));
        })
        .Method("Post", [](M& m, std::string uri, LuaValue body, HORDE_WEB_TAIL) {
            HORDE_WEB_ARGS;
            // A table is a form of string fields; anything else is the body's text.
            if (const auto* form = body.TryGet<lua::LuaTable>())
                return m.Post(uri, WebRequestUtil::FieldsOf(*form), std::move(cb), pr, to, std::move(data));
            return m.Post(uri, TextOf(body), std::move(cb), pr, to, std::move(data));
        })
        .Method("Put", [](M& m, std::string uri, std::string body, HORDE_WEB_TAIL) {
            HORDE_WEB_ARGS;
            return m.Put(uri, std::move(body), std::move(cb), pr, to, std::move(data));
        })
        .Method("Head", [](M& m, std::string uri, HORDE_WEB_TAIL) {
            HORDE_WEB_ARGS;
            return m.Head(uri, std::move(cb), pr, to, std::move(data));
        })
        .Method("Delete", [](M& m, std::string uri, HORDE_WEB_TAIL) {
            HORDE_WEB_ARGS;
            return m.Delete(uri, std::move(cb), pr, to, std::move(data));
        })
        .Method("LoadTexture", [](M& m, std::string uri, std::optional<bool> nonReadable, HORDE_WEB_TAIL) {
            HORDE_WEB_ARGS;
            return m.LoadTexture(uri, nonReadable.value_or(false), std::move(cb), pr, to, std::move(data));
        })
        .Method("LoadMultimedia", [](M& m, std::string uri, engine::http::AudioType audioType, HORDE_WEB_TAIL) {
            HORDE_WEB_ARGS;
            return m.LoadMultimedia(uri, audioType, std::move(cb), pr, to, std::move(data));
        })
        .Method("LoadAssetBundle", [](M& m, std::string uri, std::optional<std::string> hash, HORDE_WEB_TAIL) {
            HORDE_WEB_ARGS;
            return m.LoadAssetBundle(uri, hash.value_or(""), std::move(cb), pr, to, std::move(data));
        })
        .Method("Dispose", [](M& m, std::shared_ptr<HttpRequest> request) { m.Dispose(request); })
        .Method("Release", [](M& m) { m.Release(); });

    lua::LuaClass<WebRequestUtil>(env, "WebRequestUtil")
        .StaticMethod("Post", [](std::string uri, lua::LuaTable formData, std::optional<int> timeOut) {
            return WebRequestUtil::Post(uri, formData, timeOut.value_or(0));
        });
}

#undef HORDE_WEB_TAIL
#undef HORDE_WEB_ARGS

void RegisterMediaUtils(lua::LuaEnv& env) {
    using U = MediaUtils;
    lua::LuaClass<U>(env, "MediaUtils")
        .StaticMethod("GetVersionCode", &U::GetVersionCode)
        .StaticMethod("GetDeviceId", &U::GetDeviceId)
        .StaticMethod("GetSystemVersion", &U::GetSystemVersion)
        .StaticMethod("GetCountry", &U::GetCountry)
        .StaticMethod("GetCurrencySymbol", &U::GetCurrencySymbol)
        .StaticMethod("GetLanguage", &U::GetLanguage)
        .StaticMethod("GetPackageName", &U::GetPackageName)
        .StaticMethod("GetDeviceModel", &U::GetDeviceModel)
        .StaticMethod("GetVersion", &U::GetVersion)
        .StaticMethod("GetPlatform", &U::GetPlatform)
        .StaticMethod("SetPlatform", [](std::string text) { U::SetPlatform(text); })
        .StaticMethod("GetPlatformId", &U::GetPlatformId)
        .StaticMethod("SetPlatformId", [](std::string text) { U::SetPlatformId(text); })
        .StaticMethod("GetGirUrl", &U::GetGirUrl)
        .StaticMethod("GetGirExtra", &U::GetGirExtra)
        .StaticMethod("GetGAID", &U::GetGAID)
        .StaticMethod("GetIDFA", &U::GetIDFA)
        .StaticMethod("GetOAID", &U::GetOAID)
        .StaticMethod("GetFirebaseId", &U::GetFirebaseId);
}

}  // namespace

void RegisterWebBindings(lua::LuaEnv& env) {
    using engine::http::AudioType;
    lua::LuaEnum<AudioType>(env, "AudioType", {{"UNKNOWN", AudioType::UNKNOWN},       {"ACC", AudioType::ACC},
                                               {"AIFF", AudioType::AIFF},             {"MOD", AudioType::MOD},
                                               {"IT", AudioType::IT},                 {"MPEG", AudioType::MPEG},
                                               {"OGGVORBIS", AudioType::OGGVORBIS},   {"S3M", AudioType::S3M},
                                               {"WAV", AudioType::WAV},               {"XM", AudioType::XM},
                                               {"XMA", AudioType::XMA},               {"VAG", AudioType::VAG},
                                               {"AUDIOQUEUE", AudioType::AUDIOQUEUE}});
    RegisterHttpRequest(env);
    RegisterWebRequestManager(env);
    RegisterMediaUtils(env);
}

}  // namespace horde::content
