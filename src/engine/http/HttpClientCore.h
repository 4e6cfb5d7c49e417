#pragma once
// Internals of HttpClient shared with HttpRequest; not for use outside this folder.
#include <curl/curl.h>

#include <memory>
#include <unordered_map>

#include "engine/http/HttpRequest.h"

namespace horde::engine::http::detail {

struct Transfer {
    CURL* easy = nullptr;
    std::shared_ptr<HttpRequest> request;
    curl_slist* headers = nullptr;
    char errorText[CURL_ERROR_SIZE] = {};
};

struct ClientCore : std::enable_shared_from_this<ClientCore> {
    ClientCore();
    ~ClientCore();

    bool Send(const std::shared_ptr<HttpRequest>& request);
    void Poll();
    void Abort(HttpRequest& request);

    // Takes the transfer out of the multi handle and frees its easy handle.
    void Remove(CURL* easy);
    void Finish(Transfer& t, CURLcode code);
    static void FailAtOnce(HttpRequest& r, std::string error);
    static size_t OnBody(char* data, size_t size, size_t count, void* user);
    static size_t OnHeader(char* data, size_t size, size_t count, void* user);

    CURLM* multi = nullptr;
    std::unordered_map<CURL*, std::unique_ptr<Transfer>> transfers;
};

}  // namespace horde::engine::http::detail
