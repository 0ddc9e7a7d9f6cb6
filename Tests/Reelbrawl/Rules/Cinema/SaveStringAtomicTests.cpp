// The whole-file writer: folders made, exact bytes, replacement of read-only targets, failures that
// keep the old target, and no half-written target when the writing process is killed or when two
// processes save one file.
#include "Cinema/RBLSaveStringAtomic.h"

#include "Core/FileUtil.h"
#include "Core/Json.h"
#include "Core/JsonWriter.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace
{
// Each test runs in its own new folder under /tmp, held in Dir. Googletest builds a fresh fixture
// object per test and calls TearDown even after a failed ASSERT in the body, so whatever a killed
// or failed save leaves behind goes with the folder.
class SaveStringAtomic : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the six X characters in place, so this has to be a writable array and
        // not a pointer to a literal. Made points into it, which is why the name is copied into
        // Dir before the array goes out of scope.
        char Pattern[] = "/tmp/rbl-atomic-test-XXXXXX";
        const char* Made = mkdtemp(Pattern);
        ASSERT_NE(Made, nullptr);
        Dir = Made;
    }
    void TearDown() override { FFileUtil::DeleteDirectory(Dir, true); }

    std::string Read(const std::string& Path) const
    {
        // Text starts empty and the outcome of the load isn't checked, so callers notice a failed
        // read through their comparison of the content.
        std::string Text;
        FFileUtil::LoadFileToString(Path, Text);
        return Text;
    }

    std::string Dir;
};

TEST_F(SaveStringAtomic, MakesMissingFoldersAndLeavesNoTemporaryFile)
{
    // Neither folder level exists yet. The text mixes CR LF and a tab so that any newline
    // translation would show.
    const std::string Path = Dir + "/Runs/20260101_120000_42/run.json";
    ASSERT_TRUE(RBLSaveStringAtomic(Path, "{\r\n\t\"version\": 1\r\n}"));
    EXPECT_EQ(Read(Path), "{\r\n\t\"version\": 1\r\n}");
    // An exact listing, not just a check that run.json exists, catches a temporary file left
    // beside it.
    EXPECT_EQ(FFileUtil::ListFiles(Dir + "/Runs/20260101_120000_42"), std::vector<std::string>{"run.json"});
}

TEST_F(SaveStringAtomic, EmptyTextGivesAnEmptyFile)
{
    const std::string Path = Dir + "/latest.txt";
    // Saving "old" first means the size of 0 must come from replacing three bytes, not from a file
    // that was never there.
    ASSERT_TRUE(RBLSaveStringAtomic(Path, "old"));
    ASSERT_TRUE(RBLSaveStringAtomic(Path, ""));
    EXPECT_EQ(FFileUtil::FileSize(Path), 0);
}

TEST_F(SaveStringAtomic, WritesUtf8BytesWithoutByteOrderMark)
{
    const std::string Path = Dir + "/prompts.txt";
    // The escapes spell characters of two, three and four UTF-8 bytes, 14 bytes in all with the
    // plain letters and spaces, whatever encoding the compiler assumes for the source.
    const std::string Text = "Caf\xC3\xA9 \xE2\x98\x85 \xF0\x9F\x8E\xAC";
    ASSERT_TRUE(RBLSaveStringAtomic(Path, Text));
    const std::string Back = Read(Path);
    EXPECT_EQ(Back, Text);
    EXPECT_EQ(Back.size(), Text.size());
    EXPECT_NE(Back.substr(0, 3), "\xEF\xBB\xBF");
}

TEST_F(SaveStringAtomic, ReplacesAReadOnlyTargetWithoutKeepingItsMode)
{
    const std::string Path = Dir + "/film.json";
    ASSERT_TRUE(FFileUtil::SaveStringToFile(Path, "old text"));
    // Root may open even a 0444 file for writing, so the text check alone wouldn't prove a
    // replacement. The owner write bit checked at the end does: writing in place would have kept
    // 0444.
    ASSERT_EQ(chmod(Path.c_str(), 0444), 0);
    ASSERT_TRUE(RBLSaveStringAtomic(Path, "new text"));
    EXPECT_EQ(Read(Path), "new text");
    struct stat Info;
    ASSERT_EQ(stat(Path.c_str(), &Info), 0);
    EXPECT_NE(Info.st_mode & S_IWUSR, 0u);
}

TEST_F(SaveStringAtomic, LeavesLeftoversOfEarlierSavesAlone)
{
    // What an older build or a killed save left at the old temporary name neither blocks the save
    // nor is written through.
    const std::string Path = Dir + "/job.json";
    ASSERT_TRUE(FFileUtil::SaveStringToFile(Path + ".tmp", "half wri"));
    ASSERT_EQ(chmod((Path + ".tmp").c_str(), 0444), 0);
    // A folder at this name can't be opened as a file, so a writer that tried it would have to
    // move on to another name.
    ASSERT_TRUE(FFileUtil::MakeDirectory(Path + ".tmp-0"));
    ASSERT_TRUE(RBLSaveStringAtomic(Path, "whole"));
    EXPECT_EQ(Read(Path), "whole");
    EXPECT_EQ(Read(Path + ".tmp"), "half wri");
}

