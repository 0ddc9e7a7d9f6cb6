/*
 * Writes small bank files into a temporary folder and checks which of them the score bank reader
 * accepts. A bank is a 32-byte header followed by 16-bit samples, and it is taken only if the
 * header, the file size and the tempo asked for all agree. Tempo 0 stands for the freeze bank,
 * which has a fixed length. The last test goes one level up to the load job, which fetches a tempo
 * bank and a freeze bank independently, so that one can fail without the other.
 */
#include "ScoreTestSupport.h"

#include "Score/RBLScoreBank.h"

#include "Core/FileUtil.h"
#include "Core/Paths.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>

namespace
{
std::string Join(const FCoreTestTemp& Dir, const std::string& Name)
{
    return FPaths::Combine(Dir.Get(), Name);
}
} // namespace

TEST(ScoreBank, FrameCountsAndNamesFollowTheTempoTable)
{
    struct FRow
    {
        int32_t Index;
        int32_t Bpm;
        int32_t Frames;
        const char* Name;
    };
    // A tempo bank holds 128 beats at 32,000 frames a second, rounded to the nearest frame. For
    // 144 BPM that is 128 * 60 / 144 * 32000 = 1,706,666.67, so 1,706,667; for 288 it is
    // 853,333.33, so 853,333.
    const FRow Rows[] = {{0, 36, 6826667, "036.rblm"},  {1, 48, 5120000, "048.rblm"},  {2, 72, 3413333, "072.rblm"},
                         {3, 108, 2275556, "108.rblm"}, {4, 144, 1706667, "144.rblm"}, {5, 288, 853333, "288.rblm"}};
    for (const FRow& Row : Rows)
    {
        EXPECT_EQ(RBLScoreTempoBpm(Row.Index), Row.Bpm);
        EXPECT_EQ(RBLScoreBankFrames(Row.Bpm), Row.Frames) << Row.Bpm;
        // The tempo is padded to three digits.
        EXPECT_EQ(RBLScoreBankFileName(Row.Bpm), Row.Name);
    }
    // The freeze bank has no tempo to work from, so its length is fixed at 64,000 frames, two
    // seconds.
    EXPECT_EQ(RBLScoreBankFrames(0), 64000);
    EXPECT_EQ(RBLScoreBankFileName(0), "freeze.rblm");
    // The 144 and 36 BPM banks hold 54,613,344 and 218,453,344 bytes of samples.
    EXPECT_EQ(int64_t(RBLScoreBankFrames(144)) * 32, 54613344);
    EXPECT_EQ(int64_t(RBLScoreBankFrames(36)) * 32, 218453344);
}

TEST(ScoreBank, ReadsASoundFreezeBankFrameMajorStemMajor)
{
    FCoreTestTemp Dir;
    const std::string Path = Join(Dir, "freeze.rblm");
    ASSERT_TRUE(WriteSoundTestBank(Path, 0));
    ASSERT_EQ(FFileUtil::FileSize(Path), 32 + 32 * 64000);

    const FRBLScoreBankPtr Bank = RBLReadScoreBank(Path, 0);
    ASSERT_TRUE(Bank);
    EXPECT_EQ(Bank->SampleRate, 32000);
    EXPECT_EQ(Bank->Frames, 64000);
    EXPECT_EQ(Bank->Bpm, 0);
    ASSERT_EQ(Bank->Samples.size(), size_t(64000) * 16);
    // Sample i of the file is i % 30011 - 15000, stored little-endian in file order.
    for (size_t I : {size_t(0), size_t(1), size_t(17), size_t(30011), size_t(64000 * 16 - 1)})
    {
        // Sample 17 is the second of the second frame, and at 30011 the pattern starts again at
        // -15000. The last index gives 1,023,999 % 30011 - 15000 = -11375 and shows that the data
        // was read to its end.
        EXPECT_EQ(Bank->Samples[I], int16_t(int64_t(I) % 30011 - 15000)) << I;
    }
}

