#pragma once

#include <string>

// What the network stand-in (sql_relay) has carried: its counters (RelayCounters), kept in a file
// it maps for any process to read, at one moment, for differences over a step.
struct RelayReading {
    double bytesUp = 0, bytesDown = 0, roundTrips = 0, connections = 0;
};

// The counters of the relay that writes `path`; all zero when there is none.
RelayReading ReadRelay(const std::string& path);
