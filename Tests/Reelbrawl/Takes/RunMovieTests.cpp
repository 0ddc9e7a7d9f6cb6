// Take filing and CREATE RUN MOVIE end to end: three wrapped setups filed into a run film, each
// clip's level opened again, its take loaded and exported, and the clips joined by ffmpeg into the
// 16:9 movie and the 9:16 edition.
#include "ExportTakeWorld.h"

#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLGameModule.h"
#include "SceneFlow/RBLTimeSubsystem.h"
#include "Support/HeadlessPictures.h"
#include "Takes/RBLFilmSubsystem.h"
#include "Takes/RBLTakeCache.h"

#include "Audio/AudioModule.h"

#include "Physics/PhysicsModule.h"

#include "Render/RenderModule.h"

#include "World/WeakObjectPtr.h"
#include "World/World.h"

#include "Core/FileUtil.h"
#include "Core/Json.h"
#include "Core/Paths.h"
#include "Core/WorkerPool.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr const char* StageMap = "/Game/RBL/Maps/L_TestStage";
constexpr int32_t TakeFrames = 54; // 0.6 s of film

class FRunFilmTest : public FGameTestFixture
{
protected:
    FGameTestOptions MakeOptions() const override
    {
        FGameTestOptions Options;
        Options.CommandLine = "-RBLNoLogos";
        Options.ModuleStartups = {&FPhysicsModule::Startup, [] { FAudioModule::Startup(EAudioDeviceKind::Null); },
                                  &FReelbrawlModule::Startup};
        return Options;
    }

    ARBLGameMode* GameMode() const { return GetWorld() ? GetWorld()->GetAuthGameMode<ARBLGameMode>() : nullptr; }

    // The test stage played as setup 0 of a generated location.
    void OpenSetup()
    {
        ASSERT_TRUE(Game().OpenMap(StageMap)) << Game().GetLastError();
        Game().Step(1);
        Film = URBLFilmSubsystem::Get(GetWorld());
        ASSERT_NE(Film, nullptr);
        ARBLGameMode* GM = GameMode();
        ASSERT_NE(GM, nullptr);
        GM->bGeneratedLevel = true;
        GM->Plan.setups.resize(1);
        GM->Plan.setups[0].title = "THE TEST STAGE";
        GM->Plan.runSeed = 77;
        GM->CurrentSetup = 0;
    }

    // A short take, wrapped, then the move on from its wrap menu (which files it).
    void WrapAndFileTake()
    {
        ARBLGameMode* GM = GameMode();
        GM->StartTake();
        ASSERT_EQ(GM->Phase, ERBLPhase::Action);
        for (int32_t Frame = 0; Frame < TakeFrames; ++Frame)
        {
            URBLTimeSubsystem::Get(GetWorld())->ForcedTimeScale = 1.f;
            Game().Step(1);
        }
        GM->WrapTake();
        Game().Step(1);
        ASSERT_EQ(GM->Phase, ERBLPhase::Wrapped);
        GM->FileTakeToRunFilm();
        GM->FileTakeToRunFilm(); // the wrap menu left twice
        GM->bTakeFiled = false;  // as the setup's result report does
    }

    URBLFilmSubsystem* Film = nullptr;
};

class RunMovie : public THeadlessPictures<FRunFilmTest, 1280, 720>
{
};
} // namespace

