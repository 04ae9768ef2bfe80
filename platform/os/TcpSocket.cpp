/*
 * Connects a client socket to a host by resolving its name and trying each address in turn, or to
 * a stream socket of this machine by its path, and then receives and sends with waits bounded by
 * poll. Every wait goes through WaitFor. When the caller passes a KeepWaiting callback, connect
 * waits are cut into 100 ms slices so the callback runs between them, and name resolution runs on
 * a detached thread. Connect records why it failed in m_connectFault and, for errors of kind
 * Other, the system's text in m_connectError. Close puts m_fd back to -1, which IsOpen and WaitFor
 * treat as no connection.
 */
#include "platform/os/TcpSocket.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace vq {
namespace {

// Gives 1 when poll reports any event on fd, 0 when the time ran out, and -1 on a poll failure or
// a negative fd. An interrupted poll restarts with the full timeout, so signals can stretch the
// total wait.
int WaitFor(int fd, short events, int timeoutMs) {
    if (fd < 0)
        return -1;
    pollfd pfd{fd, events, 0};
    for (;;) {
        int rc = ::poll(&pfd, 1, timeoutMs < 0 ? -1 : timeoutMs);
        if (rc < 0 && errno == EINTR)
            continue;
        if (rc < 0)
            return -1;
        if (rc == 0)
            return 0;
        // An error or a hang-up also ends the wait: the next receive or send reports it.
        return 1;
    }
}

constexpr int kSliceMs = 100;

// WaitFor in slices, asking keepWaiting between them: -2 when it stopped the wait.
int WaitForAsking(int fd, short events, int timeoutMs, const KeepWaiting& keepWaiting) {
    // Without a callback, or with no limit, the wait is one plain poll, so an unlimited wait never
    // asks keepWaiting.
    if (!keepWaiting || timeoutMs < 0)
        return WaitFor(fd, events, timeoutMs);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        using std::chrono::milliseconds;
        const long long left =
            std::chrono::duration_cast<milliseconds>(end - std::chrono::steady_clock::now()).count();
        // Each slice waits at most 100 ms and never a negative time. With 250 ms left: wait 100,
        // ask; about 150 left: wait 100, ask; about 50 left: wait 50 and return its result.
        const int ready = WaitFor(fd, events, static_cast<int>(std::clamp<long long>(left, 0, kSliceMs)));
        // The last slice's result is returned without asking keepWaiting again, so a wait that
        // ends on time is reported as a timeout and not as stopped.
        if (ready != 0 || left <= kSliceMs)
            return ready;
        if (!keepWaiting())
            return -2;
    }
}

// Connects within the time; false with the errno of the failure in `error` (ETIMEDOUT when the
// address did not answer in time, ECANCELED when keepWaiting stopped the wait).
bool ConnectWithin(int fd, const sockaddr* address, socklen_t length, int timeoutMs, int& error,
                   const KeepWaiting& keepWaiting = nullptr) {
    // The socket is non-blocking only during the connect, so poll can bound the wait. The original
    // flags are put back before returning.
    int flags = ::fcntl(fd, F_GETFL, 0);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    int result = ::connect(fd, address, length);
    error = result == 0 ? 0 : errno;
    // A connect in progress starts out as a timeout. Only a writable wakeup replaces that with the
    // socket's pending error from SO_ERROR, such as ECONNREFUSED. A poll failure also stays
    // ETIMEDOUT.
    if (result != 0 && errno == EINPROGRESS) {
        result = -1;
        error = ETIMEDOUT;
        const int ready = WaitForAsking(fd, POLLOUT, timeoutMs, keepWaiting);
        if (ready == -2)
            error = ECANCELED;
        if (ready == 1) {
            socklen_t size = sizeof error;
            if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
                error = errno;
            result = error == 0 ? 0 : -1;
        }
    }
    ::fcntl(fd, F_SETFL, flags);
    return result == 0;
}

