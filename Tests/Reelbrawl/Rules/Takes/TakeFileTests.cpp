/*
 * The tests fix the layout of a take file and how it behaves when it is damaged, oversized or
 * can't be saved. A file is a 16-byte header and a zlib stream, and a take of several slices adds
 * an index after the stream. SampleBytes makes repeatable takes, U32At and PutU32 read and patch
 * header or index fields, and the encode, decode, write and read functions are checked against
 * each other and against zlib streams inflated directly. Refused reads must leave the output
 * empty, so those tests start it with some bytes. Disk tests work in a temporary folder made for
 * each test and deleted after it.
 */
#include "Takes/RBLTakeFile.h"

#include "Core/Compression.h"
#include "Core/Crc.h"
#include "Core/FileUtil.h"
#include "Core/Paths.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace
{
class TakeFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Must be a writable array, since mkdtemp replaces the X's in place.
        char Template[] = "/tmp/rbl-takefile-XXXXXX";
        // A fatal failure in SetUp makes the test body be skipped, so no test runs without its
        // folder.
        ASSERT_NE(mkdtemp(Template), nullptr);
        Folder = Template;
    }
    void TearDown() override { FFileUtil::DeleteDirectory(Folder, true); }

    std::string PathOf(const char* Name) const { return Folder + "/" + Name; }

    std::string Folder;
};

// The same size and seed give the same bytes, because the standard fixes the sequence of mt19937.
// Stretches of 64 alternate: bytes 0 to 63 are 0, 64 to 127 are noise, 128 to 191 are 2, and so
// on, with the run value wrapping at 256.
std::vector<uint8_t> SampleBytes(size_t Size, uint32_t Seed)
{
    std::mt19937 Random(Seed);
    std::vector<uint8_t> Bytes(Size);
    for (size_t I = 0; I < Size; ++I)
    {
        // Runs and noise, as a take payload has.
        Bytes[I] = (I / 64) % 2 == 0 ? static_cast<uint8_t>(I / 64) : static_cast<uint8_t>(Random());
    }
    return Bytes;
}

// Reads little-endian whatever the machine's order. It doesn't check the range, so At + 4 must not
// pass the end.
uint32_t U32At(const std::vector<uint8_t>& Bytes, size_t At)
{
    return uint32_t(Bytes[At]) | uint32_t(Bytes[At + 1]) << 8 | uint32_t(Bytes[At + 2]) << 16 |
           uint32_t(Bytes[At + 3]) << 24;
}

// The inverse of U32At. It overwrites four bytes that must already be there and doesn't grow the
// vector.
void PutU32(std::vector<uint8_t>& Bytes, size_t At, uint32_t Value)
{
    for (int I = 0; I < 4; ++I)
    {
        Bytes[At + I] = static_cast<uint8_t>(Value >> (8 * I));
    }
}
} // namespace

TEST_F(TakeFile, HeaderNamesTheFormatSizesAndChecksum)
{
    const std::vector<uint8_t> Bytes = SampleBytes(5000, 1);
    std::vector<uint8_t> Image;
    ASSERT_TRUE(RBLEncodeTakeFile(Bytes, Image));
    ASSERT_GT(Image.size(), 16u);
    // "RBL2" read as one number with "R" most significant: the file begins "2LBR".
    EXPECT_EQ(std::string(Image.begin(), Image.begin() + 4), "2LBR");
    EXPECT_EQ(U32At(Image, 0), 0x52424C32u);
    // The header's four fields are the magic at 0, the raw size at 4, the CRC-32 of the raw bytes
    // at 8 and the size of all that follows the header at 12.
    EXPECT_EQ(U32At(Image, 4), 5000u);
    EXPECT_EQ(U32At(Image, 8), FCrc::Crc32(Bytes.data(), Bytes.size()));
    EXPECT_EQ(U32At(Image, 12), Image.size() - 16);
    // The standard check value of CRC-32. Without it the checksum test would compare FCrc only
    // with itself and pass for any polynomial.
    EXPECT_EQ(FCrc::Crc32Text("123456789"), 0xCBF43926u);
    // The payload is a plain zlib stream of the bytes.
    std::vector<uint8_t> Inflated;
    ASSERT_TRUE(FCompression::UncompressKnownSize(Image.data() + 16, Image.size() - 16, Bytes.size(), Inflated));
    EXPECT_EQ(Inflated, Bytes);
}