TEST_F(SaveStringAtomic, FailedWriteKeepsTheTargetAndLeavesNoTemporaryFile)
{
    // A file size limit makes the write fail for any user (root included).
    const std::string Path = Dir + "/run.json";
    ASSERT_TRUE(FFileUtil::SaveStringToFile(Path, "previous"));
    struct sigaction Ignore = {};
    struct sigaction Old = {};
    // The default action of SIGXFSZ ends the process. With the signal ignored, the write that
    // passes the limit returns an error instead, which the saver can report.
    Ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(sigaction(SIGXFSZ, &Ignore, &Old), 0);
    rlimit Limit = {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &Limit), 0);
    // Only the soft limit drops to 4 bytes. Keeping the hard limit lets the process raise it again
    // without privileges. The new text has 28 bytes, so it can't fit.
    const rlimit Small = {4, Limit.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &Small), 0);
    const bool bSaved = RBLSaveStringAtomic(Path, "next, longer than four bytes");
    // The limit covers every file this process writes, so it is lifted before any expectation can
    // print or write a report.
    setrlimit(RLIMIT_FSIZE, &Limit);
    sigaction(SIGXFSZ, &Old, nullptr);

    EXPECT_FALSE(bSaved);
    EXPECT_EQ(Read(Path), "previous");
    EXPECT_EQ(FFileUtil::ListFiles(Dir), std::vector<std::string>{"run.json"});
}

TEST_F(SaveStringAtomic, TwoProcessesSavingOneProfileNeverShowATornFile)
{
    // Two game processes save one studio profile over and over; every read in between is one of
    // the two documents, whole.
    const std::string Path = Dir + "/Studio/profile.json";
    // Two thousand entries make the document long enough for reads to overlap saves. The values
    // run from 11 to 2010 in one text and from 22222 to 24221 in the other, so their lengths
    // differ too.
    auto Profile = [](int Points)
    {
        FJson Root = FJson::object();
        Root["version"] = 1;
        Root["points"] = Points;
        FJson Bests = FJson::object();
        for (int I = 0; I < 2000; ++I)
        {
            Bests[std::to_string(100000 + I) + "/0"] = Points + I;
        }
        Root["bests"] = std::move(Bests);
        return FJsonWriter::WritePretty(Root);
    };
    const std::string A = Profile(11);
    const std::string B = Profile(22222);
    // The target exists before the writers start, so no read can find it missing for that reason.
    ASSERT_TRUE(RBLSaveStringAtomic(Path, A));

    pid_t Writers[2] = {};
    for (int W = 0; W < 2; ++W)
    {
        Writers[W] = fork();
        ASSERT_GE(Writers[W], 0);
        if (Writers[W] == 0)
        {
            // The child must never leave this loop, or it would run the rest of the test as a
            // second copy. It ends through SIGKILL.
            for (;;)
            {
                RBLSaveStringAtomic(Path, W == 0 ? A : B);
            }
        }
    }
    int Reads = 0;
    int Torn = 0;
    timespec Start{};
    clock_gettime(CLOCK_MONOTONIC, &Start);
    for (;;)
    {
        timespec Now{};
        clock_gettime(CLOCK_MONOTONIC, &Now);
        // Whole seconds are compared, so a start at 0.9 and a check at 2.0 count as two. The
        // second condition guarantees 200 reads on a slow machine.
        if (Now.tv_sec - Start.tv_sec >= 2 && Reads >= 200)
        {
            break;
        }
        const std::string Text = Read(Path);
        FJson Root;
        if ((Text != A && Text != B) || !FJsonUtil::ParseObject(Text, Root))
        {
            ++Torn;
        }
        ++Reads;
    }
    for (const pid_t Writer : Writers)
    {
        kill(Writer, SIGKILL);
        // Waiting reaps the child and makes sure it no longer creates files while TearDown deletes
        // the folder.
        waitpid(Writer, nullptr, 0);
    }
    EXPECT_EQ(Torn, 0) << "of " << Reads << " reads";
}

TEST_F(SaveStringAtomic, FolderThatCannotBeMadeFails)
{
    ASSERT_TRUE(FFileUtil::SaveStringToFile(Dir + "/Blocked", "a file"));
    // Blocked is a file, so no folder of that name can be made to hold run.json.
    EXPECT_FALSE(RBLSaveStringAtomic(Dir + "/Blocked/run.json", "text"));
    EXPECT_FALSE(RBLSaveStringAtomic("", "text"));
}

TEST_F(SaveStringAtomic, KilledWriterLeavesTheOldOrTheNewTextWhole)
{
    const std::string Path = Dir + "/latest.txt";
    // Large texts so a kill often lands inside a write.
    const std::string A(256 * 1024, 'a');
    // The texts differ in letter and length, so a mixture or a cut-off text equals neither.
    const std::string B(300 * 1024, 'b');
    ASSERT_TRUE(RBLSaveStringAtomic(Path, A));

    // The fixed seed repeats the same delays of 0 to 4 ms on each run, though where a kill lands
    // still depends on scheduling.
    std::mt19937 Random(1234);
    std::uniform_int_distribution<long> Delay(0, 4000000); // ns
    for (int Round = 0; Round < 40; ++Round)
    {
        const pid_t Child = fork();
        ASSERT_GE(Child, 0);
        if (Child == 0)
        {
            for (int I = 0;; ++I)
            {
                // The first save writes B over the A already in place, so even an early kill can
                // fall on a real change.
                RBLSaveStringAtomic(Path, (I % 2) ? A : B);
            }
        }
        const timespec Wait{0, Delay(Random)};
        nanosleep(&Wait, nullptr);
        kill(Child, SIGKILL);
        int Status = 0;
        // The child must be gone before the read, so the text compared is what the kill left. It
        // also means a failed ASSERT below leaves no writer running.
        waitpid(Child, &Status, 0);

        const std::string Now = Read(Path);
        ASSERT_TRUE(Now == A || Now == B) << "round " << Round << ": " << Now.size() << " bytes";
    }
}
} // namespace
