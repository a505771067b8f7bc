/*
 * Maps the relay's counter file read-only, copies its four atomics into a RelayReading as doubles,
 * then unmaps it; a file that cannot be opened or mapped gives all zeros.
 */
#include "relay_counters.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "relay.h"

RelayReading ReadRelay(const std::string& path)
{
    RelayReading reading;
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return reading;
    void* shared = mmap(nullptr, sizeof(RelayCounters), PROT_READ, MAP_SHARED, fd, 0);
    // The mapping outlives the descriptor, so closing it here loses nothing.
    close(fd);
    if (shared == MAP_FAILED)
        return reading;
    const auto* counters = static_cast<const RelayCounters*>(shared);
    reading = {double(counters->bytesUp.load()), double(counters->bytesDown.load()),
               double(counters->roundTrips.load()), double(counters->connections.load())};
    munmap(shared, sizeof(RelayCounters));
    return reading;
}
