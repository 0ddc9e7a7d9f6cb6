// EXPORT VIDEO end to end, drawn headless and encoded by Debian's ffmpeg: the sound pass, the
// picture pass frame by frame, the encode on a worker and the two movies it leaves.
#include "ExportTakeWorld.h"

#include "SceneFlow/RBLGameMode.h"
#include "Support/HeadlessPictures.h"
#include "Takes/RBLFramePipe.h"
#include "Takes/RBLFrameWriter.h"
#include "Takes/RBLMovieCamera.h"
#include "Takes/RBLMovieEncoding.h"
#include "Takes/RBLTakeCache.h"

#include "Cinema/RBLCinemaPaths.h"

#include "Render/RenderModule.h"
#include "Render/SceneCaptureComponent2D.h"
#include "Render/TextureRenderTarget2D.h"

#include "Audio/SoundWaveData.h"
#include "Audio/WaveFile.h"

#include "Core/ChildProcess.h"
#include "Core/FileUtil.h"
#include "Core/Paths.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Runs the export through the game mode and then its encode worker alone, checking the files,
// messages and flags each leaves. An export first plays the film to record its sound, then plays
// it again to film one picture per step, and hands the result to a worker. The pictures travel
// through a pipe into a running ffmpeg or, when none can be found, through a writer into numbered
// PNG files. The later EncodeJob tests skip the game and call RunEncodeJob with a hand-made job,
// so each failure can be set up by itself. PATH is shared by the whole process, so a test that
// replaces it must keep the replacement alive until the encoder has been looked up.
class MovieExport : public THeadlessPictures<FExportTakeTest, 1280, 720>
{
};

double Luma(const FColor& C)
{
    // The Rec. 601 weights add up to 1, so the result stays in the 0 to 255 range of the channels.
    return 0.299 * C.R + 0.587 * C.G + 0.114 * C.B;
}