TEST(ScoreBank, ReadsATempoBankOnlyUnderItsOwnTempo)
{
    FCoreTestTemp Dir;
    const std::string Path = Join(Dir, "288.rblm");
    ASSERT_TRUE(WriteSoundTestBank(Path, 288));
    const FRBLScoreBankPtr Bank = RBLReadScoreBank(Path, 288);
    ASSERT_TRUE(Bank);
    EXPECT_EQ(Bank->Bpm, 288);
    EXPECT_EQ(Bank->Frames, 853333);
    // The file is sound; what gets it refused is the tempo the caller asks for.
    EXPECT_FALSE(RBLReadScoreBank(Path, 144));
    EXPECT_FALSE(RBLReadScoreBank(Path, 0));
}

TEST(ScoreBank, RefusesEveryBrokenFreezeBank)
{
    struct FCase
    {
        const char* What;
        // Each case spoils one thing in a sound bank. The second argument counts the sample bytes
        // without the header, so a case can make the file disagree with its own frame count.
        void (*Change)(FTestBankHeader&, int64_t&);
    };
    const FCase Cases[] = {
        {"one byte longer", [](FTestBankHeader&, int64_t& Bytes) { Bytes += 1; }},
        {"one byte shorter", [](FTestBankHeader&, int64_t& Bytes) { Bytes -= 1; }},
        {"one frame shorter", [](FTestBankHeader&, int64_t& Bytes) { Bytes -= 32; }},
        {"header only", [](FTestBankHeader&, int64_t& Bytes) { Bytes = 0; }},
        {"magic", [](FTestBankHeader& H, int64_t&) { H.Magic[3] = 'X'; }},
        {"magic order", [](FTestBankHeader& H, int64_t&) { std::memcpy(H.Magic, "MLBR", 4); }},
        {"version 2", [](FTestBankHeader& H, int64_t&) { H.Version = 2; }},
        {"sample rate 48000", [](FTestBankHeader& H, int64_t&) { H.SampleRate = 48000; }},
        {"stems 7", [](FTestBankHeader& H, int64_t&) { H.Stems = 7; }},
        {"channels 1", [](FTestBankHeader& H, int64_t&) { H.Channels = 1; }},
        {"beats 64", [](FTestBankHeader& H, int64_t&) { H.Beats = 64; }},
        // The freeze bank must say BPM 0 and hold exactly 64,000 frames.
        {"freeze with a tempo", [](FTestBankHeader& H, int64_t&) { H.Bpm = 144; }},
        {"freeze with 64,001 frames",
         [](FTestBankHeader& H, int64_t& Bytes)
         {
             // Frames and bytes change together, so the file agrees with its header and what rules
             // it out is the fixed freeze length. The 63,999 case does the same from below.
             H.Frames = 64001;
             Bytes = int64_t(64001) * 32;
         }},
        {"freeze with 63,999 frames",
         [](FTestBankHeader& H, int64_t& Bytes)
         {
             H.Frames = 63999;
             Bytes = int64_t(63999) * 32;
         }},
    };
    FCoreTestTemp Dir;
    for (const FCase& Case : Cases)
    {
        // Header and size start fresh for each case, so no change carries over to the next. The
        // file itself is written again under the same name.
        FTestBankHeader Header = MakeTestHeader(0);
        int64_t Bytes = int64_t(Header.Frames) * 32;
        Case.Change(Header, Bytes);
        const std::string Path = Join(Dir, "freeze.rblm");
        ASSERT_TRUE(WriteTestBankFile(Path, Header, Bytes));
        EXPECT_FALSE(RBLReadScoreBank(Path, 0)) << Case.What;
    }
    EXPECT_FALSE(RBLReadScoreBank(Join(Dir, "missing.rblm"), 0));
    // Four bytes hold the magic and then the file ends inside the 32-byte header.
    ASSERT_TRUE(FFileUtil::SaveStringToFile(Join(Dir, "short.rblm"), "RBLM"));
    EXPECT_FALSE(RBLReadScoreBank(Join(Dir, "short.rblm"), 0));
}

