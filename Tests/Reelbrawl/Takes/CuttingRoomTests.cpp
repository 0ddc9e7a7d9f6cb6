// The cutting room on a recorded take: the edit's records in force, seeking, the film's end, undo,
// reset, placed effects, the desk, the timeline and the status the director reads.
#include "TakeSceneWorld.h"

#include "SceneFlow/RBLButton.h"
#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLStatics.h"
#include "SceneFlow/RBLTimeSubsystem.h"
#include "Takes/RBLCuttingRoomTables.h"
#include "Takes/RBLLeadDouble.h"
#include "Takes/RBLMovieCamera.h"
#include "Takes/RBLTakeCache.h"
#include "Takes/RBLTakeData.h"

#include "Player/RBLPlayerPawn.h"

#include "Audio/AudioComponent.h"

#include "Render/ParticleSystem.h"
#include "Render/ParticleSystemComponent.h"
#include "Render/SceneCaptureComponent2D.h"

#include "World/PhysicsTypes.h"
#include "World/World.h"

#include "Core/CommandLine.h"
#include "Core/StringUtil.h"
#include "Core/WorkerPool.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <thread>
#include <utility>

namespace
{
// Puts a test straight into the cutting room: it records a short take, enters post production and
// keeps the game mode and the film's length at hand. The tests then write the edit's lists and
// flags directly and read back what seeking, playback, the desk or the status makes of them. GM
// and L hold nothing usable until SetUp has run to its end.
class CuttingRoom : public FTakeSceneTest
{
protected:
    // The switch is appended to the base fixture's command line, so the switches set there stay in
    // force. Without it AUTO would cut the untouched film on entry, and the tests that count
    // records from an empty edit would start from the wrong number.
    FGameTestOptions MakeOptions() const override
    {
        FGameTestOptions Options = FTakeSceneTest::MakeOptions();
        Options.CommandLine += " -RBLNoAutoCut";
        return Options;
    }

    // A failed ASSERT inside OpenScene or ShootScene only returns from that helper, so SetUp has
    // to ask for the failure itself before it goes on. The order is fixed: a scene is needed to
    // shoot, and a complete take is needed before EnterPostProduction reaches the Cutting phase.
    void SetUp() override
    {
        FTakeSceneTest::SetUp();
        OpenScene();
        if (HasFatalFailure())
        {
            return;
        }
        ShootScene();
        if (HasFatalFailure())
        {
            return;
        }
        GM = GameMode();
        GM->EnterPostProduction();
        ASSERT_EQ(GM->Phase, ERBLPhase::Cutting);
        // A copy, taken once. A test that changes TakeLog.FilmLength later leaves L at the
        // recorded length.
        L = GM->TakeLog.FilmLength;
        ASSERT_GT(L, 1.f);
        // The wrap cases, the cameras of an export's automatic cuts and desk labels such as "1 of
        // 3" are worked out for exactly three cameras.
        ASSERT_EQ(GM->Cameras.size(), 3u);
    }

    // Searches the weak pointers for a living button with this id and gives null when there is
    // none. Callers look the button up again each time, so no pointer is kept across a call to
    // BuildDeskButtons.
    ARBLButton* DeskButton(int32_t Id) const
    {
        for (const TWeakObjectPtr<ARBLButton>& Button : GM->Buttons)
        {
            if (Button.IsValid() && Button->Id == Id)
            {
                return Button.Get();
            }
        }
        return nullptr;
    }

    // Returns the body text; the headline comes out through the parameter when one is passed. The
    // two are made in the same call, so they describe the same moment.
    std::string Status(std::string* Headline = nullptr) const
    {
        std::string Line;
        std::string Body = GM->GetPostProductionStatus(RBLGetPlayerPawn(GetWorld()), Line);
        if (Headline)
        {
            *Headline = Line;
        }
        return Body;
    }

    // PLAY, then the records of the scrubber's sheet added out of time order.
    void AddOutOfOrderEdit()
    {
        // PLAY comes first because it puts one cut and one speed record into an empty edit, and
        // those cover the film before 0.25 L. With L = 4 the cuts then lie in the list as the
        // opening one, 3 s, 1 s: three records, of which the status counts two, since the opening
        // one is left out.
        GM->StartPlayback(false);
        GM->Cuts.push_back({0.75f * L, 1});
        GM->Cuts.push_back({0.25f * L, 2});
        GM->SpeedChanges.push_back({0.75f * L, 2.f});
        GM->SpeedChanges.push_back({0.25f * L, 0.5f});
    }

    // Not owned: the game mode belongs to the world of the running game. The test framework builds
    // a new fixture for each test, so neither value carries over.
    ARBLGameMode* GM = nullptr;
    float L = 0.f;
};

TEST_F(CuttingRoom, EnteringHoldsTheSceneAndShowsTheReplayAtTheStart)
{
    EXPECT_EQ(GM->PostMode, ERBLPostMode::Idle);
    EXPECT_TRUE(GM->Cuts.empty()) << "no AUTO with RBLNoAutoCut";
    EXPECT_TRUE(Cache()->GetTakeData().bPlaybackOn);
    EXPECT_EQ(GM->Playhead, 0.f);
    // A forced scale of 0 holds the live scene, while -1, seen after playback ends or the room is
    // left, means that no scale is forced.
    EXPECT_EQ(URBLTimeSubsystem::Get(GetWorld())->ForcedTimeScale, 0.f) << "the live scene stands still";
    EXPECT_EQ(GM->LiveCamera, 0);
    EXPECT_TRUE(GM->Cameras[0]->bLive);
    EXPECT_FALSE(GM->Cameras[1]->bLive);
    EXPECT_EQ(GM->Buttons.size(), 8u + 7u + 5u + 2u) << "three columns, the bar and its cursor";
    for (const TWeakObjectPtr<ARBLButton>& Button : GM->Buttons)
    {
        EXPECT_TRUE(RBLIsHiddenFromCameras(Button.Get())) << Button->Id;
    }
}

TEST_F(CuttingRoom, TheLatestRecordAtOrBeforeAMomentIsInForce)
{
    AddOutOfOrderEdit();
    struct FCase
    {
        float At;
        int32_t Camera;
        float Speed;
        const char* Desk;
    };
    // Rows two and three tell time order from list order. At 0.4 L the record at 0.25 L rules
    // although the one at 0.75 L stands before it in the list. At 0.85 L both have passed and 0.75
    // L must win, although 0.25 L was added last; taking the last passed entry of the list would
    // show camera 2 instead of 1.
    const FCase Cases[] = {
        {0.1f, 0, 1.0f, "FASTER   (1x)"},
        {0.4f, 2, 0.5f, "FASTER   (0.5x)"},
        {0.85f, 1, 2.0f, "FASTER   (2x)"},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.At);
        GM->SeekFilm(Case.At * L);
        EXPECT_EQ(GM->LiveCamera, Case.Camera);
        EXPECT_EQ(GM->GetSpeedAt(GM->Playhead), Case.Speed);
        // One frame of the paused film: the desk follows the speed in force.
        GM->TickPlayback(1.f / 90.f);
        EXPECT_EQ(DeskButton(22)->Label, Case.Desk);
    }
    // Among records of one time the one added last wins.
    GM->Cuts.push_back({0.25f * L, 1});
    // Two cuts now share 0.25 L, camera 2 and then camera 1. Both have passed at 0.3 L, so only
    // the order in which they were added decides.
    GM->SeekFilm(0.3f * L);
    EXPECT_EQ(GM->LiveCamera, 1);
}

