/*
 * The constructor opens a loopback socket and starts a thread, which polls for a connection, reads
 * one request head, sends the file or a 404 and closes the connection. Tests take the address from
 * Url() and fetch from it. The two threads share the atomics stop_ and requests_, and the
 * destructor sets the first and joins before it closes the socket.
 */
#pragma once
// A minimal web server for tests: serves the files of one folder on 127.0.0.1 over plain HTTP,
// one connection at a time, answering 404 for anything missing.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace horde::test {

// The thread keeps a pointer to this object, so the object must stay in place; its atomics already
// rule out copying and moving.
class HttpFolderServer {
public:
    explicit HttpFolderServer(std::filesystem::path folder) : folder_(std::move(folder)) {
        listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system pick a free port, which getsockname reads back below, so servers
        // running side by side do not clash.
        addr.sin_port = 0;
        ::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(listen_, 8);
        socklen_t len = sizeof addr;
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~HttpFolderServer() {
        stop_ = true;
        thread_.join();
        ::close(listen_);
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    int requests() const { return requests_; }

private:
    void Serve() {
        while (!stop_) {
            pollfd p{listen_, POLLIN, 0};
            // The 20 ms timeout brings the loop back to stop_, so the destructor's join does not
            // hang on an idle server.
            if (::poll(&p, 1, 20) <= 0) continue;
            int c = ::accept(listen_, nullptr, nullptr);
            if (c < 0) continue;
            Answer(c);
            ::close(c);
        }
    }
    void Answer(int c) {
        std::string request;
        char buf[2048];
        // The head may arrive in pieces, so it is gathered until the blank line that ends it.
        while (request.find("\r\n\r\n") == std::string::npos) {
            ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0) return;
            request.append(buf, static_cast<size_t>(n));
        }
        ++requests_;
        // For "GET /a.txt HTTP/1.1" start is 4 and the next space is at 10, which gives "/a.txt".
        size_t start = request.find(' ') + 1;
        std::string path = Decode(request.substr(start, request.find(' ', start) - start));
        // The leading slash must go, because joining an absolute path would replace folder_.
        std::filesystem::path file = folder_ / path.substr(1);
        std::string response;
        std::error_code ec;
        if (path.find("..") == std::string::npos && std::filesystem::is_regular_file(file, ec)) {
            std::ifstream in(file, std::ios::binary);
            std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            response = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                       "\r\nConnection: close\r\n\r\n" + body;
        } else {
            response = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        }
        size_t sent = 0;
        while (sent < response.size()) {
            // One send may take part of the data, hence the loop; MSG_NOSIGNAL turns a vanished
            // client into an error return instead of SIGPIPE.
            ssize_t n = ::send(c, response.data() + sent, response.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return;
            sent += static_cast<size_t>(n);
        }
    }
    static std::string Decode(const std::string& s) {
        std::string out;
        for (size_t i = 0; i < s.size(); ++i) {
            // "a%20b" becomes "a b": the two hex digits after the percent sign make one byte and
            // are then skipped.
            if (s[i] == '%' && i + 2 < s.size()) {
                out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else {
                out += s[i];
            }
        }
        return out;
    }

    std::filesystem::path folder_;
    int listen_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> requests_{0};
    std::thread thread_;
};

}  // namespace horde::test
