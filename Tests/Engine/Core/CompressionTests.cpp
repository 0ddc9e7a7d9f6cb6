/*
 * These tests check CRC-32 and the zlib-format compressor and inflaters against known values,
 * against each other and against zlib itself. Compress and CompressParallel both write a two-byte
 * header, deflate data and a big-endian Adler-32. The parallel writer cuts the input into slices
 * and can report their packed sizes, which UncompressSlices needs to inflate the slices
 * separately. Generated data with fixed seeds keeps the runs repeatable. Many cases preset the
 * output vector, because what a failed call leaves in it is part of the contract: inflaters empty
 * it, parallel writers leave it unchanged.
 */
#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <functional>
#include <numeric>
#include <sstream>

#include <zlib.h>

#include "Core/Compression.h"
#include "Core/Crc.h"

TEST(Crc, KnownValues)
{
    // 0xCBF43926 is the published check value of the standard CRC-32 for these nine digits, so it
    // fixes the polynomial, bit order and final inversion together.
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
        // A linear congruential step with a fixed start, so equal sizes give equal bytes and a
        // shorter buffer is a prefix of a longer one.
        State = State * 196314165u + 907633515u;
        // Compressible: a small alphabet with runs.
        Data[I] = static_cast<uint8_t>((State >> 28) < 4 ? 'a' + (State >> 24) % 8 : Data[I ? I - 1 : 0]);
    }
    return Data;
}
} // namespace

TEST(Compression, RoundTripWithKnownSize)
{
    // Zero bytes must also give a stream that inflates back to nothing.
    for (size_t Size : {size_t(0), size_t(1), size_t(1000), size_t(300000)})
    {
        const std::vector<uint8_t> Data = MakeData(Size);
        std::vector<uint8_t> Packed;
        ASSERT_TRUE(FCompression::Compress(Data.data(), Data.size(), Packed)) << Size;
        EXPECT_LE(Packed.size(), FCompression::CompressBound(Size));
        std::vector<uint8_t> Unpacked;
        // UncompressKnownSize takes the exact size and fails on any other, while Uncompress takes
        // the same argument as an upper limit. Both replace what the vector held.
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
    // The old contents make it visible that a failed inflate empties the output instead of leaving
    // stale or partial bytes.
    std::vector<uint8_t> Out = {1, 2, 3};

    // Wrong stated size, either way.
    EXPECT_FALSE(FCompression::UncompressKnownSize(Packed.data(), Packed.size(), Data.size() - 1, Out));
    EXPECT_TRUE(Out.empty());
    EXPECT_FALSE(FCompression::UncompressKnownSize(Packed.data(), Packed.size(), Data.size() + 1, Out));
    // Above the size limit.
    EXPECT_FALSE(FCompression::Uncompress(Packed.data(), Packed.size(), Data.size() - 1, Out));
    EXPECT_TRUE(FCompression::Uncompress(Packed.data(), Packed.size(), Data.size() + 100, Out));
    // The output is sized to the real data, not to the limit that was allowed.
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
    // Empty input is no stream at all: even the stream for zero bytes has a header and a checksum.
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
        // The trailing arguments are the level, the slice size in bytes and the thread count.
        ASSERT_TRUE(FCompression::CompressParallel(Data.data(), Data.size(), Packed, 1, Slice, 4)) << Size;
        ASSERT_EQ(Packed[2], 7);
        Packed.erase(Packed.begin(), Packed.begin() + 3);
        // Six bytes are the least a stream can carry around its deflate data: two of header and
        // four of Adler-32.
        ASSERT_GE(Packed.size(), 6u);
        // A standard zlib header: deflate, 32 KiB window, a valid check, no dictionary.
        EXPECT_EQ(Packed[0], 0x78);
        // Read as one big-endian number, the two header bytes must be a multiple of 31. At level 1
        // they are 0x78 0x01, which is 30721 = 31 * 991.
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
        // The last argument receives the packed size of each slice, without the header and the
        // checksum.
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
            {
                EXPECT_EQ(Pieces[I].size(), Sizes[I - 1]) << Size;
            }
            Joined.insert(Joined.end(), Pieces[I].begin(), Pieces[I].end());
        }
        EXPECT_EQ(Joined, Whole) << Size;
    }
    // A refused call must leave the caller's pieces as they were, so the vector starts with
    // something to lose.
    std::vector<std::vector<uint8_t>> Kept = {{1, 2}};
    EXPECT_FALSE(FCompression::CompressParallelPieces(nullptr, 10, Kept, 1));
    EXPECT_EQ(Kept, (std::vector<std::vector<uint8_t>>{{1, 2}}));
}