TEST_F(CuttingRoom, TheDoubleFollowsTheLeadTrackAndCutCamerasWrap)
{
    ARBLLeadDouble* Double = GM->LeadDouble.Get();
    ASSERT_NE(Double, nullptr);
    const std::vector<FRBLLeadSample>& Lead = GM->TakeLog.LeadTrack;
    // Enough samples to make the ones picked by a third, a half and index 1 different from each
    // other.
    ASSERT_GT(Lead.size(), 20u);
    // The head in force is the last sample at or before the playhead, backwards as well as forwards.
    const float AtSample = Lead[Lead.size() / 3].FilmTime;
    // The order jumps back, forward and back again, so a search that only moves on from the last
    // sample found would give a wrong head.
    for (const float At : {0.9f * L, 0.1f * L, AtSample, 0.5f * L, 0.f})
    {
        SCOPED_TRACE(At);
        GM->SeekFilm(At);
        size_t InForce = 0;
        // The expected sample is found by a plain scan that relies on film times in rising order.
        // It stops before the first sample later than the playhead, and it stays at sample 0 when
        // even that one is later. It compares with Playhead rather than At, since the playhead is
        // where the seek really landed.
        while (InForce + 1 < Lead.size() && Lead[InForce + 1].FilmTime <= GM->Playhead)
        {
            ++InForce;
        }
        EXPECT_EQ(Double->LastHead, Lead[InForce].Head);
    }
    GM->SeekFilm(AtSample);
    EXPECT_EQ(Double->LastHead, Lead[Lead.size() / 3].Head) << "a sample counts from its own time";

    // A cut's camera outside the rig (a take's own numbers) wraps round the cameras there are.
    struct FCase
    {
        int32_t Camera;
        int32_t Shown;
    };
    // The wrap must work below zero as well, where the remainder in C++ is negative: -4 % 3 is -1,
    // and adding 3 gives camera 2. Above the rig 5 gives 2 and 3 gives 0, while 1 is inside and
    // stays.
    for (const FCase& Case : {FCase{-1, 2}, FCase{-4, 2}, FCase{5, 2}, FCase{3, 0}, FCase{1, 1}})
    {
        GM->Cuts = {{0.f, Case.Camera}};
        GM->SeekFilm(0.5f * L);
        EXPECT_EQ(GM->LiveCamera, Case.Shown) << Case.Camera;
    }
}

// A lead sample or an effect exactly at the moment sought is in force there.
TEST_F(CuttingRoom, ARecordAtTheMomentSoughtIsInForce)
{
    std::vector<FRBLLeadSample>& Lead = GM->TakeLog.LeadTrack;
    ASSERT_GT(Lead.size(), 20u);
    for (size_t Index = 0; Index < Lead.size(); ++Index)
    {
        // A lead who stands still can record the same head twice, and then a seek that lands one
        // sample off would still compare equal. With X set to the index, neighbours always differ.
        Lead[Index].Head = FVector(static_cast<double>(Index), 0.0, 170.0); // each sample told apart
    }
    for (const size_t Index : {Lead.size() / 3, Lead.size() / 2, size_t{1}})
    {
        SCOPED_TRACE(Index);
        ASSERT_LE(Lead[Index].FilmTime, L);
        GM->SeekFilm(Lead[Index].FilmTime);
        EXPECT_EQ(GM->LeadDouble->LastHead, Lead[Index].Head);
    }
    // The last field is the track index. At -1 the effect has no track in the replay, and kind 6
    // is a sound without particles, so the entry needs nothing else prepared before the seek.
    GM->Effects.push_back({0.5f * L, 6, FVector::ZeroVector, 0, -1});
    GM->SeekFilm(0.5f * L);
    EXPECT_TRUE(GM->Effects.back().bFired) << "an effect at the moment sought has played";
}

TEST_F(CuttingRoom, SeeksClampIntoTheFilmAndEndPaused)
{
    struct FCase
    {
        float To;
        float Lands;
    };
    // Both ends are covered: -100 lands on 0, and L + 1 lands on L although PLAY itself runs 1.6 s
    // past the take. A seek therefore never lands in that tail.
    const FCase Cases[] = {{-100.f, 0.f}, {0.5f * L, 0.5f * L}, {L + 100.f, L}, {L + 1.f, L}};
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.To);
        GM->SeekFilm(Case.To);
        EXPECT_EQ(GM->Playhead, Case.Lands);
        EXPECT_TRUE(GM->bPlaybackOn);
        EXPECT_TRUE(GM->bPaused);
        // A negative SeekTarget means that no seek is under way. Leaving it set would keep the
        // desk and the status in their seeking state.
        EXPECT_LT(GM->SeekTarget, 0.f);
    }
    // The last case left the playhead at L, so an ignored seek must find it still there.
    GM->SeekFilm(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(GM->Playhead, L) << "a time that is not finite is ignored";
}

TEST_F(CuttingRoom, TheFilmRunsOnePointSixSecondsPastTheTakeBeforeCutReady)
{
    GM->StartPlayback(false);
    EXPECT_EQ(GM->Cuts.size(), 1u) << "PLAY records the first cut on the live camera";
    EXPECT_EQ(GM->SpeedChanges.size(), 1u);
    std::string Headline;
    EXPECT_EQ(Status(&Headline).substr(0, 0), "");
    EXPECT_NE(Status().find("0 cuts   0 effects   0 speed changes"), std::string::npos) << Status();
    float Last = 0.f;
    int32_t Frames = 0;
    // The frame limit turns a film that never ends into a failed assertion below instead of a test
    // that hangs.
    while (GM->PostMode == ERBLPostMode::Playing && Frames < 2000)
    {
        // Taken before the step, so after the loop it holds the playhead of the frame before the
        // one that ended the film. Together with the final playhead it brackets the end: the film
        // still plays below L + 1.6 and stops at the first frame that reaches it.
        Last = GM->Playhead;
        Game().Step(1);
        ++Frames;
    }
    ASSERT_EQ(GM->PostMode, ERBLPostMode::CutReady);
    EXPECT_LT(Last, L + 1.6f) << "the frame before the end still played";
    EXPECT_GE(GM->Playhead, L + 1.6f);
    EXPECT_FALSE(GM->bPlaybackOn);
    EXPECT_EQ(URBLTimeSubsystem::Get(GetWorld())->ForcedTimeScale, -1.f);
    Status(&Headline);
    EXPECT_EQ(Headline, "CUT READY");
    EXPECT_EQ(Status(),
              "0 cuts   0 effects   0 speed changes\nEXPORT VIDEO on the desk renders it. PLAY watches it again.");
}

