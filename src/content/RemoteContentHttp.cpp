// The web-server remote: one libcurl transfer per fetch, certificates and host names verified.
#include <curl/curl.h>

#include <mutex>

#include "content/RemoteContentSource.h"
#include "engine/assets/ContentCatalog.h"

namespace horde::content {

namespace {

// State of one transfer, shared by Fetch and the two libcurl callbacks. It lives on Fetch's stack,
// which is enough because curl_easy_perform returns only when the transfer is over. The two flags
// tell Fetch which callback ended it.
struct Transfer {
    std::string body;
    // A negative value means no limit.
    int64_t maxBytes = -1;
    bool tooLarge = false;
    const RemoteContentSource::Progress* progress = nullptr;
    bool stopped = false;
};

size_t OnData(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    // Tested before appending, so the body never exceeds the limit. With a limit of 10 and 8 bytes
    // held, a block of 2 still fits, while a block of 4 gives 12 and is refused whole.
    if (t->maxBytes >= 0 && t->body.size() + n > static_cast<uint64_t>(t->maxBytes)) {
        t->tooLarge = true;
        return 0;  // aborts the transfer
    }
    t->body.append(data, n);
    return n;
}

// Reports the size of the body held so far instead of libcurl's own counters, so the same value
// can come several times. A nonzero result makes libcurl abort; an empty progress function never
// stops the transfer.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    if (t->progress && *t->progress && !(*t->progress)(static_cast<int64_t>(t->body.size()))) {
        t->stopped = true;
        return 1;
    }
    return 0;
}

// Lets unique_ptr release the handle on every return path of Fetch.
struct EasyFree {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};

class HttpRemoteContent final : public RemoteContentSource {
public:
    // Trailing slashes are cut because Fetch puts a '/' before each segment: "root//" is kept as
    // "root".
    explicit HttpRemoteContent(std::string baseUrl) : base_(std::move(baseUrl)) {
        while (!base_.empty() && base_.back() == '/') base_.pop_back();
        https_ = base_.rfind("https://", 0) == 0;
    }

    Outcome<std::string> Fetch(std::string_view relativePath, int64_t maxBytes, const Progress& progress) override {
        if (!engine::IsSafeContentPath(relativePath))
            return Failure{"'" + std::string(relativePath) + "' is not a path inside the remote content"};
        std::unique_ptr<CURL, EasyFree> curl(curl_easy_init());
        if (!curl) return Failure{"cannot start a web transfer"};
        std::string url = base_;
        // Each segment is escaped so a name cannot turn into a query, a fragment or another path.
        size_t start = 0;
        // For "a/b c" the segments are "a" and "b c", which append "/a/b%20c". After the last
        // segment start is one past the length, and that ends the loop.
        while (start <= relativePath.size()) {
            size_t end = relativePath.find('/', start);
            if (end == std::string_view::npos) end = relativePath.size();
            std::string_view seg = relativePath.substr(start, end - start);
            char* escaped = curl_easy_escape(curl.get(), seg.data(), static_cast<int>(seg.size()));
            if (!escaped) return Failure{"cannot build the address of '" + std::string(relativePath) + "'"};
            url += '/';
            url += escaped;
            curl_free(escaped);
            start = end + 1;
        }

        Transfer t;
        t.maxBytes = maxBytes;
        t.progress = &progress;
        // Starts empty so that the failure text below can tell whether libcurl wrote a message,
        // and falls back to the general text of the code if not.
        char errbuf[CURL_ERROR_SIZE] = {0};
        CURL* c = curl.get();
        curl_easy_setopt(c, CURLOPT_URL, url.c_str());
        curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
        // Never let a redirect downgrade an https remote to plain http.
        curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, https_ ? "https" : "http,https");
        curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
        // Turns HTTP status codes of 400 and above into errors; otherwise the body of an error
        // page would be returned as the file.
        curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
        // Fetches run on a worker thread, where libcurl must not use signals for its timeouts.
        curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 15L);
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);  // a stalled transfer fails after 30 s
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 30L);
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnData);
        curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
        curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, OnProgress);
        curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
        // libcurl calls the progress function only when this is switched off, so without it a
        // fetch could not be stopped through progress.
        curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
        CURLcode rc = curl_easy_perform(c);
        // The flags are read before rc, because an abort from a callback also makes rc an error,
        // and only the flag gives the real reason.
        if (t.tooLarge) return Failure{"'" + url + "' is larger than " + std::to_string(maxBytes) + " bytes"};
        if (t.stopped) return Failure{"the download was stopped"};
        if (rc != CURLE_OK)
            return Failure{"cannot fetch '" + url + "': " + (errbuf[0] ? std::string(errbuf) : curl_easy_strerror(rc))};
        return std::move(t.body);
    }
    const std::string& Describe() const override { return base_; }

private:
    std::string base_;
    bool https_ = false;
};

}  // namespace

std::unique_ptr<RemoteContentSource> OpenHttpRemoteContent(const std::string& baseUrl) {
    // libcurl's global set-up has to be done before handles are used; call_once runs it a single
    // time and makes other threads that open a source wait for it.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    return std::make_unique<HttpRemoteContent>(baseUrl);
}

}  // namespace horde::content
