#include <gtest/gtest.h>

#include <functional>
#include <numeric>

#include "Core/Compression.h"
#include "Core/Crc.h"

TEST(Crc, KnownValues)
{
    EXPECT_EQ(FCrc::Crc32Text("123456789"), 0xCBF43926u);
    EXPECT_EQ(FCrc::Crc32Text(""), 0u);
    EXPECT_EQ(FCrc::Crc32Text("The quick brown fox jumps over the lazy dog"), 0x414FA339u);
    // Continuing over a split gives the same value as one pass.
    EXPECT_EQ(FCrc::Crc32Text("6789", FCrc::Crc32Text("12345")), 0xCBF43926u);
}

namespace
{
std::vector<uint8_t> MakeData(size_t Size)
{
    std::vector<uint8_t> Data(Size);
    uint32_t State = 12345;
    for (size_t I = 0; I < Size; ++I)
    {
        State = State * 196314165u + 907633515u;
        // Compressible: a small alphabet with runs.
        Data[I] = static_cast<uint8_t>((State >> 28) < 4 ? 'a' + (State >> 24) % 8 : Data[I ? I - 1 : 0]);
    }
    return Data;
}
} // namespace

TEST(Compression, RoundTripWithKnownSize)
{
    for (size_t Size : {size_t(0), size_t(1), size_t(1000), size_t(300000)})
    {
        const std::vector<uint8_t> Data = MakeData(Size);
        std::vector<uint8_t> Packed;
        ASSERT_TRUE(FCompression::Compress(Data.data(), Data.size(), Packed)) << Size;
        EXPECT_LE(Packed.size(), FCompression::CompressBound(Size));
        std::vector<uint8_t> Unpacked;
        ASSERT_TRUE(FCompression::UncompressKnownSize(Packed.data(), Packed.size(), Size, Unpacked)) << Size;
        EXPECT_EQ(Unpacked, Data);
        ASSERT_TRUE(FCompression::Uncompress(Packed.data(), Packed.size(), Size, Unpacked)) << Size;
        EXPECT_EQ(Unpacked, Data);
    }
}

TEST(Compression, CorruptTruncatedAndOversizedStreamsFail)
{
    const std::vector<uint8_t> Data = MakeData(50000);
    std::vector<uint8_t> Packed;
    ASSERT_TRUE(FCompression::Compress(Data.data(), Data.size(), Packed, 9));
    std::vector<uint8_t> Out = {1, 2, 3};

    // Wrong stated size, either way.
    EXPECT_FALSE(FCompression::UncompressKnownSize(Packed.data(), Packed.size(), Data.size() - 1, Out));
    EXPECT_TRUE(Out.empty());
    EXPECT_FALSE(FCompression::UncompressKnownSize(Packed.data(), Packed.size(), Data.size() + 1, Out));
    // Above the size limit.
    EXPECT_FALSE(FCompression::Uncompress(Packed.data(), Packed.size(), Data.size() - 1, Out));
    EXPECT_TRUE(FCompression::Uncompress(Packed.data(), Packed.size(), Data.size() + 100, Out));
    EXPECT_EQ(Out.size(), Data.size());
    // Truncated.
    EXPECT_FALSE(FCompression::Uncompress(Packed.data(), Packed.size() / 2, Data.size(), Out));
    // Corrupted body and header.
    std::vector<uint8_t> Broken = Packed;
    Broken[Broken.size() / 2] ^= 0xFF;
    Broken[Broken.size() - 2] ^= 0xFF; // the checksum, so any change is caught
    EXPECT_FALSE(FCompression::Uncompress(Broken.data(), Broken.size(), Data.size(), Out));
    const uint8_t Garbage[] = {0x12, 0x34, 0x56, 0x78};
    EXPECT_FALSE(FCompression::Uncompress(Garbage, sizeof(Garbage), 1000, Out));
    EXPECT_FALSE(FCompression::Uncompress(nullptr, 0, 1000, Out));
}