TEST_F(CuttingRoom, PlayRecordsTheCameraAndSpeedInForceOnce)
{
    // A first cut already there: PLAY shows its camera and records nothing more.
    GM->Cuts = {{0.f, 2}};
    GM->StartPlayback(false);
    EXPECT_EQ(GM->LiveCamera, 2);
    EXPECT_EQ(GM->Cuts.size(), 1u);
    ASSERT_EQ(GM->SpeedChanges.size(), 1u);
    GM->StartPlayback(false);
    EXPECT_EQ(GM->SpeedChanges.size(), 1u) << "PLAY again adds no second speed";
    EXPECT_EQ(GM->Cuts.size(), 1u);

    // The slowest speed recorded is followed by the desk as any other.
    GM->SpeedChanges = {{0.f, RBLSpeedFactor(0)}};
    GM->SpeedIndex = RBLNormalSpeedIndex;
    GM->TickPlayback(1.f / 90.f);
    EXPECT_EQ(GM->SpeedIndex, 0);
}

// The export's passes: cuts every 2.5 s round the cameras when the edit has none, no speed record
// of its own, and a picture pass that moves the film 1/30 s x the speed per frame whatever the
// frame's real length.
TEST_F(CuttingRoom, AnExportCutsRoundTheCamerasAndStepsTheFilmByPictureFrames)
{
    GM->StartPlayback(true);
    EXPECT_EQ(GM->PostMode, ERBLPostMode::Exporting);
    EXPECT_TRUE(GM->SpeedChanges.empty()) << "the export adds no speed to the edit";
    const float End = L + 1.6f;
    // With L = 4 the end is 5.6 s, and 5.6 / 2.5 = 2.24 rounds up to three cuts, at 0, 2.5 and 5 s
    // on cameras 0, 1 and 2. The 1.6 s tail counts, so a cut can fall after the take itself.
    ASSERT_EQ(GM->Cuts.size(), static_cast<size_t>(std::ceil(End / 2.5f)));
    for (size_t Index = 0; Index < GM->Cuts.size(); ++Index)
    {
        SCOPED_TRACE(Index);
        EXPECT_FLOAT_EQ(GM->Cuts[Index].Time, 2.5f * static_cast<float>(Index));
        EXPECT_EQ(GM->Cuts[Index].Camera, static_cast<int32_t>(Index % 3));
    }
    EXPECT_EQ(GM->LiveCamera, 0);

    // Traced: the tick is given 0.5 s, yet at 1x the playhead moves 1/30 s. Put at exactly 1 s,
    // where the 0.5x record takes over, the next tick moves it only 1/60 s. The frame's real
    // length has no part in either step.
    GM->SpeedChanges = {{0.f, 1.f}, {1.f, 0.5f}};
    GM->TickPlayback(0.5f);
    EXPECT_FLOAT_EQ(GM->Playhead, 1.f / 30.f);
    GM->Playhead = 1.f;
    GM->TickPlayback(0.5f);
    EXPECT_FLOAT_EQ(GM->Playhead, 1.f + 0.5f / 30.f);
    GM->Playhead = 2.6f;
    GM->TickPlayback(1.f / 90.f);
    EXPECT_EQ(GM->LiveCamera, 1) << "the cut at 2.5 s";

    // An edit with cuts keeps them.
    GM->StopPlayback();
    // The only cut lies at 1 s, yet the export opens on its camera: before the first cut the film
    // shows that cut's camera and not camera 0.
    GM->Cuts = {{1.f, 1}};
    GM->StartPlayback(true);
    EXPECT_EQ(GM->Cuts.size(), 1u);
    EXPECT_EQ(GM->LiveCamera, 1);
    GM->StopPlayback();
}

// While an export's passes run, the film is not sought and the desk speed records nothing; the
// picture pass plays no replayed sound (the sound pass recorded them), PLAY does.
TEST_F(CuttingRoom, AnExportPassRefusesSeeksAndSpeedsAndThePicturePassIsSilent)
{
    ASSERT_FALSE(Cache()->GetTakeData().Sounds.empty());
    const float FirstSound = Cache()->GetTakeData().Sounds.front().Time;
    // The loops below run to 0.2 s past the first sound, which must still lie inside the take.
    ASSERT_LT(FirstSound + 0.2f, L);
    for (const bool bPicture : {true, false})
    {
        SCOPED_TRACE(bPicture ? "picture pass" : "sound pass");
        GM->StartPlayback(true);
        // The flags are set by hand after StartPlayback, to stand in one pass without running the
        // export up to it.
        GM->bExportPicture = bPicture;
        GM->bRecordingSound = !bPicture;
        GM->SeekFilm(0.5f * L);
        EXPECT_EQ(GM->Playhead, 0.f);
        GM->SetSpeedIndex(5);
        if (bPicture)
        {
            EXPECT_TRUE(GM->SpeedChanges.empty());
        }
        GM->StopPlayback();
        // The second round and the check after the loop both start from an empty speed list.
        GM->SpeedChanges.clear();
    }
    GM->SetSpeedIndex(4);
    EXPECT_TRUE(GM->SpeedChanges.empty()) << "no pass runs";

    GM->StartPlayback(true);
    // Each of these ticks moves the film by a picture frame of 1/30 s at normal speed, although
    // 1/90 s is passed in.
    while (GM->Playhead < FirstSound + 0.2f)
    {
        GM->TickPlayback(1.f / 90.f);
    }
    EXPECT_TRUE(Cache()->PlayingSounds.empty()) << "the picture pass is silent";
    GM->StopPlayback();

    // PLAY plays them, and fires an effect once, when the film reaches it.
    GM->SpeedIndex = RBLNormalSpeedIndex;
    GM->Effects.push_back({0.5f * L, 6, FVector::ZeroVector, 0, -1});
    GM->StartPlayback(false);
    while (GM->Playhead < FirstSound + 0.2f)
    {
        GM->TickPlayback(1.f / 90.f);
    }
    EXPECT_FALSE(Cache()->PlayingSounds.empty()) << "PLAY plays them";
    // Stops at most 0.05 s before the effect. The ten frames that follow cover about 0.11 s at 1x,
    // enough to cross its time and to run on for some frames, which shows that it does not fire
    // again. The first sound has to come early enough that the loop before this one did not
    // already pass the effect.
    while (GM->Playhead < 0.5f * L - 0.05f)
    {
        GM->TickPlayback(1.f / 90.f);
    }
    EXPECT_FALSE(GM->Effects.back().bFired);
    EXPECT_TRUE(GM->EffectSounds.empty());
    for (int32_t Frame = 0; Frame < 10; ++Frame)
    {
        GM->TickPlayback(1.f / 90.f);
    }
    EXPECT_TRUE(GM->Effects.back().bFired);
    EXPECT_EQ(GM->EffectSounds.size(), 1u) << "fired once";
    GM->StopPlayback();
}

