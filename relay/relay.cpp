#include "relay.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <deque>
#include <utility>

namespace {

constexpr std::size_t kChunk = 16384;
// Bytes a direction may hold before the relay stops reading its sender, as a full TCP window would.
constexpr std::size_t kMaxHeld = 8 << 20;
// The longest the relay waits before it looks at its stop flag again.
constexpr double kLongestWait = 0.25;

double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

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

} // namespace

// One direction of a connection: what was read from `from`, waiting to be written to `to`.
struct Relay::Direction {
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

struct Relay::Connection {
    Direction up, down; // client to server, server to client
    double firstReplyDue = 0;
    bool spokeSinceReply = false; // the client sent bytes the server has not answered yet
    bool broken = false;

    void close() const
    {
        ::close(up.from);
        ::close(down.from);
    }
};

Relay::Relay(int listener, std::string upstream, RelayLink link, RelayCounters& counters)
    : upstream_(std::move(upstream)), link_(link), counters_(counters), listener_(listener)
{
    fcntl(listener_, F_SETFL, fcntl(listener_, F_GETFL) | O_NONBLOCK);
}

Relay::~Relay()
{
    for (const Connection& c : connections_)
        c.close();
}

void Relay::run(const std::atomic<bool>& stop)
{
    while (!stop) {
        std::vector<pollfd> polled{{listener_, POLLIN, 0}};
        for (Connection& c : connections_) {
            // A socket not waited for is left out (-1), so that its hang-up does not wake the loop.
            for (Direction* d : {&c.up, &c.down}) {
                polled.push_back({d->mayRead() ? d->from : -1, POLLIN, 0});
                const bool due = !d->held.empty() && d->held.front().due <= now();
                polled.push_back({due ? d->to : -1, POLLOUT, 0});
            }
        }
        pollFor(polled);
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
        // Only now: a connection accepted before the loop above would have no place in `polled`.
        if (polled[0].revents & POLLIN)
            accept();
        connections_.remove_if([](const Connection& c) {
            const bool over = c.broken || (c.up.done() && c.down.done());
            if (over)
                c.close();
            return over;
        });
    }
}

// Waits for a socket, or for the first held chunk to fall due.
void Relay::pollFor(std::vector<pollfd>& polled) const
{
    double next = kLongestWait;
    const double at = now();
    for (const Connection& c : connections_)
        for (const Direction* d : {&c.up, &c.down})
            if (!d->held.empty())
                next = std::min(next, std::max(0.0, d->held.front().due - at));
    const timespec wait{time_t(next), long((next - double(time_t(next))) * 1e9)};
    ppoll(polled.data(), polled.size(), &wait, nullptr);
}

void Relay::accept()
{
    const int client = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK);
    if (client < 0)
        return;
    const int server = connectTo(upstream_);
    if (server < 0) {
        close(client);
        return;
    }
    const int on = 1;
    setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    Connection& c = connections_.emplace_back();
    c.up.from = c.down.to = client;
    c.up.to = c.down.from = server;
    c.firstReplyDue = now() + 4 * link_.delay;
    counters_.connections.fetch_add(1);
}

void Relay::receive(Connection& c, Direction& d)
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
    const double at = now();
    double sent = at;
    if (link_.bytesPerSecond > 0) {
        d.linkFree = std::max(d.linkFree, at) + double(got) / link_.bytesPerSecond;
        sent = d.linkFree;
    }
    double due = sent + link_.delay;
    if (&d == &c.down) {
        due = std::max(due, c.firstReplyDue);
        counters_.bytesDown.fetch_add(std::uint64_t(got));
        if (std::exchange(c.spokeSinceReply, false))
            counters_.roundTrips.fetch_add(1);
    } else {
        counters_.bytesUp.fetch_add(std::uint64_t(got));
        c.spokeSinceReply = true;
    }
    // Chunks leave in order: none overtakes the one before it.
    if (!d.held.empty())
        due = std::max(due, d.held.back().due);
    d.held.push_back({due, std::string(buffer, std::size_t(got))});
    d.heldBytes += std::size_t(got);
}

void Relay::pass(Connection& c, Direction& d)
{
    const double at = now();
    while (!d.held.empty() && d.held.front().due <= at) {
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
