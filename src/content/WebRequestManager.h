#pragma once
// A queue of HTTP requests that runs at most maxWorkingWebRequestThread of them at once (3 by
// default), never two for the same URL, and reports them through callbacks. A scene component
// singleton, moved on once a frame; the transfers share one HTTP client polled from that frame
// update, so no request has a thread of its own.
//
//   WebRequestManager::Instance()->Get(url, [](auto& req, bool hasError, const std::any&) {
//       if (!req->isDone()) return;          // called every frame while it runs
//       if (!hasError) use(req->text());
//   });
//
// Each frame: every running request's callback is called with (request, hasError, userdata) -
// every frame while it runs, so the callback tests isDone itself; finished requests are then
// dropped (disposed), and waiting requests start in arrival order while there is room, one per
// URL. A callback that throws is logged and its request still finishes and frees its slot. URLs
// appear in logs without credentials, query or fragment. Main thread only.
#include <any>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/http/HttpClient.h"
#include "engine/http/HttpRequest.h"
#include "shell/Singleton.h"

namespace horde::content {

using WebRequest = engine::http::HttpRequest;
using WebRequestPtr = std::shared_ptr<WebRequest>;

class WebRequestManager final : public GameFramework::SingletonBehaviour<WebRequestManager> {
public:
    using Callback = std::function<void(const WebRequestPtr& request, bool hasError, const std::any& userdata)>;

    struct WebRequestParams {
        Callback calback;
        int priority = 0;
        std::any userdata;
    };

    int maxWorkingWebRequestThread = 3;

    WebRequestManager();
    ~WebRequestManager() override;
    const char* TypeName() const override { return "WebRequestManager"; }

    // Sets the limit of running requests (at least 1).
    void Initialize(int maxRequestThread);

    // Queues the request; timeout > 0 sets its time-out in seconds. A null request is ignored.
    void Request(WebRequestPtr request, Callback callback, int priority = 0, int timeout = 0, std::any userdata = {});

    // Builders: each makes a request, queues it with the remaining arguments and returns it (null
    // when the URL or the body cannot be used; nothing is queued then).
    WebRequestPtr Get(std::string_view uri, Callback callback = nullptr, int priority = 0, int timeout = 0,
                      std::any userdata = {});
    WebRequestPtr Post(std::string_view uri, std::string postData, Callback callback = nullptr, int priority = 0,
                       int timeout = 0, std::any userdata = {});
    WebRequestPtr Post(std::string_view uri, const engine::http::FormFields& formFields, Callback callback = nullptr,
                       int priority = 0, int timeout = 0, std::any userdata = {});
    WebRequestPtr Post(std::string_view uri, const std::vector<engine::http::MultipartSection>& multipartFormSections,
                       Callback callback = nullptr, int priority = 0, int timeout = 0, std::any userdata = {});
    WebRequestPtr Put(std::string_view uri, std::string bodyData, Callback callback = nullptr, int priority = 0,
                      int timeout = 0, std::any userdata = {});
    WebRequestPtr Put(std::string_view uri, std::span<const uint8_t> bodyData, Callback callback = nullptr,
                      int priority = 0, int timeout = 0, std::any userdata = {});
    WebRequestPtr Head(std::string_view uri, Callback callback = nullptr, int priority = 0, int timeout = 0,
                       std::any userdata = {});
    WebRequestPtr Delete(std::string_view uri, Callback callback = nullptr, int priority = 0, int timeout = 0,
                         std::any userdata = {});
    WebRequestPtr LoadTexture(std::string_view uri, bool nonReadable = false, Callback callback = nullptr,
                              int priority = 0, int timeout = 0, std::any userdata = {});
    WebRequestPtr LoadMultimedia(std::string_view uri, engine::http::AudioType audioType, Callback callback = nullptr,
                                 int priority = 0, int timeout = 0, std::any userdata = {});
    // With a hash (32 hexadecimal digits, the MD5 of the bundle) a different download fails.
    WebRequestPtr LoadAssetBundle(std::string_view uri, std::string hash = {}, Callback callback = nullptr,
                                  int priority = 0, int timeout = 0, std::any userdata = {});

    // Drops the request wherever it is (waiting or running) and disposes it; its callback is not
    // called again.
    void Dispose(const WebRequestPtr& request);
    // At quit: disposes every running and waiting request and forgets all parameters.
    void Release() override;

    void OnUpdate(float delta) override;

    size_t WaitingCount() const { return m_WaitingRequests.size(); }
    size_t WorkingCount() const { return m_WorkingRequests.size(); }
    bool IsWorking(std::string_view url) const;

private:
    WebRequestPtr Queue(WebRequestPtr request, Callback callback, int priority, int timeout, std::any userdata);

    std::unique_ptr<engine::http::HttpClient> client_;
    std::vector<WebRequestPtr> m_WaitingRequests;
    std::unordered_map<std::string, WebRequestPtr> m_WorkingRequests;  // by URL
    std::unordered_map<const WebRequest*, std::shared_ptr<WebRequestParams>> m_ParamsStack;
    std::vector<std::string> keysToRemove;
    std::vector<WebRequestPtr> pass_;  // the running requests of this frame's callback pass
};

}  // namespace horde::content
