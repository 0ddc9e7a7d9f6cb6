// The export's frame pipe on its own, feeding small shell programs in place of ffmpeg: frames
// arrive whole and in order, and a pipe that cannot feed its encoder says so.
#include "Takes/RBLFramePipe.h"

#include "Core/FileUtil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
class FramePipe : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Folder = (std::filesystem::temp_directory_path() / ("rbl-framepipe-" + std::to_string(::getpid()))).string();
        FFileUtil::DeleteDirectory(Folder, true);
        ASSERT_TRUE(FFileUtil::MakeDirectory(Folder, true));
    }
    void TearDown() override { FFileUtil::DeleteDirectory(Folder, true); }

    static FChildProcessParams Shell(const std::string& Script)
    {
        FChildProcessParams Params;
        Params.Program = "sh";
        Params.Args = {"-c", Script};
        return Params;
    }
    // A frame of Pixels pixels, every byte Value.
    static std::vector<FColor> Frame(size_t Pixels, uint8_t Value)
    {
        return std::vector<FColor>(Pixels, FColor(Value, Value, Value, Value));
    }

    std::string Folder;
};

TEST_F(FramePipe, FramesReachTheEncoderWholeAndInOrder)
{
    // Frames of 1 MiB, far more than a pipe holds, so the writes of the worker pool overlap unless
    // each waits for the one before.
    const std::string Out = Folder + "/frames.raw";
    constexpr size_t Pixels = 256 * 1024;
    constexpr int Frames = 24;
    FRBLFramePipe Pipe(4);
    ASSERT_TRUE(Pipe.Start(Shell("cat > '" + Out + "'"))) << Pipe.GetError();
    for (int Number = 0; Number < Frames; ++Number)
    {
        Pipe.Write(Frame(Pixels, static_cast<uint8_t>(Number + 1)));
    }
    ASSERT_TRUE(Pipe.Finish(60.0)) << Pipe.GetError();
    EXPECT_EQ(Pipe.GetWritten(), Frames);
    EXPECT_EQ(Pipe.GetExitCode(), 0);
    std::vector<uint8_t> Bytes;
    ASSERT_TRUE(FFileUtil::LoadFileToBytes(Out, Bytes));
    ASSERT_EQ(Bytes.size(), Pixels * sizeof(FColor) * Frames);
    for (int Number = 0; Number < Frames; ++Number)
    {
        const size_t First = static_cast<size_t>(Number) * Pixels * sizeof(FColor);
        size_t Wrong = 0;
        for (size_t At = First; At < First + Pixels * sizeof(FColor); ++At)
        {
            Wrong += Bytes[At] != static_cast<uint8_t>(Number + 1) ? 1 : 0;
        }
        EXPECT_EQ(Wrong, 0u) << "frame " << Number;
    }
}

TEST_F(FramePipe, APipeThatCannotFeedItsEncoderSaysSo)
{
    struct FCase
    {
        const char* What;
        const char* Script;
        int32_t ExitCode;
        const char* Error;
    };
    const FCase Cases[] = {
        {"exits at once", "exit 1", 1, ""},
        {"fails with a message", "cat > /dev/null; printf '  bad frame size\\nmore\\n' >&2; exit 2", 2,
         "bad frame size"},
        {"reads all, exits 0", "cat > /dev/null", 0, nullptr},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.What);
        FRBLFramePipe Pipe(2, 5.0);
        ASSERT_TRUE(Pipe.Start(Shell(Case.Script)));
        if (Case.ExitCode == 1)
        {
            ::usleep(200000); // gone before the first frame
        }
        for (int Number = 0; Number < 3; ++Number)
        {
            Pipe.Write(Frame(64 * 1024, 7));
        }
        const bool bOk = Pipe.Finish(30.0);
        EXPECT_EQ(Pipe.GetExitCode(), Case.ExitCode);
        if (!Case.Error)
        {
            EXPECT_TRUE(bOk);
            EXPECT_EQ(Pipe.GetWritten(), 3);
            // Nothing goes in once the pipe is finished, and it cannot finish twice.
            Pipe.Write(Frame(16, 1));
            EXPECT_TRUE(Pipe.HasFailed());
            EXPECT_FALSE(Pipe.Finish(1.0));
            EXPECT_EQ(Pipe.GetWritten(), 3);
            continue;
        }
        EXPECT_FALSE(bOk);
        EXPECT_TRUE(Pipe.HasFailed());
        EXPECT_EQ(Pipe.GetError(), Case.Error);
    }

    // Never started: a frame is refused and there is nothing to finish.
    FRBLFramePipe Idle(2);
    Idle.Write(Frame(16, 1));
    EXPECT_TRUE(Idle.HasFailed());
    EXPECT_FALSE(Idle.Finish(1.0));
    EXPECT_EQ(Idle.GetWritten(), 0);
    EXPECT_EQ(Idle.GetError(), "") << "no encoder was waited for";
}
} // namespace