// Mean colour of a pixel box.
FColor MeanOf(const std::vector<FColor>& Pixels, int32_t Width, int32_t X0, int32_t Y0, int32_t X1, int32_t Y1)
{
    double R = 0.0, G = 0.0, B = 0.0;
    int32_t Count = 0;
    // X1 and Y1 are exclusive. The box must lie inside the picture and hold at least one pixel,
    // because the sums are divided by Count.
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
    // With the first cut at the start, 11.6 s has room for five: 0, 2.5, 5, 7.5 and 10 s.
    EXPECT_EQ(GM.Cuts.size(), 5u);
    EXPECT_EQ(GM.CountPictureFrames(), 348) << "what the encoder is told to expect";
    int32_t SoundFrames = 0;
    // The cap ends the loop if the pass never finishes; the expected count of 1044 is well below
    // it.
    while (GM.bRecordingSound && SoundFrames < 2000)
    {
        Game().Step(1);
        ++SoundFrames;
    }
    // 11.6 s of film at 90 frames a second of game time.
    EXPECT_NEAR(SoundFrames, 1044, 2);
    EXPECT_TRUE(GM.bExportPicture);
    EXPECT_NE(GM.FramePipe, nullptr) << "the frames go straight into ffmpeg";
    EXPECT_FALSE(FFileUtil::DirectoryExists(GM.FramesFolder)) << "no PNG frames while ffmpeg takes them";
    int32_t PictureFrames = 0;
    while (GM.bExportPicture && PictureFrames < 1000)
    {
        Game().Step(1);
        ++PictureFrames;
    }
    // 11.6 s * 30 = 348 steps, the same number CountPictureFrames gave before the pass began.
    EXPECT_EQ(PictureFrames, 348) << "the pass ends at the first frame whose playhead reaches 11.6 s";
    EXPECT_EQ(GM.ExportFrameCount, 348);
    ASSERT_TRUE(StepUntilExported(100000)) << "the encode never came back";

    const std::string Movies = FPaths::Combine(FPaths::ProjectSavedDir(), "Movies");
    const std::string Movie = FPaths::Combine(Movies, "Reelbrawl_Scene01_Take01.mp4");
    // The message counts the frames in the movie: 348 filmed steps less the first two, which are
    // left out.
    EXPECT_EQ(GM.ExportResult, "Saved 346 frames with sound to\n" + Movie);
    EXPECT_EQ(GM.PostMode, ERBLPostMode::CutReady);
    EXPECT_FALSE(FFileUtil::DirectoryExists(FPaths::Combine(Movies, "Frames"))) << "the frames go once encoded";
    EXPECT_TRUE(FFileUtil::FileExists(FPaths::Combine(Movies, "Reelbrawl_Sound.wav")));
    // ffmpeg writes under partial names and the movies get their final names afterwards, so a
    // partial file here would mean that this last step was missed.
    EXPECT_FALSE(FFileUtil::FileExists(FPaths::Combine(Movies, "Reelbrawl_Scene01_Take01.partial.mp4")));
    EXPECT_FALSE(FFileUtil::FileExists(FPaths::Combine(Movies, "Reelbrawl_Scene01_Take01.clean.partial.mp4")));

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
        // The sound was recorded for 11.6 s, but both tracks have to end with the picture at 346 /
        // 30 = 11.533 s.
        EXPECT_NEAR(Probe.Duration, 346.0 / 30.0, 0.05);
    }

    // The watermark strip across the bottom of the movie, not in the clean copy.
    int32_t W = 0;
    int32_t H = 0;
    std::vector<FColor> Marked;
    std::vector<FColor> Clean;
    // Both movies are read at the same moment, so the strip is the one intended difference between
    // the two pictures.
    ASSERT_TRUE(RBLTestDecodeFrame(Movie, 5.0, W, H, Marked));
    ASSERT_EQ(W, 1280);
    ASSERT_EQ(H, 720);
    ASSERT_TRUE(RBLTestDecodeFrame(RBLCleanMoviePath(Movie), 5.0, W, H, Clean));
    // The strip covers rows 672 to 719. Rows 680 to 715 keep clear of its edge, where compression
    // mixes colours, and columns from 700 on lie to the right of the text.
    const FColor Strip = MeanOf(Marked, W, 700, H - 40, 1200, H - 4);
    EXPECT_NEAR(Strip.R, 0x12, 4);
    EXPECT_NEAR(Strip.G, 0x12, 4);
    EXPECT_NEAR(Strip.B, 0x12, 4);
    const FColor Floor = MeanOf(Clean, W, 700, H - 40, 1200, H - 4);
    EXPECT_GT(Luma(Floor), Luma(Strip) + 20.0) << "the clean copy shows the set there";
    // The studio line: light text on the strip's left.
    int32_t Lit = 0;
    // The text starts at x 24, y 684 and is 22 pixels high, which gives these bounds. Its colour
    // has a luma near 209 and the strip's is 18, so 150 separates letters from background.
    for (int32_t Y = H - 36; Y < H - 14; ++Y)
    {
        for (int32_t X = 24; X < 400; ++X)
        {
            Lit += Luma(Marked[static_cast<size_t>(Y) * W + X]) > 150.0 ? 1 : 0;
        }
    }
    EXPECT_GT(Lit, 200) << "the studio line is burnt in";
}

namespace
{
// PATH holding only an empty folder while it lives: no ffmpeg can be found.
class FNoEncoderOnPath
{
public:
    // The old value is copied into a string before setenv runs, since the pointer from getenv may
    // not survive the change. An unset PATH gives a null pointer, which must not reach the string.
    explicit FNoEncoderOnPath(const std::string& Folder) : Old(std::getenv("PATH") ? std::getenv("PATH") : "")
    {
        // Makes sure the folder exists but does not empty it. A caller can put its own ffmpeg
        // there first and have that one found.
        FFileUtil::MakeDirectory(Folder, true);
        ::setenv("PATH", Folder.c_str(), 1);
    }
    // Restores PATH when the scope ends, also when a failed ASSERT returns early from the test.
    ~FNoEncoderOnPath() { ::setenv("PATH", Old.c_str(), 1); }

private:
    std::string Old;
};

// The flag on the capture has the opposite sense, so "every frame" clears it. Cameras that are
// gone or have no capture are skipped.
void SetMonitorDrawnEveryFrame(ARBLGameMode& GM, bool bEveryFrame)
{
    for (const TWeakObjectPtr<ARBLMovieCamera>& Camera : GM.Cameras)
    {
        if (Camera.IsValid() && Camera->Capture)
        {
            Camera->Capture->bOnlyOnDrawnFrames = !bEveryFrame;
        }
    }
}

uint64_t CaptureCount(const ARBLGameMode& GM)
{
    // A sum over the living cameras since they were made. Callers take the difference of two
    // readings, so the set of cameras must not change in between.
    uint64_t Count = 0;
    for (const TWeakObjectPtr<ARBLMovieCamera>& Camera : GM.Cameras)
    {
        Count += Camera.IsValid() && Camera->Capture ? Camera->Capture->GetCaptureCount() : 0;
    }
    return Count;
}
} // namespace

