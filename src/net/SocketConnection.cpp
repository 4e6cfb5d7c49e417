/*
 * Runs one TCP connection on two threads. Open creates the wake pipe and the socket and begins the
 * connect; Start launches the receive thread, which waits for the outcome, reports it to the
 * listener and then turns the byte stream into queued messages. The listener has to call BeginWork
 * inside that report, because the receive loop runs only while receiveWork is set. Send reaches
 * the other thread through a queue and a semaphore. Shutdown goes in order: Stop clears the flags
 * and wakes both threads, Join waits for them, CloseSocket releases the descriptors.
 */
#include "net/SocketConnection.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "foundation/Log.h"
#include "net/FrameCutter.h"

namespace horde::net {

using GameFramework::Log;

namespace {

// Which connection's thread this is; set first thing on each of its threads.
thread_local const SocketConnection* tlsOwner = nullptr;

// GNU strerror_r returns the text, XSI strerror_r fills the buffer: accept either.
[[maybe_unused]] const char* PickErrorText(int rc, const char* buffer) { return rc == 0 ? buffer : "Unknown error"; }
[[maybe_unused]] const char* PickErrorText(const char* text, const char*) { return text; }

constexpr const char* kReceiveTrace = "at SocketManager.ReceiveThread";

}  // namespace

std::string ErrnoText(int err) {
    char buffer[256] = {};
    return PickErrorText(strerror_r(err, buffer, sizeof buffer), buffer);
}

std::unique_ptr<SocketConnection> SocketConnection::Open(Listener& listener, const sockaddr* address,
                                                         socklen_t addressLength, std::string& error) {
    // The constructor is private, so make_unique cannot be used. On the early returns below, the
    // destructor closes whichever descriptors were already opened and skips those still at -1.
    std::unique_ptr<SocketConnection> c(new SocketConnection(listener));
    int pipeFds[2] = {-1, -1};
    // Non-blocking, so the wake-up write in Stop cannot hang while it holds the mutex.
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
        error = ErrnoText(errno);
        return nullptr;
    }
    c->wakeRead_ = pipeFds[0];
    c->wakeWrite_ = pipeFds[1];
    c->fd_ = ::socket(address->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (c->fd_ < 0) {
        error = ErrnoText(errno);
        return nullptr;
    }
    int rc;
    do {
        rc = ::connect(c->fd_, address, addressLength);
    } while (rc != 0 && errno == EINTR);
    // EINPROGRESS is the usual result of a non-blocking connect; WaitConnected picks up the final
    // outcome later.
    if (rc != 0 && errno != EINPROGRESS) {
        error = ErrnoText(errno);
        return nullptr;
    }
    return c;
}

SocketConnection::~SocketConnection() {
    Join();
    CloseSocket();
}

bool SocketConnection::Start(std::string& error) {
    std::lock_guard lock(mutex_);
    if (stopped_) return false;
    try {
        receiveThread_ = std::thread([this] { ReceiveThreadMain(); });
    } catch (const std::system_error& e) {
        error = e.what();
        return false;
    }
    return true;
}

bool SocketConnection::BeginWork(std::string& error) {
    std::lock_guard lock(mutex_);
    if (stopped_) return false;
    // The flags go up before the thread exists, because SendThreadMain tests sendWork on entry and
    // would end at once. Holding the mutex since the stopped_ test keeps a concurrent Stop from
    // having its cleared flags set back to true.
    receiveWork = true;
    sendWork = true;
    try {
        sendThread_ = std::thread([this] { SendThreadMain(); });
    } catch (const std::system_error& e) {
        receiveWork = false;
        sendWork = false;
        error = e.what();
        return false;
    }
    return true;
}

void SocketConnection::Send(ByteArray bytes) {
    // Queue first, then signal: a sender woken before the array was in the queue would find
    // nothing and go back to sleep.
    sendMsgQueue.Add(std::move(bytes));
    messageSemaphore.ProduceResrouce(1);
}

void SocketConnection::Stop() {
    {
        std::lock_guard lock(mutex_);
        if (stopped_) return;
        stopped_ = true;
        stopFlag_ = true;
        receiveWork = false;
        sendWork = false;
        if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);  // ends a blocked send; fails harmlessly while connecting
        if (wakeWrite_ >= 0) {
            const char byte = 1;
            // The receive thread never reads this byte, so the pipe stays readable and a later
            // poll also returns at once.
            [[maybe_unused]] ssize_t n = ::write(wakeWrite_, &byte, 1);
        }
    }
    // Signalled after sendWork is cleared, so the woken send thread sees the flag down and leaves.
    messageSemaphore.ProduceResrouce(1);
}

