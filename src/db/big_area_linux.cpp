/*
 * Implements big areas as anonymous private mappings: map creates one, grow remaps it without
 * copying, trim and release unmap. Areas of at least kHugePage start on a 2 MB boundary and are
 * advised for huge pages when mapped and after every grow.
 */
#include "big_area.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <new>

namespace {

std::size_t roundUp(std::size_t n, std::size_t unit) { return (n + unit - 1) / unit * unit; }

void adviseHuge(char* area, std::size_t bytes)
{
    if (bytes >= big_area::kHugePage)
        madvise(area, bytes, MADV_HUGEPAGE);
}

} // namespace

namespace big_area {

std::size_t pageSize() { return std::size_t(sysconf(_SC_PAGESIZE)); }

char* map(std::size_t bytes)
{
    const bool huge = bytes >= kHugePage;
    // For huge pages, map one more and unmap what lies before and after the aligned part.
    const std::size_t slack = huge ? kHugePage : 0;
    void* mapped = mmap(nullptr, bytes + slack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    char* start = static_cast<char*>(mapped);
    if (!huge)
        return start;
    // With a 2 MB slack, a mapping at 0x7f0000123000 rounds up to 0x7f0000200000: 0xdd000 bytes
    // before it and 0x123000 after aligned + bytes are unmapped, leaving exactly bytes.
    char* aligned = reinterpret_cast<char*>(roundUp(reinterpret_cast<std::uintptr_t>(start), kHugePage));
    if (aligned > start)
        munmap(start, std::size_t(aligned - start));
    if (start + slack > aligned)
        munmap(aligned + bytes, std::size_t(start + slack - aligned));
    adviseHuge(aligned, bytes);
    return aligned;
}

char* grow(char* area, std::size_t old, std::size_t bytes)
{
    // The kernel moves the pages over: nothing is copied or touched again.
    void* grown = mremap(area, old, bytes, MREMAP_MAYMOVE);
    if (grown == MAP_FAILED)
        throw std::bad_alloc();
    adviseHuge(static_cast<char*>(grown), bytes);
    return static_cast<char*>(grown);
}

void trim(char* area, std::size_t old, std::size_t kept) { munmap(area + kept, old - kept); }

void release(char* area, std::size_t bytes) { munmap(area, bytes); }

} // namespace big_area
