/*
 * Provides a socket wait with a deadline, the numeric address of a socket's peer, and name
 * look-ups that return numeric addresses. await works out the time left on each round and hands it
 * to the system's poll. It loops again after an interruption or a wake-up that comes before the
 * deadline. peerOf and lookUp use the standard resolver calls, asking only for numeric text.
 */
#include "socket_io.h"
#include "socket_io_system.h"

// Names and addresses take the same calls everywhere; only their headers differ.
#ifdef _WIN32
#include <ws2tcpip.h>
#else
#include <netdb.h>
#include <sys/socket.h>
#endif

#include <algorithm>
#include <chrono>

namespace socket_io {

short await(my_socket socket, short events, int limitMs)
{
    using Clock = std::chrono::steady_clock;
    // When limitMs < 0 the timeout stays -1, so this deadline only matters when there is a limit.
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(limitMs, 0));
    for (;;) {
        int timeout = -1;
        if (limitMs >= 0)
            timeout = int(std::max<qint64>(0, std::chrono::ceil<std::chrono::milliseconds>(
                                                  deadline - Clock::now()).count()));
        short occurred = 0;
        switch (system::poll(socket, events, timeout, occurred)) {
        case system::Poll::Ready:
            return occurred;
        case system::Poll::TimedOut:
            if (Clock::now() >= deadline)
                return 0;
            break; // the system may end a wait a little early
        case system::Poll::Interrupted:
            // A signal cut the wait short: wait again with whatever time is left.
            break;
        case system::Poll::Failed:
            return kFailed;
        }
    }
}

std::optional<Peer> peerOf(my_socket socket)
{
    sockaddr_storage peer{};
    socklen_t size = sizeof peer;
    char address[NI_MAXHOST] = {};
    char port[NI_MAXSERV] = {};
    if (getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &size) != 0
        || getnameinfo(reinterpret_cast<sockaddr*>(&peer), size, address, sizeof address, port, sizeof port,
                       NI_NUMERICHOST | NI_NUMERICSERV) != 0)
        return std::nullopt;
    // NI_NUMERICSERV makes the service a decimal port, so toInt reads it directly.
    return Peer{address, QByteArray(port).toInt()};
}

std::vector<QByteArray> lookUp(const QByteArray& name)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // On failure nothing was allocated, so there is nothing to free.
    if (getaddrinfo(name.constData(), nullptr, &hints, &found) != 0)
        return {};
    std::vector<QByteArray> addresses;
    for (const addrinfo* a = found; a; a = a->ai_next) {
        char text[NI_MAXHOST] = {};
        // An address that comes back more than once is kept only at its first place, so the
        // resolver's order is preserved.
        if (getnameinfo(a->ai_addr, socklen_t(a->ai_addrlen), text, sizeof text, nullptr, 0, NI_NUMERICHOST) == 0
            && std::find(addresses.begin(), addresses.end(), QByteArray(text)) == addresses.end())
            addresses.emplace_back(text);
    }
    freeaddrinfo(found);
    return addresses;
}

} // namespace socket_io
