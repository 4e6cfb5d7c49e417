/*
 * Queues HTTP requests and moves them along from OnUpdate. The builder methods pass through Queue
 * into Request, which appends to the waiting list and stores callback, priority and user data
 * under the request's address. Each update polls the client, calls the owners of running requests,
 * retires the finished ones and then fills the free slots. Callbacks may call Dispose or Release
 * in the middle of this, so the callback pass works on a snapshot and checks each request against
 * the running map again.
 */
#include "content/WebRequestManager.h"

#include <algorithm>

#include "engine/http/HttpText.h"
#include "foundation/Log.h"

namespace horde::content {

using engine::http::HttpRequest;
using engine::http::RedactUrl;
using GameFramework::Log;

WebRequestManager::WebRequestManager() : client_(std::make_unique<engine::http::HttpClient>()) {}

// The body runs before the members are destroyed, so the requests are disposed while client_ still
// exists.
WebRequestManager::~WebRequestManager() { Release(); }

// The floor matters because OnUpdate starts a request only while the running count is below the
// limit; with 0 nothing would ever start. Lowering the limit stops no running request: with 5
// running and a limit of 2, the next one starts once fewer than 2 remain.
void WebRequestManager::Initialize(int maxRequestThread) { maxWorkingWebRequestThread = std::max(1, maxRequestThread); }

void WebRequestManager::Request(WebRequestPtr request, Callback callback, int priority, int timeout, std::any userdata) {
    if (!request) return;
    if (timeout > 0) request->timeout = timeout;
    m_WaitingRequests.push_back(request);
    // The key is a raw pointer that owns nothing, so each path that lets go of a request must
    // erase its entry as well. The value is shared so that OnUpdate can hold it while its callback
    // runs.
    m_ParamsStack[request.get()] =
        std::make_shared<WebRequestParams>(WebRequestParams{std::move(callback), priority, std::move(userdata)});
    Log::Info("[WebRequstManager] added to waiting request queue: " + RedactUrl(request->url()));
}

// A null request from a builder passes straight through, which is how the caller learns that
// nothing was queued.
WebRequestPtr WebRequestManager::Queue(WebRequestPtr request, Callback callback, int priority, int timeout,
                                       std::any userdata) {
    if (request) Request(request, std::move(callback), priority, timeout, std::move(userdata));
    return request;
}

WebRequestPtr WebRequestManager::Get(std::string_view uri, Callback callback, int priority, int timeout,
                                     std::any userdata) {
    WebRequestPtr r = HttpRequest::Get(uri);
    // Logged before the move below, which leaves r null and would make each call look failed.
    Log::Info("[WebRequstManager] Get {0}, failed: {1}", RedactUrl(uri), r == nullptr);
    return Queue(std::move(r), std::move(callback), priority, timeout, std::move(userdata));
}

WebRequestPtr WebRequestManager::Post(std::string_view uri, std::string postData, Callback callback, int priority,
                                      int timeout, std::any userdata) {
    return Queue(HttpRequest::Post(uri, std::move(postData)), std::move(callback), priority, timeout, std::move(userdata));
}

WebRequestPtr WebRequestManager::Post(std::string_view uri, const engine::http::FormFields& formFields, Callback callback,
                                      int priority, int timeout, std::any userdata) {
    return Queue(HttpRequest::Post(uri, formFields), std::move(callback), priority, timeout, std::move(userdata));
}

WebRequestPtr WebRequestManager::Post(std::string_view uri,
                                      const std::vector<engine::http::MultipartSection>& multipartFormSections,
                                      Callback callback, int priority, int timeout, std::any userdata) {
    return Queue(HttpRequest::Post(uri, multipartFormSections), std::move(callback), priority, timeout,
                 std::move(userdata));
}

WebRequestPtr WebRequestManager::Put(std::string_view uri, std::string bodyData, Callback callback, int priority,
                                     int timeout, std::any userdata) {
    return Queue(HttpRequest::Put(uri, std::move(bodyData)), std::move(callback), priority, timeout, std::move(userdata));
}

WebRequestPtr WebRequestManager::Put(std::string_view uri, std::span<const uint8_t> bodyData, Callback callback,
                                     int priority, int timeout, std::any userdata) {
    return Queue(HttpRequest::Put(uri, bodyData), std::move(callback), priority, timeout, std::move(userdata));
}

WebRequestPtr WebRequestManager::Head(std::string_view uri, Callback callback, int priority, int timeout,
                                      std::any userdata) {
    return Queue(HttpRequest::Head(uri), std::move(callback), priority, timeout, std::move(userdata));
}

WebRequestPtr WebRequestManager::Delete(std::string_view uri, Callback callback, int priority, int timeout,
                                        std::any userdata) {
    return Queue(HttpRequest::Delete(uri), std::move(callback), priority, timeout, std::move(userdata));
}

WebRequestPtr WebRequestManager::LoadTexture(std::string_view uri, bool nonReadable, Callback callback, int priority,
                                             int timeout, std::any userdata) {
    return Queue(HttpRequest::GetTexture(uri, nonReadable), std::move(callback), priority, timeout, std::move(userdata));
}

WebRequestPtr WebRequestManager::LoadMultimedia(std::string_view uri, engine::http::AudioType audioType,
                                                Callback callback, int priority, int timeout, std::any userdata) {
    return Queue(HttpRequest::GetAudioClip(uri, audioType), std::move(callback), priority, timeout, std::move(userdata));
}

WebRequestPtr WebRequestManager::LoadAssetBundle(std::string_view uri, std::string hash, Callback callback,
                                                 int priority, int timeout, std::any userdata) {
    return Queue(HttpRequest::GetAssetBundle(uri, std::move(hash)), std::move(callback), priority, timeout,
                 std::move(userdata));
}

// Compares the whole URL string and looks at running requests only; one that is still waiting
// gives false.
bool WebRequestManager::IsWorking(std::string_view url) const { return m_WorkingRequests.contains(std::string(url)); }

void WebRequestManager::Dispose(const WebRequestPtr& request) {
    if (!request) return;
    std::erase(m_WaitingRequests, request);
    // The pointer is compared as well as the URL, because the request being disposed may be
    // waiting while another one for the same URL runs. That other one must keep its slot.
    if (auto it = m_WorkingRequests.find(request->url()); it != m_WorkingRequests.end() && it->second == request)
        m_WorkingRequests.erase(it);
    m_ParamsStack.erase(request.get());
    request->Dispose();
}

void WebRequestManager::Release() {
    for (auto& [url, r] : m_WorkingRequests) r->Dispose();
    for (auto& r : m_WaitingRequests)
        if (r) r->Dispose();
    m_WorkingRequests.clear();
    m_WaitingRequests.clear();
    m_ParamsStack.clear();
    keysToRemove.clear();
    // pass_ is left alone: a callback of the running pass may be what called this, and the pass
    // skips whatever is no longer running.
}

void WebRequestManager::OnUpdate(float) {
    client_->Poll();

    // 1. Tell every running request's owner how it stands.
    pass_.clear();
    // Callbacks can erase from m_WorkingRequests, which would break a loop over the map itself.
    // The snapshot shares ownership, so a request disposed by its own callback stays valid until
    // the pass ends.
    for (const auto& [url, r] : m_WorkingRequests) pass_.push_back(r);
    for (const WebRequestPtr& r : pass_) {
        auto running = m_WorkingRequests.find(r->url());
        if (running == m_WorkingRequests.end() || running->second != r) continue;  // disposed by a callback
        // Read before the callback: one that throws must still let its request go.
        const bool done = r->isDone();
        if (auto p = m_ParamsStack.find(r.get()); p != m_ParamsStack.end()) {
            std::shared_ptr<WebRequestParams> params = p->second;  // a callback may dispose it
            const bool hasError = r->isHttpError() || r->isNetworkError();
            if (params->calback) {
                try {
                    params->calback(r, hasError, params->userdata);
                } catch (void*) {
                    // This clause has to stand before the catch-all, which would swallow the
                    // exception. Rethrowing leaves OnUpdate, so steps 2 and 3 do not run in this
                    // frame.
                    throw;  // the interpreter's own unwinding
                } catch (const std::exception& e) {
                    Log::Error("[WebRequstManager] the callback of {0} failed: {1}", RedactUrl(r->url()), e.what());
                } catch (...) {
                    Log::Error("[WebRequstManager] the callback of {0} failed", RedactUrl(r->url()));
                }
            }
        } else {
            // A running request without parameters has nobody to report to, but it is still
            // retired below when done.
            Log::Error(RedactUrl(r->url()) + " is out of control");
        }
        // Recorded by URL even if the callback has just disposed the request; step 2 then finds no
        // entry and skips it. New entries are made only in step 3, so the URL cannot yet belong to
        // a successor.
        if (done) keysToRemove.push_back(r->url());
    }
    pass_.clear();

    // 2. Drop what finished.
    for (const std::string& url : keysToRemove) {
        auto it = m_WorkingRequests.find(url);
        if (it == m_WorkingRequests.end()) continue;
        // Holds the request past the two erasures, which may drop the last other reference before
        // Dispose is called.
        WebRequestPtr r = it->second;
        m_WorkingRequests.erase(it);
        m_ParamsStack.erase(r.get());
        r->Dispose();
    }
    keysToRemove.clear();

    // 3. Start waiting requests while there is room, in arrival order, one per URL.
    size_t i = 0;
    // The index advances only past a busy URL, since erasing an entry brings the next one to the
    // same index. With a limit of 3, A and B running and a second A, C and D waiting, the second A
    // is passed over, C starts and fills the last slot, and D stays queued behind the second A.
    while (static_cast<int>(m_WorkingRequests.size()) < maxWorkingWebRequestThread && i < m_WaitingRequests.size()) {
        WebRequestPtr r = m_WaitingRequests[i];
        if (!r) {
            m_WaitingRequests.erase(m_WaitingRequests.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        if (m_WorkingRequests.contains(r->url())) {
            ++i;  // its URL is busy: it keeps its place
            continue;
        }
        m_WaitingRequests.erase(m_WaitingRequests.begin() + static_cast<std::ptrdiff_t>(i));
        // The stored priority replaces whatever the request carried, even when it is the default
        // 0. It is only handed on with the request and does not change the order of this queue.
        if (auto p = m_ParamsStack.find(r.get()); p != m_ParamsStack.end()) r->priority = static_cast<float>(p->second->priority);
        if (!client_->Send(r)) {
            // Sent before or disposed: it would hold a slot for ever.
            Log::Error("[WebRequstManager] cannot send " + RedactUrl(r->url()));
            // A refused request has already left the queue, so its parameters go too, and no
            // callback reports the failure.
            m_ParamsStack.erase(r.get());
            continue;
        }
        // The busy check above ensures the URL is not in the map yet, so the insertion takes
        // effect. The first callback comes in the next update, as this one's pass is over.
        m_WorkingRequests.emplace(r->url(), r);
    }
}

}  // namespace horde::content
