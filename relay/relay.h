#pragma once

// A stand-in for a network between clients and a MySQL server: every connection a listening
// socket accepts is relayed to the upstream server's port 3306, each chunk of bytes held for a
// delay in each direction (a round trip of twice the delay) and, with a cap, each direction of a
// connection carrying at most so many bytes a second. Over a real network the server's greeting
// reaches a client two round trips after it began to connect (the TCP handshake, then the
// handshake's last packet to the server and the greeting back); the relay accepts at once, so it
// holds the server's first bytes until then.

#include <atomic>
#include <cstdint>
#include <list>
#include <string>
#include <vector>

struct pollfd;

// What the relay has carried, a round trip being a reply from the server to bytes the client sent
// since the server last spoke. Plain atomics, so that they may live in memory shared with other
// processes.
struct RelayCounters {
    std::atomic<std::uint64_t> bytesUp{0};   // client to server
    std::atomic<std::uint64_t> bytesDown{0}; // server to client
    std::atomic<std::uint64_t> roundTrips{0};
    std::atomic<std::uint64_t> connections{0};
};

struct RelayLink {
    double delay = 0;          // seconds, each way
    double bytesPerSecond = 0; // each direction of a connection; 0: no cap
};

class Relay {
public:
    // `listener` listens already; it is made non-blocking, and stays the caller's to close.
    Relay(int listener, std::string upstream, RelayLink link, RelayCounters& counters);
    ~Relay();
    Relay(const Relay&) = delete;
    Relay& operator=(const Relay&) = delete;

    // Relays until `stop` is set, which it looks at a few times a second; then closes every
    // connection it relays.
    void run(const std::atomic<bool>& stop);

private:
    struct Direction;
    struct Connection;

    void pollFor(std::vector<pollfd>& polled) const;
    void accept();
    void receive(Connection& c, Direction& d);
    void pass(Connection& c, Direction& d);

    const std::string upstream_;
    const RelayLink link_;
    RelayCounters& counters_;
    const int listener_;
    std::list<Connection> connections_;
};
