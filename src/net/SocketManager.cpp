#include "net/SocketManager.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

#include "foundation/Log.h"
#include "shell/EventComponent.h"

namespace horde::net {

using GameFramework::Log;

namespace {

constexpr const char* kCloseTrace = "at SocketManager.doClose";

// The first address `host` resolves to, with `port` filled in. False with the look-up's text.
bool Resolve(const std::string& host, int port, sockaddr_storage& out, socklen_t& outLength, bool& none,
             std::string& error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    const int rc = ::getaddrinfo(host.c_str(), nullptr, &hints, &list);
    if (rc != 0) {
        error = rc == EAI_SYSTEM ? ErrnoText(errno) : ::gai_strerror(rc);
        return false;
    }
    none = list == nullptr;
    if (!none) {
        std::memcpy(&out, list->ai_addr, list->ai_addrlen);
        outLength = list->ai_addrlen;
        const auto p = htons(static_cast<uint16_t>(port));
        if (out.ss_family == AF_INET6) reinterpret_cast<sockaddr_in6&>(out).sin6_port = p;
        else reinterpret_cast<sockaddr_in&>(out).sin_port = p;
    }
    ::freeaddrinfo(list);
    return true;
}

}  // namespace

struct SocketManager::CallbackScope {
    SocketManager& m;
    explicit CallbackScope(SocketManager& manager) : m(manager) {
        std::lock_guard lock(m.callbackMutex_);
        ++m.callbacksInFlight_;
    }
    ~CallbackScope() {
        std::lock_guard lock(m.callbackMutex_);
        if (--m.callbacksInFlight_ == 0) m.callbackDone_.notify_all();
    }
};

SocketManager& SocketManager::Instance() {
    static SocketManager instance;
    return instance;
}

SocketManager::SocketManager() {
    tempMsgList.reserve(MessageQueue::kInitialCapacity);
    // Built before this manager, so a static manager's worker threads can never outlive the pool
    // they fire into.
    EventComponent::SharedPool();
}

SocketManager::~SocketManager() {
    // No logging and no events here: this may run while the program is being torn down.
    std::unique_ptr<SocketConnection> last = Detach(nullptr);
    last.reset();
    SettleWorkers();
    for (ByteArray& a : tempMsgList) StreamBufferPool::RecycleBuffer(std::move(a));
}

// ---- module hooks ------------------------------------------------------------------------------

void SocketManager::Update(float elapsed, float /*real*/) {
    ReapRetired();

    // 1. Received messages, in arrival order.
    DeliverReceived();

    // 2. Send errors. Only the first can close anything; the others find no connection. The
    //    list is taken out first so the close never runs under its lock.
    std::vector<std::string> errors;
    {
        std::lock_guard lock(sendErrorLock);
        if (!listSendError.empty()) errors.swap(listSendError);
    }
    for (const std::string& text : errors) {
        try {
            onSocketClosed(nullptr, text);
        } catch (const std::exception& e) {
            Log::Error("Got the fucking exception :{0}", e.what());
        }
    }

    // 3. Connect time-out, on game time.
    if (mStatus.load() == ESocket::Connecting) {
        connectingTime += elapsed;
        if (connectingTime >= CONNECT_TIME_OUT) onSocketClosed(nullptr, "connecting 连接超时");
    }

    // 4. The success event of a connect completed since the last frame, if it still stands.
    bool connected = false;
    {
        std::lock_guard lock(stateMutex_);
        if (clientSocket) connected = clientSocket->eventSend.exchange(false);
    }
    if (connected) Fire(EventId::NETWORK_SOCKET_CONNECT_SUCCESS, {});
}

void SocketManager::DeliverReceived() {
    if (delivering_) return;  // Update called from inside OnReceiveMsg: the outer pass delivers
    {
        std::lock_guard lock(stateMutex_);
        if (!clientSocket || clientSocket->receiveMsgQueue.Empty()) return;
        clientSocket->receiveMsgQueue.MoveTo(tempMsgList);
    }
    delivering_ = true;
    for (const ByteArray& bytes : tempMsgList) {
        if (!receiveHandler_) break;
        try {
            receiveHandler_(bytes);
        } catch (const std::exception& e) {
            Log::Error("SocketManager UpdatePacket Error :{0}", e.what());
            break;
        } catch (...) {
            Log::Error("SocketManager UpdatePacket Error :{0}", "unknown error");
            break;
        }
    }
    delivering_ = false;
    for (ByteArray& bytes : tempMsgList) StreamBufferPool::RecycleBuffer(std::move(bytes));
    tempMsgList.clear();
}

void SocketManager::OnApplicationPause(bool paused) {
    if (!paused && mStatus.load() == ESocket::Connected) {
        Fire(EventId::NETWORK_FORCE_HEART_BEAT, {});
        Log::Info("切回前台，发起强制心跳检测");
    }
}

void SocketManager::OnApplicationQuit() { doClose(); }

// ---- script operations -------------------------------------------------------------------------

void SocketManager::Connect(const std::string& host, int port) {
    doClose();
    if (mStatus.load() != ESocket::Closed) {
        Log::Info("Connect mStatus != ESocket.Closed");
        return;
    }
    Log::Info("连接地址：{0} 连接端口：{1}", host, port);

    std::string error;
    sockaddr_storage address{};
    socklen_t addressLength = 0;
    bool none = false;
    if (port < 0 || port > 65535) {
        error = fmt::format("Port {0} is out of range (0 to 65535)", port);
    } else if (Resolve(host, port, address, addressLength, none, error)) {
        if (none) {
            Log::Info("SocketManager host invalid");
            Fire(EventId::NETWORK_SOCKET_CONNECT_FAILURE, std::string("SocketManager host invalid"));
            return;
        }
        std::unique_ptr<SocketConnection> connection =
            SocketConnection::Open(*this, reinterpret_cast<const sockaddr*>(&address), addressLength, error);
        if (connection) {
            SocketConnection* c = connection.get();
            connectingTime = 0;
            {
                std::lock_guard lock(stateMutex_);
                clientSocket = std::move(connection);
                mStatus = ESocket::Connecting;
            }
            // Whatever the scripts sent while there was no connection goes out on this one.
            std::vector<ByteArray> waiting;
            pendingSend_.MoveTo(waiting);
            for (ByteArray& bytes : waiting) c->Send(std::move(bytes));
            // Installed before its thread starts, so the completion always finds it current.
            if (c->Start(error)) return;
        }
    }
    Log::Error("Connect exception:{0}", error);
    doClose();
    Fire(EventId::NETWORK_SOCKET_CONNECT_FAILURE, error);
}

void SocketManager::Disconnect() {
    if (mStatus.load() == ESocket::Closed) {
        SettleWorkers();
        return;
    }
    doClose();
    Fire(EventId::NETWORK_SOCKET_CONNECT_FAILURE, std::string());
}

void SocketManager::ForceDisconnect() {
    if (mStatus.load() == ESocket::Closed) {
        SettleWorkers();
        return;
    }
    doClose();
}

void SocketManager::ClearThread() { doClose(); }

void SocketManager::SendMsg(ByteArray bytes) {
    std::lock_guard lock(stateMutex_);
    if (clientSocket) clientSocket->Send(std::move(bytes));
    else pendingSend_.Add(std::move(bytes));
}

void SocketManager::SendMsg(std::span<const uint8_t> bytes) {
    ByteArray copy = StreamBufferPool::GetBuffer(bytes.size());
    if (!bytes.empty()) std::memcpy(copy.data(), bytes.data(), bytes.size());
    SendMsg(std::move(copy));
}

std::vector<std::string> SocketManager::GetListSendError() const {
    std::lock_guard lock(sendErrorLock);
    return listSendError;
}

void SocketManager::SetListSendError(std::vector<std::string> errors) {
    std::lock_guard lock(sendErrorLock);
    listSendError = std::move(errors);
}

// ---- connection threads ------------------------------------------------------------------------

bool SocketManager::OnConnectCompleted(SocketConnection& connection, const std::string& error) {
    CallbackScope scope(*this);
    Log::Info("Enter onConnect_Sucess");
    if (!error.empty()) {
        Log::Info("onConnect_Sucess ESocket.Closed");
        onSocketClosed(&connection, error);
        return false;
    }
    {
        std::lock_guard lock(stateMutex_);
        if (clientSocket.get() != &connection) return false;
        mStatus = ESocket::Connected;
    }
    Log::Info("SocketManager 连接成功 线程开启");
    std::string startError;
    if (!connection.BeginWork(startError)) {
        if (!startError.empty()) {
            connection.eventSend = false;
            Log::Info("onConnect_Sucess Exception");
            onSocketClosed(&connection, startError);
        }
        return false;
    }
    connection.eventSend = true;
    return true;
}

void SocketManager::OnReceiveFailed(SocketConnection& connection, const std::string& text) {
    CallbackScope scope(*this);
    onSocketClosed(&connection, text);
}

void SocketManager::OnSendFailed(SocketConnection& connection, const std::string& text) {
    CallbackScope scope(*this);
    // Recorded only while this is still the live connection: an old connection's dying writes
    // must not close a newer one.
    std::lock_guard lock(stateMutex_);
    if (clientSocket.get() != &connection) return;
    std::lock_guard errorLock(sendErrorLock);
    listSendError.push_back(text);
}

// ---- closing -----------------------------------------------------------------------------------

std::unique_ptr<SocketConnection> SocketManager::Detach(const SocketConnection* origin) {
    std::lock_guard lock(stateMutex_);
    if (!clientSocket || (origin && clientSocket.get() != origin)) return nullptr;
    std::unique_ptr<SocketConnection> out = std::move(clientSocket);
    mStatus = ESocket::Closed;
    // Pending send errors were this connection's; they must not close the next one.
    std::lock_guard errorLock(sendErrorLock);
    listSendError.clear();
    return out;
}

void SocketManager::CloseDetached(std::unique_ptr<SocketConnection> connection) {
    Log::Info("断开连接，清理socket");
    connection->Stop();
    Log::Info(" doClose clientSocket = null");
    connection->Join();
    // After the join nothing adds to the queues any more.
    connection->receiveMsgQueue.Dispose();
    connection->sendMsgQueue.Dispose();
    if (connection->OnOwnThread()) {
        // This thread ends when the close returns; the next main-thread pass joins it.
        std::lock_guard lock(retiredMutex_);
        retired_.push_back(std::move(connection));
        return;
    }
    const std::string error = connection->CloseSocket();
    if (!error.empty()) Log::Error("SocketManager  error : {0}\n {1}", error, kCloseTrace);
}

void SocketManager::ReapRetired() {
    std::vector<std::unique_ptr<SocketConnection>> done;
    {
        std::lock_guard lock(retiredMutex_);
        if (retired_.empty()) return;
        done.swap(retired_);
    }
    done.clear();  // joins each ended thread, closes each socket
}

void SocketManager::doClose() {
    std::unique_ptr<SocketConnection> connection = Detach(nullptr);
    if (!connection) Log::Info("doClose = null return");
    else CloseDetached(std::move(connection));
    SettleWorkers();
}

void SocketManager::SettleWorkers() {
    {
        std::unique_lock lock(callbackMutex_);
        callbackDone_.wait(lock, [&] { return callbacksInFlight_ == 0; });
    }
    ReapRetired();
}

void SocketManager::onSocketClosed(const SocketConnection* origin, const std::string& msg) {
    std::unique_ptr<SocketConnection> connection = Detach(origin);
    if (!connection) return;
    Log::Error("异常断开:{0}", msg);
    CloseDetached(std::move(connection));
    Fire(EventId::NETWORK_SOCKET_CONNECT_FAILURE, msg);
}

void SocketManager::Fire(EventId id, std::any userData) {
    EventComponent::SharedPool().Fire(this, std::make_shared<CommonEventArgs>(id, std::move(userData)));
}

}  // namespace horde::net
