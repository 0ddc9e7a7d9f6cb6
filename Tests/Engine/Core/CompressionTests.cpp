#include <gtest/gtest.h>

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
