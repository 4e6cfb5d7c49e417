/*
 * Tests the HTTP client end to end against servers started on the local machine. A builder checks
 * its input and returns a request or null, Send hands the request to the client, and repeated Poll
 * calls on the test's own thread carry it to completion. The result, status code, headers and text
 * are then read from the request itself, which the test holds by shared pointer. Abort, Dispose
 * and the client's destruction end a request without a further Poll.
 */
#include "engine/http/HttpClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/http/LocalHttpServer.h"

using namespace horde::engine::http;
using horde::test::LocalHttpServer;

namespace {

// Drives the client until `done` holds, or returns false once the time is up. The condition is
// tested first, so a finished request costs no poll. The steady clock keeps the deadline
// unaffected by changes to the system time.
bool PollUntil(HttpClient& client, const std::function<bool()>& done, double seconds = 10) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        client.Poll();
        // Gives up the processor briefly between polls instead of spinning.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// The test framework builds a new fixture for each test, so requests and connections never carry
// over between tests.
class HttpClientTest : public testing::Test {
protected:
    // Sends and waits; the request's echo as JSON (null unless it succeeded).
    nlohmann::json Run(const std::shared_ptr<HttpRequest>& r) {
        EXPECT_TRUE(client.Send(r));
        EXPECT_TRUE(PollUntil(client, [&] { return r->isDone(); }));
        // An HTTP error status also counts as no success, so callers that expect one ignore the
        // returned null and inspect the request.
        if (r->result() != HttpResult::Success) return nullptr;
        // With exceptions turned off, text that is not JSON gives a discarded value instead of
        // throwing. The empty reply to a HEAD request relies on this.
        return nlohmann::json::parse(r->text(), nullptr, false);
    }