// Any errno not listed maps to Other, for which Connect also stores the strerror text.
ConnectFault FaultOfErrno(int error) {
    switch (error) {
    case ECANCELED:
        return ConnectFault::Stopped;
    case ECONNREFUSED:
        return ConnectFault::Refused;
    case EHOSTUNREACH:
    case ENETUNREACH:
    case ENETDOWN:
    case EHOSTDOWN:
        return ConnectFault::Unreachable;
    case ETIMEDOUT:
        return ConnectFault::TimedOut;
    default:
        return ConnectFault::Other;
    }
}

// getaddrinfo, on a thread of its own when the caller asks to keep its windows running meanwhile
// (the resolver waits on name servers for seconds): false when keepWaiting stopped the wait. A
// resolution left behind frees what it found itself.
bool Resolve(const std::string& host, const std::string& service, const addrinfo& hints,
             const KeepWaiting& keepWaiting, addrinfo*& found, int& resolved) {
    // Without a callback, the caller blocks for as long as the resolver takes.
    if (!keepWaiting) {
        resolved = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
        return true;
    }
    // Shared by the caller and the resolver thread through a shared_ptr, so whichever side
    // finishes last frees it. Every field is read or written only under mutex.
    struct Resolution {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        bool abandoned = false;
        addrinfo* found = nullptr;
        int resolved = 0;
        int error = 0;
    };
    auto resolution = std::make_shared<Resolution>();
    // The thread captures host, service and hints by value, so it can outlive the caller's frame.
    // errno is saved right after getaddrinfo so that an EAI_SYSTEM failure can be explained on the
    // caller's thread.
    std::thread([resolution, host, service, hints] {
        addrinfo* result = nullptr;
        const int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &result);
        const int error = errno;
        std::lock_guard<std::mutex> lock(resolution->mutex);
        // Once the caller has given up, nobody reads found, so the thread frees the result itself.
        if (resolution->abandoned) {
            if (rc == 0 && result)
                ::freeaddrinfo(result);
            return;
        }
        resolution->found = result;
        resolution->resolved = rc;
        resolution->error = error;
        resolution->finished = true;
        resolution->done.notify_one();
    }).detach();
    std::unique_lock<std::mutex> lock(resolution->mutex);
    // The lock is released while keepWaiting runs so the thread can finish meanwhile. A result
    // that arrived during the callback is still taken, even when the callback said stop.
    while (!resolution->done.wait_for(lock, std::chrono::milliseconds(kSliceMs),
                                      [&] { return resolution->finished; })) {
        lock.unlock();
        const bool goOn = keepWaiting();
        lock.lock();
        if (!goOn && !resolution->finished) {
            resolution->abandoned = true;
            return false;
        }
    }
    found = resolution->found;
    resolved = resolution->resolved;
    // The resolver thread's errno is copied to the caller's thread, where Connect's EAI_SYSTEM
    // branch reads it.
    errno = resolution->error;
    return true;
}

} // namespace

bool TcpSocket::Connect(const CString& host, int port, int timeoutMs, const KeepWaiting& keepWaiting) {
    // Everything is reset first, so a failed call never reports the fault or text of an earlier
    // one.
    Close();
    m_connectFault = ConnectFault::Other;
    m_connectError.Empty();
    // An empty host, or a port outside 1..65535, is reported as NameNotFound without any lookup.
    if (host.IsEmpty() || port <= 0 || port > 65535) {
        m_connectFault = ConnectFault::NameNotFound;
        return false;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    std::string service = std::to_string(port);
    int resolved = 0;
    if (!Resolve(host.str(), service, hints, keepWaiting, found, resolved)) {
        m_connectFault = ConnectFault::Stopped;
        return false;
    }
    // Unknown names give NameNotFound and temporary resolver failures give NameServers. Any other
    // resolver failure stays Other, with the resolver's text or the errno text.
    if (resolved != 0) {
        if (resolved == EAI_NONAME || resolved == EAI_NODATA || resolved == EAI_FAIL)
            m_connectFault = ConnectFault::NameNotFound;
        else if (resolved == EAI_AGAIN)
            m_connectFault = ConnectFault::NameServers;
        else
            m_connectError = resolved == EAI_SYSTEM ? std::strerror(errno) : ::gai_strerror(resolved);
        return false;
    }
    int error = 0;
    // Addresses are tried in resolver order until one connects. error keeps the errno of the last
    // failure, so the reported fault is that of the last address tried. A cancellation ends the
    // loop at once and leaves the remaining addresses untried.
    for (addrinfo* ai = found; ai && m_fd < 0; ai = ai->ai_next) {
        int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol);
        if (fd < 0) {
            error = errno;
            continue;
        }
        if (ConnectWithin(fd, ai->ai_addr, ai->ai_addrlen, timeoutMs, error, keepWaiting))
            m_fd = fd;
        else
            ::close(fd);
        if (error == ECANCELED)
            break;
    }
    ::freeaddrinfo(found);
    if (m_fd >= 0) {
        m_connectFault = ConnectFault::None;
        return true;
    }
    // For example, if the last address refused, the fault is Refused and the text stays empty.
    m_connectFault = FaultOfErrno(error);
    if (m_connectFault == ConnectFault::Other)
        m_connectError = std::strerror(error);
    return false;
}