bool SocketConnection::Stopped() const { return stopFlag_; }

void SocketConnection::Join() {
    Stop();
    std::thread receive;
    std::thread send;
    {
        std::lock_guard lock(mutex_);
        // A thread never joins itself: the one running the close ends when the close returns
        // and is joined later by whoever destroys this object.
        if (tlsOwner != this) {
            // The handles are moved out under the lock but joined outside it, since a thread being
            // joined may itself need the mutex, for example in BeginWork. A second Join finds
            // empty handles and skips them.
            receive = std::move(receiveThread_);
            send = std::move(sendThread_);
        } else if (sendThread_.get_id() != std::this_thread::get_id()) {
            send = std::move(sendThread_);
        } else {
            receive = std::move(receiveThread_);
        }
    }
    if (receive.joinable()) receive.join();
    if (send.joinable()) send.join();
}

bool SocketConnection::OnOwnThread() const { return tlsOwner == this; }

std::string SocketConnection::CloseSocket() {
    std::lock_guard lock(mutex_);
    std::string error;
    if (fd_ >= 0) {
        // An interrupted close is not reported or retried: on Linux the descriptor is already
        // released, and a second close could hit one reused elsewhere.
        if (::close(fd_) != 0 && errno != EINTR) error = ErrnoText(errno);
        fd_ = -1;
    }
    if (wakeRead_ >= 0) ::close(wakeRead_);
    if (wakeWrite_ >= 0) ::close(wakeWrite_);
    wakeRead_ = wakeWrite_ = -1;
    return error;
}

// ---- receive thread ----------------------------------------------------------------------------

void SocketConnection::ReceiveThreadMain() {
    // Set before the listener is called, so that a Join made from a callback recognises its own
    // thread.
    tlsOwner = this;
    std::string error;
    const bool connected = WaitConnected(error);
    if (Stopped()) return;  // abandoned (time-out, disconnect, a newer connect): stay silent
    // The listener reads an empty text as success, so a failure without one gets a generic text.
    if (!connected && error.empty()) error = ErrnoText(ENOTCONN);
    if (!listener_.OnConnectCompleted(*this, connected ? std::string() : error)) return;
    ReceiveLoop();
}

bool SocketConnection::WaitConnected(std::string& error) {
    // Only this thread and the closer's shutdown touch the descriptor before the connect ends,
    // and the descriptor stays open until this thread has been joined.
    for (;;) {
        // A socket turns writable once the connect has ended, well or badly. The poll has no time
        // limit of its own; a caller that gives up must use Stop, which wakes it through the pipe.
        pollfd fds[2] = {{fd_, POLLOUT, 0}, {wakeRead_, POLLIN, 0}};
        const int rc = ::poll(fds, 2, -1);
        if (rc < 0) {
            if (errno == EINTR) continue;
            error = ErrnoText(errno);
            return false;
        }
        // Tested before the socket, so a stop wins over a connect that finishes at the same
        // moment.
        if (Stopped() || (fds[1].revents & POLLIN)) return false;
        if (fds[0].revents == 0) continue;
        int soError = 0;
        socklen_t len = sizeof soError;
        // SO_ERROR tells success from failure, for example 0 against ECONNREFUSED. A failing
        // getsockopt counts as a failed connect.
        if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &soError, &len) != 0) soError = errno;
        if (soError != 0) {
            error = ErrnoText(soError);
            return false;
        }
        // Connected. From here the socket blocks: a send waits for room instead of spinning, and
        // a receive only runs after poll() said there is something to read.
        const int flags = ::fcntl(fd_, F_GETFL);
        if (flags >= 0) ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
        return true;
    }
}