    // Members are destroyed in reverse order, so the client goes first and ends its transfers
    // while the server still exists.
    LocalHttpServer server;
    HttpClient client;
};

TEST_F(HttpClientTest, EachBuilderSendsItsMethodAndBody) {
    auto get = HttpRequest::Get(server.Url("/echo/get?x=1"));
    ASSERT_TRUE(get);
    EXPECT_TRUE(get->SetRequestHeader("X-Game", "horde"));
    nlohmann::json e = Run(get);
    EXPECT_EQ(get->responseCode(), 200);
    EXPECT_EQ(e["method"], "GET");
    EXPECT_EQ(e["path"], "/echo/get?x=1");
    EXPECT_EQ(e["headers"]["x-game"], "horde");
    EXPECT_EQ(get->GetResponseHeader("content-type"), "application/json");

    e = Run(HttpRequest::Post(server.Url("/echo"), FormFields{{"name", "a b&c"}, {"id", "7"}}));
    EXPECT_EQ(e["method"], "POST");
    // The space becomes %20 and the ampersand inside the value %26, so only the separator between
    // fields stays a bare &. Fields keep the order in which they were given.
    EXPECT_EQ(e["body"], "name=a%20b%26c&id=7");
    EXPECT_EQ(e["headers"]["content-type"], "application/x-www-form-urlencoded");

    // The explicit std::string selects the overload that sends the body unchanged rather than form
    // or multipart encoding.
    e = Run(HttpRequest::Post(server.Url("/echo"), std::string("{\"a\":1}")));
    EXPECT_EQ(e["body"], "{\"a\":1}");

    auto multipart = HttpRequest::Post(server.Url("/echo"), std::vector<MultipartSection>{{"f", "v"}});
    ASSERT_TRUE(multipart);
    e = Run(multipart);
    // The boundary can differ from request to request, so only the text before it is matched.
    EXPECT_NE(e["headers"]["content-type"].get<std::string>().find("multipart/form-data; boundary="), std::string::npos);
    // A blank line ends the part's headers, and the line break after the value belongs to the
    // boundary that follows.
    EXPECT_NE(e["body"].get<std::string>().find("name=\"f\"\r\n\r\nv\r\n"), std::string::npos);

    e = Run(HttpRequest::Put(server.Url("/echo"), std::string("payload")));
    EXPECT_EQ(e["method"], "PUT");
    EXPECT_EQ(e["body"], "payload");

    e = Run(HttpRequest::Delete(server.Url("/echo")));
    EXPECT_EQ(e["method"], "DELETE");

    auto head = HttpRequest::Head(server.Url("/echo"));
    // The reply has no body to parse, so the returned JSON is ignored and the request is checked
    // directly.
    Run(head);
    EXPECT_EQ(head->result(), HttpResult::Success);
    EXPECT_TRUE(head->text().empty());
}

TEST_F(HttpClientTest, RefusesUnsafeInputBeforeAnythingIsSent) {
    EXPECT_EQ(HttpRequest::Get("file:///etc/passwd"), nullptr);
    // A line break in the URL would end the request line early and turn the rest into a header.
    EXPECT_EQ(HttpRequest::Get(server.Url("/echo\r\nX-Evil: 1")), nullptr);
    EXPECT_EQ(HttpRequest::Create("get", server.Url("/echo")), nullptr);
    // A section name is sent between double quotes, so a quote inside it would end the name too
    // soon.
    EXPECT_EQ(HttpRequest::Post(server.Url("/echo"), std::vector<MultipartSection>{{"a\"b", "v"}}), nullptr);

    auto r = HttpRequest::Get(server.Url("/echo"));
    EXPECT_FALSE(r->SetRequestHeader("X-A", "1\r\nX-Injected: 2"));
    EXPECT_FALSE(r->SetRequestHeader("X-A\nX-B", "1"));
    EXPECT_TRUE(r->SetRequestHeader("x-a", "first"));
    EXPECT_TRUE(r->SetRequestHeader("X-A", "second"));  // one header per name
    nlohmann::json e = Run(r);
    // Header names are matched without regard to case, so the second call replaced the first value
    // although the spelling differed.
    EXPECT_EQ(e["headers"]["x-a"], "second");
    EXPECT_FALSE(e["headers"].contains("x-injected"));
    EXPECT_FALSE(r->SetRequestHeader("X-Late", "1"));  // sent: set-up is over
    EXPECT_FALSE(client.Send(r));
}

TEST_F(HttpClientTest, ErrorsAreReportedByKind) {
    auto missing = HttpRequest::Get(server.Url("/status/404"));
    Run(missing);
    EXPECT_EQ(missing->result(), HttpResult::ProtocolError);
    // The server did answer, so this is an HTTP error and not a network error; the status line and
    // the body remain readable.
    EXPECT_TRUE(missing->isHttpError());
    EXPECT_FALSE(missing->isNetworkError());
    EXPECT_EQ(missing->responseCode(), 404);
    EXPECT_EQ(missing->error(), "HTTP/1.0 404 Not Found");
    EXPECT_EQ(missing->text(), "status 404");

    // A port nobody listens on: bind one, note it, close it.
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zero initialisation leaves the port at 0, which makes bind pick a free one; getsockname then
    // reports which.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(s);
    auto refused = HttpRequest::Get("http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/");
    Run(refused);
    EXPECT_EQ(refused->result(), HttpResult::ConnectionError);
    EXPECT_TRUE(refused->isNetworkError());
    EXPECT_FALSE(refused->error().empty());

    auto bundle = HttpRequest::GetAssetBundle(server.Url("/status/200"), "00000000000000000000000000000000");
    Run(bundle);
    EXPECT_EQ(bundle->result(), HttpResult::DataProcessingError);
    // The same URL succeeds once the expected digest is the MD5 of the body it returns, so the
    // digest decides the outcome, not the transfer.
    auto good = HttpRequest::GetAssetBundle(server.Url("/status/200"), Md5Hex("status 200"));
    Run(good);
    EXPECT_EQ(good->result(), HttpResult::Success);
}

TEST_F(HttpClientTest, StalledTransfersTimeOutOrAbortWithoutHoldingOthers) {
    auto stalled = HttpRequest::Get(server.Url("/stall"));
    auto timed = HttpRequest::Get(server.Url("/stall"));
    timed->timeout = 1;
    auto quick = HttpRequest::Get(server.Url("/echo/quick"));
    client.Send(stalled);
    client.Send(timed);
    client.Send(quick);
    // Counted before any Poll, so Send alone makes a request active.
    EXPECT_EQ(client.ActiveCount(), 3u);
    ASSERT_TRUE(PollUntil(client, [&] { return quick->isDone(); }));
    EXPECT_EQ(quick->result(), HttpResult::Success);
    EXPECT_FALSE(stalled->isDone());

    // Only `timed` was given a timeout. Its end is reported as a connection error, as no complete
    // reply arrived.
    ASSERT_TRUE(PollUntil(client, [&] { return timed->isDone(); }, 5));
    EXPECT_EQ(timed->result(), HttpResult::ConnectionError);

    stalled->Abort();
    // No Poll comes between, so Abort must finish the request itself and also take it off the
    // active list.
    EXPECT_TRUE(stalled->isDone());
    EXPECT_EQ(stalled->error(), "Request aborted");
    EXPECT_EQ(client.ActiveCount(), 0u);
}

TEST_F(HttpClientTest, DisposeAbortsAndForbidsSending) {
    auto r = HttpRequest::Get(server.Url("/stall"));
    client.Send(r);
    r->Dispose();
    EXPECT_TRUE(r->isDisposed());
    EXPECT_TRUE(r->isDone());
    EXPECT_EQ(client.ActiveCount(), 0u);
    auto unsent = HttpRequest::Get(server.Url("/echo"));
    unsent->Dispose();
    EXPECT_FALSE(client.Send(unsent));
}

TEST_F(HttpClientTest, ADestroyedClientAbortsWhatRuns) {
    auto r = HttpRequest::Get(server.Url("/stall"));
    {
        // The inner scope destroys this client while its transfer is still stalled. The request
        // outlives it through the shared pointer and must be left in a finished state.
        HttpClient local;
        local.Send(r);
        local.Poll();
    }
    EXPECT_TRUE(r->isDone());
    EXPECT_EQ(r->result(), HttpResult::ConnectionError);
    r->Abort();  // the client is gone: nothing to do
}

// A small Python server that takes the certificate path and then the key path. It binds port 0 for
// a free port and prints the number, flushing at once because piped output would otherwise wait in
// a buffer.
constexpr const char* kTlsServer = R"PY(
import http.server, ssl, sys
class H(http.server.BaseHTTPRequestHandler):
    def log_message(self, *a): pass
    def do_GET(self):
        self.send_response(200); self.send_header("Content-Length", "2"); self.end_headers(); self.wfile.write(b"ok")
s = http.server.ThreadingHTTPServer(("127.0.0.1", 0), H)
ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
ctx.load_cert_chain(sys.argv[1], sys.argv[2])
s.socket = ctx.wrap_socket(s.socket, server_side=True)
print(s.server_address[1], flush=True)
s.serve_forever()
)PY";