TEST(Compression, ParallelBytesDoNotDependOnTheThreadCount)
{
    const std::vector<uint8_t> Data = MakeData(200000);
    std::vector<uint8_t> OneThread;
    // The slice size stays fixed while the threads vary: the cuts, and with them the bytes, may
    // depend on the slice size but not on how many workers share the slices.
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
    // The phrase of 20000 bytes is longer than the 16384-byte slice used below but shorter than
    // deflate's 32 KiB window, so the previous copy is out of the slice yet still within reach of
    // a match.
    const std::vector<uint8_t> Phrase = MakeData(20000);
    for (int I = 0; I < 30; ++I)
        Data.insert(Data.end(), Phrase.begin(), Phrase.end());
    std::vector<uint8_t> OnePass;
    // A slice as large as the data gives a single slice, which serves as the one-pass reference.
    ASSERT_TRUE(FCompression::CompressParallel(Data.data(), Data.size(), OnePass, 6, Data.size(), 1));
    std::vector<uint8_t> Sliced;
    ASSERT_TRUE(FCompression::CompressParallel(Data.data(), Data.size(), Sliced, 6, 16384, 4));
    // The sliced stream may be at most a quarter larger than the reference.
    EXPECT_LT(Sliced.size(), OnePass.size() * 5 / 4) << OnePass.size();
    std::vector<uint8_t> Unpacked;
    ASSERT_TRUE(FCompression::UncompressKnownSize(Sliced.data(), Sliced.size(), Data.size(), Unpacked));
    EXPECT_EQ(Unpacked, Data);
}

