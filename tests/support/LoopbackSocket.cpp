#include "tests/support/LoopbackSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <thread>

namespace vqtest {

namespace {

// A TCP socket bound to a free port of 127.0.0.1, listening with `backlog` when one is given; the
// socket (its port in port), or -1 (port then 0).
int BindOnLoopback(std::optional<int> backlog, int& port) {
    port = 0;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        (backlog && ::listen(fd, *backlog) != 0) ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        return -1;
    }
    port = ntohs(address.sin_port);
    return fd;
}

} // namespace

int ListenOnLoopback(int backlog, int& port) {
    return BindOnLoopback(backlog, port);
}

int RefusingPortOnLoopback(int& port) {
    return BindOnLoopback(std::nullopt, port);
}

int ListenWithAFullQueue(int& port, std::vector<int>& fillers) {
    const int fd = BindOnLoopback(0, port);
    // A listening socket's TCP_INFO counts the connections queued for accept (tcpi_unacked) and the
    // most it queues (tcpi_sacked); the system drops a SYN once it holds more than that.
    const auto queued = [fd](tcp_info& info) {
        socklen_t size = sizeof info;
        return ::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &size) == 0;
    };
    tcp_info info{};
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    while (fd >= 0 && queued(info) && info.tcpi_unacked <= info.tcpi_sacked && fillers.size() < 64) {
        const unsigned before = info.tcpi_unacked;
        // The queue has room: the system completes the connection at once.
        const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (filler < 0)
            break;
        fillers.push_back(filler);
        if (::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            break;
        // The listening side queues it as the handshake's last packet arrives.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (queued(info) && info.tcpi_unacked == before && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (fd >= 0 && queued(info) && info.tcpi_unacked > info.tcpi_sacked)
        return fd;
    for (const int filler : fillers)
        ::close(filler);
    fillers.clear();
    if (fd >= 0)
        ::close(fd);
    port = 0;
    return -1;
}

bool SendAll(int fd, const std::string& text) {
    std::size_t sent = 0;
    while (sent < text.size()) {
        ssize_t n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace vqtest