// A TLS server with a self-signed certificate for 127.0.0.1: the client must refuse it.
TEST(HttpClientTls, RefusesAPeerItCannotVerify) {
    if (std::system("openssl version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no openssl tool";
    // The process id keeps test runs that overlap from sharing a directory.
    auto dir = std::filesystem::temp_directory_path() / ("horde-tls-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string key = (dir / "key.pem").string(), cert = (dir / "cert.pem").string();
    // The key is left unencrypted so the server can load it without a passphrase. The certificate
    // names the very address that is contacted, so a refusal comes from its unknown issuer and not
    // from a name mismatch.
    std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 "
                       "-addext subjectAltName=IP:127.0.0.1 -keyout " + key + " -out " + cert + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(make.c_str()), 0);
    {
        // The arguments follow the script's order, certificate first. The scope ends the server
        // before the directory with its files is removed.
        LocalHttpServer tls(kTlsServer, {cert, key});
        HttpClient client;
        auto r = HttpRequest::Get("https://127.0.0.1:" + std::to_string(tls.port()) + "/");
        client.Send(r);
        ASSERT_TRUE(PollUntil(client, [&] { return r->isDone(); }));
        EXPECT_EQ(r->result(), HttpResult::ConnectionError);
        // A refused connection gives the same result kind, so the message must show that the
        // certificate was the cause.
        EXPECT_NE(r->error().find("certificate"), std::string::npos) << r->error();
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