TEST(Compression, ParallelRefusesBadArguments)
{
    const std::vector<uint8_t> Data = MakeData(100);
    std::vector<uint8_t> Out = {1};
    // Level 10 is above what the parallel writer takes, and the refusal must come before anything
    // is appended to the output.
    EXPECT_FALSE(FCompression::CompressParallel(Data.data(), Data.size(), Out, 10));
    EXPECT_EQ(Out, std::vector<uint8_t>{1});
    Out.clear();
    EXPECT_FALSE(FCompression::CompressParallel(Data.data(), Data.size(), Out, -2));
    EXPECT_FALSE(FCompression::CompressParallel(Data.data(), Data.size(), Out, 1, 0));
    EXPECT_FALSE(FCompression::CompressParallel(nullptr, 10, Out, 1));
    // A null pointer is fine when there are no bytes to read, in contrast to the call above that
    // claims ten.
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
        // One size per slice, with the division rounded up: 5 * 4096 + 77 = 20557 bytes give
        // (20557 + 4095) / 4096 = 6 slices.
        ASSERT_EQ(Sizes.size(), (Size + Slice - 1) / Slice);
        // The sum starts at 6 for the two header bytes and the four of the Adler-32, so the slices
        // must account for the rest of the stream exactly.
        EXPECT_EQ(std::accumulate(Sizes.begin(), Sizes.end(), size_t(6)), Packed.size());
        std::vector<uint8_t> Unpacked;
        // The thread count must not affect the result, and 0 is accepted as well as explicit
        // counts.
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

namespace
{
// Gives the stream the first header byte First, with the level flags kept and a valid check.
void SetZlibHeader(std::vector<uint8_t>& Stream, uint8_t First)
{
    Stream[0] = First;
    // Only the two level bits are kept. The old check bits belong to the old first byte and the
    // dictionary bit must stay clear.
    const unsigned Flags = Stream[1] & 0xC0u;
    // Adds what is lacking to the next multiple of 31. With First 0x79 and Flags 0x80 the number
    // is 31104, the remainder 11 and the addition 20, giving 0x94 and 31124 = 31 * 1004. The outer
    // remainder turns an addition of 31 into 0 when the number already fits.
    Stream[1] = static_cast<uint8_t>(Flags + (31 - (First * 256u + Flags) % 31) % 31);
}
} // namespace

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
        // The parameters are the stream, the slice sizes, the slice size in raw bytes and the
        // total raw size. They are references to copies made for the case, so one case cannot
        // spoil the next.
        std::function<void(std::vector<uint8_t>&, std::vector<uint32_t>&, size_t&, size_t&)> Change;
    };
    // The first case keeps the sum of the sizes unchanged, so checking the total alone would not
    // catch it. The header cases further down recompute the check bits where needed, so that the
    // field under test is what is wrong and not the checksum of the header.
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
             // Compress gives a complete zlib stream. Dropping its two header bytes and four
             // checksum bytes leaves raw deflate data that can stand in for the first slice.
             ASSERT_TRUE(FCompression::Compress(Data.data(), Slice, Alone, 6));
             std::vector<uint8_t> Stream(P.begin(), P.begin() + 2);
             Stream.insert(Stream.end(), Alone.begin() + 2, Alone.end() - 4);
             Stream.insert(Stream.end(), P.begin() + 2 + S[0], P.end());
             // The size is updated to match the replacement, so the sizes still add up and the
             // early final block is the remaining fault.
             S[0] = static_cast<uint32_t>(Alone.size() - 6);
             P = Stream;
         }},
        {"a damaged slice", [](std::vector<uint8_t>& P, std::vector<uint32_t>&, size_t&, size_t&) { P[40] ^= 0x55; }},
        {"the Adler-32", [](std::vector<uint8_t>& P, std::vector<uint32_t>&, size_t&, size_t&) { P.back() ^= 1; }},
        {"no slice size", [](std::vector<uint8_t>&, std::vector<uint32_t>&, size_t& B, size_t&) { B = 0; }},
        {"no raw bytes", [](std::vector<uint8_t>&, std::vector<uint32_t>&, size_t&, size_t& R) { R = 0; }},
        {"no slices", [](std::vector<uint8_t>&, std::vector<uint32_t>& S, size_t&, size_t&) { S.clear(); }},
        {"a method other than deflate",
         [](std::vector<uint8_t>& P, std::vector<uint32_t>&, size_t&, size_t&) { SetZlibHeader(P, 0x79); }},
        {"a window larger than 32 KiB",
         [](std::vector<uint8_t>& P, std::vector<uint32_t>&, size_t&, size_t&) { SetZlibHeader(P, 0x88); }},
        {"a header check one off", [](std::vector<uint8_t>& P, std::vector<uint32_t>&, size_t&, size_t&)
         { P[1] = static_cast<uint8_t>(P[1] + 1); }},
        {"a preset dictionary flag",
         [](std::vector<uint8_t>& P, std::vector<uint32_t>&, size_t&, size_t&)
         {
             // Sets the dictionary bit beside the level bits. The next line recomputes the check
             // bits around it, so the header is consistent and the flag alone is the reason to
             // refuse.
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
        // One old byte shows that a refusal empties the output.
        std::vector<uint8_t> Out{1};
        EXPECT_FALSE(
            FCompression::UncompressSlices(Stream.data(), Stream.size(), SliceSizes, SliceBytes, RawSize, Out));
        EXPECT_TRUE(Out.empty());
    }
}

namespace
{
// Bytes no string match shrinks.
std::vector<uint8_t> MakeNoise(size_t Size, uint32_t Seed)
{
    std::vector<uint8_t> Data(Size);
    // The seed must not be zero: the shifts and XORs below map 0 to 0, and the result would be all
    // zero bytes instead of noise.
    uint32_t State = Seed;
    for (uint8_t& Byte : Data)
    {
        State ^= State << 13;
        State ^= State >> 17;
        State ^= State << 5;
        // Takes the top byte of the state, so each output byte costs one full step of the
        // generator.
        Byte = static_cast<uint8_t>(State >> 24);
    }
    return Data;
}

// What zlib itself writes for Data as one raw deflate stream with the given strategy, wrapped in
// the zlib header and Adler-32 that a one-slice parallel stream carries.
std::vector<uint8_t> ZlibOneSlice(const std::vector<uint8_t>& Data, int Level, int Strategy, uint8_t HeaderFlags)
{
    z_stream Stream{};
    // Negative window bits ask zlib for raw deflate without a header, here with the 32 KiB window,
    // and 9 is the memory level. Both shape the output, and the callers compare byte for byte, so
    // they have to agree with what the parallel writer uses.
    EXPECT_EQ(deflateInit2(&Stream, Level, Z_DEFLATED, -15, 9, Strategy), Z_OK);
    // With room for the worst case, the single deflate call below can finish the stream, which its
    // Z_STREAM_END result confirms.
    std::vector<uint8_t> Out(deflateBound(&Stream, static_cast<uLong>(Data.size())) + 16);
    Stream.next_in = const_cast<Bytef*>(Data.data());
    Stream.avail_in = static_cast<uInt>(Data.size());
    Stream.next_out = Out.data();
    Stream.avail_out = static_cast<uInt>(Out.size());
    EXPECT_EQ(deflate(&Stream, Z_FINISH), Z_STREAM_END);
    Out.resize(Stream.total_out);
    deflateEnd(&Stream);
    // Raw deflate carries no wrapper, so the header goes in front here. The caller supplies the
    // flag byte.
    Out.insert(Out.begin(), {0x78, HeaderFlags});
    const uLong Adler = adler32(adler32(0, nullptr, 0), Data.data(), static_cast<uInt>(Data.size()));
    // The Adler-32 is stored with its most significant byte first, as the zlib format requires.
    for (const int Shift : {24, 16, 8, 0})
        Out.push_back(static_cast<uint8_t>(Adler >> Shift));
    return Out;
}
} // namespace