TEST_F(MovieExport, WithoutAnEncoderTheFramesAreKeptForThePlayer)
{
    ASSERT_TRUE(bRendering) << "no headless GL context: " << FRenderModule::GetLastError();
    ShootAndEnterCutting(45, 0.5f);
    ARBLGameMode& GM = *GameMode();
    const std::string Movies = FPaths::Combine(FPaths::ProjectSavedDir(), "Movies");
    {
        // The scope also covers the wait for the export, so no step of it can find the real
        // ffmpeg. PATH is back before the results are checked.
        const FNoEncoderOnPath NoEncoder(FPaths::Combine(FPaths::ProjectSavedDir(), "EmptyPath"));
        ASSERT_TRUE(GM.HandleDeskButton(39)) << "EXPORT VIDEO";
        while (GM.bRecordingSound)
        {
            Game().Step(1);
        }
        EXPECT_EQ(GM.FramePipe, nullptr);
        ASSERT_TRUE(StepUntilExported(2000));
    }
    // Every frame of the pass but the first two is there.
    EXPECT_EQ(GM.ExportResult, "Video encoding failed. Recorded frames are in\n" + GM.FramesFolder);
    EXPECT_EQ(GM.ExportFrameCount, 64) << "2.1 s of film in steps of 1/30 s";
    // Files are numbered from 1 after the two skipped frames: 64 steps leave 62 files, so number
    // 63 must not exist.
    EXPECT_TRUE(FFileUtil::FileExists(FRBLFrameWriter::FramePath(GM.FramesFolder, 62)));
    EXPECT_FALSE(FFileUtil::FileExists(FRBLFrameWriter::FramePath(GM.FramesFolder, 63)));
    EXPECT_FALSE(FFileUtil::FileExists(FPaths::Combine(Movies, "Reelbrawl_Scene01_Take01.mp4")));
}

// Each picture-pass frame is filmed once by the live camera at that frame's playhead (the first two
// are not in the movie and are not filmed for it); a frame read back at the wrong size goes into the
// movie black and the export says so.
TEST_F(MovieExport, EveryFrameIsFilmedAtItsPlayheadAndABadReadIsABlackFrameReported)
{
    ASSERT_TRUE(bRendering) << "no headless GL context: " << FRenderModule::GetLastError();
    ShootAndEnterCutting(45, 0.5f);
    ARBLGameMode& GM = *GameMode();
    ASSERT_TRUE(GM.HandleDeskButton(39)) << "EXPORT VIDEO";
    while (GM.bRecordingSound)
    {
        Game().Step(1);
    }
    ASSERT_TRUE(GM.bExportPicture);
    ASSERT_NE(GM.FramePipe, nullptr);
    ASSERT_EQ(GM.LiveCamera, 0) << "2.1 s of film: the export's one cut, on the first camera";
    // One pointer serves the whole loop because the film has a single cut and the live camera
    // never changes.
    USceneCaptureComponent2D* Live = GM.Cameras[0]->Capture;
    int32_t Frame = 0;
    while (GM.bExportPicture && Frame < 1000)
    {
        ++Frame;
        const uint64_t Before = Live->GetCaptureCount();
        // The target has the wrong size just while step 10 is filmed and read back, then gets its
        // own size again. Step 10 comes after the two skipped ones, so the bad picture falls
        // inside the movie, as its eighth frame.
        if (Frame == 10)
        {
            GM.MonitorTarget->ResizeTarget(640, 360);
        }
        Game().Step(1);
        if (Frame == 10)
        {
            GM.MonitorTarget->ResizeTarget(1280, 720);
        }
        // The bad frame also counts one capture: it was filmed, and its read-back is what failed.
        EXPECT_EQ(Live->GetCaptureCount() - Before, Frame <= 2 ? 0u : 1u) << "frame " << Frame;
    }
    EXPECT_EQ(GM.ExportFrameCount, 64);
    ASSERT_TRUE(StepUntilExported(100000));
    const std::string Movie =
        FPaths::Combine(FPaths::Combine(FPaths::ProjectSavedDir(), "Movies"), "Reelbrawl_Scene01_Take01.mp4");
    EXPECT_EQ(GM.ExportResult, "Some frames could not be rendered, so the movie has black frames. It is in\n" + Movie);
    // 64 steps less two. Dropping the bad frame would give 61 and shift every later picture
    // against the sound.
    EXPECT_EQ(RBLTestProbeMovie(Movie).VideoFrames, 62) << "the black frame keeps the picture in step";
}

