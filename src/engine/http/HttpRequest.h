#pragma once
// One HTTP request and, once an HttpClient has sent it, its outcome. Requests are shared: the
// creator, the client running it and whoever waits for it hold the same object.
//
//   auto r = HttpRequest::Get("https://example.com/notice.json");
//   r->SetRequestHeader("Accept", "application/json");
//   client.Send(r);
//   ... client.Poll() once a frame ...
//   if (r->isDone() && r->result() == HttpResult::Success) use(r->text());
//
// A request is set up before it is sent; once sent, its method, URL, headers and body stay as
// they were. Transport security stays on for every request: the peer's certificate and host name
// are verified, and only http and https are spoken (redirects included). Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/http/HttpText.h"

namespace horde::engine::http {

enum class HttpResult : uint8_t {
    InProgress = 0,           // not sent yet, or running
    Success = 1,              // an answer below 400
    ConnectionError = 2,      // no answer: name resolution, connection, TLS, time-out, abort
    ProtocolError = 3,        // an answer of 400 or above
    DataProcessingError = 4,  // an answer that failed its check (a download with a wrong hash)
};

// What the answer is meant to be. The client keeps the bytes in every case; the kinds other than
// Buffer tell the caller how to read them.
enum class DownloadKind : uint8_t { Buffer, Texture, AudioClip, AssetBundle };

enum class AudioType : uint8_t { UNKNOWN = 0, ACC = 1, AIFF = 2, MOD = 3, IT = 4, MPEG = 5, OGGVORBIS = 6, S3M = 7, WAV = 8, XM = 9, XMA = 10, VAG = 11, AUDIOQUEUE = 12 };

namespace detail {
struct ClientCore;
}

class HttpRequest {
public:
    // Null when `url` is not an absolute http(s) URL (see IsHttpUrl) or `method` is not an
    // upper-case token.
    static std::shared_ptr<HttpRequest> Create(std::string_view method, std::string_view url);

    // The request kinds the game builds.
    static std::shared_ptr<HttpRequest> Get(std::string_view url);
    // A text body as it is, sent as application/x-www-form-urlencoded unless a Content-Type
    // header is set before sending.
    static std::shared_ptr<HttpRequest> Post(std::string_view url, std::string postData);
    static std::shared_ptr<HttpRequest> Post(std::string_view url, const FormFields& formFields);
    // Null when a section cannot be encoded (see EncodeMultipart).
    static std::shared_ptr<HttpRequest> Post(std::string_view url, const std::vector<MultipartSection>& sections);
    static std::shared_ptr<HttpRequest> Put(std::string_view url, std::string bodyData);
    static std::shared_ptr<HttpRequest> Put(std::string_view url, std::span<const uint8_t> bodyData);
    static std::shared_ptr<HttpRequest> Head(std::string_view url);
    static std::shared_ptr<HttpRequest> Delete(std::string_view url);
    static std::shared_ptr<HttpRequest> GetTexture(std::string_view url, bool nonReadable = false);
    static std::shared_ptr<HttpRequest> GetAudioClip(std::string_view url, AudioType audioType);
    // With `md5Hex`, an answer whose MD5 differs ends as DataProcessingError.
    static std::shared_ptr<HttpRequest> GetAssetBundle(std::string_view url, std::string md5Hex = {});

    HttpRequest(std::string method, std::string url);  // use Create
    ~HttpRequest();
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

    const std::string& method() const { return method_; }
    const std::string& url() const { return url_; }

    // --- set-up, before sending ----------------------------------------------------------------
    // Replaces a header of the same name (names compare without case). Refused (false) once sent,
    // or when the name is not a token or the value holds CR, LF or another control character.
    bool SetRequestHeader(std::string_view name, std::string_view value);
    std::optional<std::string> GetRequestHeader(std::string_view name) const;
    const std::vector<std::pair<std::string, std::string>>& requestHeaders() const { return headers_; }
    // The body, with its Content-Type header when `contentType` is not empty. False once sent.
    bool SetBody(std::string bytes, std::string_view contentType);
    const std::string& body() const { return body_; }

    int timeout = 0;        // seconds for the whole transfer; 0 or less: no limit
    float priority = 0.5f;  // kept for the caller; the transport runs every request alike
    DownloadKind downloadKind = DownloadKind::Buffer;
    AudioType audioType = AudioType::UNKNOWN;
    bool nonReadable = false;
    std::string expectedMd5;  // lower-case hex; empty: no check

    // --- outcome -------------------------------------------------------------------------------
    bool isSent() const { return sent_; }
    bool isDone() const { return done_; }
    bool isDisposed() const { return disposed_; }
    HttpResult result() const { return result_; }
    bool isNetworkError() const { return result_ == HttpResult::ConnectionError; }
    bool isHttpError() const { return result_ == HttpResult::ProtocolError || result_ == HttpResult::DataProcessingError; }
    long responseCode() const { return responseCode_; }  // 0 until an answer arrived
    const std::string& text() const { return response_; }
    std::span<const uint8_t> data() const {
        return {reinterpret_cast<const uint8_t*>(response_.data()), response_.size()};
    }
    const std::string& error() const { return error_; }  // empty unless it failed
    std::optional<std::string> GetResponseHeader(std::string_view name) const;
    uint64_t downloadedBytes() const { return response_.size(); }

    // Stops a running transfer; it ends as a ConnectionError "Request aborted". No effect when
    // not running.
    void Abort();
    // Abort, then drop the answer. The request cannot be sent afterwards.
    void Dispose();

private:
    friend struct detail::ClientCore;

    std::string method_;
    std::string url_;
    std::vector<std::pair<std::string, std::string>> headers_;
    std::string body_;

    bool sent_ = false;
    bool done_ = false;
    bool disposed_ = false;
    HttpResult result_ = HttpResult::InProgress;
    long responseCode_ = 0;
    std::string statusLine_;
    std::string response_;
    std::string error_;
    std::vector<std::pair<std::string, std::string>> responseHeaders_;
    std::weak_ptr<detail::ClientCore> client_;  // set while running
};

}  // namespace horde::engine::http