TEST(Compression, ParallelSlicesMakeOneStreamThatBothInflatersRead)
{
    // Sizes around the slice size, with a small slice so a few kilobytes cross several boundaries.
    constexpr size_t Slice = 4096;
    for (const size_t Size : {size_t(0), size_t(1), Slice - 1, Slice, Slice + 1, 5 * Slice + 77, size_t(300000)})
    {
        const std::vector<uint8_t> Data = MakeData(Size);
        // The stream goes after what the buffer held.
        std::vector<uint8_t> Packed = {7, 7, 7};
        ASSERT_TRUE(FCompression::CompressParallel(Data.data(), Data.size(), Packed, 1, Slice, 4)) << Size;
        ASSERT_EQ(Packed[2], 7);
        Packed.erase(Packed.begin(), Packed.begin() + 3);
        ASSERT_GE(Packed.size(), 6u);
        // A standard zlib header: deflate, 32 KiB window, a valid check, no dictionary.
        EXPECT_EQ(Packed[0], 0x78);
        EXPECT_EQ((Packed[0] * 256 + Packed[1]) % 31, 0) << Size;
        EXPECT_EQ(Packed[1] & 0x20, 0);
        std::vector<uint8_t> Unpacked;
        ASSERT_TRUE(FCompression::UncompressKnownSize(Packed.data(), Packed.size(), Size, Unpacked)) << Size;
        EXPECT_EQ(Unpacked, Data);
        ASSERT_TRUE(FCompression::Uncompress(Packed.data(), Packed.size(), Size, Unpacked)) << Size;
        EXPECT_EQ(Unpacked, Data);
        // The stream's checksum covers the whole data: a changed byte of it is caught.
        Packed[Packed.size() - 1] ^= 0x01;
        EXPECT_FALSE(FCompression::UncompressKnownSize(Packed.data(), Packed.size(), Size, Unpacked)) << Size;
    }
}

TEST(Compression, ParallelPiecesJoinedAreTheParallelStream)
{
    constexpr size_t Slice = 4096;
    for (const size_t Size : {size_t(0), size_t(1), Slice, 5 * Slice + 77})
    {
        const std::vector<uint8_t> Data = MakeData(Size);
        std::vector<uint8_t> Whole;
        std::vector<uint32_t> WholeSizes;
        ASSERT_TRUE(FCompression::CompressParallel(Data.data(), Data.size(), Whole, 1, Slice, 3, &WholeSizes));
        std::vector<std::vector<uint8_t>> Pieces;
        std::vector<uint32_t> Sizes;
        ASSERT_TRUE(FCompression::CompressParallelPieces(Data.data(), Data.size(), Pieces, 1, Slice, 3, &Sizes));
        // The header, one piece a slice, the checksum.
        ASSERT_EQ(Pieces.size(), Sizes.size() + 2) << Size;
        EXPECT_EQ(Pieces.front().size(), 2u);
        EXPECT_EQ(Pieces.back().size(), 4u);
        EXPECT_EQ(Sizes, WholeSizes);
        std::vector<uint8_t> Joined;
        for (size_t I = 0; I < Pieces.size(); ++I)
        {
            if (I > 0 && I + 1 < Pieces.size())
                EXPECT_EQ(Pieces[I].size(), Sizes[I - 1]) << Size;
            Joined.insert(Joined.end(), Pieces[I].begin(), Pieces[I].end());
        }
        EXPECT_EQ(Joined, Whole) << Size;
    }
    std::vector<std::vector<uint8_t>> Kept = {{1, 2}};
    EXPECT_FALSE(FCompression::CompressParallelPieces(nullptr, 10, Kept, 1));
    EXPECT_EQ(Kept, (std::vector<std::vector<uint8_t>>{{1, 2}}));
}