TEST_F(CuttingRoom, ThePicturePassHasAFrameEveryThirtiethOfAFilmSecondAtItsSpeed)
{
    // The film and its 1.6 s tail at the speeds in force.
    struct FCase
    {
        const char* What;
        float Length;
        std::vector<FRBLSpeedChange> Speeds;
        double Frames;
    };
    // Pictures come at 30 a second of finished film, so a film second needs 30 / speed of them. In
    // the third row the first second at 1x takes 30, and the remaining second plus the tail, 2.6 s
    // at 2x, takes 39: 69 in all. The fourth takes 300 for one second at 0.1x and 78 for the other
    // 2.6 s. An empty speed list counts as 1x.
    const FCase Cases[] = {
        {"2 s at 1x", 2.f, {}, 3.6 * 30.0},
        {"2 s at 0.5x", 2.f, {{0.f, 0.5f}}, 3.6 * 60.0},
        {"2x from 1 s", 2.f, {{1.f, 2.f}}, 30.0 + 2.6 * 15.0},
        {"0.1x for the first second", 2.f, {{0.f, 0.1f}, {1.f, 1.f}}, 300.0 + 2.6 * 30.0},
        {"no film: the tail", 0.f, {}, 1.6 * 30.0},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.What);
        GM->TakeLog.FilmLength = Case.Length;
        GM->SpeedChanges = Case.Speeds;
        // One frame of slack covers the rounding at the end of the film and where the speed
        // changes between two pictures.
        EXPECT_NEAR(GM->CountPictureFrames(), Case.Frames, 1.0);
    }
}

// Each effect kind's particles and sound as the film fires it (kinds out of the table clamp into
// it); an effect with a track leaves its particles to the replay.
TEST_F(CuttingRoom, EveryEffectKindFiresItsOwnParticlesAndSound)
{
    struct FCase
    {
        int32_t Kind;
        UParticleSystem* Particles;
        USoundBase* Sound;
    };
    // There are eleven kinds, 0 to 10, so -1 must act as 0 and 11 as 10. Kinds 0 to 4 have
    // particles, some with a sound as well; from 5 on they are sounds alone.
    const FCase Cases[] = {
        {-1, GM->PostExplosionFX, GM->PostBoomSound},
        {0, GM->PostExplosionFX, GM->PostBoomSound},
        {1, GM->FleshImpactFX, nullptr},
        {2, GM->PostSparksFX, nullptr},
        {3, GM->GlassFX, GM->GlassSound},
        {4, GM->PostDustFX, nullptr},
        {5, nullptr, GM->PostClapSound},
        {6, nullptr, GM->PostBoomSound},
        {7, nullptr, GM->WhooshSound},
        {8, nullptr, GM->BoneSound},
        {9, nullptr, GM->PainSounds[0]},
        {10, nullptr, GM->GlassSound},
        {11, nullptr, GM->GlassSound},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Kind);
        // A particle system that failed to load would be null, just like the entry of a kind that
        // has none, and the row would then expect no particles and pass. This stops the test
        // instead.
        ASSERT_TRUE(Case.Kind > 4 || Case.Kind < 0 || Case.Particles) << "a stand-in effect is missing";
        for (const int32_t Track : {-1, 0})
        {
            // Clears what the previous firing spawned, so the sizes below count one effect alone.
            GM->ClearEffectSpawns();
            GM->FireEffect({0.f, Case.Kind, FVector(200.0, 0.0, 50.0), 0, Track});
            // A track index of 0 or more hands the particles to the replay, and spawning them here
            // too would show them twice. The sound does not depend on the track and is expected in
            // both rounds.
            const bool bParticles = Case.Particles && Track < 0;
            ASSERT_EQ(GM->EffectParticles.size(), bParticles ? 1u : 0u) << "track " << Track;
            if (bParticles)
            {
                EXPECT_EQ(GM->EffectParticles[0]->GetTemplate(), Case.Particles);
            }
            ASSERT_EQ(GM->EffectSounds.size(), Case.Sound ? 1u : 0u);
            if (Case.Sound)
            {
                EXPECT_EQ(GM->EffectSounds[0]->Sound, Case.Sound);
            }
        }
    }
    // Kinds 9 and 10 can only be told apart when their sounds are different assets.
    EXPECT_NE(GM->PainSounds[0], GM->GlassSound);
    GM->ClearEffectSpawns();
}

// The game thread never waits for the encode: an export still encoding is collected once done.
TEST_F(CuttingRoom, AnEncodeStillRunningIsCollectedOnlyOnceDone)
{
    // The flag is shared with the job, whose own copy of the pointer keeps it alive for as long as
    // the worker reads it.
    auto Release = std::make_shared<std::atomic<bool>>(false);
    GM->EncodeJob = FWorkerPool::Get().Launch(
        [Release]
        {
            // Holds the job open until the test releases it, so the first FinishExport surely
            // meets an unfinished encode however fast the machine is.
            while (!Release->load())
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            FRBLEncodeResult Result;
            Result.bOk = true;
            Result.Frames = 3;
            Result.MoviePath = "/tmp/Take.mp4";
            return Result;
        });
    GM->ExportResult = "before";
    GM->FinishExport();
    EXPECT_EQ(GM->ExportResult, "before");
    EXPECT_TRUE(GM->IsEncoding());
    // The release must come before Wait, which would otherwise never return. Wait in turn makes
    // sure the job is done before the second FinishExport, without relying on timing.
    Release->store(true);
    GM->EncodeJob.Wait();
    GM->FinishExport();
    EXPECT_EQ(GM->ExportResult, "Saved 3 frames (no sound) to\n/tmp/Take.mp4");
    EXPECT_FALSE(GM->IsEncoding());
}