TEST_F(TakeFile, WritesAndReadsBackTheSameBytes)
{
    // 70000 is more than 16 bits can count, and 1 << 20 is exactly one slice. Each pass after the
    // first replaces the file of the pass before.
    for (const size_t Size : {size_t(1), size_t(17), size_t(70000), size_t(1) << 20})
    {
        SCOPED_TRACE(Size);
        const std::vector<uint8_t> Bytes = SampleBytes(Size, static_cast<uint32_t>(Size));
        // The test doesn't create the Takes folder, so writing has to.
        const std::string Path = PathOf("Takes/Scene01.rbltake");
        ASSERT_TRUE(RBLWriteTakeFile(Path, Bytes));
        // The data goes through a neighbouring .tmp file, which must be gone after a successful
        // save.
        EXPECT_FALSE(FFileUtil::FileExists(Path + ".tmp"));
        std::vector<uint8_t> Read;
        ASSERT_TRUE(RBLReadTakeFile(Path, Read));
        EXPECT_EQ(Read, Bytes);
    }
}

TEST_F(TakeFile, OneByteTakeIsTheHeaderAndOneZlibStream)
{
    const std::vector<uint8_t> Bytes{0x5A};
    const std::string Path = PathOf("Scene02.rbltake");
    ASSERT_TRUE(RBLWriteTakeFile(Path, Bytes));
    // After the header, nothing but one zlib stream (header, deflate data, Adler-32) of that byte.
    std::vector<uint8_t> Image;
    ASSERT_TRUE(FFileUtil::LoadFileToBytes(Path, Image));
    // A zlib stream spends 2 bytes on its header and 4 on its Adler-32, so with any deflate data
    // the file is longer than 22 bytes.
    ASSERT_GT(Image.size(), 16u + 6u);
    std::vector<uint8_t> Inflated;
    ASSERT_TRUE(FCompression::Uncompress(Image.data() + 16, Image.size() - 16, 1, Inflated));
    EXPECT_EQ(Inflated, Bytes);
    // The file ends with the stream's Adler-32 of the byte, big-endian: (1 + 0x5A) twice.
    EXPECT_EQ(std::vector<uint8_t>(Image.end() - 4, Image.end()), (std::vector<uint8_t>{0x00, 0x5B, 0x00, 0x5B}));
    std::vector<uint8_t> Read;
    ASSERT_TRUE(RBLReadTakeFile(Path, Read));
    EXPECT_EQ(Read, Bytes);
}

