#pragma once

#include <cstddef>

// Room for big buffers straight from the system, so that what a shrunk or freed buffer gave back
// leaves the process at once (freed to the heap, it would stay with it). Sizes are whole pages;
// from kHugePage on, areas are aligned to and advised for huge pages where the system has them:
// filling a million-row result in 4 KB pages takes tens of thousands of page faults, which cost
// more than reading its rows. Only the pages written to take memory. Each throws std::bad_alloc
// when the system has no room.
namespace big_area {

inline constexpr std::size_t kHugePage = std::size_t(2) << 20;

std::size_t pageSize();
char* map(std::size_t bytes);
// The bytes of an area, now in one of `bytes` (more than before); it may have moved.
char* grow(char* area, std::size_t old, std::size_t bytes);
// Gives back the pages after the first `kept` bytes (a multiple of the page size).
void trim(char* area, std::size_t old, std::size_t kept);
// `bytes` is the area's size now: as mapped or grown, or as kept by a trim.
void release(char* area, std::size_t bytes);

} // namespace big_area