TEST_F(RunMovie, ThreeFiledTakesBecomeTheMovieAndItsVerticalEdition)
{
    ASSERT_TRUE(bRendering) << "no headless GL context: " << FRenderModule::GetLastError();
    OpenSetup();
    ASSERT_TRUE(Film->NewRunFilm("RUN-1"));
    for (int32_t Take = 0; Take < 3; ++Take)
    {
        SCOPED_TRACE(Take);
        WrapAndFileTake();
        ASSERT_EQ(Film->GetClipCount() + Film->GetPendingSaveCount(), Take + 1) << "a take is filed once";
    }
    EXPECT_FALSE(GameMode()->BeginRunMovie()) << "the run film is still open";
    Film->CloseRun();
    ASSERT_TRUE(GameMode()->BeginRunMovie());
    if (GameMode()->bAwaitingSaves)
    {
        EXPECT_EQ(GameMode()->MessageText, "Finishing take saves before rendering...");
    }

    // The driver: every clip's level opened again, its take loaded, exported; then the assembly.
    std::vector<float> Progress;
    int32_t LevelsOpened = 0;
    TWeakObjectPtr<ARBLGameMode> Level = GameMode(); // gone with its level
    for (int32_t Frame = 0; Frame < 20000 && (Film->bRendering || Film->bAssembling || GameMode()->bAwaitingSaves);
         ++Frame)
    {
        if ((GameMode() && GameMode()->IsEncoding()) || Film->bAssembling)
        {
            // Leave the machine to ffmpeg while the frames only poll it.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        Game().Step(1);
        if (!Level.IsValid() && GameMode())
        {
            Level = GameMode();
            ++LevelsOpened;
        }
        Progress.push_back(Film->Progress);
    }
    ASSERT_TRUE(Film->bMovieReady) << Film->Status;
    EXPECT_EQ(LevelsOpened, 3) << "one level for each clip";
    EXPECT_EQ(Film->Progress, 1.f);
    EXPECT_TRUE(std::is_sorted(Progress.begin(), Progress.end())) << "the progress only rises";
    EXPECT_EQ(Film->Status, "THAT'S A WRAP!\nFull movie + vertical edition saved to\n" + Film->GetRunFolder());
    EXPECT_EQ(Film->FirstUnrenderedScene(), 3);

    struct FEdition
    {
        const char* Name;
        int32_t Width;
        int32_t Height;
    };
    for (const FEdition& Edition :
         {FEdition{"Reelbrawl_16x9.mp4", 1280, 720}, FEdition{"Reelbrawl_9x16.mp4", 720, 1280}})
    {
        SCOPED_TRACE(Edition.Name);
        const FMovieProbe Probe = RBLTestProbeMovie(FPaths::Combine(Film->GetRunFolder(), Edition.Name));
        ASSERT_TRUE(Probe.bRead);
        EXPECT_EQ(Probe.Width, Edition.Width);
        EXPECT_EQ(Probe.Height, Edition.Height);
        EXPECT_EQ(Probe.VideoCodec, "h264");
        EXPECT_TRUE(Probe.bHasAudio);
        // Three clips of 0.6 + 1.6 s, less the two frames each export leaves out.
        EXPECT_NEAR(Probe.Duration, 3.0 * (2.2 - 2.0 / 30.0), 0.3);
    }
}

namespace
{
class TakeFiling : public FRunFilmTest
{
};
} // namespace

TEST_F(TakeFiling, ATakeIsFiledOnceAndNotInALevelOpenedForTheRunMovie)
{
    OpenSetup();
    ASSERT_TRUE(Film->NewRunFilm("RUN-2"));
    WrapAndFileTake();
    EXPECT_EQ(Film->GetPendingSaveCount() + Film->GetClipCount(), 1);

    GameMode()->bRunMovieLevel = true;
    WrapAndFileTake();
    EXPECT_EQ(Film->GetPendingSaveCount() + Film->GetClipCount(), 1) << "a clip's level files nothing";
}

TEST_F(TakeFiling, ATakeThatIsNotFiledIsReportedToThePlayer)
{
    OpenSetup();
    ASSERT_TRUE(Film->NewRunFilm("RUN-3"));
    // Four saves still on their way: the film takes no fifth.
    for (int32_t Save = 0; Save < URBLFilmSubsystem::MaxPendingSaves; ++Save)
    {
        Film->PendingSaves.push_back(std::make_shared<FRBLTakeSave>());
    }
    WrapAndFileTake();
    EXPECT_EQ(GameMode()->MessageText, "The run film cannot take this setup now; it is not on the film.");
    Film->PendingSaves.clear();

    // A take too short for the cutting room is not filed either, and the player hears why.
    GameMode()->bTakeFiled = false;
    GameMode()->TakeLog.LeadTrack.resize(1);
    GameMode()->FileTakeToRunFilm();
    EXPECT_EQ(Film->GetPendingSaveCount() + Film->GetClipCount(), 0);
    EXPECT_EQ(GameMode()->MessageText, "This take is too short to go on the run film.");
}

TEST_F(TakeFiling, TheRunMovieWaitsForTakeSavesAndIsRefusedBeforeTheRunEnds)
{
    OpenSetup();
    ASSERT_TRUE(Film->NewRunFilm("RUN-4"));
    WrapAndFileTake();
    EXPECT_FALSE(GameMode()->BeginRunMovie()) << "the run film is still open";
    Film->CloseRun();
    ASSERT_EQ(Film->GetPendingSaveCount(), 1) << "the save has not been collected yet";
    ASSERT_TRUE(GameMode()->BeginRunMovie());
    EXPECT_TRUE(GameMode()->bAwaitingSaves);
    EXPECT_FALSE(Film->bRendering);
    EXPECT_EQ(GameMode()->MessageText, "Finishing take saves before rendering...");
    // Once the save is on disk the run movie starts by itself (the save's thread may lag the frames
    // on a loaded machine: wait for it, then the frames collect it).
    Film->PendingSaves.front()->Result.Wait();
    for (int32_t Frame = 0; Frame < 600 && !Film->bRendering; ++Frame)
    {
        Game().Step(1);
    }
    EXPECT_TRUE(Film->bRendering);
    EXPECT_FALSE(GameMode()->bAwaitingSaves);
}

TEST_F(TakeFiling, TheAssemblyNeedsEveryClipRendered)
{
    OpenSetup();
    ASSERT_TRUE(Film->NewRunFilm("RUN-5"));
    WrapAndFileTake();
    Film->PendingSaves.front()->Result.Wait();
    Film->CollectSaves();
    Film->CloseRun();
    ASSERT_EQ(Film->GetClipCount(), 1);
    EXPECT_FALSE(Film->StartAssembly()) << "clip 1 is not rendered";
    EXPECT_FALSE(Film->bAssembling);
    ASSERT_TRUE(Film->BeginRendering());
    EXPECT_EQ(Film->Status, "Setup 1 of 1 - Loading saved take");
    Film->UpdateProgress(3, 0.f, "Building the set");
    EXPECT_EQ(Film->Status, "Setup 1 of 1 - Building the set") << "an index beyond the clips names the last";
    EXPECT_FLOAT_EQ(Film->Progress, 0.9f);
}

// A run clip counts as rendered only when its export succeeded, with its sound where a device
// recorded one; otherwise the run movie stops and says so.
TEST_F(TakeFiling, ARunClipCountsOnlyWhenItsExportSucceededWithItsSound)
{
    struct FCase
    {
        const char* What;
        bool bOk;
        bool bHasSound;
        bool bSoundRecording;
        bool bRendered;
    };
    const FCase Cases[] = {
        {"made with sound", true, true, true, true},
        {"silent, no device recorded", true, false, false, true},
        {"silent though a device recorded", true, false, true, false},
        {"the export failed", false, true, true, false},
    };
    OpenSetup();
    ASSERT_TRUE(Film->NewRunFilm("RUN-6"));
    WrapAndFileTake();
    Film->PendingSaves.front()->Result.Wait();
    Film->CollectSaves();
    Film->CloseRun();
    ASSERT_EQ(Film->GetClipCount(), 1);
    ASSERT_TRUE(Film->BeginRendering());
    const std::string Clip = Film->GetClipMoviePath(0, false);
    ASSERT_TRUE(FFileUtil::SaveBytesToFile(Clip, std::vector<uint8_t>(64 * 1024, 1)));
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.What);
        // The film as it stands while its first clip renders.
        Film->bFilmOpen = true;
        Film->bRendering = true;
        Film->Clips[0]["rendered"] = false;
        Film->Status.clear();
        ARBLGameMode* GM = GameMode();
        GM->bRenderingRunClip = true;
        GM->RunMovieClip = 0;
        GM->bRunClipDone = false;
        GM->bSoundRecording = Case.bSoundRecording;
        GM->EncodeJob = FWorkerPool::Get().Launch(
            [Case, Clip]
            {
                FRBLEncodeResult Result;
                Result.bOk = Case.bOk;
                Result.bEncoded = Case.bOk;
                Result.bHasSound = Case.bHasSound;
                Result.Frames = 18;
                Result.MoviePath = Clip;
                return Result;
            });
        GM->EncodeJob.Wait();
        GM->FinishExport();
        EXPECT_EQ(GM->bRunClipDone, Case.bRendered);
        EXPECT_EQ(Film->Status == "Rendering failed. Saved takes are safe. Retry CREATE RUN MOVIE.", !Case.bRendered)
            << Film->Status;
    }
}
