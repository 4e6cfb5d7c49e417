#pragma once
// A web server on 127.0.0.1 for tests: Python's http.server in a child process, one thread per
// connection, started by the test and killed with the object. Paths:
//   /echo...          200, a JSON object {"method", "path", "headers" (lower-case names), "body"}
//   /status/<code>    that status with the body "status <code>"
//   /hold/<id>...     waits until /release/<id> (at most 30 s), then 200 "released <id>"
//   /release/<id>     200 "ok"
//   /stall            never answers in a test's lifetime
//   /stats            200, {"maxActive": n, "maxPerTarget": {target: n}, "hits": {target: n}} over
//                     every request except /release and /stats (target: path with its query)
// Fetch() asks the server directly over a plain socket, for the test's own control requests.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace horde::test {

inline constexpr const char* kLocalHttpServerScript = R"PY(
import http.server, json, sys, threading, time
lock = threading.Lock()
events = {}
active = {}
stats = {"maxActive": 0, "maxPerTarget": {}, "hits": {}}
total = [0]
def event(i):
    with lock:
        return events.setdefault(i, threading.Event())
class H(http.server.BaseHTTPRequestHandler):
    def log_message(self, *a): pass
    def reply(self, code, body, ctype="text/plain"):
        data = body.encode() if isinstance(body, str) else body
        self.send_response(code)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        if self.command != "HEAD": self.wfile.write(data)
    def handle_any(self):
        target = self.path
        path = target.split("?")[0]
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        if path.startswith("/release/"):
            event(path[len("/release/"):]).set(); return self.reply(200, "ok")
        if path == "/stats":
            with lock: return self.reply(200, json.dumps(stats), "application/json")
        with lock:
            total[0] += 1
            active[target] = active.get(target, 0) + 1
            stats["maxActive"] = max(stats["maxActive"], total[0])
            stats["maxPerTarget"][target] = max(stats["maxPerTarget"].get(target, 0), active[target])
            stats["hits"][target] = stats["hits"].get(target, 0) + 1
        try:
            if path.startswith("/echo"):
                out = {"method": self.command, "path": target,
                       "headers": {k.lower(): v for k, v in self.headers.items()},
                       "body": body.decode("latin-1")}
                self.reply(200, json.dumps(out), "application/json")
            elif path.startswith("/status/"):
                code = int(path[len("/status/"):]); self.reply(code, "status %d" % code)
            elif path.startswith("/hold/"):
                i = path[len("/hold/"):]
                event(i).wait(30); self.reply(200, "released " + i)
            elif path == "/stall":
                time.sleep(600)
            else:
                self.reply(404, "no such path")
        finally:
            with lock:
                total[0] -= 1
                active[target] -= 1
    do_GET = do_POST = do_PUT = do_DELETE = do_HEAD = do_PATCH = handle_any
class S(http.server.ThreadingHTTPServer):
    daemon_threads = True
    request_queue_size = 64
s = S(("127.0.0.1", 0), H)
print(s.server_address[1], flush=True)
s.serve_forever()
)PY";

class LocalHttpServer {
public:
    // `script` prints its port on its first line; `args` follow it as sys.argv[1:].
    explicit LocalHttpServer(const char* script = kLocalHttpServerScript, std::vector<std::string> args = {}) {
        std::vector<char*> argv{const_cast<char*>("python3"), const_cast<char*>("-u"), const_cast<char*>("-c"),
                                const_cast<char*>(script)};
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        int out[2];
        if (::pipe(out) != 0) throw std::runtime_error("pipe failed");
        pid_ = ::fork();
        if (pid_ < 0) throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::close(out[0]);
            ::close(out[1]);
            ::execvp("python3", argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        std::string line;
        char c = 0;
        while (::read(out[0], &c, 1) == 1 && c != '\n') line.push_back(c);
        ::close(out[0]);
        port_ = std::atoi(line.c_str());
        if (port_ <= 0) {
            Stop();
            throw std::runtime_error("the test web server did not start");
        }
    }
    ~LocalHttpServer() { Stop(); }
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    int port() const { return port_; }
    std::string Url(const std::string& path = "") const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

    // A GET answered by the server, as the body text; empty when it fails.
    std::string Fetch(const std::string& path) const {
        int s = ::socket(AF_INET, SOCK_STREAM, 0);
        if (s < 0) return {};
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<uint16_t>(port_));
        std::string reply;
        if (::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
            std::string req = "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
            if (::send(s, req.data(), req.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(req.size())) {
                char buf[4096];
                ssize_t n;
                while ((n = ::recv(s, buf, sizeof buf, 0)) > 0) reply.append(buf, static_cast<size_t>(n));
            }
        }
        ::close(s);
        size_t body = reply.find("\r\n\r\n");
        return body == std::string::npos ? std::string() : reply.substr(body + 4);
    }
    void Release(const std::string& id) const { Fetch("/release/" + id); }

private:
    void Stop() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

    pid_t pid_ = -1;
    int port_ = 0;
};

}  // namespace horde::test
