#pragma once

#include <cstddef>

// Asks the kernel to back a large buffer with huge pages. Fresh memory costs a page fault per 4 KiB
// page on its first touch, which dominates reading a take file of a hundred megabytes (more so on a
// virtual machine); a 2 MiB page takes one. Buffers under a few megabytes are left alone.
void AdviseHugePages(void* Data, size_t Size);

// Reserves Size bytes in a byte container and advises huge pages for its storage before anything
// touches it (zero-filling a resize does).
template <typename ContainerType> void ReserveHuge(ContainerType& Buffer, size_t Size)
{
    Buffer.reserve(Size);
    AdviseHugePages(Buffer.data(), Buffer.capacity());
}
