/*
 * Builds and validates requests, and gives access to their headers and lifetime. The factories go
 * through Create, which returns null for a bad method or URL, and that null is passed on to the
 * caller. Headers and body can change until ClientCore::Send sets sent_; from then on ClientCore,
 * as a friend, writes the outcome fields directly. Abort goes back to the running client through
 * the weak client_ pointer.
 */
#include "engine/http/HttpRequest.h"

#include <cctype>

#include "engine/http/HttpClientCore.h"

namespace horde::engine::http {

namespace {

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Accepts A to Z alone: "PATCH" passes, while "get" and "M-SEARCH" do not.
bool IsMethodToken(std::string_view method) {
    if (method.empty()) return false;
    for (unsigned char c : method)
        if (c < 'A' || c > 'Z') return false;
    return true;
}

std::shared_ptr<HttpRequest> WithBody(std::shared_ptr<HttpRequest> r, std::string body, std::string_view type) {
    if (r) r->SetBody(std::move(body), type);
    return r;
}

}  // namespace

HttpRequest::HttpRequest(std::string method, std::string url) : method_(std::move(method)), url_(std::move(url)) {}
HttpRequest::~HttpRequest() = default;

std::shared_ptr<HttpRequest> HttpRequest::Create(std::string_view method, std::string_view url) {
    if (!IsMethodToken(method) || !IsHttpUrl(url)) return nullptr;
    // make_shared needs a public constructor, which is why the class exposes one although it skips
    // these checks.
    return std::make_shared<HttpRequest>(std::string(method), std::string(url));
}

std::shared_ptr<HttpRequest> HttpRequest::Get(std::string_view url) { return Create("GET", url); }

std::shared_ptr<HttpRequest> HttpRequest::Post(std::string_view url, std::string postData) {
    return WithBody(Create("POST", url), std::move(postData), "application/x-www-form-urlencoded");
}

std::shared_ptr<HttpRequest> HttpRequest::Post(std::string_view url, const FormFields& formFields) {
    return WithBody(Create("POST", url), EncodeForm(formFields), "application/x-www-form-urlencoded");
}

std::shared_ptr<HttpRequest> HttpRequest::Post(std::string_view url, const std::vector<MultipartSection>& sections) {
    auto r = Create("POST", url);
    if (!r) return nullptr;
    std::string boundary = NewBoundary();
    std::string body;
    if (!EncodeMultipart(sections, boundary, body)) return nullptr;
    // The header must carry the same boundary the body was encoded with, or the receiver cannot
    // split the parts.
    r->SetBody(std::move(body), "multipart/form-data; boundary=" + boundary);
    return r;
}

std::shared_ptr<HttpRequest> HttpRequest::Put(std::string_view url, std::string bodyData) {
    return WithBody(Create("PUT", url), std::move(bodyData), "application/octet-stream");
}

std::shared_ptr<HttpRequest> HttpRequest::Put(std::string_view url, std::span<const uint8_t> bodyData) {
    // Copies by pointer and length, so zero bytes in the data survive.
    return Put(url, std::string(reinterpret_cast<const char*>(bodyData.data()), bodyData.size()));
}

std::shared_ptr<HttpRequest> HttpRequest::Head(std::string_view url) { return Create("HEAD", url); }
std::shared_ptr<HttpRequest> HttpRequest::Delete(std::string_view url) { return Create("DELETE", url); }

std::shared_ptr<HttpRequest> HttpRequest::GetTexture(std::string_view url, bool nonReadable) {
    auto r = Get(url);
    if (r) {
        r->downloadKind = DownloadKind::Texture;
        r->nonReadable = nonReadable;
    }
    return r;
}

std::shared_ptr<HttpRequest> HttpRequest::GetAudioClip(std::string_view url, AudioType audioType) {
    auto r = Get(url);
    if (r) {
        r->downloadKind = DownloadKind::AudioClip;
        r->audioType = audioType;
    }
    return r;
}

std::shared_ptr<HttpRequest> HttpRequest::GetAssetBundle(std::string_view url, std::string md5Hex) {
    auto r = Get(url);
    if (r) {
        r->downloadKind = DownloadKind::AssetBundle;
        // ClientCore::Finish compares this text exactly with the lower-case output of Md5Hex, so
        // "AB12" has to become "ab12" here.
        for (char& c : md5Hex) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        r->expectedMd5 = std::move(md5Hex);
    }
    return r;
}

bool HttpRequest::SetRequestHeader(std::string_view name, std::string_view value) {
    if (sent_ || !IsValidHeaderName(name) || !IsValidHeaderValue(value)) return false;
    for (auto& [n, v] : headers_) {
        if (EqualNoCase(n, name)) {
            // Replacing in place keeps the position and the first spelling of the name; only the
            // value changes.
            v = value;
            return true;
        }
    }
    headers_.emplace_back(std::string(name), std::string(value));
    return true;
}

std::optional<std::string> HttpRequest::GetRequestHeader(std::string_view name) const {
    for (const auto& [n, v] : headers_)
        if (EqualNoCase(n, name)) return v;
    return std::nullopt;
}

bool HttpRequest::SetBody(std::string bytes, std::string_view contentType) {
    if (sent_) return false;
    // The header goes first, so a refused content type leaves the old body in place. With an empty
    // type an earlier Content-Type header stays as it is.
    if (!contentType.empty() && !SetRequestHeader("Content-Type", contentType)) return false;
    body_ = std::move(bytes);
    return true;
}

std::optional<std::string> HttpRequest::GetResponseHeader(std::string_view name) const {
    for (const auto& [n, v] : responseHeaders_)
        if (EqualNoCase(n, name)) return v;
    return std::nullopt;
}

void HttpRequest::Abort() {
    // lock() gives null when the request is not running or its client is gone. Otherwise it keeps
    // the core alive for the length of the call.
    if (auto core = client_.lock()) core->Abort(*this);
}

void HttpRequest::Dispose() {
    // The transfer has to stop before the answer is dropped, or later callbacks would fill
    // response_ again. The result, error text and response code remain readable.
    Abort();
    disposed_ = true;
    response_.clear();
    response_.shrink_to_fit();
    responseHeaders_.clear();
}

}  // namespace horde::engine::http
