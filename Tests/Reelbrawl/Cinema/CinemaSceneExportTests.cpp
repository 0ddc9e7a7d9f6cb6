// What an exported scene leaves for the AI cinema, through the real export: the cinema scene file
// beside the movie, the film the stand-in service makes of it (and its vertical copy), and in the
// encoder-less mode the per-shot clip movies.
#include "../Takes/ExportTakeWorld.h"

#include "Cinema/RBLCinemaJobRunner.h"
#include "Cinema/RBLCinemaPaths.h"
#include "Cinema/RBLCinemaScene.h"
#include "Cinema/RBLCinemaSubsystem.h"
#include "SceneFlow/RBLGameMode.h"
#include "Support/HeadlessPictures.h"

#include "Render/RenderModule.h"

#include "Core/CommandLine.h"
#include "Core/FileUtil.h"
#include "Core/Paths.h"
#include "World/World.h"

namespace
{
// Runs the real export at 1280 by 720 with the mock service switched on. Derived fixtures vary the
// run through ExtraSwitches, which has to be filled before MakeOptions is called.
class CinemaSceneExport : public THeadlessPictures<FExportTakeTest, 1280, 720>
{
protected:
    FGameTestOptions MakeOptions() const override
    {
        FGameTestOptions Options = FExportTakeTest::MakeOptions();
        // The extra switches are joined on without a separator, so their text must begin with a
        // space.
        Options.CommandLine += " -RBLCinemaMock" + ExtraSwitches;
        return Options;
    }
    // Shoots a take of about Seconds, exports it and returns the movie's path.
    std::string ExportTake(float Seconds)
    {
        // The shoot is given 90 steps for each second, so 2 seconds make 180 steps.
        ShootAndEnterCutting(static_cast<int32_t>(Seconds * 90.f), Seconds);
        // EXPECT is used here because ASSERT macros need a function that returns void. After a
        // failure the path is still returned, and the caller's own ASSERT on loading the scene
        // ends the test.
        EXPECT_TRUE(GameMode()->HandleDeskButton(39)) << "EXPORT VIDEO";
        EXPECT_TRUE(StepUntilExported(200000)) << "the encode never came back";
        // The name is spelled out instead of being asked for, so this helper fits only an export
        // that is given exactly this name.
        return FPaths::Combine(FPaths::Combine(FPaths::ProjectSavedDir(), "Movies"), "Reelbrawl_Scene01_Take01.mp4");
    }
    URBLCinemaSubsystem* Cinema() const { return URBLCinemaSubsystem::Get(GameMode()); }

    std::string ExtraSwitches;
};

class CinemaSceneExportNoEncoder : public CinemaSceneExport
{
protected:
    // Set in the constructor so that the switch is in place before the test's set-up begins.
    CinemaSceneExportNoEncoder() { ExtraSwitches = " -RBLCinemaNoEncoder"; }
};

// Averages brightness on a 0 to 255 scale over full rows from Y0 up to but not including Y1. Y1
// must be greater than Y0 and Width above zero, or the division has no pixels to share. Pixels
// must hold at least Y1 rows, stored one after another. A pure green area, for example, gives
// 0.587 * 255, about 150.
double MeanLuma(const std::vector<FColor>& Pixels, int32_t Width, int32_t Y0, int32_t Y1)
{
    double Sum = 0.0;
    for (int32_t Y = Y0; Y < Y1; ++Y)
        for (int32_t X = 0; X < Width; ++X)
        {
            const FColor& C = Pixels[static_cast<size_t>(Y) * Width + X];
            Sum += 0.299 * C.R + 0.587 * C.G + 0.114 * C.B;
        }
    return Sum / (static_cast<double>(Y1 - Y0) * Width);
}
} // namespace