TEST_F(TakeFile, DamagedImagesAreRefusedWithNothingRead)
{
    const std::vector<uint8_t> Bytes = SampleBytes(3000, 7);
    std::vector<uint8_t> Good;
    ASSERT_TRUE(RBLEncodeTakeFile(Bytes, Good));
    const size_t N = Good.size();

    struct FCase
    {
        const char* What;
        std::function<void(std::vector<uint8_t>&)> Damage;
    };
    // Each case damages its own copy of a good image. 0x18000001 is one above the size limit, and
    // 0xFFFFFFF0 is -16 if taken as signed. An appended or cut byte leaves the size field at 12 in
    // disagreement with the real length.
    const std::vector<FCase> Cases = {
        {"magic", [](std::vector<uint8_t>& I) { I[0] ^= 0x01; }},
        {"magic in reading order RBL2",
         [](std::vector<uint8_t>& I) { I[0] = 'R', I[1] = 'B', I[2] = 'L', I[3] = '2'; }},
        {"raw size one more", [](std::vector<uint8_t>& I) { PutU32(I, 4, U32At(I, 4) + 1); }},
        {"raw size one less", [](std::vector<uint8_t>& I) { PutU32(I, 4, U32At(I, 4) - 1); }},
        {"raw size 0", [](std::vector<uint8_t>& I) { PutU32(I, 4, 0); }},
        {"raw size above the limit", [](std::vector<uint8_t>& I) { PutU32(I, 4, 0x18000001u); }},
        {"raw size negative", [](std::vector<uint8_t>& I) { PutU32(I, 4, 0xFFFFFFF0u); }},
        {"checksum", [](std::vector<uint8_t>& I) { I[9] ^= 0x40; }},
        {"compressed size", [](std::vector<uint8_t>& I) { PutU32(I, 12, U32At(I, 12) - 1); }},
        {"first payload byte", [](std::vector<uint8_t>& I) { I[16] ^= 0x01; }},
        {"a payload byte in the middle", [N](std::vector<uint8_t>& I) { I[16 + (N - 16) / 2] ^= 0x10; }},
        {"last payload byte", [N](std::vector<uint8_t>& I) { I[N - 1] ^= 0x80; }},
        {"a byte appended", [](std::vector<uint8_t>& I) { I.push_back(0); }},
        {"last byte cut", [](std::vector<uint8_t>& I) { I.pop_back(); }},
        {"payload cut, sizes kept consistent",
         [](std::vector<uint8_t>& I)
         {
             // The size field is rewritten to match the shorter image, so the refusal has to come
             // from the stream or the checksum.
             I.resize(I.size() - 8);
             PutU32(I, 12, static_cast<uint32_t>(I.size() - 16));
         }},
        {"header only, compressed size 0",
         [](std::vector<uint8_t>& I)
         {
             // With no payload and a matching size of 0, the header is consistent in itself but
             // promises 3000 raw bytes.
             I.resize(16);
             PutU32(I, 12, 0);
         }},
        {"shorter than the header", [](std::vector<uint8_t>& I) { I.resize(15); }},
        {"empty", [](std::vector<uint8_t>& I) { I.clear(); }},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.What);
        std::vector<uint8_t> Image = Good;
        Case.Damage(Image);
        std::vector<uint8_t> Out{1, 2, 3};
        EXPECT_FALSE(RBLDecodeTakeFile(Image.data(), Image.size(), Out));
        EXPECT_TRUE(Out.empty());

        // The same through a file on disk.
        const std::string Path = PathOf("Damaged.rbltake");
        ASSERT_TRUE(FFileUtil::SaveBytesToFile(Path, Image));
        // Filled again, since the decode before it emptied the vector and an untouched one would
        // pass unnoticed.
        Out = {1, 2, 3};
        EXPECT_FALSE(RBLReadTakeFile(Path, Out));
        EXPECT_TRUE(Out.empty());
    }
    std::vector<uint8_t> Out;
    // The undamaged image still decodes, which shows that the refusals above come from the damage.
    EXPECT_TRUE(RBLDecodeTakeFile(Good.data(), Good.size(), Out));
}

TEST_F(TakeFile, MissingFileIsRefused)
{
    std::vector<uint8_t> Out{9};
    EXPECT_FALSE(RBLReadTakeFile(PathOf("None.rbltake"), Out));
    EXPECT_TRUE(Out.empty());
}

TEST_F(TakeFile, NothingIsWrittenForAnEmptyTake)
{
    const std::string Path = PathOf("Empty.rbltake");
    EXPECT_FALSE(RBLWriteTakeFile(Path, {}));
    EXPECT_FALSE(FFileUtil::Exists(Path));
    EXPECT_FALSE(FFileUtil::Exists(Path + ".tmp"));
    std::vector<uint8_t> Image{1};
    // Encoding refuses an empty take too, and clears what the output held.
    EXPECT_FALSE(RBLEncodeTakeFile({}, Image));
    EXPECT_TRUE(Image.empty());
}

