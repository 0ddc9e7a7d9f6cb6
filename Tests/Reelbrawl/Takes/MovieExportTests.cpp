// EXPORT VIDEO end to end, drawn headless and encoded by Debian's ffmpeg: the sound pass, the
// picture pass frame by frame, the encode on a worker and the two movies it leaves.
#include "ExportTakeWorld.h"

#include "SceneFlow/RBLGameMode.h"
#include "Support/HeadlessPictures.h"
#include "Takes/RBLFrameWriter.h"
#include "Takes/RBLTakeCache.h"

#include "Cinema/RBLCinemaPaths.h"

#include "Render/RenderModule.h"

#include "Audio/WaveFile.h"

#include "Core/FileUtil.h"
#include "Core/Paths.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include <unistd.h>

namespace
{
class MovieExport : public THeadlessPictures<FExportTakeTest, 1280, 720>
{
};

double Luma(const FColor& C)
{
    return 0.299 * C.R + 0.587 * C.G + 0.114 * C.B;
}

// Mean colour of a pixel box.
FColor MeanOf(const std::vector<FColor>& Pixels, int32_t Width, int32_t X0, int32_t Y0, int32_t X1, int32_t Y1)
{
    double R = 0.0, G = 0.0, B = 0.0;
    int32_t Count = 0;
    for (int32_t Y = Y0; Y < Y1; ++Y)
    {
        for (int32_t X = X0; X < X1; ++X)
        {
            const FColor& C = Pixels[static_cast<size_t>(Y) * static_cast<size_t>(Width) + static_cast<size_t>(X)];
            R += C.R;
            G += C.G;
            B += C.B;
            ++Count;
        }
    }
    return FColor(static_cast<uint8_t>(R / Count), static_cast<uint8_t>(G / Count), static_cast<uint8_t>(B / Count),
                  255);
}
} // namespace

TEST_F(MovieExport, ATenSecondTakeBecomesAMovieWithSoundAndACleanCopy)
{
    ASSERT_TRUE(bRendering) << "no headless GL context: " << FRenderModule::GetLastError();
    ShootAndEnterCutting(900, 10.f);
    ARBLGameMode& GM = *GameMode();

    ASSERT_TRUE(GM.HandleDeskButton(39)) << "EXPORT VIDEO";
    EXPECT_TRUE(GM.bRecordingSound);
    EXPECT_EQ(GM.BaseSpeed, 1.f);
    EXPECT_FALSE(GM.Cuts.empty()) << "an edit without cuts exports with a cut every 2.5 s";
    EXPECT_EQ(GM.Cuts.size(), 5u);
    int32_t SoundFrames = 0;
    while (GM.bRecordingSound && SoundFrames < 2000)
    {
        Game().Step(1);
        ++SoundFrames;
    }
    // 11.6 s of film at 90 frames a second of game time.
    EXPECT_NEAR(SoundFrames, 1044, 2);
    EXPECT_TRUE(GM.bExportPicture);
    int32_t PictureFrames = 0;
    while (GM.bExportPicture && PictureFrames < 1000)
    {
        Game().Step(1);
        ++PictureFrames;
    }
    EXPECT_EQ(PictureFrames, 348) << "the pass ends at the first frame whose playhead reaches 11.6 s";
    EXPECT_EQ(GM.ExportFrameCount, 348);
    ASSERT_TRUE(StepUntilExported(100000)) << "the encode never came back";

    const std::string Movies = FPaths::Combine(FPaths::ProjectSavedDir(), "Movies");
    const std::string Movie = FPaths::Combine(Movies, "Reelbrawl_Scene01_Take01.mp4");
    EXPECT_EQ(GM.ExportResult, "Saved 346 frames with sound to\n" + Movie);
    EXPECT_EQ(GM.PostMode, ERBLPostMode::CutReady);
    EXPECT_FALSE(FFileUtil::DirectoryExists(FPaths::Combine(Movies, "Frames"))) << "the frames go once encoded";
    EXPECT_TRUE(FFileUtil::FileExists(FPaths::Combine(Movies, "Reelbrawl_Sound.wav")));

    for (const std::string& Path : {Movie, RBLCleanMoviePath(Movie)})
    {
        SCOPED_TRACE(Path);
        const FMovieProbe Probe = RBLTestProbeMovie(Path);
        ASSERT_TRUE(Probe.bRead);
        EXPECT_EQ(Probe.Width, 1280);
        EXPECT_EQ(Probe.Height, 720);
        EXPECT_EQ(Probe.VideoCodec, "h264");
        EXPECT_EQ(Probe.FrameRate, "30/1");
        EXPECT_EQ(Probe.VideoFrames, 346);
        EXPECT_TRUE(Probe.bHasAudio);
        EXPECT_NEAR(Probe.Duration, 346.0 / 30.0, 0.05);
    }

    // The watermark strip across the bottom of the movie, not in the clean copy.
    int32_t W = 0;
    int32_t H = 0;
    std::vector<FColor> Marked;
    std::vector<FColor> Clean;
    ASSERT_TRUE(RBLTestDecodeFrame(Movie, 5.0, W, H, Marked));
    ASSERT_EQ(W, 1280);
    ASSERT_EQ(H, 720);
    ASSERT_TRUE(RBLTestDecodeFrame(RBLCleanMoviePath(Movie), 5.0, W, H, Clean));
    const FColor Strip = MeanOf(Marked, W, 700, H - 40, 1200, H - 4);
    EXPECT_NEAR(Strip.R, 0x12, 4);
    EXPECT_NEAR(Strip.G, 0x12, 4);
    EXPECT_NEAR(Strip.B, 0x12, 4);
    const FColor Floor = MeanOf(Clean, W, 700, H - 40, 1200, H - 4);
    EXPECT_GT(Luma(Floor), Luma(Strip) + 20.0) << "the clean copy shows the set there";
    // The studio line: light text on the strip's left.
    int32_t Lit = 0;
    for (int32_t Y = H - 36; Y < H - 14; ++Y)
    {
        for (int32_t X = 24; X < 400; ++X)
        {
            Lit += Luma(Marked[static_cast<size_t>(Y) * W + X]) > 150.0 ? 1 : 0;
        }
    }
    EXPECT_GT(Lit, 200) << "the studio line is burnt in";
}