TEST_F(CinemaSceneExport, TheSceneFileLiesBesideTheMovieAndTheStandInFilmsIt)
{
    ASSERT_TRUE(bRendering) << "no headless GL context: " << FRenderModule::GetLastError();
    const std::string Movie = ExportTake(2.f);
    FRBLCinemaScene Scene;
    ASSERT_TRUE(RBLLoadCinemaScene(Movie, Scene)) << RBLCinemaScenePath(Movie);
    // The frame count is read back from the encoded movie, which makes it an independent check on
    // what the scene file claims.
    const FMovieProbe Source = RBLTestProbeMovie(Movie);
    ASSERT_TRUE(Source.bRead);
    EXPECT_EQ(Scene.frames, Source.VideoFrames) << "one record per frame of the movie";
    EXPECT_EQ(Scene.fps, 30);
    EXPECT_EQ(Scene.width, 1280);
    EXPECT_EQ(Scene.height, 720);
    EXPECT_EQ(Scene.title, FPaths::GetBaseFilename(GetWorld()->GetMapName())) << "a scene is titled by its map";
    ASSERT_FALSE(Scene.shots.empty());
    // With the first shot starting at 0 and the last ending at the frame count, the shot list
    // reaches both ends of the movie.
    EXPECT_EQ(Scene.shots.front().first, 0);
    EXPECT_EQ(Scene.shots.back().end, Scene.frames);
    EXPECT_GT(Scene.luma, 0.0f);
    EXPECT_TRUE(Scene.clips.empty()) << "with the encoder the scene is cut by the job queue";

    URBLCinemaSubsystem* Cin = Cinema();
    ASSERT_TRUE(Cin);
    // Set before the scene is sent, because the bar check at the end expects a film 720 rows high.
    Cin->Height = 720;
    const std::string Output = RBLCinematicMoviePath(Movie);
    std::string Message;
    ASSERT_TRUE(Cin->SendScene(Movie, "Scene 1", Message)) << Message;
    // The film advances while the game steps, so the test has to keep stepping. The limit turns a
    // stuck job into a failure instead of an endless run.
    for (int32_t Frame = 0; Frame < 400000 && Cin->JobRunner->HasActiveFilm(); ++Frame)
    {
        Game().Step(1);
    }
    ASSERT_FALSE(Cin->JobRunner->HasActiveFilm()) << Cin->JobRunner->GetStatusLine();
    // No active film means only that the work has stopped, which a failed job also does. The state
    // tells the two apart, and the job's own error is printed.
    ASSERT_EQ(Cin->JobRunner->Jobs[0]->State, ERBLCinemaJobState::Ready) << Cin->JobRunner->Jobs[0]->Error;
    const FMovieProbe Probe = RBLTestProbeMovie(Output);
    ASSERT_TRUE(Probe.bRead) << Output;
    EXPECT_EQ(Probe.VideoFrames, Scene.frames) << "the cinematic cut keeps the scene's frames";
    EXPECT_TRUE(Probe.bHasAudio) << "and its sound";
    int32_t W = 0, H = 0;
    std::vector<FColor> Pixels;
    // One second in lies well inside a take of about two seconds, so there is a frame to decode.
    ASSERT_TRUE(RBLTestDecodeFrame(Output, 1.0, W, H, Pixels));
    ASSERT_EQ(H, 720);
    // The rows measured are 672 to 719 of 720.
    EXPECT_LT(MeanLuma(Pixels, W, H - 48, H), 30.0) << "the watermark bar darkens the bottom 48 rows";
}

TEST_F(CinemaSceneExportNoEncoder, WithoutTheEncoderEachClipSpanBecomesAMovie)
{
    ASSERT_TRUE(bRendering) << "no headless GL context: " << FRenderModule::GetLastError();
    const std::string Movie = ExportTake(2.f);
    FRBLCinemaScene Scene;
    ASSERT_TRUE(RBLLoadCinemaScene(Movie, Scene));
    ASSERT_EQ(Scene.clips.size(), 1u) << "a short scene is one clip";
    EXPECT_EQ(Scene.clips[0].first, 0);
    EXPECT_EQ(Scene.clips[0].end, Scene.frames);
    // The scene file stores a clip name that takes the place of the movie's extension, so the full
    // path has to be built from the movie it belongs to.
    const std::string Clip = RBLChangeExtension(Movie, Scene.clips[0].file);
    // The end of the export does not promise that the clip is on disk yet, so the game keeps
    // stepping until it appears. The probe follows at once and therefore relies on the clip being
    // complete when it shows up under this name.
    for (int32_t Frame = 0; Frame < 20000 && !FFileUtil::FileExists(Clip); ++Frame)
    {
        Game().Step(1);
    }
    const FMovieProbe Probe = RBLTestProbeMovie(Clip);
    ASSERT_TRUE(Probe.bRead) << Clip;
    EXPECT_EQ(Probe.VideoFrames, Scene.frames) << "the clip holds exactly its span";
}

