#pragma once
// Runs HTTP requests without a thread of their own: every transfer of one client shares a libcurl
// multi handle, and Poll() moves them all on without blocking. Call Poll() once a frame on the
// main thread; requests finish (isDone) inside Poll, Abort or the client's destructor, never in
// between.
#include <cstddef>
#include <memory>

#include "engine/http/HttpRequest.h"

namespace horde::engine::http {

class HttpClient {
public:
    HttpClient();
    ~HttpClient();  // aborts whatever still runs
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Starts the request. False for a null, disposed or already sent request. A transfer that
    // cannot be set up finishes at once as a ConnectionError (and true is returned: it was sent).
    bool Send(const std::shared_ptr<HttpRequest>& request);

    // Moves every transfer on and finishes those whose answer is complete.
    void Poll();

    // Stops the request if this client runs it (see HttpRequest::Abort).
    void Abort(HttpRequest& request);

    size_t ActiveCount() const;

private:
    std::shared_ptr<detail::ClientCore> core_;
};

}  // namespace horde::engine::http