TEST(Compression, ParallelHeaderGivesTheLevelAsZlibWritesIt)
{
    const std::vector<uint8_t> Data = MakeData(10000);
    // The top two bits of the flag byte tell just four groups of levels apart: 0 and 1, 2 to 5, 6,
    // and 7 to 9. The table takes the edges of each group, and -1 must fall in with 6.
    struct FCase
    {
        int Level;
        uint8_t Flags;
    } const Cases[] = {{-1, 0x9C}, {0, 0x01}, {1, 0x01}, {2, 0x5E}, {5, 0x5E}, {6, 0x9C}, {7, 0xDA}, {9, 0xDA}};
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Level);
        std::vector<uint8_t> Packed;
        ASSERT_TRUE(FCompression::CompressParallel(Data.data(), Data.size(), Packed, Case.Level, 4096, 2));
        ASSERT_GE(Packed.size(), 6u);
        EXPECT_EQ(Packed[0], 0x78);
        EXPECT_EQ(Packed[1], Case.Flags);
        // zlib's own one-pass stream at that level starts the same way.
        std::vector<uint8_t> Reference(compressBound(static_cast<uLong>(Data.size())));
        uLongf ReferenceSize = static_cast<uLongf>(Reference.size());
        ASSERT_EQ(compress2(Reference.data(), &ReferenceSize, Data.data(), static_cast<uLong>(Data.size()),
                            Case.Level < 0 ? Z_DEFAULT_COMPRESSION : Case.Level),
                  Z_OK);
        EXPECT_EQ(Reference[1], Case.Flags);
        std::vector<uint8_t> Unpacked;
        ASSERT_TRUE(FCompression::UncompressKnownSize(Packed.data(), Packed.size(), Data.size(), Unpacked));
        EXPECT_EQ(Unpacked, Data);
    }
}

TEST(Compression, LevelZeroStoresAndTheDefaultIsLevelSix)
{
    const std::vector<uint8_t> Text = MakeData(50000);
    // Data this repetitive separates the levels clearly: storing makes it larger than the input,
    // while level 6 must get it below half.
    std::vector<uint8_t> Stored;
    std::vector<uint8_t> Six;
    std::vector<uint8_t> Default;
    ASSERT_TRUE(FCompression::Compress(Text.data(), Text.size(), Stored, 0));
    ASSERT_TRUE(FCompression::Compress(Text.data(), Text.size(), Six, 6));
    ASSERT_TRUE(FCompression::Compress(Text.data(), Text.size(), Default));
    // Stored blocks: the bytes themselves plus their framing.
    EXPECT_GT(Stored.size(), Text.size());
    EXPECT_LT(Six.size(), Text.size() / 2);
    EXPECT_EQ(Default, Six);
    // The parallel writer too: level 0 stores, -1 is zlib's default (6).
    std::vector<uint8_t> ParallelStored;
    std::vector<uint8_t> ParallelSix;
    std::vector<uint8_t> ParallelDefault;
    ASSERT_TRUE(FCompression::CompressParallel(Text.data(), Text.size(), ParallelStored, 0, 8192, 2));
    ASSERT_TRUE(FCompression::CompressParallel(Text.data(), Text.size(), ParallelSix, 6, 8192, 2));
    ASSERT_TRUE(FCompression::CompressParallel(Text.data(), Text.size(), ParallelDefault, -1, 8192, 2));
    EXPECT_GT(ParallelStored.size(), Text.size());
    EXPECT_EQ(ParallelDefault, ParallelSix);
    std::vector<uint8_t> Unpacked;
    ASSERT_TRUE(FCompression::Uncompress(ParallelStored.data(), ParallelStored.size(), Text.size(), Unpacked));
    EXPECT_EQ(Unpacked, Text);
}