TEST_F(CinemaSceneExport, AICinematicCutPressedTwiceRendersSendsAndFinishesTheScene)
{
    ASSERT_TRUE(bRendering) << "no headless GL context: " << FRenderModule::GetLastError();
    ShootAndEnterCutting(180, 2.f);
    ARBLGameMode* Mode = GameMode();
    URBLCinemaSubsystem* Cin = Cinema();
    ASSERT_TRUE(Cin);
    Cin->Height = 720;
    // rfind with position 0 tests for a prefix, so the text after the first line of the label is
    // left open.
    EXPECT_EQ(Mode->GetCinematicCutLabel().rfind("AI CINEMATIC CUT  (MOCK)\n", 0), 0u) << Mode->GetCinematicCutLabel();

    // Button 907 needs two presses because sending costs money. The first changes the label and
    // leaves both the export and the job queue alone.
    Mode->OnButtonPressed(907);
    EXPECT_EQ(Mode->PostMode, ERBLPostMode::Idle) << "the first press only asks";
    EXPECT_TRUE(Cin->JobRunner->Jobs.empty());
    EXPECT_EQ(Mode->GetCinematicCutLabel(), "PRESS AGAIN TO SEND TO MOCK\nbilled to your account");
    Game().Step(90); // a second later: still within the 8 s
    Mode->OnButtonPressed(907);
    // The second press starts the export and notes that its result is to be sent. The job itself
    // exists only once the export has come back, which is why the queue is checked after the wait.
    EXPECT_TRUE(Mode->bSendAfterExport);
    ASSERT_TRUE(StepUntilExported(200000)) << "the encode never came back";
    EXPECT_FALSE(Mode->bSendAfterExport) << "the send is done with the export";
    ASSERT_EQ(Cin->JobRunner->Jobs.size(), 1u) << Mode->ExportResult;
    // Holding the shared pointer keeps this job at hand for the checks after the film has
    // finished.
    const std::shared_ptr<FRBLCinemaJob> Job = Cin->JobRunner->Jobs[0];
    ASSERT_EQ(Job->Sources.size(), 1u);
    const std::string Sent = Job->Sources[0].Movie;
    EXPECT_NE(Sent, Mode->MoviePath) << "a stamped copy is sent, not the export a later one replaces";
    EXPECT_EQ(FPaths::GetPath(Sent), FPaths::GetPath(Mode->MoviePath));
    EXPECT_TRUE(FFileUtil::FileExists(RBLCinemaScenePath(Sent))) << "the scene file goes with the copy";

    for (int32_t Frame = 0; Frame < 400000 && Cin->JobRunner->HasActiveFilm(); ++Frame)
    {
        Game().Step(1);
    }
    ASSERT_EQ(Job->State, ERBLCinemaJobState::Ready) << Job->Error;
    FRBLCinemaScene Scene;
    // The scene is loaded through the copy's path, since that is the movie the job was made from.
    ASSERT_TRUE(RBLLoadCinemaScene(Sent, Scene));
    const FMovieProbe Probe = RBLTestProbeMovie(Job->Output);
    ASSERT_TRUE(Probe.bRead) << Job->Output;
    EXPECT_EQ(Probe.VideoFrames, Scene.frames);
    EXPECT_TRUE(Probe.bHasAudio);
    int32_t W = 0, H = 0;
    std::vector<FColor> Pixels;
    ASSERT_TRUE(RBLTestDecodeFrame(Job->Output, 1.0, W, H, Pixels));
    ASSERT_EQ(H, 720);
    EXPECT_LT(MeanLuma(Pixels, W, H - 48, H), 30.0) << "the watermark bar";
}

TEST_F(CinemaSceneExport, AnExportThatFailsSendsNothingAndClearsTheSend)
{
    ShootAndEnterCutting(90, 1.f);
    ARBLGameMode* Mode = GameMode();
    // Sets the flag by hand, as a confirmed press would, and then reports a failed export
    // directly, so this test needs no rendering and no encoder.
    Mode->bSendAfterExport = true;
    Mode->SendExportToCinema(false);
    EXPECT_FALSE(Mode->bSendAfterExport) << "the next export is not sent";
    EXPECT_TRUE(Cinema()->JobRunner->Jobs.empty());
    EXPECT_EQ(Mode->GetHudState(nullptr).MessageText,
              "AI CINEMA: The scene could not be rendered, so nothing was sent.");
    // A successful export now follows with the flag already cleared. It must not pick up the send
    // that the failed one dropped.
    Mode->SendExportToCinema(true);
    EXPECT_TRUE(Cinema()->JobRunner->Jobs.empty()) << "nothing without a confirmed press";
}