TEST_F(TakeFile, WritingReplacesAReadOnlyTakeFile)
{
    const std::string Path = PathOf("Scene03.rbltake");
    // Exit codes of the steps: 0 when the read-only file was replaced.
    const auto Steps = [&Path]
    {
        // Mode 0444 stops the file from being opened for writing, but replacing it by a rename
        // needs write permission on the folder alone. A writer that opened the target in place
        // would end with 2.
        if (!RBLWriteTakeFile(Path, SampleBytes(100, 1)) || chmod(Path.c_str(), 0444) != 0)
            return 1;
        const std::vector<uint8_t> Newer = SampleBytes(200, 2);
        if (!RBLWriteTakeFile(Path, Newer))
            return 2;
        std::vector<uint8_t> Read;
        if (!RBLReadTakeFile(Path, Read))
            return 3;
        // Results go back as a number, not as gtest checks, because the steps may run in a forked
        // child whose recorded failures would be lost with it.
        return Read == Newer ? 0 : 4;
    };
    if (geteuid() != 0)
    {
        EXPECT_EQ(Steps(), 0);
        return;
    }
    // Permission bits do not bind root, who would write through the file: run the steps as an
    // unprivileged user in a child.
    ASSERT_EQ(chown(Folder.c_str(), 65534, 65534), 0);
    const pid_t Child = fork();
    ASSERT_GE(Child, 0);
    if (Child == 0)
    {
        // The group has to go first: once the user is no longer root, the process may not change
        // its group. 100 lies outside the codes of Steps, so a failure here can be told apart.
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(100);
        // _exit ends the child at once, so it neither runs on into the remaining tests nor flushes
        // output buffers copied from the parent.
        _exit(Steps());
    }
    int Status = 0;
    ASSERT_EQ(waitpid(Child, &Status, 0), Child);
    // The exit code has a meaning only if the child exited by itself and was not ended by a
    // signal.
    ASSERT_TRUE(WIFEXITED(Status));
    EXPECT_EQ(WEXITSTATUS(Status), 0);
}

TEST_F(TakeFile, AFileWrittenByZlibBeforeStillReads)
{
    // Written by the zlib writer the game used before libdeflate (level 6): bytes i * 37 + i / 128,
    // then a line repeated 40 times.
    std::vector<uint8_t> Expected;
    for (int I = 0; I < 20000; ++I)
    {
        // The sum wraps to one byte: for I = 128 it is 4736 + 1 = 4737, which leaves 129. The
        // formula and the line below must stay in step with the stored file, 20000 + 40 * 24 =
        // 20960 bytes in all.
        Expected.push_back(static_cast<uint8_t>(I * 37 + (I >> 7)));
    }
    for (int I = 0; I < 40; ++I)
    {
        const std::string Line = "RBL take written by zlib";
        Expected.insert(Expected.end(), Line.begin(), Line.end());
    }
    std::vector<uint8_t> Read;
    ASSERT_TRUE(RBLReadTakeFile(std::string(RBL_TEST_DIR) + "/Fixtures/ZlibWritten.rbltake", Read));
    EXPECT_EQ(Read, Expected);
    // Written again now, it reads back the same.
    const std::string Path = PathOf("Rewritten.rbltake");
    ASSERT_TRUE(RBLWriteTakeFile(Path, Expected));
    ASSERT_TRUE(RBLReadTakeFile(Path, Read));
    EXPECT_EQ(Read, Expected);
}

