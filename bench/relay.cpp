// A stand-in for a network between a client and the benchmark's server, where the kernel offers
// none (no netem here):
//
//   sql_relay --listen ADDR --upstream ADDR --stats FILE [--delay-ms D] [--mbit M]
//
// It listens on ADDR:3306 and relays every connection to the upstream's port 3306, holding each
// chunk of bytes for D milliseconds in each direction (a round trip of 2D) and, with --mbit, letting
// each direction of a connection carry at most M megabits a second. Over a real network the
// server's greeting reaches a client two round trips after it began to connect (the TCP handshake,
// then the handshake's last packet to the server and the greeting back); the relay accepts at once,
// so it holds the server's first bytes until then.
//
// FILE holds the relay's counters (RelayCounters), updated as bytes pass, for any process to read:
// the bytes each way and the round trips, a round trip being a reply from the server to bytes
// the client sent since the server last spoke. It prints "ready" once it listens, and runs until
// it is sent SIGTERM or SIGINT.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <list>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "process.h"
#include "relay_counters.h"

namespace {

constexpr std::size_t kChunk = 16384;
// Bytes a direction may hold before the relay stops reading its sender, as a full TCP window would.
constexpr std::size_t kMaxHeld = 8 << 20;

volatile std::sig_atomic_t stopping = 0;

struct Settings {
    std::string listen, upstream, stats;
    double delay = 0;         // seconds, each way
    double bytesPerSecond = 0; // 0: no cap
};

int listenOn(const std::string& address)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(3306);
    if (inet_pton(AF_INET, address.c_str(), &a.sin_addr) != 1 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0
        || listen(fd, 64) != 0)
        throw std::runtime_error("cannot listen on " + address + ":3306: " + std::strerror(errno));
    return fd;
}

int connectTo(const std::string& address)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(3306);
    inet_pton(AF_INET, address.c_str(), &a.sin_addr);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    fcntl(fd, F_SETFL, O_NONBLOCK);
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return fd;
}

// One direction of a connection: what was read from `from`, waiting to be written to `to`.
struct Direction {
    struct Chunk {
        double due; // when it may be written
        std::string bytes;
        std::size_t written = 0;
    };
    int from = -1, to = -1;
    std::deque<Chunk> held;
    std::size_t heldBytes = 0;
    double linkFree = 0; // when the capped link has sent what it was given
    bool ended = false;  // `from` has closed its sending side
    bool passedOnEnd = false;

    bool mayRead() const { return !ended && heldBytes < kMaxHeld; }
    bool done() const { return passedOnEnd; }
};

struct Connection {
    Direction up, down; // client to server, server to client
    double firstReplyDue = 0;
    bool spokeSinceReply = false; // the client sent bytes the server has not answered yet
    bool broken = false;
};

class Relay {
public:
    Relay(const Settings& settings, RelayCounters* counters)
        : settings_(settings), counters_(counters), listener_(listenOn(settings.listen))
    {
    }

    void run()
    {
        std::printf("ready\n");
        std::fflush(stdout);
        while (!stopping) {
            std::vector<pollfd> polled{{listener_, POLLIN, 0}};
            for (Connection& c : connections_) {
                // A socket not waited for is left out (-1), so that its hang-up does not wake the loop.
                for (Direction* d : {&c.up, &c.down}) {
                    polled.push_back({d->mayRead() ? d->from : -1, POLLIN, 0});
                    const bool due = !d->held.empty() && d->held.front().due <= MonotonicSeconds();
                    polled.push_back({due ? d->to : -1, POLLOUT, 0});
                }
            }
            ppollFor(polled);
            if (polled[0].revents & POLLIN)
                accept();
            std::size_t i = 1;
            for (Connection& c : connections_) {
                for (Direction* d : {&c.up, &c.down}) {
                    const short readable = polled[i++].revents, writable = polled[i++].revents;
                    if (readable & (POLLIN | POLLHUP | POLLERR))
                        receive(c, *d);
                    if (writable & (POLLOUT | POLLERR))
                        pass(c, *d);
                    if (d->ended && d->held.empty() && !d->passedOnEnd) {
                        shutdown(d->to, SHUT_WR);
                        d->passedOnEnd = true;
                    }
                }
            }
            connections_.remove_if([](const Connection& c) {
                const bool over = c.broken || (c.up.done() && c.down.done());
                if (over) {
                    close(c.up.from);
                    close(c.down.from);
                }
                return over;
            });
        }
    }

private:
    // Waits for a socket, or for the first held chunk to fall due.
    void ppollFor(std::vector<pollfd>& polled) const
    {
        double next = 0.25;
        const double now = MonotonicSeconds();
        for (const Connection& c : connections_)
            for (const Direction* d : {&c.up, &c.down})
                if (!d->held.empty())
                    next = std::min(next, std::max(0.0, d->held.front().due - now));
        const timespec wait{time_t(next), long((next - double(time_t(next))) * 1e9)};
        ppoll(polled.data(), polled.size(), &wait, nullptr);
    }