TEST(Compression, ParallelBytesDoNotDependOnTheThreadCount)
{
    const std::vector<uint8_t> Data = MakeData(200000);
    std::vector<uint8_t> OneThread;
    ASSERT_TRUE(FCompression::CompressParallel(Data.data(), Data.size(), OneThread, 6, 8192, 1));
    for (const unsigned Threads : {2u, 3u, 8u, 0u})
    {
        std::vector<uint8_t> Packed;
        ASSERT_TRUE(FCompression::CompressParallel(Data.data(), Data.size(), Packed, 6, 8192, Threads));
        EXPECT_EQ(Packed, OneThread) << Threads;
    }
    // The level is written in the header as zlib writes it.
    EXPECT_EQ(OneThread[1], 0x9C);
}

TEST(Compression, PrimedSlicesCompressAlmostAsWellAsOnePass)
{
    // Text that repeats at a distance longer than a slice: each slice only finds its matches in the
    // data before it, so slices that start cold compress far worse.
    std::vector<uint8_t> Data;
    const std::vector<uint8_t> Phrase = MakeData(20000);
    for (int I = 0; I < 30; ++I)
        Data.insert(Data.end(), Phrase.begin(), Phrase.end());
    std::vector<uint8_t> OnePass;
    ASSERT_TRUE(FCompression::CompressParallel(Data.data(), Data.size(), OnePass, 6, Data.size(), 1));
    std::vector<uint8_t> Sliced;
    ASSERT_TRUE(FCompression::CompressParallel(Data.data(), Data.size(), Sliced, 6, 16384, 4));
    EXPECT_LT(Sliced.size(), OnePass.size() * 5 / 4) << OnePass.size();
    std::vector<uint8_t> Unpacked;
    ASSERT_TRUE(FCompression::UncompressKnownSize(Sliced.data(), Sliced.size(), Data.size(), Unpacked));
    EXPECT_EQ(Unpacked, Data);
}

TEST(Compression, ParallelRefusesBadArguments)
{
    const std::vector<uint8_t> Data = MakeData(100);
    std::vector<uint8_t> Out = {1};
    EXPECT_FALSE(FCompression::CompressParallel(Data.data(), Data.size(), Out, 10));
    EXPECT_EQ(Out, std::vector<uint8_t>{1});
    Out.clear();
    EXPECT_FALSE(FCompression::CompressParallel(Data.data(), Data.size(), Out, -2));
    EXPECT_FALSE(FCompression::CompressParallel(Data.data(), Data.size(), Out, 1, 0));
    EXPECT_FALSE(FCompression::CompressParallel(nullptr, 10, Out, 1));
    EXPECT_TRUE(FCompression::CompressParallel(nullptr, 0, Out, 1));
}

TEST(Compression, UnprimedSlicesInflateInParallelAndStayOneStream)
{
    constexpr size_t Slice = 4096;
    for (const size_t Size : {size_t(1), Slice, Slice + 1, 5 * Slice + 77, size_t(300000)})
    {
        SCOPED_TRACE(Size);
        const std::vector<uint8_t> Data = MakeData(Size);
        std::vector<uint8_t> Packed;
        std::vector<uint32_t> Sizes;
        ASSERT_TRUE(FCompression::CompressParallel(Data.data(), Data.size(), Packed, 1, Slice, 4, &Sizes));
        ASSERT_EQ(Sizes.size(), (Size + Slice - 1) / Slice);
        EXPECT_EQ(std::accumulate(Sizes.begin(), Sizes.end(), size_t(6)), Packed.size());
        std::vector<uint8_t> Unpacked;
        for (const unsigned Threads : {1u, 3u, 0u})
        {
            ASSERT_TRUE(
                FCompression::UncompressSlices(Packed.data(), Packed.size(), Sizes, Slice, Size, Unpacked, Threads));
            EXPECT_EQ(Unpacked, Data);
        }
        // Still one standard stream for both whole-stream inflaters.
        ASSERT_TRUE(FCompression::UncompressKnownSize(Packed.data(), Packed.size(), Size, Unpacked));
        EXPECT_EQ(Unpacked, Data);
        ASSERT_TRUE(FCompression::Uncompress(Packed.data(), Packed.size(), Size, Unpacked));
        EXPECT_EQ(Unpacked, Data);
    }
}

