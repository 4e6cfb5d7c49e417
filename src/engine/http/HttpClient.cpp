/*
 * Turns each HttpRequest into a libcurl easy handle and writes the outcome back into the request.
 * Send builds a Transfer, adds its handle to the shared multi handle and files it in the transfers
 * map. Poll lets curl run the callbacks, which append to the request, then passes each completed
 * handle to Finish and Remove, in that order. Abort and the destructor go the other way, Remove
 * first and then FailAtOnce, so the request must be held by a shared_ptr across the two calls.
 */
#include "engine/http/HttpClient.h"

#include <mutex>
#include <vector>

#include "engine/http/HttpClientCore.h"

namespace horde::engine::http {

namespace detail {

namespace {

void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The result is a view into the caller's buffer, so OnHeader copies it into strings before curl
// reuses that memory.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

}  // namespace

ClientCore::ClientCore() {
    InitCurlOnce();
    multi = curl_multi_init();
}

ClientCore::~ClientCore() {
    // Remove erases from the map, which would invalidate an iterator walking it, so the handles
    // are copied out first.
    std::vector<CURL*> running;
    for (const auto& [easy, t] : transfers) running.push_back(easy);
    for (CURL* easy : running) {
        auto it = transfers.find(easy);
        if (it == transfers.end()) continue;
        // Remove destroys the Transfer and its reference to the request; this copy keeps the
        // request alive for FailAtOnce.
        std::shared_ptr<HttpRequest> r = it->second->request;
        Remove(easy);
        FailAtOnce(*r, "Request aborted");
    }
    if (multi) curl_multi_cleanup(multi);
}

size_t ClientCore::OnBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    t->request->response_.append(data, size * count);
    // curl treats a return value other than the number of bytes offered as a write error and ends
    // the transfer.
    return size * count;
}

size_t ClientCore::OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    HttpRequest& r = *t->request;
    std::string_view line = Trim(std::string_view(data, size * count));
    if (line.rfind("HTTP/", 0) == 0) {
        // A new answer (after a redirect or an interim 100): its headers replace the last ones.
        r.statusLine_ = std::string(line);
        r.responseHeaders_.clear();
    } else if (size_t colon = line.find(':'); colon != std::string_view::npos && colon > 0) {
        // The split is at the first colon, so "X: a:80" gives the name "X" and the value "a:80".
        // The blank line that ends the headers has no colon and is skipped. Repeated names are
        // kept as separate entries.
        r.responseHeaders_.emplace_back(std::string(Trim(line.substr(0, colon))), std::string(Trim(line.substr(colon + 1))));
    }
    return size * count;
}

// Ends a request that has no curl result to report. Body bytes and headers received before an
// abort stay in the request.
void ClientCore::FailAtOnce(HttpRequest& r, std::string error) {
    r.done_ = true;
    r.result_ = HttpResult::ConnectionError;
    r.error_ = std::move(error);
    r.client_.reset();
}

bool ClientCore::Send(const std::shared_ptr<HttpRequest>& request) {
    if (!request || request->sent_ || request->disposed_) return false;
    HttpRequest& r = *request;
    // Set before anything can fail, so a request whose transfer could not be started is refused on
    // a second Send.
    r.sent_ = true;
    if (!multi) {
        FailAtOnce(r, "the HTTP client could not start");
        return true;
    }
    auto t = std::make_unique<Transfer>();
    t->request = request;
    t->easy = curl_easy_init();
    if (!t->easy) {
        FailAtOnce(r, "the HTTP client could not start a transfer");
        return true;
    }
    CURL* c = t->easy;
    curl_easy_setopt(c, CURLOPT_URL, r.url_.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 32L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
    // curl keeps the raw addresses of errorText and of the Transfer. They stay valid when t moves
    // into the map, because moving a unique_ptr does not move the object it owns.
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, t->errorText);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &ClientCore::OnBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &ClientCore::OnHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, t.get());
    if (r.timeout > 0) curl_easy_setopt(c, CURLOPT_TIMEOUT, static_cast<long>(r.timeout));

    // POST, PUT and PATCH count as having a body even when it is empty, so they still go out with
    // a length of 0.
    const bool hasBody = r.method_ == "POST" || r.method_ == "PUT" || r.method_ == "PATCH" || !r.body_.empty();
    if (r.method_ == "HEAD") {
        curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    } else if (hasBody) {
        // The explicit size lets the body contain zero bytes, which would otherwise end it early.
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body_.size()));
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, r.body_.data());  // the request outlives the transfer
        // Setting POSTFIELDS makes curl send a POST, so another method has to be named over it.
        if (r.method_ != "POST") curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, r.method_.c_str());
    } else if (r.method_ != "GET") {
        curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, r.method_.c_str());
    }

    // Headers were checked when set; curl sends them as they are. An empty "Expect:" keeps curl
    // from waiting for a 100 Continue before large bodies.
    bool hasContentType = false;
    for (const auto& [name, value] : r.headers_) {
        std::string line = name + ": " + value;
        if (value.empty()) line = name + ";";  // curl's form for a header with an empty value
        t->headers = curl_slist_append(t->headers, line.c_str());
        if (name.size() == 12 && curl_strnequal(name.c_str(), "Content-Type", 12)) hasContentType = true;
    }
    // Without this header curl would label the body application/x-www-form-urlencoded.
    if (hasBody && !hasContentType)
        t->headers = curl_slist_append(t->headers, "Content-Type: application/octet-stream");
    t->headers = curl_slist_append(t->headers, "Expect:");
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, t->headers);
    curl_easy_setopt(c, CURLOPT_PRIVATE, t.get());

    if (curl_multi_add_handle(multi, c) != CURLM_OK) {
        // Transfer has no destructor that frees curl objects, so this path has to free the list
        // and the handle itself.
        curl_slist_free_all(t->headers);
        curl_easy_cleanup(c);
        FailAtOnce(r, "the HTTP client could not start a transfer");
        return true;
    }
    // A weak pointer lets HttpRequest::Abort find its client without keeping the client alive.
    r.client_ = weak_from_this();
    transfers.emplace(c, std::move(t));
    return true;
}