TEST(Compression, LevelsSliceSizesAndNullDataAtTheirLimits)
{
    const std::vector<uint8_t> Data = MakeData(3000);
    // The two writers accept different ranges, so each row states both results. Compress takes
    // levels up to 12 and no slice size, which is why an oversized slice fails only in the
    // parallel writer. Null data is accepted by both when the size is 0.
    struct FCase
    {
        const char* What;
        int Level;
        size_t SliceBytes;
        bool bNull;
        size_t Size;
        bool bCompress;
        bool bParallel;
    } const Cases[] = {
        {"level -2", -2, 4096, false, 3000, false, false},
        {"level -1", -1, 4096, false, 3000, true, true},
        {"level 0", 0, 4096, false, 3000, true, true},
        {"level 9", 9, 4096, false, 3000, true, true},
        {"level 10: libdeflate only", 10, 4096, false, 3000, true, false},
        {"level 12", 12, 4096, false, 3000, true, false},
        {"level 13", 13, 4096, false, 3000, false, false},
        {"a slice of one byte", 1, 1, false, 3000, true, true},
        {"the largest slice zlib can count", 1, size_t(UINT_MAX) / 2, false, 3000, true, true},
        {"a slice a byte larger", 1, size_t(UINT_MAX) / 2 + 1, false, 3000, true, false},
        {"no data, nothing to read", 1, 4096, true, 0, true, true},
        {"no data, one byte to read", 1, 4096, true, 1, false, false},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.What);
        const uint8_t* In = Case.bNull ? nullptr : Data.data();
        std::vector<uint8_t> Out;
        EXPECT_EQ(FCompression::Compress(In, Case.Size, Out, Case.Level), Case.bCompress);
        // The preset byte serves both outcomes: a refusal must leave it alone, and a success
        // appends after it, so the stream is read from offset 1 below.
        std::vector<uint8_t> Parallel = {5};
        EXPECT_EQ(FCompression::CompressParallel(In, Case.Size, Parallel, Case.Level, Case.SliceBytes, 2),
                  Case.bParallel);
        if (!Case.bParallel)
        {
            EXPECT_EQ(Parallel, std::vector<uint8_t>{5});
            continue;
        }
        std::vector<uint8_t> Unpacked;
        ASSERT_TRUE(FCompression::UncompressKnownSize(Parallel.data() + 1, Parallel.size() - 1, Case.Size, Unpacked));
        // The expected bytes come from Data even in the null case, where the size is 0 and the
        // range is empty.
        EXPECT_EQ(Unpacked, std::vector<uint8_t>(Data.begin(), Data.begin() + Case.Size));
    }
}