TEST(Compression, SlicesThatDoNotFitTheStreamAreRefused)
{
    constexpr size_t Slice = 8192;
    const std::vector<uint8_t> Data = MakeData(5 * Slice + 100);
    std::vector<uint8_t> Packed;
    std::vector<uint32_t> Sizes;
    ASSERT_TRUE(FCompression::CompressParallel(Data.data(), Data.size(), Packed, 6, Slice, 2, &Sizes));
    ASSERT_EQ(Sizes.size(), 6u);

    struct FCase
    {
        const char* What;
        std::function<void(std::vector<uint8_t>&, std::vector<uint32_t>&, size_t&, size_t&)> Change;
    };
    const std::vector<FCase> Cases = {
        {"a slice a byte longer, the next a byte shorter",
         [](std::vector<uint8_t>&, std::vector<uint32_t>& S, size_t&, size_t&) { ++S[1], --S[2]; }},
        {"the sizes one byte short of the stream",
         [](std::vector<uint8_t>&, std::vector<uint32_t>& S, size_t&, size_t&) { --S[5]; }},
        {"a slice missing", [](std::vector<uint8_t>&, std::vector<uint32_t>& S, size_t&, size_t&) { S.pop_back(); }},
        {"another slice size", [](std::vector<uint8_t>&, std::vector<uint32_t>&, size_t& B, size_t&) { B *= 2; }},
        {"a byte fewer raw", [](std::vector<uint8_t>&, std::vector<uint32_t>&, size_t&, size_t& R) { --R; }},
        {"a byte more raw", [](std::vector<uint8_t>&, std::vector<uint32_t>&, size_t&, size_t& R) { ++R; }},
        {"a slice that ends the stream early",
         [&Data](std::vector<uint8_t>& P, std::vector<uint32_t>& S, size_t&, size_t&)
         {
             // The first slice deflated alone, ending in a final block: a whole-stream inflater stops there.
             std::vector<uint8_t> Alone;
             ASSERT_TRUE(FCompression::Compress(Data.data(), Slice, Alone, 6));
             std::vector<uint8_t> Stream(P.begin(), P.begin() + 2);
             Stream.insert(Stream.end(), Alone.begin() + 2, Alone.end() - 4);
             Stream.insert(Stream.end(), P.begin() + 2 + S[0], P.end());
             S[0] = static_cast<uint32_t>(Alone.size() - 6);
             P = Stream;
         }},
        {"a damaged slice", [](std::vector<uint8_t>& P, std::vector<uint32_t>&, size_t&, size_t&) { P[40] ^= 0x55; }},
        {"the Adler-32", [](std::vector<uint8_t>& P, std::vector<uint32_t>&, size_t&, size_t&) { P.back() ^= 1; }},
        {"a preset dictionary flag",
         [](std::vector<uint8_t>& P, std::vector<uint32_t>&, size_t&, size_t&)
         {
             const unsigned Flags = (P[1] & 0xC0u) | 0x20u;
             P[1] = static_cast<uint8_t>(Flags + (31 - (P[0] * 256u + Flags) % 31) % 31);
         }},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.What);
        std::vector<uint8_t> Stream = Packed;
        std::vector<uint32_t> SliceSizes = Sizes;
        size_t SliceBytes = Slice;
        size_t RawSize = Data.size();
        Case.Change(Stream, SliceSizes, SliceBytes, RawSize);
        std::vector<uint8_t> Out{1};
        EXPECT_FALSE(
            FCompression::UncompressSlices(Stream.data(), Stream.size(), SliceSizes, SliceBytes, RawSize, Out));
        EXPECT_TRUE(Out.empty());
    }
}