// Every film camera shows the look at full weight: the table's saturation and contrast on each
// channel with an overall factor of 1 (the picture scales by it), and its vignette.
TEST_F(CuttingRoom, EveryCameraFilmsTheLookAtFullWeight)
{
    for (int32_t Look = 0; Look < RBLLookCount; ++Look)
    {
        SCOPED_TRACE(Look);
        const FRBLLookSettings Settings = RBLLookSettings(Look);
        GM->Look = Look;
        GM->ApplyLook();
        for (const TWeakObjectPtr<ARBLMovieCamera>& Camera : GM->Cameras)
        {
            const USceneCaptureComponent2D* Capture = Camera->Capture;
            // The override flags are compared along with the values because the engine uses a post
            // process value only when its flag is set. NATURAL, look 0, leaves the saturation flag
            // off.
            const FPostProcessSettings& Post = Capture->PostProcessSettings;
            EXPECT_EQ(Post.bOverride_ColorSaturation, Settings.bOverride);
            EXPECT_EQ(Post.bOverride_ColorContrast, Settings.bOverride);
            EXPECT_EQ(Post.bOverride_VignetteIntensity, Settings.bOverride);
            const double S = Settings.Saturation;
            const double C = Settings.Contrast;
            for (const auto& [Value, Channel] : {std::pair{Post.ColorSaturation, S}, std::pair{Post.ColorContrast, C}})
            {
                EXPECT_EQ(Value.X, Channel);
                EXPECT_EQ(Value.Y, Channel);
                EXPECT_EQ(Value.Z, Channel);
                EXPECT_EQ(Value.W, 1.0);
            }
            EXPECT_EQ(Post.VignetteIntensity, Settings.Vignette);
            EXPECT_EQ(Capture->PostProcessBlendWeight, 1.f);
        }
    }
}

TEST_F(CuttingRoom, UndoStopsAtTheFirstCutTheFirstSpeedAndTheLastCamera)
{
    GM->StartPlayback(false);
    GM->SeekFilm(0.5f * L);
    // The cut goes in at the paused playhead and moves on one camera, from 0 to 1. It also enters
    // the undo log, which the undo calls below take back newest first.
    ASSERT_TRUE(GM->HandleDeskButton(28)) << "CUT TO NEXT CAMERA while paused";
    ASSERT_EQ(GM->Cuts.size(), 2u);
    EXPECT_EQ(GM->Cuts.back().Time, 0.5f * L);
    EXPECT_EQ(GM->LiveCamera, 1);
    GM->SetSpeedIndex(5);
    ASSERT_EQ(GM->SpeedChanges.size(), 2u);

    GM->UndoEdit(); // the speed change
    GM->UndoEdit(); // the cut: the camera of the cut in force comes back
    EXPECT_EQ(GM->Cuts.size(), 1u);
    EXPECT_EQ(GM->SpeedChanges.size(), 1u);
    EXPECT_EQ(GM->LiveCamera, 0);

    // Entries past the floors are spent without effect.
    GM->UndoLog = {0, 2, 3};
    while (GM->Cameras.size() > 1)
    {
        GM->Cameras.pop_back();
    }
    GM->UndoEdit();
    GM->UndoEdit();
    GM->UndoEdit();
    EXPECT_TRUE(GM->UndoLog.empty());
    EXPECT_EQ(GM->Cuts.size(), 1u);
    EXPECT_EQ(GM->SpeedChanges.size(), 1u);
    EXPECT_EQ(GM->Cameras.size(), 1u);
}

TEST_F(CuttingRoom, ResetEditLeavesAnUntouchedEdit)
{
    // Each part of the edit is changed first, the cuts, speeds, look, effect with its track,
    // camera and desk speed, so that nothing passes below merely because it was never touched.
    AddOutOfOrderEdit();
    GM->Look = 2;
    GM->EffectKind = 0;
    GM->PlaceEffect(RBLGetPlayerPawn(GetWorld()));
    GM->Cameras[1]->FollowMode = 3;
    GM->bCamerasTouched = true;
    GM->SpeedIndex = 0;

    GM->ResetEdit();
    EXPECT_TRUE(GM->Cuts.empty());
    EXPECT_TRUE(GM->SpeedChanges.empty());
    EXPECT_TRUE(GM->Effects.empty());
    EXPECT_TRUE(GM->UndoLog.empty());
    EXPECT_TRUE(GM->IsFilmEditEmpty());
    EXPECT_EQ(GM->Look, 0);
    EXPECT_EQ(GM->SpeedIndex, 3);
    EXPECT_EQ(GM->Cameras[1]->FollowMode, 0);
    EXPECT_FALSE(GM->bPlaybackOn);
    EXPECT_EQ(GM->PostMode, ERBLPostMode::Idle);
    EXPECT_FALSE(GM->Cameras[0]->Capture->PostProcessSettings.bOverride_ColorSaturation) << "NATURAL again";
    // Tracks may stay in the take's list, and recorded ones may stay enabled. What must not remain
    // is one that is both enabled and an effect's, since the replay would go on showing it.
    for (const FRBLTakeTrack& Track : Cache()->GetTakeData().Tracks)
    {
        EXPECT_FALSE(Track.bEnabled && Track.bEffect) << "the effect's track is gone";
    }
}

TEST_F(CuttingRoom, APlacedEffectGetsATrackAndScrubsWithTheFilm)
{
    ARBLPlayerPawn* Pawn = RBLGetPlayerPawn(GetWorld());
    GM->StartPlayback(false);
    // PlaceEffect stamps the effect with the playhead's time, so the seek decides where in the
    // film it goes.
    GM->SeekFilm(0.4f * L);
    GM->EffectKind = 0; // EXPLOSION: particles and a sound
    GM->bPlacingEffect = true;
    GM->PlaceEffect(Pawn);
    ASSERT_EQ(GM->Effects.size(), 1u);
    // This refers into the vector, and the PlaceEffect at the end of the test may move its
    // elements. The checks after the seeks therefore go through GM->Effects again.
    const FRBLFilmEffect& Effect = GM->Effects.back();
    EXPECT_EQ(Effect.Time, 0.4f * L);
    EXPECT_GE(Effect.TrackIndex, 0);
    EXPECT_EQ(GM->UndoLog.back(), 1);
    EXPECT_FALSE(GM->bPlacingEffect);

    GM->SeekFilm(0.4f * L + 0.3f);
    const uint32_t During = Cache()->HashSceneState();
    // Seeking back before the effect must also clear bFired, or the effect would not play when the
    // film reaches it again. The third seek comes from the other side and must give the same hash,
    // so what is shown depends on the film time and not on the way there.
    GM->SeekFilm(0.4f * L - 0.3f);
    const uint32_t Before = Cache()->HashSceneState();
    EXPECT_NE(During, Before) << "the explosion shows only once its time has come";
    EXPECT_FALSE(GM->Effects[0].bFired);
    GM->SeekFilm(0.4f * L + 0.3f);
    EXPECT_EQ(Cache()->HashSceneState(), During) << "and shows the same every time";
    EXPECT_TRUE(GM->Effects[0].bFired);

    // A sound-only effect gets no track; one placed while no pass runs is at time 0.
    GM->StopPlayback();
    GM->EffectKind = 6;
    GM->PlaceEffect(Pawn);
    EXPECT_EQ(GM->Effects.back().TrackIndex, -1);
    EXPECT_EQ(GM->Effects.back().Time, 0.f);
}