TEST(Compression, ASliceOfNoiseIsCodedByHuffmanCodesAlone)
{
    // A slice of at least two 64 KiB probes whose string matches barely help is Huffman-coded only,
    // byte for byte as zlib codes it; a shorter slice, or one that matches shrink, takes the
    // default strategy.
    constexpr size_t Probes = 2 * 65536;
    struct FCase
    {
        const char* What;
        std::vector<uint8_t> Data;
        int Level;
        int Strategy;
    };
    // The pair of sizes one byte apart fixes the threshold at exactly 131072 bytes. Level 0 keeps
    // the default strategy even for noise, since stored blocks use no codes.
    const std::vector<FCase> Cases = {
        {"noise of two probes", MakeNoise(Probes, 3), 1, Z_HUFFMAN_ONLY},
        {"noise a byte short of two probes", MakeNoise(Probes - 1, 3), 1, Z_DEFAULT_STRATEGY},
        {"noise at level 6", MakeNoise(Probes + 5000, 4), 6, Z_HUFFMAN_ONLY},
        {"text of two probes", MakeData(Probes), 1, Z_DEFAULT_STRATEGY},
        {"noise stored at level 0", MakeNoise(Probes, 5), 0, Z_DEFAULT_STRATEGY},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.What);
        std::vector<uint8_t> Packed;
        // The slice size equals the data size, so the whole input is one slice and can be compared
        // with a single zlib stream.
        ASSERT_TRUE(FCompression::CompressParallel(Case.Data.data(), Case.Data.size(), Packed, Case.Level,
                                                   Case.Data.size(), 1));
        ASSERT_GE(Packed.size(), 2u);
        // The flag byte is taken from the packed stream itself, so this comparison says nothing
        // about it; the deflate data and the checksum are what is tested.
        EXPECT_EQ(Packed, ZlibOneSlice(Case.Data, Case.Level, Case.Strategy, Packed[1]));
    }
    // Huffman codes alone still shrink bytes that string matches cannot.
    const std::vector<uint8_t> Skewed = [&]
    {
        std::vector<uint8_t> Bytes = MakeNoise(Probes, 9);
        // Bytes that are multiples of 16, about one in 16, keep their value and the others become
        // 0 to 3. The order stays random, so matches find little, but four very common values get
        // short codes.
        for (uint8_t& Byte : Bytes)
            Byte = static_cast<uint8_t>(Byte % 16 == 0 ? Byte : Byte % 4);
        return Bytes;
    }();
    std::vector<uint8_t> Packed;
    ASSERT_TRUE(FCompression::CompressParallel(Skewed.data(), Skewed.size(), Packed, 1, Skewed.size(), 1));
    EXPECT_LT(Packed.size(), Skewed.size() * 3 / 4);
}

TEST(Compression, TheBoundIsNeverBelowZlibsOwn)
{
    // The sizes around 1 << 25 and the one of 3 GiB are only passed to the bound functions, so no
    // buffer of that size is made.
    for (const size_t Size : {size_t(0), size_t(1), size_t(4095), size_t(16384), size_t(1) << 20, size_t(1) << 25,
                              (size_t(1) << 25) + 77, size_t(3) << 30})
    {
        EXPECT_GE(FCompression::CompressBound(Size), compressBound(static_cast<uLong>(Size))) << Size;
    }
    // Incompressible bytes at every level fit in it.
    const std::vector<uint8_t> Noise = MakeNoise(200000, 11);
    for (int Level = 0; Level <= 9; ++Level)
    {
        std::vector<uint8_t> Packed;
        ASSERT_TRUE(FCompression::Compress(Noise.data(), Noise.size(), Packed, Level));
        EXPECT_LE(Packed.size(), FCompression::CompressBound(Noise.size())) << Level;
    }
}

TEST(Compression, AStreamThatFillsTheLimitExactlyMustStillEndWell)
{
    const std::vector<uint8_t> Data = MakeData(50000);
    std::vector<uint8_t> Packed;
    ASSERT_TRUE(FCompression::Compress(Data.data(), Data.size(), Packed, 6));
    struct FCase
    {
        const char* What;
        // Each change touches only the end of the stream, so the deflate data before it still
        // yields all 50000 bytes.
        std::function<void(std::vector<uint8_t>&)> Change;
        bool bReads;
    };
    const std::vector<FCase> Cases = {
        {"whole", [](std::vector<uint8_t>&) {}, true},
        {"its Adler-32 changed", [](std::vector<uint8_t>& P) { P.back() ^= 0x01; }, false},
        {"its Adler-32 cut", [](std::vector<uint8_t>& P) { P.resize(P.size() - 4); }, false},
        {"half its Adler-32 cut", [](std::vector<uint8_t>& P) { P.resize(P.size() - 2); }, false},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.What);
        std::vector<uint8_t> Stream = Packed;
        Case.Change(Stream);
        // The limit is exactly the data's size, so the whole output is filled before the end.
        std::vector<uint8_t> Out{1};
        // An inflater that stopped as soon as the output was full would never look at the Adler-32
        // and would accept the three bad streams.
        EXPECT_EQ(FCompression::Uncompress(Stream.data(), Stream.size(), Data.size(), Out), Case.bReads);
        // Even with all the data already decoded, a bad ending must give back an empty vector and
        // not the unverified bytes.
        EXPECT_EQ(Out, Case.bReads ? Data : std::vector<uint8_t>{});
        Out = {1};
        EXPECT_EQ(FCompression::UncompressKnownSize(Stream.data(), Stream.size(), Data.size(), Out), Case.bReads);
        EXPECT_EQ(Out, Case.bReads ? Data : std::vector<uint8_t>{});
    }
}

