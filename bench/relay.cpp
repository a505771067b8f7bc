// The benchmark's network stand-in (see relay.h), in a process of its own:
//
//   sql_relay --listen ADDR --upstream ADDR --stats FILE [--delay-ms D] [--mbit M]
//
// It listens on ADDR:3306 and relays every connection to the upstream's port 3306, holding each
// chunk of bytes for D milliseconds in each direction and, with --mbit, letting each direction of
// a connection carry at most M megabits a second.
//
// FILE holds the relay's counters (RelayCounters), updated as bytes pass, for any process to read.
// It prints "ready" once it listens, and runs until it is sent SIGTERM or SIGINT.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#include "relay.h"

namespace {

std::atomic<bool> stopping{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

int listenOn(const std::string& address)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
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

RelayCounters& mapCounters(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ftruncate(fd, sizeof(RelayCounters)) != 0)
        throw std::runtime_error("cannot make " + path);
    void* shared = mmap(nullptr, sizeof(RelayCounters), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (shared == MAP_FAILED)
        throw std::runtime_error("cannot map " + path);
    return *new (shared) RelayCounters{};
}

} // namespace

int main(int argc, char** argv)
{
    std::string listen, upstream, stats;
    RelayLink link;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i], value = argv[i + 1];
        if (name == "--listen")
            listen = value;
        else if (name == "--upstream")
            upstream = value;
        else if (name == "--stats")
            stats = value;
        else if (name == "--delay-ms")
            link.delay = std::stod(value) / 1e3;
        else if (name == "--mbit")
            link.bytesPerSecond = std::stod(value) * 1e6 / 8;
    }
    if (listen.empty() || upstream.empty() || stats.empty()) {
        std::fprintf(stderr, "usage: sql_relay --listen ADDR --upstream ADDR --stats FILE [--delay-ms D] [--mbit M]\n");
        return 2;
    }
    std::signal(SIGTERM, [](int) { stopping = true; });
    std::signal(SIGINT, [](int) { stopping = true; });
    std::signal(SIGPIPE, SIG_IGN);
    try {
        Relay relay(listenOn(listen), upstream, link, mapCounters(stats));
        std::printf("ready\n");
        std::fflush(stdout);
        relay.run(stopping);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "sql_relay: %s\n", error.what());
        return 1;
    }
    return 0;
}
