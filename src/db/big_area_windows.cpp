#include "big_area.h"

#include <windows.h>

#include <cstring>
#include <new>

// Windows cannot move pages to a bigger range: growing copies, which doubling keeps to a few times
// a buffer's size in all. Areas are committed up front but take memory only where written; a trim
// decommits the tail and keeps its addresses reserved until the release. Large pages need a
// privilege that ordinary accounts lack, so none are asked for.
namespace big_area {

std::size_t pageSize()
{
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwPageSize;
}

char* map(std::size_t bytes)
{
    void* area = VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (!area)
        throw std::bad_alloc();
    return static_cast<char*>(area);
}

char* grow(char* area, std::size_t old, std::size_t bytes)
{
    char* fresh = map(bytes);
    std::memcpy(fresh, area, old);
    release(area, old);
    return fresh;
}

void trim(char* area, std::size_t old, std::size_t kept) { VirtualFree(area + kept, old - kept, MEM_DECOMMIT); }

void release(char* area, std::size_t) { VirtualFree(area, 0, MEM_RELEASE); }

} // namespace big_area
