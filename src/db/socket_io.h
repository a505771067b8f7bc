#pragma once

#include <mysql.h>

#include <QByteArray>

#include <optional>
#include <vector>

// What the connection does with the library's socket beside the library, and name look-ups: the
// same on every system, each system's calls and error codes underneath.
namespace socket_io {

// The library's socket of a handle that has none.
inline constexpr my_socket kNone = static_cast<my_socket>(MARIADB_INVALID_SOCKET);

enum Events : short { kReadable = 1, kWritable = 2, kUrgent = 4, kFailed = 8 /* error or hang-up */ };

// Waits until the socket is ready for `events`; returns those that occurred (kFailed among them
// when the socket failed), 0 when the limit ran out. limitMs < 0 waits without limit.
short await(my_socket socket, short events, int limitMs);

// Both directions: whoever waits on the socket, or reads next, fails at once.
void shutDown(my_socket socket);

// The system's error code for a connection that timed out.
int timedOutCode();

struct Peer {
    QByteArray address; // numeric; an IPv6 one with its zone
    int port = 0;
};
std::optional<Peer> peerOf(my_socket socket);

// The name's addresses in the resolver's order, numeric, each once.
std::vector<QByteArray> lookUp(const QByteArray& name);

} // namespace socket_io
