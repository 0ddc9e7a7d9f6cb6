#include "Core/Crc.h"

#include <algorithm>
#include <climits>

#include <zlib.h>

uint32_t FCrc::Crc32(const void* Data, size_t Size, uint32_t Crc)
{
    const Bytef* Bytes = static_cast<const Bytef*>(Data);
    uLong Value = Crc;
    while (Size > 0)
    {
        const uInt Slice = static_cast<uInt>(std::min<size_t>(Size, UINT_MAX));
        Value = crc32(Value, Bytes, Slice);
        Bytes += Slice;
        Size -= Slice;
    }
    return static_cast<uint32_t>(Value);
}
