#pragma once

#include <atomic>
#include <cstdint>
#include <string>

// What the network stand-in (sql_relay) has carried, in a file it maps for any process to read.
struct RelayCounters {
    std::atomic<std::uint64_t> bytesUp{0};   // client to server
    std::atomic<std::uint64_t> bytesDown{0}; // server to client
    std::atomic<std::uint64_t> roundTrips{0};
    std::atomic<std::uint64_t> connections{0};
};

// The counters at one moment, for differences over a step.
struct RelayReading {
    double bytesUp = 0, bytesDown = 0, roundTrips = 0, connections = 0;
};

// The counters of the relay that writes `path`; all zero when there is none.
RelayReading ReadRelay(const std::string& path);