// The encode worker alone, on frames and sounds made here.
class EncodeJob : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Folder = (std::filesystem::temp_directory_path() / ("rbl-encode-" + std::to_string(::getpid()))).string();
        FFileUtil::DeleteDirectory(Folder, true);
        Frames = FPaths::Combine(Folder, "Frames");
        ASSERT_TRUE(FFileUtil::MakeDirectory(Frames, true));
        auto Writer = std::make_shared<FRBLFrameWriter>(Frames, 4);
        for (int32_t Number = 1; Number <= 6; ++Number)
        {
            Writer->Write(Number, 1280, 720, std::vector<FColor>(1280u * 720u, FColor(40 * Number, 90, 160, 0)));
        }
        Job.Frames = 6;
        Job.FramesFolder = Frames;
        Job.MoviePath = FPaths::Combine(Folder, "Take.mp4");
        Job.SoundPath = FPaths::Combine(Folder, "Sound.wav");
        Job.Writer = Writer;
        std::vector<float> Tone(48000 * 2);
        for (size_t Index = 0; Index < Tone.size(); ++Index)
        {
            Tone[Index] = 0.2f * std::sin(static_cast<float>(Index) * 0.03f);
        }
        ASSERT_TRUE(FWaveFile::SaveToFile(Job.SoundPath, Tone.data(), Tone.size() / 2, 2, 48000));
    }
    void TearDown() override { FFileUtil::DeleteDirectory(Folder, true); }

    std::string Folder;
    std::string Frames;
    FRBLEncodeJob Job;
};

TEST_F(EncodeJob, OnlyTheSoundOfThisExportIsUsedElseSilence)
{
    Job.bSoundReady = false; // a WAV from an earlier export lies there
    const FRBLEncodeResult Result = ARBLGameMode::RunEncodeJob(Job);
    EXPECT_TRUE(Result.bOk);
    EXPECT_FALSE(Result.bHasSound);
    EXPECT_TRUE(RBLTestProbeMovie(Job.MoviePath).bHasAudio) << "a silent track in its place";
    EXPECT_EQ(RBLTestProbeMovie(Job.MoviePath).VideoFrames, 6);
    EXPECT_FALSE(FFileUtil::DirectoryExists(Frames));
}

TEST_F(EncodeJob, AFailedFrameKeepsTheMovieAndSaysSo)
{
    Job.bSoundReady = true;
    Job.bFramesFailed = true;
    const FRBLEncodeResult Result = ARBLGameMode::RunEncodeJob(Job);
    EXPECT_FALSE(Result.bOk) << "a frame failed";
    EXPECT_TRUE(Result.bEncoded);
    EXPECT_TRUE(Result.bHasSound);
    EXPECT_TRUE(FFileUtil::FileExists(Job.MoviePath));
}

TEST_F(EncodeJob, WhenFfmpegFailsTheFramesStay)
{
    Job.bSoundReady = true;
    ASSERT_TRUE(FFileUtil::MakeDirectory(Job.MoviePath, true)); // nothing can be written there
    const FRBLEncodeResult Result = ARBLGameMode::RunEncodeJob(Job);
    EXPECT_FALSE(Result.bOk);
    EXPECT_FALSE(Result.bEncoded);
    EXPECT_TRUE(FFileUtil::FileExists(FRBLFrameWriter::FramePath(Frames, 2))) << "kept for the player";
}

TEST_F(EncodeJob, APathHoldingAQuoteIsRefused)
{
    Job.MoviePath = FPaths::Combine(Folder, "Take\"; rm x.mp4");
    const FRBLEncodeResult Result = ARBLGameMode::RunEncodeJob(Job);
    EXPECT_FALSE(Result.bOk);
    EXPECT_FALSE(Result.Refused.empty());
    EXPECT_FALSE(FFileUtil::FileExists(Job.MoviePath));
    EXPECT_TRUE(FFileUtil::DirectoryExists(Frames));
}
