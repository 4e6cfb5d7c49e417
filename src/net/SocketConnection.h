#pragma once
// One connection attempt to the game server: its socket, its receive and send threads, and the
// two queues between those threads and the main thread. Every attempt gets a new object, so a
// late connect completion or a dying thread of an old attempt can only ever reach its own
// object, never a later connection.
//
// Threads:
//   receive thread  started by Start(); waits for the non-blocking connect to finish, reports it
//                   to the listener, then blocks in poll() and cuts what arrives into messages.
//                   An idle connection costs nothing and a peer's close is seen at once.
//   send thread     started by BeginWork() from the completion; sleeps on the semaphore and
//                   writes each queued message whole.
// Stop() (any thread) clears the run flags and wakes both threads: the wake pipe ends the
// poll, shutdown() ends a blocked send, the semaphore ends the wait. The socket descriptor is
// closed only after both threads have been joined, so it can never be reused under them.
#include <sys/socket.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "net/MessageQueue.h"
#include "net/MessageSemaphore.h"

namespace horde::net {

// The platform's text for an errno value (thread-safe).
std::string ErrnoText(int err);

class SocketConnection {
public:
    // Called on the connection's own threads.
    class Listener {
    public:
        // Receive thread, once the connect has finished: `error` is empty when connected, else
        // the platform's text. Return true to go on receiving (after BeginWork succeeded).
        virtual bool OnConnectCompleted(SocketConnection& connection, const std::string& error) = 0;
        // Receive thread: receiving failed with `text` (already logged); the thread then ends.
        virtual void OnReceiveFailed(SocketConnection& connection, const std::string& text) = 0;
        // Send thread: a write failed with `text`; the thread then ends.
        virtual void OnSendFailed(SocketConnection& connection, const std::string& text) = 0;

    protected:
        ~Listener() = default;
    };

    // Creates a non-blocking TCP socket for `address` and starts connecting. On failure returns
    // null with the platform's text in `error`. No thread runs until Start().
    static std::unique_ptr<SocketConnection> Open(Listener& listener, const sockaddr* address,
                                                  socklen_t addressLength, std::string& error);

    ~SocketConnection();  // Stop(), Join(), close the descriptors; never on its own threads
    SocketConnection(const SocketConnection&) = delete;
    SocketConnection& operator=(const SocketConnection&) = delete;

    // Starts the receive thread. False with the error text when the thread cannot be created.
    bool Start(std::string& error);
    // From the completion: sets the run flags and starts the send thread. False when the
    // connection was stopped meanwhile (error stays empty) or the thread cannot be created.
    bool BeginWork(std::string& error);

    // Queues one whole message for the send thread and wakes it.
    void Send(ByteArray bytes);

    // Idempotent and safe from any thread.
    void Stop();
    bool Stopped() const;
    // Stops, then waits for every thread of this connection except the calling one.
    void Join();
    // True on this connection's receive or send thread.
    bool OnOwnThread() const;

    // Closes the socket and the wake pipe; call after Join() on another thread. Returns the
    // platform's text when closing the socket failed.
    std::string CloseSocket();

    MessageQueue receiveMsgQueue;  // receive thread -> main thread
    MessageQueue sendMsgQueue;     // any thread -> send thread
    MessageSemaphore messageSemaphore;
    std::atomic<bool> receiveWork{false};
    std::atomic<bool> sendWork{false};
    std::atomic<bool> eventSend{false};  // connected, the success event not yet fired

private:
    explicit SocketConnection(Listener& listener) : listener_(listener) {}

    void ReceiveThreadMain();
    bool WaitConnected(std::string& error);
    void ReceiveLoop();
    void SendThreadMain();
    bool SendWhole(const ByteArray& bytes, std::string& error);

    Listener& listener_;
    mutable std::mutex mutex_;  // the descriptors' lifetime, the threads, stopped_
    int fd_ = -1;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    bool stopped_ = false;
    std::atomic<bool> stopFlag_{false};
    std::thread receiveThread_;
    std::thread sendThread_;
};

}  // namespace horde::net