    void accept()
    {
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK);
        if (client < 0)
            return;
        const int server = connectTo(settings_.upstream);
        if (server < 0) {
            close(client);
            return;
        }
        const int on = 1;
        setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        Connection& c = connections_.emplace_back();
        c.up.from = c.down.to = client;
        c.up.to = c.down.from = server;
        c.firstReplyDue = MonotonicSeconds() + 4 * settings_.delay;
        counters_->connections.fetch_add(1);
    }

    void receive(Connection& c, Direction& d)
    {
        char buffer[kChunk];
        const ssize_t got = recv(d.from, buffer, sizeof buffer, 0);
        if (got < 0 && (errno == EAGAIN || errno == EINTR))
            return;
        if (got <= 0) {
            d.ended = true;
            c.broken = got < 0;
            return;
        }
        const double now = MonotonicSeconds();
        double sent = now;
        if (settings_.bytesPerSecond > 0) {
            d.linkFree = std::max(d.linkFree, now) + double(got) / settings_.bytesPerSecond;
            sent = d.linkFree;
        }
        double due = sent + settings_.delay;
        if (&d == &c.down) {
            due = std::max(due, c.firstReplyDue);
            counters_->bytesDown.fetch_add(std::uint64_t(got));
            if (std::exchange(c.spokeSinceReply, false))
                counters_->roundTrips.fetch_add(1);
        } else {
            counters_->bytesUp.fetch_add(std::uint64_t(got));
            c.spokeSinceReply = true;
        }
        // Chunks leave in order: none overtakes the one before it.
        if (!d.held.empty())
            due = std::max(due, d.held.back().due);
        d.held.push_back({due, std::string(buffer, std::size_t(got))});
        d.heldBytes += std::size_t(got);
    }

    void pass(Connection& c, Direction& d)
    {
        const double now = MonotonicSeconds();
        while (!d.held.empty() && d.held.front().due <= now) {
            Direction::Chunk& chunk = d.held.front();
            const ssize_t n = send(d.to, chunk.bytes.data() + chunk.written, chunk.bytes.size() - chunk.written, MSG_NOSIGNAL);
            if (n < 0) {
                c.broken = errno != EAGAIN && errno != EINTR;
                return;
            }
            chunk.written += std::size_t(n);
            if (chunk.written < chunk.bytes.size())
                return;
            d.heldBytes -= chunk.bytes.size();
            d.held.pop_front();
        }
    }

    const Settings settings_;
    RelayCounters* counters_;
    int listener_;
    std::list<Connection> connections_;
};

RelayCounters* mapCounters(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ftruncate(fd, sizeof(RelayCounters)) != 0)
        throw std::runtime_error("cannot make " + path);
    void* shared = mmap(nullptr, sizeof(RelayCounters), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (shared == MAP_FAILED)
        throw std::runtime_error("cannot map " + path);
    return new (shared) RelayCounters{};
}

} // namespace

int main(int argc, char** argv)
{
    Settings settings;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i], value = argv[i + 1];
        if (name == "--listen")
            settings.listen = value;
        else if (name == "--upstream")
            settings.upstream = value;
        else if (name == "--stats")
            settings.stats = value;
        else if (name == "--delay-ms")
            settings.delay = std::stod(value) / 1e3;
        else if (name == "--mbit")
            settings.bytesPerSecond = std::stod(value) * 1e6 / 8;
    }
    if (settings.listen.empty() || settings.upstream.empty() || settings.stats.empty()) {
        std::fprintf(stderr, "usage: sql_relay --listen ADDR --upstream ADDR --stats FILE [--delay-ms D] [--mbit M]\n");
        return 2;
    }
    std::signal(SIGTERM, [](int) { stopping = 1; });
    std::signal(SIGINT, [](int) { stopping = 1; });
    std::signal(SIGPIPE, SIG_IGN);
    try {
        Relay(settings, mapCounters(settings.stats)).run();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "sql_relay: %s\n", error.what());
        return 1;
    }
    return 0;
}