TEST_F(CuttingRoom, APointedEffectIsPlacedAtTheNextTriggerPressOnly)
{
    ARBLPlayerPawn* Pawn = RBLGetPlayerPawn(GetWorld());
    GM->StartPlayback(false);
    GM->SeekFilm(0.4f * L);
    GM->EffectKind = 6; // a sound alone
    // Down at the floor ahead, away from the desk, the timeline and the cameras.
    const FVector Floor = Pawn->GetActorLocation() + FVector(150.0, 0.0, -150.0);
    FVector Aim = Floor;
    // Aim is captured by reference, so the later change to the sky takes effect without a new
    // lambda. Two frames are stepped because the pawn reads the input in its tick and the game
    // mode acts on it the frame after.
    auto Frames = [&](bool bTrigger)
    {
        Pawn->SetScriptedInput(bTrigger, false, false, true, Aim);
        Game().Step(2);
    };
    Frames(false);
    Frames(true);
    Frames(false);
    EXPECT_TRUE(GM->Effects.empty()) << "a trigger press places nothing unless an effect is chosen";

    GM->bPlacingEffect = true;
    // The trigger is up when placing is armed, and the call that follows is a fresh press.
    Frames(false);
    EXPECT_TRUE(GM->Effects.empty()) << "placing waits for the trigger";
    EXPECT_TRUE(GM->bPlacingEffect);
    Frames(true);
    ASSERT_EQ(GM->Effects.size(), 1u);
    EXPECT_EQ(GM->Effects[0].Time, 0.4f * L);
    EXPECT_FALSE(GM->bPlacingEffect);

    // It stands 6 cm short of what the pointer meets; pointed at the open sky, 4 m along the ray.
    FVector Origin;
    FVector Direction;
    Pawn->GetPointerRay(Origin, Direction);
    FHitResult Hit;
    // The test repeats the pointer's trace, with the pawn ignored so that the ray does not stop at
    // its own body. The expected place is the hit moved 6 cm back along the ray, which keeps the
    // effect out of the surface.
    ASSERT_TRUE(GetWorld()->LineTraceSingleByChannel(Hit, Origin, Origin + Direction * 4000.0, ECC_Visibility,
                                                     FCollisionQueryParams(FName("RBLTestEffect"), false, Pawn)));
    EXPECT_LT(FVector::Dist(GM->Effects[0].Location, Hit.Location - Direction * 6.0), 0.01);
    GM->bPlacingEffect = true;
    const FVector Sky = Pawn->GetActorLocation() + FVector(300.0, 0.0, 3000.0);
    Aim = Sky;
    Frames(false);
    Pawn->GetPointerRay(Origin, Direction);
    // The ray has to meet nothing within 4000 cm, or the rule for a hit would apply instead of the
    // fixed 400 cm.
    ASSERT_FALSE(GetWorld()->LineTraceSingleByChannel(Hit, Origin, Origin + Direction * 4000.0, ECC_Visibility,
                                                      FCollisionQueryParams(FName("RBLTestEffect"), false, Pawn)));
    Frames(true);
    ASSERT_EQ(GM->Effects.size(), 2u);
    EXPECT_LT(FVector::Dist(GM->Effects[1].Location, Origin + Direction * 400.0), 0.01);
}

TEST_F(CuttingRoom, TheStatusTellsWhatTheRoomIsDoing)
{
    std::string Headline;
    EXPECT_EQ(Status(&Headline), "You are the star: your take, filmed from the cameras on the set. AUTO on the desk "
                                 "shoots and cuts it for you.\nPoint at a camera and hold to carry it anywhere. The "
                                 "desk is behind your left shoulder.\n0 cuts   0 effects   0 speed changes");
    EXPECT_EQ(Headline, "POST PRODUCTION   CAM 1 live");

    AddOutOfOrderEdit();
    GM->SeekFilm(0.5f * L);
    const std::string Film = FStringUtil::Printf("%.1fs / %.1fs", 0.5f * L, L);
    // At 0.5 L the cut at 0.25 L rules, and its camera index 2 is shown as CAM 3. The speed still
    // reads 1x because the desk follows the record in force only when the film ticks, and none has
    // run since the seek. The body measures against L + 1.6 with the tail, the headline against L
    // alone.
    EXPECT_EQ(Status(&Headline),
              FStringUtil::Printf("%.1fs / %.1fs     CAM 3     1x\n2 cuts   0 effects   2 speed changes\nThe desk is "
                                  "behind your left shoulder.",
                                  0.5f * L, L + 1.6f));
    EXPECT_EQ(Headline, "PAUSED  " + Film + "   CAM 3   1x");

    GM->bPlacingEffect = true;
    EXPECT_EQ(Status(&Headline), "Point where you want it and pull the trigger (or pinch).\nIt is added at this "
                                 "moment of the film.");
    EXPECT_EQ(Headline, "PLACE THE EFFECT");
    GM->bPlacingEffect = false;

    // The seek, the modes and the frame counts from here on are set by hand, so each wording is
    // checked without running a real seek or export.
    GM->SeekTarget = 2.f;
    EXPECT_EQ(Status(&Headline), "Drag the timeline to choose a moment. Release to pause.");
    EXPECT_EQ(Headline, FStringUtil::Printf("SEEKING  %.1fs / 2.0s", 0.5f * L));
    GM->SeekTarget = -1.f;

    GM->PostMode = ERBLPostMode::CutReady;
    GM->ExportResult = "Saved 3 frames with sound to\n/x.mp4";
    EXPECT_EQ(Status(), "2 cuts   0 effects   2 speed changes\nEXPORT VIDEO on the desk renders it. PLAY watches it "
                        "again.\n\nSaved 3 frames with sound to\n/x.mp4");

    GM->PostMode = ERBLPostMode::Exporting;
    GM->bRecordingSound = true;
    EXPECT_EQ(Status(&Headline),
              FStringUtil::Printf("Recording the sound - the film plays once...\n%.1fs / %.1fs", 0.5f * L, L + 1.6f));
    EXPECT_EQ(Headline, "EXPORTING  sound");
    GM->bRecordingSound = false;
    // The headline counts in tens, rounded down: 1 shows as 0 and 12 as 10.
    GM->ExportFrameCount = 1;
    Status(&Headline);
    EXPECT_EQ(Headline, "EXPORTING  frame 0");
    GM->ExportFrameCount = 12;
    Status(&Headline);
    EXPECT_EQ(Headline, "EXPORTING  frame 10");
}