// A leading '@' becomes a zero byte, and the length then counts no terminator. "@svc" gives
// offsetof + 4, while "/tmp/s" gives offsetof + 7. A path that does not fit sun_path with room to
// spare fails. This call never asks a KeepWaiting and leaves m_connectFault as it was.
bool TcpSocket::ConnectLocal(const CString& path, int timeoutMs) {
    Close();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string& name = path.str();
    if (name.empty() || name.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, name.data(), name.size());
    // An abstract name starts with a zero byte and is as long as it is: no terminator counts.
    if (name[0] == '@')
        address.sun_path[0] = '\0';
    const auto length =
        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size() + (name[0] == '@' ? 0 : 1));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    int error = 0;
    if (ConnectWithin(fd, reinterpret_cast<const sockaddr*>(&address), length, timeoutMs, error))
        m_fd = fd;
    else
        ::close(fd);
    return m_fd >= 0;
}

int TcpSocket::WaitReadable(int timeoutMs) const {
    return WaitFor(m_fd, POLLIN, timeoutMs);
}

int TcpSocket::WaitWritable(int timeoutMs) const {
    return WaitFor(m_fd, POLLOUT, timeoutMs);
}

long TcpSocket::Receive(char* buffer, std::size_t size, int timeoutMs) {
    // A timeout gives -1, the same value as an error. After a hang-up wakeup, recv itself reports
    // 0 or -1.
    if (WaitReadable(timeoutMs) != 1)
        return -1;
    for (;;) {
        ssize_t n = ::recv(m_fd, buffer, size, MSG_DONTWAIT);
        if (n < 0 && errno == EINTR)
            continue;
        return static_cast<long>(n);
    }
}

bool TcpSocket::SendAll(const char* data, std::size_t size, int timeoutMs) {
    std::size_t sent = 0;
    // A partial send advances the offset and waits again. The limit applies to each wait, not to
    // the whole send. MSG_NOSIGNAL makes a closed peer give an error instead of SIGPIPE.
    while (sent < size) {
        if (WaitWritable(timeoutMs) != 1)
            return false;
        ssize_t n = ::send(m_fd, data + sent, size - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

void TcpSocket::Close() {
    // shutdown before close lets the peer see the end of the stream even if another descriptor
    // still refers to the socket.
    if (m_fd < 0)
        return;
    ::shutdown(m_fd, SHUT_RDWR);
    ::close(m_fd);
    m_fd = -1;
}

int ServicePort(const char* name, const char* protocol) {
    servent entry{};
    servent* found = nullptr;
    char buffer[1024];
    // getservbyname_r writes into the local buffer. s_port is in network byte order, hence the
    // ntohs.
    if (::getservbyname_r(name, protocol, &entry, buffer, sizeof buffer, &found) != 0 || !found)
        return 0;
    return ntohs(static_cast<uint16_t>(found->s_port));
}

} // namespace vq