TEST_F(MovieExport, TheSoundPassRecordsTheSameWhateverTheFramesCost)
{
    // Drawing the monitor every frame makes the sound pass's frames slow; the null device is paced by
    // the frames, so the recording is the same, sample for sample, and as long as the film.
    ASSERT_TRUE(bRendering) << "no headless GL context: " << FRenderModule::GetLastError();
    ShootAndEnterCutting(45, 0.5f);
    ARBLGameMode& GM = *GameMode();
    GM.Effects.push_back({0.2f, 5, FVector(300.0, 0.0, 120.0), 0, -1}); // SOUND: CLAPPER
    // 180 steps are 2 s at 90 frames a second. A cue still sounding would be heard in the first
    // recording and not in the second.
    Game().Step(180); // the cutting room's own cue has ended before the first pass
    std::vector<uint8_t> Recorded[2];
    int32_t Frames[2] = {0, 0};
    uint64_t Captures[2] = {0, 0};
    for (int32_t Pass = 0; Pass < 2; ++Pass)
    {
        SCOPED_TRACE(Pass == 0 ? "drawn every frame" : "drawn when read");
        SetMonitorDrawnEveryFrame(GM, Pass == 0);
        GM.StartExport();
        // Counted from after StartExport, so captures made while the export is being set up are
        // left out.
        const uint64_t Before = CaptureCount(GM);
        while (GM.bRecordingSound && Frames[Pass] < 1000)
        {
            Game().Step(1);
            ++Frames[Pass];
        }
        Captures[Pass] = CaptureCount(GM) - Before;
        // The bytes are taken into memory now, so the next pass cannot replace them before the
        // comparison.
        ASSERT_TRUE(FFileUtil::LoadFileToBytes(GM.SoundPath, Recorded[Pass]));
        // The picture pass that follows the sound is not wanted here. Playback is stopped and the
        // mode put back to Idle, so that the second StartExport begins afresh.
        GM.StopPlayback();
        GM.PrepareFramesFolder();
        GM.PostMode = ERBLPostMode::Idle;
    }
    EXPECT_EQ(Frames[0], 189) << "2.1 s of film at 90 frames a second";
    EXPECT_EQ(Frames[1], Frames[0]);
    EXPECT_GE(Captures[0], 189u);
    EXPECT_EQ(Captures[1], 0u) << "headless, nobody looks at the monitor during the sound pass";
    EXPECT_TRUE(Recorded[0] == Recorded[1]) << "the two recordings differ";
    const std::shared_ptr<FSoundWaveData> Wave = FWaveFile::LoadFromMemory(Recorded[1].data(), Recorded[1].size());
    ASSERT_NE(Wave, nullptr);
    EXPECT_NEAR(Wave->GetDuration(), 2.1, 0.05);
    // The comparison goes by magnitude, so the sample found may be negative; the outer abs turns
    // it into a level.
    const float Peak = std::abs(*std::max_element(Wave->Samples.begin(), Wave->Samples.end(),
                                                  [](float A, float B) { return std::abs(A) < std::abs(B); }));
    // This also keeps the equality above from passing on two silent recordings.
    EXPECT_GT(Peak, 0.01f) << "the clap is heard";
}