TEST_F(CuttingRoom, TheDeskLabelsEveryButton)
{
    // These are set before the buttons are built because the labels are made from them: speed
    // index 1 gives 0.25x, effect kind 8 the bone crack, look 3 the high contrast.
    GM->SpeedIndex = 1;
    GM->EffectKind = 8;
    GM->Look = 3;
    GM->BuildDeskButtons();
    struct FCase
    {
        int32_t Id;
        const char* Label;
    };
    const FCase Cases[] = {
        {20, "PLAY"},
        {21, "SLOWER"},
        {22, "FASTER   (0.25x)"},
        {23, "JUMP TO NEXT KILL"},
        {24, "FROM THE TOP"},
        {25, "UNDO"},
        {26, "RESET EDIT"},
        {27, "DONE"},
        {28, "CUT TO NEXT CAMERA   (1 of 3)"},
        {29, "ADD A CAMERA   (3 on set)"},
        {30, "CAM 1 FOLLOWS:\nTHE ACTION"},
        {31, "EFFECT:\nSOUND: BONE CRACK"},
        {32, "PLACE EFFECT HERE + NOW"},
        {33, "LOOK:  HIGH CONTRAST"},
        {35, "AUTO\ncameras, cuts, slow motion"},
        {36, "ADD A DRONE"},
        {37, "REMOVE CAM 1"},
        {39, "EXPORT VIDEO"},
    };
    for (const FCase& Case : Cases)
    {
        ASSERT_NE(DeskButton(Case.Id), nullptr) << Case.Id;
        EXPECT_EQ(DeskButton(Case.Id)->Label, Case.Label) << Case.Id;
    }
    // rfind with position 0 asks only whether the label starts with this text; the lens named
    // after it is left open.
    EXPECT_EQ(DeskButton(38)->Label.rfind("CAM 1 LENS:\n", 0), 0u);
    ASSERT_NE(DeskButton(907), nullptr) << "the AI cinema's cinematic cut stands on the desk";
    EXPECT_EQ(DeskButton(907)->Label, GM->GetCinematicCutLabel());
    GM->StartPlayback(false);
    GM->BuildDeskButtons();
    EXPECT_EQ(DeskButton(20)->Label, "PAUSE");
}

TEST_F(CuttingRoom, DeskPressesDoWhatTheySay)
{
    // EFFECT cycles through the eleven kinds and wraps.
    for (int32_t Press = 1; Press <= 11; ++Press)
    {
        ASSERT_TRUE(GM->HandleDeskButton(31));
        // Presses 1 to 10 give kinds 1 to 10, and the eleventh gives 11 % 11 = 0, back at the
        // first.
        EXPECT_EQ(GM->EffectKind, Press % 11);
    }
    ASSERT_TRUE(GM->HandleDeskButton(33));
    EXPECT_EQ(GM->Look, 1);
    EXPECT_TRUE(GM->Cameras[2]->Capture->PostProcessSettings.bOverride_VignetteIntensity);
    EXPECT_FLOAT_EQ(GM->Cameras[2]->Capture->PostProcessSettings.VignetteIntensity, 0.5f);
    ASSERT_TRUE(GM->HandleDeskButton(30));
    EXPECT_EQ(GM->Cameras[0]->FollowMode, 1);
    EXPECT_TRUE(GM->bCamerasTouched);

    // JUMP TO NEXT KILL skips a kill 0.04 s ahead and goes to the next one, then to the end.
    FRBLTakeEvent Kill;
    Kill.Kind = static_cast<uint8_t>(ERBLTakeEventKind::Kill);
    // From 1 s this kill is only 0.04 s ahead and counts as already reached; without such a margin
    // repeated presses could stick at one kill. The next jump goes to 2.5 s, and with no kill left
    // after that to L. Seeks clamp to the film, so the take has to be longer than 2.5 s.
    Kill.FilmTime = 1.04f;
    GM->TakeLog.Events.push_back(Kill);
    Kill.FilmTime = 2.5f;
    GM->TakeLog.Events.push_back(Kill);
    GM->SeekFilm(1.f);
    ASSERT_TRUE(GM->HandleDeskButton(23));
    EXPECT_EQ(GM->Playhead, 2.5f);
    ASSERT_TRUE(GM->HandleDeskButton(23));
    EXPECT_EQ(GM->Playhead, L);
    ASSERT_TRUE(GM->HandleDeskButton(24));
    EXPECT_EQ(GM->Playhead, 0.f);

    // Not the desk's: other ids, and every press during an export pass.
    EXPECT_FALSE(GM->HandleDeskButton(19));
    EXPECT_FALSE(GM->HandleDeskButton(40));
    GM->bRecordingSound = true;
    EXPECT_FALSE(GM->HandleDeskButton(25));
    GM->bRecordingSound = false;
    // During a seek only PLAY, the jumps, RESET EDIT and DONE act; the rest is swallowed.
    GM->SeekTarget = 1.f;
    const int32_t Look = GM->Look;
    EXPECT_TRUE(GM->HandleDeskButton(33));
    EXPECT_EQ(GM->Look, Look);
    GM->SeekTarget = -1.f;

    ASSERT_TRUE(GM->HandleDeskButton(27));
    EXPECT_EQ(GM->Phase, ERBLPhase::Wrapped) << "DONE";
    EXPECT_FALSE(Cache()->GetTakeData().bPlaybackOn);
    EXPECT_EQ(URBLTimeSubsystem::Get(GetWorld())->ForcedTimeScale, -1.f);
}

