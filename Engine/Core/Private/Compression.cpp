#include "Core/Compression.h"

#include "HugePages.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <thread>

#include <libdeflate.h>
#include <zlib.h>

namespace
{
// zlib counts in uInt; feed large buffers in slices.
constexpr size_t MaxSlice = static_cast<size_t>(UINT_MAX) / 2;
// Deflate's window: each parallel slice is primed with this much of the data before it.
constexpr size_t WindowBytes = 32768;
constexpr unsigned MaxThreads = 16;
// Runs Work on this thread and on helper threads, one per hardware thread (or Threads) but no more
// than there are Jobs or MaxThreads; Work takes jobs until none is left.
template <typename WorkType> void RunOnThreads(unsigned Threads, size_t Jobs, const WorkType& Work)
{
    const unsigned Wanted = Threads ? Threads : std::max(1u, std::thread::hardware_concurrency());
    const size_t Helpers = std::min<size_t>({Wanted, MaxThreads, Jobs}) - 1;
    std::vector<std::thread> Pool;
    Pool.reserve(Helpers);
    for (size_t T = 0; T < Helpers; ++T)
        Pool.emplace_back(Work);
    Work();
    for (std::thread& Thread : Pool)
        Thread.join();
}

// A slice's opening bytes, deflated both ways, choose how the slice is coded.
constexpr size_t ProbeBytes = 65536;

// The raw deflate size of Size bytes with the given strategy (0 on failure).
size_t DeflatedSize(const uint8_t* Data, size_t Size, int Level, int Strategy)
{
    z_stream Stream{};
    if (deflateInit2(&Stream, Level, Z_DEFLATED, -15, 9, Strategy) != Z_OK)
        return 0;
    std::vector<uint8_t> Out(deflateBound(&Stream, static_cast<uLong>(Size)));
    Stream.next_in = const_cast<Bytef*>(Data);
    Stream.avail_in = static_cast<uInt>(Size);
    Stream.next_out = Out.data();
    Stream.avail_out = static_cast<uInt>(Out.size());
    const size_t Written = deflate(&Stream, Z_FINISH) == Z_STREAM_END ? Stream.total_out : 0;
    deflateEnd(&Stream);
    return Written;
}

// Data that string matches barely shrink (noise, packed floats) is coded by Huffman codes alone:
// several times faster and within a few per cent of the size.
int SliceStrategy(const uint8_t* Data, size_t Size, int Level)
{
    if (Level == 0 || Size < 2 * ProbeBytes)
        return Z_DEFAULT_STRATEGY;
    const size_t Matched = DeflatedSize(Data, ProbeBytes, Level, Z_DEFAULT_STRATEGY);
    const size_t Literal = DeflatedSize(Data, ProbeBytes, Level, Z_HUFFMAN_ONLY);
    return Matched > 0 && Literal > 0 && Matched * 100 > Literal * 97 ? Z_HUFFMAN_ONLY : Z_DEFAULT_STRATEGY;
}

// One slice as raw deflate data ending on a byte boundary (a sync flush), or ending the stream when
// it is the last; primed with the window before it, or standing alone. Adler is the slice's own
// Adler-32.
bool DeflateSlice(const uint8_t* Data, size_t Begin, size_t End, bool bLast, bool bPrimed, int Level,
                  std::vector<uint8_t>& Out, uLong& Adler)
{
    z_stream Stream{};
    const int Strategy = SliceStrategy(Data + Begin, End - Begin, Level);
    if (deflateInit2(&Stream, Level, Z_DEFLATED, -15, 9, Strategy) != Z_OK)
        return false;
    bool bOk = true;
    if (Begin > 0 && bPrimed)
    {
        const size_t Primed = std::min(Begin, WindowBytes);
        bOk = deflateSetDictionary(&Stream, Data + Begin - Primed, static_cast<uInt>(Primed)) == Z_OK;
    }
    const size_t Size = End - Begin;
    // deflateBound covers one whole-buffer pass; a sync flush adds an empty stored block.
    Out.resize(deflateBound(&Stream, static_cast<uLong>(Size)) + 16);
    Stream.next_in = const_cast<Bytef*>(Data + Begin);
    Stream.avail_in = static_cast<uInt>(Size);
    Stream.next_out = Out.data();
    Stream.avail_out = static_cast<uInt>(Out.size());
    const int Flush = bLast ? Z_FINISH : Z_SYNC_FLUSH;
    const int Result = bOk ? deflate(&Stream, Flush) : Z_STREAM_ERROR;
    bOk = bOk && (bLast ? Result == Z_STREAM_END : Result == Z_OK && Stream.avail_in == 0 && Stream.avail_out > 0);
    Out.resize(bOk ? Out.size() - Stream.avail_out : 0);
    deflateEnd(&Stream);
    Adler = adler32(adler32(0, nullptr, 0), Data + Begin, static_cast<uInt>(Size));
    return bOk;
}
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

bool FCompression::CompressParallelPieces(const void* Data, size_t Size, std::vector<std::vector<uint8_t>>& OutPieces,
                                          int Level, size_t SliceBytes, unsigned Threads,
                                          std::vector<uint32_t>* OutSliceSizes)
{
    if (Level < -1 || Level > 9 || SliceBytes == 0 || SliceBytes > MaxSlice || (!Data && Size > 0))
        return false;
    const int ZLevel = Level < 0 ? Z_DEFAULT_COMPRESSION : Level;
    const uint8_t* In = static_cast<const uint8_t*>(Data);
    const size_t SliceCount = std::max<size_t>(1, (Size + SliceBytes - 1) / SliceBytes);
    // The zlib header, the slices, the Adler-32 of the whole.
    std::vector<std::vector<uint8_t>> Slices(SliceCount + 2);
    std::vector<uLong> Adlers(SliceCount, 1);
    std::atomic<size_t> Next{0};
    std::atomic<bool> bFailed{false};
    const auto Work = [&]
    {
        for (size_t I = Next++; I < SliceCount && !bFailed; I = Next++)
        {
            const size_t Begin = I * SliceBytes;
            const size_t End = std::min(Size, Begin + SliceBytes);
            if (!DeflateSlice(In, Begin, End, I + 1 == SliceCount, !OutSliceSizes, ZLevel, Slices[I + 1], Adlers[I]))
                bFailed = true;
        }
    };
    RunOnThreads(Threads, SliceCount, Work);
    if (bFailed)
        return false;
    if (OutSliceSizes)
    {
        OutSliceSizes->clear();
        for (size_t I = 1; I <= SliceCount; ++I)
        {
            if (Slices[I].size() > UINT32_MAX)
                return false;
            OutSliceSizes->push_back(static_cast<uint32_t>(Slices[I].size()));
        }
    }

    // A 32 KiB window and zlib's level flags.
    const int LevelFlags = ZLevel == Z_DEFAULT_COMPRESSION ? 2 : ZLevel < 2 ? 0 : ZLevel < 6 ? 1 : ZLevel == 6 ? 2 : 3;
    const unsigned Header = (0x78u << 8) | (static_cast<unsigned>(LevelFlags) << 6);
    Slices.front() = {0x78, static_cast<uint8_t>((Header + 31 - Header % 31) & 0xFF)};
    uLong Adler = adler32(0, nullptr, 0);
    for (size_t I = 0; I < SliceCount; ++I)
    {
        const size_t SliceSize = std::min(Size, (I + 1) * SliceBytes) - std::min(Size, I * SliceBytes);
        Adler = adler32_combine(Adler, Adlers[I], static_cast<z_off_t>(SliceSize));
    }
    for (const int Shift : {24, 16, 8, 0})
        Slices.back().push_back(static_cast<uint8_t>(Adler >> Shift));
    OutPieces = std::move(Slices);
    return true;
}

bool FCompression::CompressParallel(const void* Data, size_t Size, std::vector<uint8_t>& Out, int Level,
                                    size_t SliceBytes, unsigned Threads, std::vector<uint32_t>* OutSliceSizes)
{
    std::vector<std::vector<uint8_t>> Pieces;
    if (!CompressParallelPieces(Data, Size, Pieces, Level, SliceBytes, Threads, OutSliceSizes))
        return false;
    size_t Total = Out.size();
    for (const std::vector<uint8_t>& Piece : Pieces)
        Total += Piece.size();
    ReserveHuge(Out, Total);
    for (std::vector<uint8_t>& Piece : Pieces)
    {
        Out.insert(Out.end(), Piece.begin(), Piece.end());
        std::vector<uint8_t>().swap(Piece);
    }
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
    ReserveHuge(Out, UncompressedSize);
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

bool FCompression::UncompressSlices(const void* Data, size_t Size, const std::vector<uint32_t>& SliceSizes,
                                    size_t SliceBytes, size_t UncompressedSize, std::vector<uint8_t>& Out,
                                    unsigned Threads)
{
    Out.clear();
    const uint8_t* In = static_cast<const uint8_t*>(Data);
    if (!In || Size < 6 || SliceSizes.empty() || SliceBytes == 0 || UncompressedSize == 0 ||
        (UncompressedSize - 1) / SliceBytes + 1 != SliceSizes.size())
        return false;
    // A zlib header: deflate, a window of at most 32 KiB, no preset dictionary, a valid check.
    if ((In[0] & 0x0F) != 8 || (In[0] >> 4) > 7 || (In[1] & 0x20) != 0 || (In[0] * 256u + In[1]) % 31 != 0)
        return false;
    std::vector<size_t> Starts(SliceSizes.size());
    size_t At = 2;
    for (size_t I = 0; I < SliceSizes.size(); ++I)
    {
        Starts[I] = At;
        At += SliceSizes[I];
    }
    if (At + 4 != Size)
        return false;
    ReserveHuge(Out, UncompressedSize);
    Out.resize(UncompressedSize);
    std::vector<uint32_t> Adlers(SliceSizes.size(), 1);
    std::atomic<size_t> Next{0};
    std::atomic<bool> bFailed{false};
    const auto Work = [&]
    {
        libdeflate_decompressor* Decompressor = libdeflate_alloc_decompressor();
        if (!Decompressor)
        {
            bFailed = true;
            return;
        }
        std::vector<uint8_t> Ended;
        for (size_t I = Next++; I < SliceSizes.size() && !bFailed; I = Next++)
        {
            const size_t Begin = I * SliceBytes;
            const size_t RawSize = std::min(UncompressedSize, Begin + SliceBytes) - Begin;
            const bool bLast = I + 1 == SliceSizes.size();
            // A slice before the last ends on a byte boundary without a final block: an empty final
            // block after it (fixed codes, just the end code) makes it a whole deflate stream.
            const uint8_t* Slice = In + Starts[I];
            size_t SliceSize = SliceSizes[I];
            if (!bLast)
            {
                Ended.assign(Slice, Slice + SliceSize);
                Ended.push_back(0x03);
                Ended.push_back(0x00);
                Slice = Ended.data();
                SliceSize = Ended.size();
            }
            size_t Read = 0;
            const libdeflate_result Result = libdeflate_deflate_decompress_ex(
                Decompressor, Slice, SliceSize, Out.data() + Begin, RawSize, &Read, nullptr);
            if (Result != LIBDEFLATE_SUCCESS || Read != SliceSize)
            {
                bFailed = true;
                break;
            }
            Adlers[I] = libdeflate_adler32(1, Out.data() + Begin, RawSize);
        }
        libdeflate_free_decompressor(Decompressor);
    };
    RunOnThreads(Threads, SliceSizes.size(), Work);
    uLong Adler = adler32(0, nullptr, 0);
    for (size_t I = 0; I < SliceSizes.size() && !bFailed; ++I)
    {
        const size_t Begin = I * SliceBytes;
        Adler = adler32_combine(Adler, Adlers[I],
                                static_cast<z_off_t>(std::min(UncompressedSize, Begin + SliceBytes) - Begin));
    }
    const uint8_t* Trailer = In + Size - 4;
    const uint32_t Expected = (uint32_t(Trailer[0]) << 24) | (uint32_t(Trailer[1]) << 16) |
                              (uint32_t(Trailer[2]) << 8) | uint32_t(Trailer[3]);
    if (bFailed || Adler != Expected)
    {
        Out.clear();
        return false;
    }
    return true;
}