// The encode worker alone, on frames and sounds made here.
class EncodeJob : public ::testing::Test
{
protected:
    // Builds a complete job of six frames and a sound. Some tests call it again in mid-test, so it
    // first deletes whatever the folder holds. The process id in the name keeps test programs
    // running side by side apart.
    void SetUp() override
    {
        Folder = (std::filesystem::temp_directory_path() / ("rbl-encode-" + std::to_string(::getpid()))).string();
        FFileUtil::DeleteDirectory(Folder, true);
        Frames = FPaths::Combine(Folder, "Frames");
        ASSERT_TRUE(FFileUtil::MakeDirectory(Frames, true));
        auto Writer = std::make_shared<FRBLFrameWriter>(Frames, 4);
        for (int32_t Number = 1; Number <= 6; ++Number)
        {
            // Red rises by 40 a frame, from 40 to 240, so the frames differ and the value still
            // fits in a byte.
            Writer->Write(Number, 1280, 720, std::vector<FColor>(1280u * 720u, FColor(40 * Number, 90, 160, 0)));
        }
        Job.Frames = 6;
        Job.FramesFolder = Frames;
        Job.MoviePath = FPaths::Combine(Folder, "Take.mp4");
        Job.SoundPath = FPaths::Combine(Folder, "Sound.wav");
        Job.Writer = Writer;
        // One second of interleaved stereo, 96000 values for 48000 sample frames, which is why the
        // size is halved on saving. Six pictures last 0.2 s, so the sound has to be cut.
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
    // bHasSound tells whether the recording was used, not whether the movie has a track; the next
    // check finds the silent one.
    EXPECT_FALSE(Result.bHasSound);
    EXPECT_TRUE(RBLTestProbeMovie(Job.MoviePath).bHasAudio) << "a silent track in its place";
    EXPECT_EQ(RBLTestProbeMovie(Job.MoviePath).VideoFrames, 6);
    // A finished movie makes the PNG frames needless, so the worker removes their folder.
    EXPECT_FALSE(FFileUtil::DirectoryExists(Frames));
}

TEST_F(EncodeJob, ASoundFileOfAKiBOrLessOrNoneIsNoSound)
{
    // The sound pass said it wrote its WAV, but what lies there is too small to be one, or nothing.
    struct FCase
    {
        const char* What;
        int64_t Bytes; // -1: no file
    };
    for (const FCase& Case : {FCase{"1024 bytes", 1024}, FCase{"no file", -1}})
    {
        SCOPED_TRACE(Case.What);
        SetUp(); // frames again: a movie made takes its frames with it
        FFileUtil::Delete(Job.SoundPath);
        if (Case.Bytes >= 0)
        {
            // Exactly 1024 bytes is still too small, so this pins the limit itself. The case of -1
            // skips the write and leaves no file.
            ASSERT_TRUE(
                FFileUtil::SaveBytesToFile(Job.SoundPath, std::vector<uint8_t>(static_cast<size_t>(Case.Bytes), 7)));
        }
        FRBLEncodeJob Silent = Job;
        // The flag claims a good recording, so the worker has to look at the file itself to find
        // out otherwise.
        Silent.bSoundReady = true;
        Silent.Writer = nullptr;
        const FRBLEncodeResult Result = ARBLGameMode::RunEncodeJob(Silent);
        EXPECT_FALSE(Result.bHasSound);
        EXPECT_TRUE(Result.bOk) << "a silent movie is made";
        EXPECT_TRUE(RBLTestProbeMovie(Job.MoviePath).bHasAudio);
    }
}

TEST_F(EncodeJob, OneFrameIsAMovieAndAFrameThatWasNotWrittenIsReported)
{
    // Six frames lie in the folder, but the job's count decides: the length becomes 1 / 30 s and
    // one picture is encoded.
    Job.Frames = 1;
    Job.bSoundReady = true;
    const FRBLEncodeResult One = ARBLGameMode::RunEncodeJob(Job);
    EXPECT_TRUE(One.bOk);
    EXPECT_EQ(RBLTestProbeMovie(Job.MoviePath).VideoFrames, 1);

    // A frame the writer could not save (its folder is gone) fails the export.
    auto Broken = std::make_shared<FRBLFrameWriter>(FPaths::Combine(Folder, "Missing/Deeper"), 2);
    Broken->Write(1, 1280, 720, std::vector<FColor>(1280u * 720u, FColor(10, 20, 30, 255)));
    // Wait lets the pending write finish first, so HasFailed gives the final answer.
    Broken->Wait();
    ASSERT_TRUE(Broken->HasFailed());
    // The movie just made took its frames with it, so the job is built anew. What fails it now is
    // the writer's own error, with six good frames on disk.
    SetUp();
    Job.Writer = Broken;
    const FRBLEncodeResult Failed = ARBLGameMode::RunEncodeJob(Job);
    EXPECT_FALSE(Failed.bOk);
    EXPECT_TRUE(Failed.bFramesFailed);
}

TEST_F(EncodeJob, AFailedFrameKeepsTheMovieAndSaysSo)
{
    Job.bSoundReady = true;
    Job.bFramesFailed = true;
    const FRBLEncodeResult Result = ARBLGameMode::RunEncodeJob(Job);
    // bOk means a movie without any loss, while bEncoded means that a movie exists. Here they
    // differ, and the movie is kept.
    EXPECT_FALSE(Result.bOk) << "a frame failed";
    EXPECT_TRUE(Result.bEncoded);
    EXPECT_TRUE(Result.bHasSound);
    EXPECT_TRUE(FFileUtil::FileExists(Job.MoviePath));
}

TEST_F(EncodeJob, WhenFfmpegFailsTheFramesStay)
{
    Job.bSoundReady = true;
    // A folder under the movie's own name blocks the finished file.
    ASSERT_TRUE(FFileUtil::MakeDirectory(Job.MoviePath, true)); // nothing can be written there
    const FRBLEncodeResult Result = ARBLGameMode::RunEncodeJob(Job);
    EXPECT_FALSE(Result.bOk);
    EXPECT_FALSE(Result.bEncoded);
    // The frames are deleted after a success alone, so a failed encode leaves the player something
    // to use.
    EXPECT_TRUE(FFileUtil::FileExists(FRBLFrameWriter::FramePath(Frames, 2))) << "kept for the player";
}

TEST_F(EncodeJob, AnEncoderThatExitsWithAnErrorFailsWhateverItLeft)
{
    // An ffmpeg on PATH that writes both movies and then reports an error.
    const std::string Bin = FPaths::Combine(Folder, "bin");
    ASSERT_TRUE(FFileUtil::MakeDirectory(Bin, true));
    const std::string Fake = FPaths::Combine(Bin, "ffmpeg");
    // The script writes to the partial names the worker gives its encoder. It needs nothing but
    // the shell's built-in commands, because PATH will hold this one folder.
    const std::string Script = "#!/bin/sh\nprintf half > '" + FPaths::Combine(Folder, "Take.partial.mp4") +
                               "'\nprintf half > '" + FPaths::Combine(Folder, "Take.clean.partial.mp4") + "'\nexit 1\n";
    ASSERT_TRUE(FFileUtil::SaveBytesToFile(Fake, std::vector<uint8_t>(Script.begin(), Script.end())));
    // Without the execute permission the script could not be started as a program.
    ASSERT_EQ(::chmod(Fake.c_str(), 0755), 0);
    Job.bSoundReady = true;
    FRBLEncodeResult Result;
    {
        const FNoEncoderOnPath OnlyTheFake(Bin);
        Result = ARBLGameMode::RunEncodeJob(Job);
    }
    EXPECT_FALSE(Result.bOk);
    EXPECT_FALSE(Result.bEncoded);
    // The exit code outweighs the files: both outputs were there, yet neither gets its final name
    // and the partial one is removed.
    EXPECT_FALSE(FFileUtil::FileExists(Job.MoviePath));
    EXPECT_FALSE(FFileUtil::FileExists(RBLCleanMoviePath(Job.MoviePath)));
    EXPECT_FALSE(FFileUtil::FileExists(FPaths::Combine(Folder, "Take.partial.mp4")));
    EXPECT_TRUE(FFileUtil::FileExists(FRBLFrameWriter::FramePath(Frames, 6))) << "kept for the player";
}

TEST_F(EncodeJob, APathHoldingAQuoteIsRefused)
{
    Job.MoviePath = FPaths::Combine(Folder, "Take\"; rm x.mp4");
    const FRBLEncodeResult Result = ARBLGameMode::RunEncodeJob(Job);
    EXPECT_FALSE(Result.bOk);
    // Refused carries the reason, which sets this case apart from an encoder that ran and failed.
    // The frames are left alone.
    EXPECT_FALSE(Result.Refused.empty());
    EXPECT_FALSE(FFileUtil::FileExists(Job.MoviePath));
    EXPECT_TRUE(FFileUtil::DirectoryExists(Frames));
}

// The encode worker taking over an encoder that was fed through its pipe: only a clean exit with
// every frame leaves a movie; anything else leaves neither the movie nor a partial one.
TEST_F(EncodeJob, APipedEncoderThatStopsEarlyLeavesNoMovie)
{
    const std::string Partial = FPaths::Combine(Folder, "Take.partial.mp4");
    struct FCase
    {
        const char* Name;
        std::string Script; // empty: the real ffmpeg
        bool bOk;
        int32_t Short = 0; // frames fewer fed than the job counts
    };
    const std::string BothMovies =
        "printf half > '" + Partial + "'; printf half > '" + FPaths::Combine(Folder, "Take.clean.partial.mp4") + "'; ";
    // One frame is 1280 * 720 * 4 = 3686400 bytes and six are 22118400. Reading 100 bytes
    // therefore stops inside the first frame, and 5000000 inside the second. In the last case the
    // exit is clean and both movies exist, but 5 frames were fed where the job counts 6, so the
    // result is still refused.
    const FCase Cases[] = {
        {"ffmpeg", std::string(), true},
        {"exits at once", "exit 1", false},
        {"stops reading, exit 0", "head -c 100 > /dev/null; echo 'broken input' >&2; exit 0", false},
        {"reads all, makes nothing", "cat > /dev/null; exit 0", false},
        {"leaves half a movie", "head -c 5000000 > /dev/null; printf half > '" + Partial + "'; exit 0", false},
        {"half a movie, then fails", "cat > /dev/null; printf half > '" + Partial + "'; exit 3", false},
        {"both movies, then fails", "cat > /dev/null; " + BothMovies + "exit 3", false},
        {"both movies from a frame short", "cat > /dev/null; " + BothMovies + "exit 0", false, 1},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        // The first case leaves two good movies. Without this, the failing cases after it would
        // find them and look like successes.
        FFileUtil::Delete(Job.MoviePath);
        FFileUtil::Delete(RBLCleanMoviePath(Job.MoviePath));
        FChildProcessParams Params;
        if (Case.Script.empty())
        {
            Params.Program = "ffmpeg";
            Params.Args = RBLExportPipeArgs(1280, 720, Job.SoundPath, Partial,
                                            FPaths::Combine(Folder, "Take.clean.partial.mp4"), Job.Frames);
        }
        else
        {
            Params.Program = "sh";
            Params.Args = {"-c", Case.Script};
        }
        auto Pipe = std::make_shared<FRBLFramePipe>(2, 5.0);
        ASSERT_TRUE(Pipe->Start(Params)) << Pipe->GetError();
        // Raw frames carry no number, so the order of the writes is the order in the movie. An
        // encoder that has already quit must not stop this loop; the worker reports the failure
        // later.
        for (int32_t Number = 1; Number <= Job.Frames - Case.Short; ++Number)
        {
            Pipe->Write(std::vector<FColor>(1280u * 720u, FColor(40 * Number, 90, 160, 255)));
        }
        FRBLEncodeJob Piped = Job;
        // The pipe replaces the PNG writer, so the PNG files from SetUp play no part in the
        // result.
        Piped.Writer = nullptr;
        Piped.Pipe = Pipe;
        Piped.bSoundReady = true;
        const FRBLEncodeResult Result = ARBLGameMode::RunEncodeJob(Piped);
        EXPECT_EQ(Result.bOk, Case.bOk);
        EXPECT_EQ(Result.bEncoded, Case.bOk);
        // True for failures too: the flag names the way the frames went, not how the encode ended.
        EXPECT_TRUE(Result.bPiped);
        EXPECT_EQ(FFileUtil::FileExists(Job.MoviePath), Case.bOk);
        EXPECT_EQ(FFileUtil::FileExists(RBLCleanMoviePath(Job.MoviePath)), Case.bOk);
        EXPECT_FALSE(FFileUtil::FileExists(Partial));
        if (Case.bOk)
        {
            EXPECT_EQ(RBLTestProbeMovie(Job.MoviePath).VideoFrames, 6);
            EXPECT_TRUE(RBLTestProbeMovie(Job.MoviePath).bHasAudio);
            // The first frame's colour (R 40, G 90, B 160) comes out as it went in: the bytes are
            // read in the read-back's order.
            int32_t W = 0;
            int32_t H = 0;
            std::vector<FColor> Decoded;
            ASSERT_TRUE(RBLTestDecodeFrame(RBLCleanMoviePath(Job.MoviePath), 0.0, W, H, Decoded));
            ASSERT_EQ(Decoded.size(), 1280u * 720u);
            const FColor Middle = Decoded[360u * 1280u + 640u];
            // A tolerance of 8 allows for the colour conversion and lossy coding. Swapped red and
            // blue would read 160 and 40, far outside it.
            EXPECT_NEAR(Middle.R, 40, 8);
            EXPECT_NEAR(Middle.G, 90, 8);
            EXPECT_NEAR(Middle.B, 160, 8);
        }
    }
}