TEST_F(CuttingRoom, PointingAtTheTimelineSeeksThatMoment)
{
    ARBLPlayerPawn* Pawn = RBLGetPlayerPawn(GetWorld());
    ARBLButton* Bar = GM->TimelineBar.Get();
    ASSERT_NE(Bar, nullptr);
    // Turns a place along the bar's own Y axis into world space with the bar's position and
    // rotation, so the cases do not depend on where the desk stands.
    auto BarPoint = [Bar](double LocalY)
    { return Bar->GetActorLocation() + Bar->GetActorQuat().RotateVector(FVector(0.0, LocalY, 0.0)); };
    // The pawn takes the buttons in its tick, the game mode the frame after.
    auto PointAt = [&](double LocalY, bool bTrigger)
    {
        Pawn->SetScriptedInput(bTrigger, false, false, true, BarPoint(LocalY));
        Game().Step(2);
    };
    struct FCase
    {
        double LocalY;
        float Fraction;
    };
    // The film runs from +38 cm at its start to -38 cm at its end, 76 cm in all, so the fraction
    // is (38 - Y) / 76. Y = 15.2 gives 22.8 / 76 = 0.3. The ends use 37.9 to stay on the bar,
    // which is off by about 0.0013 and well within the tolerance.
    const FCase Cases[] = {{0.0, 0.5f}, {37.9, 0.f}, {-37.9, 1.f}, {38.0 - 22.8, 0.3f}};
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.LocalY);
        // Pointing with the trigger up first makes the next call a new press that begins a drag.
        PointAt(Case.LocalY, false);
        PointAt(Case.LocalY, true);
        EXPECT_TRUE(GM->bTimelineDrag);
        EXPECT_NEAR(GM->Playhead, Case.Fraction * L, 0.01f * L);
        EXPECT_TRUE(GM->bPaused);
        PointAt(Case.LocalY, false);
        EXPECT_FALSE(GM->bTimelineDrag) << "letting go ends the drag";
    }

    // A marker within max(0.012 L, 0.02 s) pulls the seek to it; one just beyond does not.
    GM->SeekFilm(0.f);
    GM->Effects.push_back({0.3f * L, 6, FVector::ZeroVector, 0, -1});
    GM->DrawTimeline();
    const float Near = 0.3f * L + 0.01f * L;
    // With L = 4 the pull reaches 0.048 s: Near is 0.04 s from the marker and lands on it, Far is
    // 0.052 s away and does not. The trigger stays down between the two, so the second is the same
    // drag moved on. Its tolerance of 0.002 L is too small to accept the marker's own time.
    const float Far = 0.3f * L + 0.013f * L;
    PointAt(38.0 - Near / L * 76.0, false);
    PointAt(38.0 - Near / L * 76.0, true);
    EXPECT_EQ(GM->Playhead, 0.3f * L);
    PointAt(38.0 - Far / L * 76.0, true);
    EXPECT_NEAR(GM->Playhead, Far, 0.002f * L);
}

TEST_F(CuttingRoom, LeavingPutsTheLiveSceneBack)
{
    EXPECT_TRUE(Still->IsHidden()) << "the replay stands in for the live pieces";
    GM->StartPlayback(false);
    GM->SeekFilm(0.5f * L);
    GM->LeavePostProduction();
    EXPECT_EQ(GM->Phase, ERBLPhase::Wrapped);
    EXPECT_FALSE(GM->bPlaybackOn);
    EXPECT_FALSE(Cache()->GetTakeData().bPlaybackOn);
    EXPECT_EQ(URBLTimeSubsystem::Get(GetWorld())->ForcedTimeScale, -1.f);
    // The forced scale is given up, but the scene stays frozen by its own flag, so the wrapped
    // take does not start moving again.
    EXPECT_TRUE(URBLTimeSubsystem::Get(GetWorld())->bFrozen);
    for (const TWeakObjectPtr<ARBLMovieCamera>& Camera : GM->Cameras)
    {
        EXPECT_FALSE(Camera->bInPostProduction);
    }
    EXPECT_FALSE(Still->IsHidden()) << "the live pieces are back";
}

TEST_F(CuttingRoom, NothingOpensWithoutACompleteTake)
{
    // SetUp has already entered the room, so it is left first to make the next entry a real one.
    GM->LeavePostProduction();
    GM->TakeLog.LeadTrack.resize(2);
    GM->EnterPostProduction();
    EXPECT_EQ(GM->Phase, ERBLPhase::Cutting) << "two lead samples make a film";
    GM->LeavePostProduction();
    Cache()->GetTakeData().bComplete = false;
    GM->EnterPostProduction();
    EXPECT_EQ(GM->Phase, ERBLPhase::Wrapped) << "an incomplete take";
    // Made complete again, so that the single lead sample is the only reason left to refuse.
    Cache()->GetTakeData().bComplete = true;
    GM->TakeLog.LeadTrack.resize(1);
    GM->EnterPostProduction();
    EXPECT_EQ(GM->Phase, ERBLPhase::Wrapped) << "one lead sample is too few";
}

TEST_F(CuttingRoom, EnteringRunsAutoOnlyOnAnUntouchedEditWithoutTheTestSwitches)
{
    // A copy, since the command line is shared by the whole process and is replaced in the loop;
    // it is put back at the end for the tests that follow.
    const std::string Line = FCommandLine::Get();
    struct FCase
    {
        const char* Switch;
        bool bAutoPlay;
        bool bTouched;
        bool bAuto;
        int32_t SpeedIndex;
    };
    const FCase Cases[] = {
        {"", false, false, true, 3},
        {"", false, true, false, 3},
        {" -RBLNoAutoCut", false, false, false, 3},
        {" -RBLTestScrubber", false, false, false, 3},
        {" -RBLTestCast", false, false, false, 3},
        {" -RBLTestCast", true, false, false, 0}, // unattended, the cast test starts at the slowest speed
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(std::string(Case.Switch) + (Case.bAutoPlay ? " unattended" : "") +
                     (Case.bTouched ? " touched" : ""));
        GM->LeavePostProduction();
        // The reset comes before the flags are set, so a case starts with no cuts and speed index
        // 3 whatever the one before it left, and bCamerasTouched alone makes the edit count as
        // touched.
        GM->ResetEdit();
        GM->bCamerasTouched = Case.bTouched;
        GM->bAutoPlay = Case.bAutoPlay;
        // Replaces the whole line, including the fixture's own -RBLNoAutoCut. Had that stayed, the
        // first case could not run AUTO.
        FCommandLine::Set(std::string("-RBLNoLogos") + Case.Switch);
        GM->EnterPostProduction();
        ASSERT_EQ(GM->Phase, ERBLPhase::Cutting);
        EXPECT_EQ(!GM->Cuts.empty(), Case.bAuto) << "AUTO cut the film";
        EXPECT_EQ(GM->SpeedIndex, Case.SpeedIndex);
    }
    GM->bAutoPlay = false;
    FCommandLine::Set(Line);
}
} // namespace
