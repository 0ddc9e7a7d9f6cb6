#include "Core/Compression.h"

#include <algorithm>
#include <climits>

#include <libdeflate.h>
#include <zlib.h>

namespace
{
// zlib counts in uInt; feed large buffers in slices.
constexpr size_t MaxSlice = static_cast<size_t>(UINT_MAX) / 2;
} // namespace

size_t FCompression::CompressBound(size_t Size)
{
    // compressBound's formula plus the per-slice block overhead for buffers above MaxSlice.
    return Size + (Size >> 12) + (Size >> 14) + (Size >> 25) + 13 + 5 * (Size / MaxSlice + 1);
}

bool FCompression::Compress(const void* Data, size_t Size, std::vector<uint8_t>& Out, int Level)
{
    Out.clear();
    if (Level < -1 || Level > 12 || (!Data && Size > 0))
        return false;
    // libdeflate writes the same zlib stream several times faster than zlib itself.
    libdeflate_compressor* Compressor = libdeflate_alloc_compressor(Level < 0 ? 6 : Level);
    if (!Compressor)
        return false;
    const uint8_t Empty = 0;
    Out.resize(std::max(libdeflate_zlib_compress_bound(Compressor, Size), CompressBound(Size)));
    const size_t Written = libdeflate_zlib_compress(Compressor, Data ? Data : &Empty, Size, Out.data(), Out.size());
    libdeflate_free_compressor(Compressor);
    if (Written == 0)
    {
        Out.clear();
        return false;
    }
    Out.resize(Written);
    return true;
}

bool FCompression::Uncompress(const void* Data, size_t Size, size_t MaxSize, std::vector<uint8_t>& Out)
{
    Out.clear();
    if (!Data || Size == 0)
        return false;
    z_stream Stream{};
    if (inflateInit(&Stream) != Z_OK)
        return false;
    const uint8_t* In = static_cast<const uint8_t*>(Data);
    size_t InDone = 0;
    size_t OutDone = 0;
    int Result = Z_OK;
    Out.resize(std::min(MaxSize, std::max<size_t>(Size * 4, 4096)));
    while (Result == Z_OK)
    {
        if (OutDone == Out.size())
        {
            if (Out.size() >= MaxSize)
            {
                // Full: only a stream that ends right here fits. Probe with one spare byte.
                uint8_t Spare = 0;
                Stream.next_in = const_cast<Bytef*>(In + InDone);
                Stream.avail_in = static_cast<uInt>(std::min(Size - InDone, MaxSlice));
                Stream.next_out = &Spare;
                Stream.avail_out = 1;
                const uInt Before = Stream.avail_in;
                Result = inflate(&Stream, Z_NO_FLUSH);
                InDone += Before - Stream.avail_in;
                if (Result == Z_STREAM_END && Stream.avail_out == 1)
                    break;
                Result = Z_MEM_ERROR;
                break;
            }
            Out.resize(std::min(MaxSize, Out.size() * 2));
        }
        const size_t InSlice = std::min(Size - InDone, MaxSlice);
        const size_t OutSlice = std::min(Out.size() - OutDone, MaxSlice);
        Stream.next_in = const_cast<Bytef*>(In + InDone);
        Stream.avail_in = static_cast<uInt>(InSlice);
        Stream.next_out = Out.data() + OutDone;
        Stream.avail_out = static_cast<uInt>(OutSlice);
        Result = inflate(&Stream, Z_NO_FLUSH);
        InDone += InSlice - Stream.avail_in;
        OutDone += OutSlice - Stream.avail_out;
        if (Result == Z_BUF_ERROR)
        {
            // No progress possible: either the input ran out (truncated) or the output is full.
            if (InDone == Size)
                break;
            Result = Z_OK;
        }
    }
    inflateEnd(&Stream);
    if (Result != Z_STREAM_END)
    {
        Out.clear();
        return false;
    }
    Out.resize(OutDone);
    return true;
}

bool FCompression::UncompressKnownSize(const void* Data, size_t Size, size_t UncompressedSize,
                                       std::vector<uint8_t>& Out)
{
    Out.clear();
    if (!Data || Size == 0)
        return false;
    libdeflate_decompressor* Decompressor = libdeflate_alloc_decompressor();
    if (!Decompressor)
        return false;
    Out.resize(UncompressedSize);
    uint8_t Spare = 0;
    // Without an actual-size output the stream must fill the buffer exactly.
    const libdeflate_result Result = libdeflate_zlib_decompress(
        Decompressor, Data, Size, UncompressedSize > 0 ? Out.data() : &Spare, UncompressedSize, nullptr);
    libdeflate_free_decompressor(Decompressor);
    if (Result != LIBDEFLATE_SUCCESS)
    {
        Out.clear();
        return false;
    }
    return true;
}