TEST_F(TakeFile, AFailedSaveLeavesTheTargetAsItWas)
{
    const std::string Path = PathOf("Scene04.rbltake");
    const std::vector<uint8_t> Older = SampleBytes(100, 3);
    ASSERT_TRUE(RBLWriteTakeFile(Path, Older));
    // A file size limit below the image makes the write fail (for root too).
    struct sigaction Ignore = {};
    struct sigaction Old = {};
    // By default SIGXFSZ ends the process when a write passes the size limit. Ignored, it lets the
    // write fail with an error that the save can report.
    Ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(sigaction(SIGXFSZ, &Ignore, &Old), 0);
    rlimit Limit = {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &Limit), 0);
    // Lowers the soft limit and keeps the hard one, since an unprivileged process could not raise
    // that again. At 20 bytes there is room for the 16-byte header but not for the whole image.
    const rlimit Small = {20, Limit.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &Small), 0);
    // The result is kept and checked after the limit and the signal handler are back, because both
    // hold for the whole process and would also affect test output sent to a file.
    const bool bSaved = RBLWriteTakeFile(Path, SampleBytes(100, 4));
    setrlimit(RLIMIT_FSIZE, &Limit);
    sigaction(SIGXFSZ, &Old, nullptr);
    EXPECT_FALSE(bSaved);
    // The target is the sole file left, so the failed save also removed its temporary file.
    EXPECT_EQ(FFileUtil::ListFiles(FPaths::GetPath(Path)), std::vector<std::string>{"Scene04.rbltake"});
    std::vector<uint8_t> Read;
    ASSERT_TRUE(RBLReadTakeFile(Path, Read));
    EXPECT_EQ(Read, Older);
}

namespace
{
// A take of several slices (1 MiB each) and its file image.
struct FSlicedTake
{
    // 2.5 MiB and 1000 bytes are 2622440 bytes: two full slices of 1048576 and a last one of
    // 525288. The short last slice covers the case where the raw size isn't a multiple of the
    // slice size.
    std::vector<uint8_t> Bytes = SampleBytes((size_t(5) << 20) / 2 + 1000, 11);
    std::vector<uint8_t> Image;
    // EXPECT is used because the fatal ASSERT forms return from the function, which a constructor
    // doesn't allow.
    FSlicedTake() { EXPECT_TRUE(RBLEncodeTakeFile(Bytes, Image)); }
};
} // namespace

TEST_F(TakeFile, ALargeTakeIsOneZlibStreamFollowedByItsSliceIndex)
{
    const FSlicedTake Take;
    const std::vector<uint8_t>& Image = Take.Image;
    ASSERT_GT(Image.size(), 16u + 32u);
    // The size field covers the stream and the index together.
    EXPECT_EQ(U32At(Image, 12), Image.size() - 16);
    // The index ends the file: three slices, each of 1 MiB raw, and its magic "RBLS".
    EXPECT_EQ(U32At(Image, Image.size() - 4), 0x52424C53u);
    EXPECT_EQ(U32At(Image, Image.size() - 12), 3u);
    EXPECT_EQ(U32At(Image, Image.size() - 16), 1u << 20);
    // Three compressed slice sizes of 4 bytes, then 16 bytes holding the raw slice size, the slice
    // count, the checksum and the magic: 28 in all.
    const size_t IndexBytes = 3 * 4 + 16;
    // The checksum covers the first 20 bytes of the index and leaves out itself and the magic.
    EXPECT_EQ(FCrc::Crc32(Image.data() + Image.size() - IndexBytes, IndexBytes - 8), U32At(Image, Image.size() - 8));
    // The slice sizes count deflate data alone, so the sum starts with the 2-byte zlib header and
    // the 4-byte Adler-32.
    size_t Stream = 6;
    for (size_t I = 0; I < 3; ++I)
    {
        Stream += U32At(Image, Image.size() - IndexBytes + 4 * I);
    }
    EXPECT_EQ(16 + Stream + IndexBytes, Image.size());
    // A zlib reader inflates the stream before the index to the take's bytes.
    std::vector<uint8_t> Inflated;
    ASSERT_TRUE(FCompression::Uncompress(Image.data() + 16, Stream, Take.Bytes.size(), Inflated));
    EXPECT_EQ(Inflated, Take.Bytes);
    std::vector<uint8_t> Read;
    ASSERT_TRUE(RBLDecodeTakeFile(Image.data(), Image.size(), Read));
    EXPECT_EQ(Read, Take.Bytes);
}

