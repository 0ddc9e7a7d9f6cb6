#pragma once

#include <cstdint>
#include <string_view>

// zlib's CRC-32 (the IEEE polynomial, reflected; "123456789" gives 0xCBF43926). Pass the previous
// result as Crc to continue over more data.
struct FCrc
{
    static uint32_t Crc32(const void* Data, size_t Size, uint32_t Crc = 0);
    static uint32_t Crc32Text(std::string_view Text, uint32_t Crc = 0) { return Crc32(Text.data(), Text.size(), Crc); }
};
