#include "Core/Crc.h"

#include <libdeflate.h>

uint32_t FCrc::Crc32(const void* Data, size_t Size, uint32_t Crc)
{
    // zlib's CRC-32, computed by libdeflate (folded with carry-less multiplies where the CPU has them).
    return Size == 0 ? Crc : libdeflate_crc32(Crc, Data, Size);
}