TEST_F(TakeFile, ALargeTakeIsWrittenAsItsImage)
{
    // The file is written piece by piece, never joined in memory: its bytes are the image's.
    const FSlicedTake Take;
    const std::string Path = PathOf("Takes/Scene02.rbltake");
    ASSERT_TRUE(RBLWriteTakeFile(Path, Take.Bytes));
    std::vector<uint8_t> File;
    ASSERT_TRUE(FFileUtil::LoadFileToBytes(Path, File));
    // Equality also needs compression to be repeatable, since the image and the file come from two
    // separate runs over the same bytes.
    EXPECT_EQ(File, Take.Image);
}

TEST_F(TakeFile, ALargeTakeWrittenBeforeTheIndexStillReads)
{
    // The writer before the index: slices primed with the data before them, one stream, nothing after it.
    const FSlicedTake Take;
    // Keeps 16 bytes free for the header. The compressed data is added behind them, and the header
    // is filled in afterwards because its last field needs the final size.
    std::vector<uint8_t> Image(16);
    ASSERT_TRUE(FCompression::CompressParallel(Take.Bytes.data(), Take.Bytes.size(), Image, 1, size_t(1) << 20));
    PutU32(Image, 0, 0x52424C32u);
    PutU32(Image, 4, static_cast<uint32_t>(Take.Bytes.size()));
    PutU32(Image, 8, FCrc::Crc32(Take.Bytes.data(), Take.Bytes.size()));
    PutU32(Image, 12, static_cast<uint32_t>(Image.size() - 16));
    const std::string Path = PathOf("Before.rbltake");
    ASSERT_TRUE(FFileUtil::SaveBytesToFile(Path, Image));
    std::vector<uint8_t> Read;
    ASSERT_TRUE(RBLReadTakeFile(Path, Read));
    EXPECT_EQ(Read, Take.Bytes);
}

TEST_F(TakeFile, ADamagedIndexFallsBackToTheWholeStreamAndDamagedSlicesAreRefused)
{
    const FSlicedTake Take;
    const size_t N = Take.Image.size();
    const size_t IndexAt = N - (3 * 4 + 16);
    struct FCase
    {
        const char* What;
        size_t At;
        bool bReads;
    };
    // Numbers are little-endian, so N - 1 is the top byte of the magic, N - 7 lies in the
    // checksum, N - 12 is the low byte of the count and IndexAt + 5 is in the second slice's size.
    // Damage to the index leaves the stream whole, and the take still reads. Damage from offset 16
    // up to IndexAt hits the stream itself, which no other way of reading can make up for.
    const FCase Cases[] = {
        {"index magic", N - 1, true},          {"index checksum", N - 7, true},
        {"slice count", N - 12, true},         {"raw slice size", N - 15, true},
        {"a slice's size", IndexAt + 5, true}, {"the stream's Adler-32", IndexAt - 1, false},
        {"the first slice", 16 + 100, false},  {"the last slice", IndexAt - 50, false},
        {"the zlib header", 16, false},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.What);
        std::vector<uint8_t> Image = Take.Image;
        // XOR with a value other than 0 is sure to change the byte: the slice count 3, for
        // example, becomes 39.
        Image[Case.At] ^= 0x24;
        std::vector<uint8_t> Read{1};
        EXPECT_EQ(RBLDecodeTakeFile(Image.data(), Image.size(), Read), Case.bReads);
        EXPECT_EQ(Read, Case.bReads ? Take.Bytes : std::vector<uint8_t>{});
    }
}

TEST_F(TakeFile, NoImageIsRefused)
{
    std::vector<uint8_t> Out{1};
    // The claimed size of 100 is longer than a header, so the null pointer itself has to be the
    // reason for the refusal.
    EXPECT_FALSE(RBLDecodeTakeFile(nullptr, 100, Out));
    EXPECT_TRUE(Out.empty());
}

