#pragma once
// The game server connection, as the scripts drive it: they connect, send ready-made message
// bytes and receive every whole message in their OnReceiveMsg; connection changes are fired on
// the event pool (sender: this manager):
//   NETWORK_SOCKET_CONNECT_SUCCESS (1)  the frame after the connect completed, null user data
//   NETWORK_SOCKET_CONNECT_FAILURE (2)  every failure and Disconnect(), the text as user data
//                                       (std::string; empty for Disconnect)
//   NETWORK_FORCE_HEART_BEAT (3)        back from pause while connected, null user data
// ForceDisconnect, ClearThread, quit and a connect abandoned by a newer Connect fire nothing.
//
// Threads: the main thread calls everything here (SendMsg may come from any thread). Each
// connection attempt is its own SocketConnection with a receive and a send thread; received
// messages wait in its queue until Update delivers them, once a frame, on the main thread.
// The connect time-out runs on game time: the `elapsed` of Update.
#include <any>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "net/SocketConnection.h"
#include "net/SocketTypes.h"
#include "shell/EventPool.h"
#include "shell/GameModule.h"

namespace horde::net {

class SocketManager final : public GameBaseModule, private SocketConnection::Listener {
public:
    // Receives one whole message (its length field included). The bytes go back to the pool when
    // it returns: copy what must be kept. An exception drops the rest of the frame's messages.
    using ReceiveHandler = std::function<void(std::span<const uint8_t> bytes)>;

    // The game's instance, created on first use.
    static SocketManager& Instance();

    SocketManager();
    ~SocketManager() override;  // ends any connection quietly
    SocketManager(const SocketManager&) = delete;
    SocketManager& operator=(const SocketManager&) = delete;

    bool Updatable() const override { return true; }
    // Delivers received messages, handles send errors, runs the connect time-out, fires the
    // success event.
    void Update(float elapsed, float real) override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;

    // Closes any connection, resolves `host` (blocking) and starts connecting.
    void Connect(const std::string& host, int port);
    // If not closed: close and fire event 2 with an empty text.
    void Disconnect();
    // If not closed: close, no event.
    void ForceDisconnect();
    void ClearThread();

    // Queues one whole message; it is written unchanged. The array goes back to the pool once
    // written. While no connection exists it waits for the next one.
    void SendMsg(ByteArray bytes);
    void SendMsg(std::span<const uint8_t> bytes);  // copied into a pooled array

    bool IsConnect() const { return mStatus.load() == ESocket::Connected; }
    ESocket Status() const { return mStatus.load(); }
    float ConnectingTime() const { return connectingTime; }

    // The send errors waiting for the next Update (scripts may read and replace them).
    std::vector<std::string> GetListSendError() const;
    void SetListSendError(std::vector<std::string> errors);

    // Where received messages go: the scripts' OnReceiveMsg once the script binding is
    // installed. Without a handler messages are dropped.
    void SetReceiveHandler(ReceiveHandler handler) { receiveHandler_ = std::move(handler); }

private:
    bool OnConnectCompleted(SocketConnection& connection, const std::string& error) override;
    void OnReceiveFailed(SocketConnection& connection, const std::string& text) override;
    void OnSendFailed(SocketConnection& connection, const std::string& text) override;

    // Takes the current connection out (only if it is `origin`, when given) and marks the state
    // closed; null when there is nothing to take.
    std::unique_ptr<SocketConnection> Detach(const SocketConnection* origin);
    // Stops and joins the threads (outside every lock), returns the arrays to the pool and
    // closes the socket. A connection closed from its own thread is kept until ReapRetired
    // (every Update) joins it.
    void CloseDetached(std::unique_ptr<SocketConnection> connection);
    void ReapRetired();
    // Waits until no connection thread is inside a Listener call (one closing its own
    // connection finishes that close), then reaps. Every close ends with it, so once a close
    // has returned no thread of an earlier connection is still running.
    void SettleWorkers();
    void doClose();
    // Closes `origin` (null: whatever is current) with `msg` and fires event 2.
    void onSocketClosed(const SocketConnection* origin, const std::string& msg);
    void Fire(EventId id, std::any userData);
    void DeliverReceived();

    std::atomic<ESocket> mStatus{ESocket::Closed};
    mutable std::mutex stateMutex_;              // clientSocket and the hand-over below
    std::unique_ptr<SocketConnection> clientSocket;
    MessageQueue pendingSend_;                   // sent while no connection exists
    // Connection threads inside one of the Listener calls; the destructor waits for them.
    std::mutex callbackMutex_;
    std::condition_variable callbackDone_;
    int callbacksInFlight_ = 0;
    struct CallbackScope;

    std::mutex retiredMutex_;
    std::vector<std::unique_ptr<SocketConnection>> retired_;

    mutable std::mutex sendErrorLock;
    std::vector<std::string> listSendError;

    std::vector<ByteArray> tempMsgList;
    bool delivering_ = false;
    float connectingTime = 0;
    ReceiveHandler receiveHandler_;
};

}  // namespace horde::net