void ClientCore::Remove(CURL* easy) {
    auto it = transfers.find(easy);
    if (it == transfers.end()) return;
    // Taken out of the map but kept until the end of the function: curl may use the header list
    // and the error buffer until the easy handle is cleaned up.
    std::unique_ptr<Transfer> t = std::move(it->second);
    transfers.erase(it);
    curl_multi_remove_handle(multi, easy);
    curl_easy_cleanup(easy);
    curl_slist_free_all(t->headers);
    t->request->client_.reset();
}

// Checks run from transport to status to content: a broken transfer is a ConnectionError even if a
// status had arrived, and a 404 is a ProtocolError without its body being hashed.
void ClientCore::Finish(Transfer& t, CURLcode code) {
    HttpRequest& r = *t.request;
    long status = 0;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    r.responseCode_ = status;
    r.done_ = true;
    if (code != CURLE_OK) {
        r.result_ = HttpResult::ConnectionError;
        // curl does not fill the buffer for every failure; the generic text for the code stands in
        // when it is empty.
        r.error_ = t.errorText[0] ? std::string(t.errorText) : std::string(curl_easy_strerror(code));
    } else if (status >= 400) {
        r.result_ = HttpResult::ProtocolError;
        r.error_ = r.statusLine_.empty() ? "HTTP/1.1 " + std::to_string(status) : r.statusLine_;
    } else if (!r.expectedMd5.empty() && Md5Hex(r.response_) != r.expectedMd5) {
        r.result_ = HttpResult::DataProcessingError;
        r.error_ = "the download does not match its hash";
    } else {
        r.result_ = HttpResult::Success;
    }
}

void ClientCore::Poll() {
    if (!multi || transfers.empty()) return;
    int running = 0;
    curl_multi_perform(multi, &running);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        // The message belongs to curl and is invalid once Remove takes the handle out, so both
        // values are copied first.
        CURL* easy = msg->easy_handle;
        CURLcode code = msg->data.result;
        auto it = transfers.find(easy);
        if (it == transfers.end()) continue;
        Finish(*it->second, code);
        Remove(easy);
    }
}

void ClientCore::Abort(HttpRequest& request) {
    for (const auto& [easy, t] : transfers) {
        if (t->request.get() != &request) continue;
        // Remove destroys the Transfer that t refers to, and perhaps the last other owner of the
        // request. The loop must also end here, since its iterator is gone.
        std::shared_ptr<HttpRequest> keep = t->request;
        Remove(easy);
        FailAtOnce(*keep, "Request aborted");
        return;
    }
}

}  // namespace detail

// The core has to be owned by a shared_ptr, or weak_from_this in Send would yield an empty pointer
// and HttpRequest::Abort would do nothing.
HttpClient::HttpClient() : core_(std::make_shared<detail::ClientCore>()) {}
HttpClient::~HttpClient() = default;

bool HttpClient::Send(const std::shared_ptr<HttpRequest>& request) { return core_->Send(request); }
void HttpClient::Poll() { core_->Poll(); }
void HttpClient::Abort(HttpRequest& request) { core_->Abort(request); }
size_t HttpClient::ActiveCount() const { return core_->transfers.size(); }

}  // namespace horde::engine::http