TEST(Compression, NoDataIsRefusedByEveryInflater)
{
    std::vector<uint8_t> Out{1};
    EXPECT_FALSE(FCompression::Uncompress(nullptr, 100, 1000, Out));
    EXPECT_TRUE(Out.empty());
    Out = {1};
    EXPECT_FALSE(FCompression::UncompressKnownSize(nullptr, 100, 10, Out));
    EXPECT_TRUE(Out.empty());
    Out = {1};
    // The slice size of 94 is the stated 100 bytes less 6 for the header and checksum, so the
    // sizes agree and the null pointer is what must be refused.
    EXPECT_FALSE(FCompression::UncompressSlices(nullptr, 100, {94}, 4096, 10, Out));
    EXPECT_TRUE(Out.empty());
    const uint8_t Byte = 0x78;
    EXPECT_FALSE(FCompression::Uncompress(&Byte, 0, 1000, Out));
    // An expected size of 0 does not excuse missing input.
    EXPECT_FALSE(FCompression::UncompressKnownSize(&Byte, 0, 0, Out));
}

namespace
{
// The flags /proc/self/smaps gives the mapping that holds Address ("" when none does).
std::string MappingFlagsAt(const void* Address)
{
    std::ifstream Maps("/proc/self/smaps");
    const uintptr_t At = reinterpret_cast<uintptr_t>(Address);
    // Remembers across lines whether the last mapping header covered the address, because the
    // flags come several lines after it.
    bool bInside = false;
    std::string Line;
    while (std::getline(Maps, Line))
    {
        unsigned long long Begin = 0;
        unsigned long long End = 0;
        char Dash = 0;
        std::istringstream Fields(Line);
        // A mapping starts with a line such as "7f00-7f10 r-xp ... 08:01", where the first colon
        // comes after the first space. Detail lines such as "VmFlags: rd wr" have the colon before
        // the space, so the last test keeps them from being taken for headers.
        if (Fields >> std::hex >> Begin >> Dash >> End && Dash == '-' && Line.find(':') > Line.find(' '))
            bInside = At >= Begin && At < End;
        else if (bInside && Line.rfind("VmFlags:", 0) == 0)
            return Line + " ";
    }
    return "";
}
} // namespace

TEST(Compression, LargeInflateTargetsAskForHugePages)
{
    // Fresh memory costs a fault per 4 KiB page on first touch; a buffer of two 2 MiB pages or more
    // asks for huge pages for the whole ones inside it.
    if (!std::ifstream("/sys/kernel/mm/transparent_hugepage/enabled"))
        GTEST_SKIP() << "this kernel has no transparent huge pages";
    constexpr size_t Huge = size_t(2) << 20;
    struct FCase
    {
        size_t Size;
        bool bAdvised;
    } const Cases[] = {{2 * Huge - 1, false}, {2 * Huge, true}, {5 * Huge + 77, true}};
    // The first two sizes differ by one byte and fix the threshold at exactly 4 MiB.
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Size);
        // Zeros pack into very little, so the input stays cheap while the inflated buffer has the
        // size under test.
        const std::vector<uint8_t> Data(Case.Size, 0);
        std::vector<uint8_t> Packed;
        ASSERT_TRUE(FCompression::Compress(Data.data(), Data.size(), Packed, 1));
        std::vector<uint8_t> Out;
        ASSERT_TRUE(FCompression::UncompressKnownSize(Packed.data(), Packed.size(), Case.Size, Out));
        // The first whole huge page inside the buffer.
        const uintptr_t First = (reinterpret_cast<uintptr_t>(Out.data()) + Huge - 1) & ~(Huge - 1);
        // Rounding up skips at most 2 MiB less one byte, so a buffer of 4 MiB holds a whole huge
        // page wherever it starts. The smaller buffer need only contain the address itself.
        ASSERT_LT(First + (Case.bAdvised ? Huge : 0), reinterpret_cast<uintptr_t>(Out.data()) + Out.size());
        const std::string Flags = MappingFlagsAt(reinterpret_cast<const void*>(First));
        ASSERT_FALSE(Flags.empty());
        // The kernel lists "hg" for a mapping that was advised to use huge pages. It records the
        // request, so the test does not depend on whether huge pages were actually available.
        EXPECT_EQ(Flags.find(" hg ") != std::string::npos, Case.bAdvised) << Flags;
    }
}