void SocketConnection::ReceiveLoop() {
    std::unique_ptr<StreamBuffer> stream = StreamBufferPool::GetStream(MAX_RECEIVE_BUFFER);
    std::string error;
    bool peerClosed = false;
    while (receiveWork) {
        pollfd fds[2] = {{fd_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
        const int rc = ::poll(fds, 2, -1);
        if (rc < 0) {
            if (errno == EINTR) continue;
            if (!receiveWork) break;
            error = ErrnoText(errno);
            break;
        }
        // A stop ends the loop before another read, so bytes still waiting in the socket are
        // dropped.
        if (!receiveWork || (fds[1].revents & POLLIN)) break;
        if (fds[0].revents == 0) continue;

        // After the first pass there is room here, because a full buffer ends the loop below. A
        // zero-length recv would return 0 and look like a close by the peer.
        const ssize_t readLen = ::recv(fd_, stream->FreeBegin(), stream->FreeSpace(), 0);
        if (readLen < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
            if (!receiveWork) break;
            error = errno != 0 ? ErrnoText(errno) : "Unknow exception, readLen < 0" + std::to_string(readLen);
            break;
        }
        if (readLen == 0) {
            if (!receiveWork) break;  // our own shutdown, not the peer
            error = "receive from server 0 bytes,closed it";
            peerClosed = true;
            break;
        }
        stream->Commit(static_cast<size_t>(readLen));

        // Cut every whole message at the front; the rest moves to the buffer's front.
        const std::span<const uint8_t> held = stream->Data();
        FrameCutter cutter(held);
        std::span<const uint8_t> frame;
        // Frames are views into the stream buffer, so each is copied out before Consume moves the
        // remaining bytes.
        while (cutter.Next(frame))
            receiveMsgQueue.Add(stream->ToArray(static_cast<size_t>(frame.data() - held.data()), frame.size()));
        if (cutter.Stop() == CutStop::Split) Log::Info("SocketManager 消息被拆包了");
        stream->Consume(cutter.Consumed());
        // Whole messages ahead of the bad length field are already in the queue and stay there.
        if (cutter.Stop() == CutStop::Malformed) {
            error = fmt::format("Receive from sever malformed message, length field:{0} (below {1})",
                                cutter.BadLength(), kMinLengthField);
            break;
        }
        // Still full after the whole messages were taken out means the front message cannot be
        // completed in this buffer, and nothing more could be read.
        if (stream->Full()) {
            error = "Receive from sever no enough buff size:" + std::to_string(stream->Length());
            break;
        }
    }
    StreamBufferPool::RecycleStream(std::move(stream));
    // A requested stop leaves the text empty and ends the thread without a log entry or callback.
    if (error.empty()) return;
    if (peerClosed) Log::Error("{0}\n {1}", error, kReceiveTrace);
    else Log::Error("SocketManager receive package err : {0}\n {1}", error, kReceiveTrace);
    listener_.OnReceiveFailed(*this, error);
}

// ---- send thread -------------------------------------------------------------------------------

void SocketConnection::SendThreadMain() {
    tlsOwner = this;
    std::vector<ByteArray> list;
    list.reserve(MessageQueue::kInitialCapacity);
    std::string error;
    bool failed = false;
    while (sendWork && !failed) {
        // One permit is added per message, but MoveTo takes the whole backlog. With three messages
        // queued, the first wait uses one permit and sends all three; the next two waits return at
        // once with an empty list and do nothing.
        messageSemaphore.WaitResource(1);
        if (!sendWork) break;
        sendMsgQueue.MoveTo(list);
        for (const ByteArray& bytes : list) {
            if (!sendWork) break;
            if (!SendWhole(bytes, error)) {
                failed = true;
                break;
            }
        }
        // Arrays left unsent after a failure or a stop go back to the pool here too.
        for (ByteArray& bytes : list) StreamBufferPool::RecycleBuffer(std::move(bytes));
        list.clear();
    }
    for (ByteArray& bytes : list) StreamBufferPool::RecycleBuffer(std::move(bytes));
    // A write that failed because we are closing is not the peer's fault: report only live ones.
    if (failed && sendWork) listener_.OnSendFailed(*this, error);
}

bool SocketConnection::SendWhole(const ByteArray& bytes, std::string& error) {
    size_t sent = 0;
    // A send may take only part of the data: if 60 of 100 bytes go out, the next call starts at
    // offset 60 with 40 left. An empty array succeeds without a call.
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL: a peer that has gone must give an error here, not a SIGPIPE that ends
        // the process.
        const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = ErrnoText(errno);
            return false;
        }
        // No progress is treated as a broken connection, otherwise the loop could spin forever.
        if (n == 0) {
            error = ErrnoText(EPIPE);
            return false;
        }
        sent += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace horde::net