TEST_F(TakeFile, TheSizeLimitHoldsForTheRawBytesAndTheFile)
{
    // 402653184 bytes, which is 384 MiB.
    constexpr size_t Limit = 0x18000000;
    // A take of exactly the limit writes and reads back; one byte more is never written.
    std::vector<uint8_t> Bytes(Limit, 0);
    Bytes[12345] = 7;
    {
        // The inner scope frees the image and the decoded copy, which is as large as the take,
        // before the next large buffers are made.
        std::vector<uint8_t> Image;
        ASSERT_TRUE(RBLEncodeTakeFile(Bytes, Image));
        std::vector<uint8_t> Read;
        ASSERT_TRUE(RBLDecodeTakeFile(Image.data(), Image.size(), Read));
        EXPECT_TRUE(Read == Bytes);
    }
    Bytes.push_back(0);
    std::vector<uint8_t> Image{1};
    EXPECT_FALSE(RBLEncodeTakeFile(Bytes, Image));
    EXPECT_TRUE(Image.empty());
    // Nor is such a file read, however well made.
    Image.assign(16, 0);
    // The encoder refuses this take, so the image is put together by hand: stream first, then a
    // header whose sizes and checksum all agree. That leaves the raw size as the reason to refuse
    // it.
    ASSERT_TRUE(FCompression::CompressParallel(Bytes.data(), Bytes.size(), Image, 1, size_t(16) << 20));
    PutU32(Image, 0, 0x52424C32u);
    PutU32(Image, 4, static_cast<uint32_t>(Limit + 1));
    PutU32(Image, 8, FCrc::Crc32(Bytes.data(), Bytes.size()));
    // Swapping with an empty vector gives the memory back, where clear would keep it reserved. It
    // has to come after the checksum, the last use of the bytes.
    std::vector<uint8_t>().swap(Bytes);
    PutU32(Image, 12, static_cast<uint32_t>(Image.size() - 16));
    std::vector<uint8_t> Read{1};
    EXPECT_FALSE(RBLDecodeTakeFile(Image.data(), Image.size(), Read));
    EXPECT_TRUE(Read.empty());

    // A file of exactly the limit reads (what follows the stream is not read); one byte more is
    // refused before it is read. The files are sparse: their zeros take no disk.
    const std::vector<uint8_t> Small = SampleBytes(1000, 5);
    std::vector<uint8_t> SmallImage;
    ASSERT_TRUE(RBLEncodeTakeFile(Small, SmallImage));
    for (const size_t FileSize : {Limit, Limit + 1})
    {
        SCOPED_TRACE(FileSize);
        std::vector<uint8_t> Head = SmallImage;
        // The size field is set to match the padded length. Otherwise the file would be refused
        // for the mismatch, as the image with a byte appended is, and not for its size.
        PutU32(Head, 12, static_cast<uint32_t>(FileSize - 16));
        const std::string Path = PathOf("Padded.rbltake");
        ASSERT_TRUE(FFileUtil::SaveBytesToFile(Path, Head));
        // truncate lengthens the file here, and the added part reads as zeros.
        ASSERT_EQ(truncate(Path.c_str(), static_cast<off_t>(FileSize)), 0);
        Read = {1};
        EXPECT_EQ(RBLReadTakeFile(Path, Read), FileSize == Limit);
        EXPECT_EQ(Read, FileSize == Limit ? Small : std::vector<uint8_t>{});
        // The same image in memory.
        if (FileSize == Limit + 1)
        {
            // In memory the padding is real: this allocates the full 384 MiB and one byte, filled
            // with zeros.
            Head.resize(FileSize);
            Read = {1};
            EXPECT_FALSE(RBLDecodeTakeFile(Head.data(), Head.size(), Read));
            EXPECT_TRUE(Read.empty());
        }
    }
}