TEST(ScoreBank, RefusesAFifoOrAFolderInABanksPlaceWithoutWaiting)
{
    // Nobody writes to the FIFO: a blocking open would wait for ever.
    FCoreTestTemp Dir;
    const std::string Fifo = Join(Dir, "freeze.rblm");
    ASSERT_EQ(mkfifo(Fifo.c_str(), 0644), 0);
    EXPECT_FALSE(RBLReadScoreBank(Fifo, 0));
    // A folder has a name and can exist under a bank's path, so finding something there is not
    // enough to accept it.
    ASSERT_TRUE(FFileUtil::MakeDirectory(Join(Dir, "144.rblm")));
    EXPECT_FALSE(RBLReadScoreBank(Join(Dir, "144.rblm"), 144));
}

TEST(ScoreBank, RefusesATempoBankWhoseHeaderNamesAnotherTempo)
{
    // A file named 144.rblm whose header says 288 (with 288's frame count) is refused for 144, and a
    // header saying 144 over 288's frames is refused for 288.
    FCoreTestTemp Dir;
    const std::string Path = Join(Dir, "144.rblm");
    ASSERT_TRUE(WriteSoundTestBank(Path, 288));
    EXPECT_FALSE(RBLReadScoreBank(Path, 144));

    // The header now has 288's 853,333 frames but claims 144, which needs 1,706,667. Asked for
    // 288, the tempo is wrong; asked for 144, the frame count is.
    FTestBankHeader Header = MakeTestHeader(288);
    Header.Bpm = 144;
    ASSERT_TRUE(WriteTestBankFile(Path, Header, int64_t(Header.Frames) * 32));
    EXPECT_FALSE(RBLReadScoreBank(Path, 288));
    EXPECT_FALSE(RBLReadScoreBank(Path, 144));
}

TEST(ScoreBank, LoadJobDeliversTheFreezeBankWhenTheTempoBankFails)
{
    FCoreTestTemp Dir;
    ASSERT_TRUE(WriteSoundTestBank(Join(Dir, "freeze.rblm"), 0));

    // Index 4 is 144 BPM, and no such file is in the folder yet. The result still names the index
    // asked for, so the caller can tell which load failed.
    const FRBLScoreLoadResult WithFreeze = RBLLoadScoreBanks(Dir.Get(), 4, true);
    EXPECT_EQ(WithFreeze.TempoIndex, 4);
    EXPECT_FALSE(WithFreeze.TempoBank);
    ASSERT_TRUE(WithFreeze.FreezeBank);
    EXPECT_EQ(WithFreeze.FreezeBank->Bpm, 0);

    ASSERT_TRUE(WriteSoundTestBank(Join(Dir, "288.rblm"), 288));
    // The freeze bank is on disk here, but the last argument is false, so its slot stays empty.
    const FRBLScoreLoadResult TempoOnly = RBLLoadScoreBanks(Dir.Get(), 5, false);
    EXPECT_EQ(TempoOnly.TempoIndex, 5);
    ASSERT_TRUE(TempoOnly.TempoBank);
    EXPECT_EQ(TempoOnly.TempoBank->Bpm, 288);
    EXPECT_FALSE(TempoOnly.FreezeBank);

    // A broken freeze bank leaves the freeze slot empty and the tempo bank untouched.
    ASSERT_TRUE(FFileUtil::SaveStringToFile(Join(Dir, "freeze.rblm"), "broken"));
    const FRBLScoreLoadResult BrokenFreeze = RBLLoadScoreBanks(Dir.Get(), 5, true);
    EXPECT_TRUE(BrokenFreeze.TempoBank);
    EXPECT_FALSE(BrokenFreeze.FreezeBank);

    // An index outside the tempo table loads no tempo bank.
    EXPECT_FALSE(RBLLoadScoreBanks(Dir.Get(), 6, false).TempoBank);
    EXPECT_FALSE(RBLLoadScoreBanks(Dir.Get(), -1, false).TempoBank);
}
