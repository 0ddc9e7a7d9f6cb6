/*
 * Checks what is written down while a take is played: events, shots and kills in the game mode's
 * LiveLog.Events, the lead's poses in LiveLog.LeadTrack, and positional sounds in the take cache's
 * data. The fixture puts the game mode into Action at film time 2.5 and the tests then call the
 * logging methods directly, so the expected times are exact and no test has to step a frame.
 * Logging depends on the phase, and for sounds on the cache's recording flag as well, so several
 * tests change one of these and check that nothing is added.
 */
#include "TakeTestWorld.h"

#include "SceneFlow/RBLGameMode.h"

#include "Cast/RBLEnemy.h"
#include "SceneFlow/RBLStatics.h"
#include "SceneFlow/RBLTimeSubsystem.h"
#include "Takes/RBLRecordedSound.h"
#include "Takes/RBLTakeCache.h"

#include "Player/RBLPlayerPawn.h"
#include "Player/RBLWeapon.h"

#include "Audio/SoundWave.h"

#include "World/AssetRegistry.h"
#include "World/StaticMeshActor.h"
#include "World/World.h"

#include <algorithm>

class TakeLog : public FTakeTest
{
protected:
    // The phase and the film time are set straight on the opened stage's game mode, without
    // StartTake, so each test begins with an empty live log and a known clock.
    void SetUp() override
    {
        FTakeTest::SetUp();
        OpenStage();
        GameMode()->Phase = ERBLPhase::Action;
        GameMode()->FilmTime = 2.5f;
    }
};

TEST_F(TakeLog, EventsAreLoggedInActionWithTheFilmTime)
{
    ARBLGameMode& GM = *GameMode();
    GM.LogTakeEvent(4, Crates[0], FVector(1.0, 0.0, 0.0), FVector(0.0, 1.0, 0.0), 3);
    ASSERT_EQ(GM.LiveLog.Events.size(), 1u);
    const FRBLTakeEvent& Event = GM.LiveLog.Events[0];
    EXPECT_EQ(Event.Kind, 4);
    // The caller passes no time; the event takes the game mode's FilmTime at the moment of the
    // call.
    EXPECT_EQ(Event.FilmTime, 2.5f);
    EXPECT_EQ(Event.PointA, FVector(1.0, 0.0, 0.0));
    EXPECT_EQ(Event.PointB, FVector(0.0, 1.0, 0.0));
    EXPECT_EQ(Event.bFlag, 0);
    EXPECT_EQ(Event.Value, 3);
    EXPECT_EQ(Event.Actor.Get(), Crates[0]);

    // An event without an actor is dropped.
    GM.LogTakeEvent(2, nullptr, FVector(1.0, 0.0, 0.0), FVector::ZeroVector, 0);
    EXPECT_EQ(GM.LiveLog.Events.size(), 1u);
}

// The logged direction is the enemy's offset from the lead's head with the height dropped, then
// brought to length 1. The offset (300, -400, 50) has a floor length of 500 and gives (0.6, -0.8,
// 0). A floor length too small to normalise gives the zero vector instead of a division by almost
// nothing; the last two cases put that limit between 0.00005 and 0.0003.
TEST_F(TakeLog, AKillPointsFromTheLeadToTheEnemyAlongTheFloor)
{
    ARBLGameMode& GM = *GameMode();
    const ARBLPlayerPawn* Lead = RBLGetPlayerPawn(GetWorld());
    ASSERT_NE(Lead, nullptr);
    const FVector Head = Lead->GetHeadLocation();
    struct FCase
    {
        FVector Offset; // of the enemy from the lead's head
        FVector Direction;
    };
    const FCase Cases[] = {
        {FVector(300.0, -400.0, 50.0), FVector(0.6, -0.8, 0.0)},
        {FVector(0.0, 0.0, -120.0), FVector::ZeroVector}, // straight below the head
        {FVector(0.00005, 0.0, 0.0), FVector::ZeroVector},
        {FVector(0.0, -0.0003, 0.0), FVector(0.0, -1.0, 0.0)},
    };
    // Counted along with the game mode, so each kill must raise its counter by exactly one.
    int32_t Kills = GM.Kills;
    for (const FCase& Case : Cases)
    {
        ARBLEnemy* Enemy = GetWorld()->SpawnActor<ARBLEnemy>();
        ASSERT_NE(Enemy, nullptr);
        Enemy->SetActorLocation(Head + Case.Offset);
        GM.NotifyEnemyKilled(Enemy);
        EXPECT_EQ(GM.Kills, ++Kills);
        ASSERT_FALSE(GM.LiveLog.Events.empty());
        const FRBLTakeEvent& Event = GM.LiveLog.Events.back();
        EXPECT_EQ(Event.Kind, static_cast<uint8_t>(ERBLTakeEventKind::Kill));
        EXPECT_EQ(Event.Actor.Get(), Enemy);
        EXPECT_LT((Event.PointA - Case.Direction).Size(), 1e-9) << Case.Offset.X << " " << Case.Offset.Y;
        EXPECT_EQ(Event.PointB, FVector::ZeroVector);
    }
}

// A shot keeps the muzzle in PointA, the aim in PointB and the two-handed grip in bFlag. It is
// logged with no actor, so the rule that drops an event without one in LogTakeEvent does not hold
// for LogShot.
TEST_F(TakeLog, ShotsCarryMuzzleAimAndTheTwoHandedFlag)
{
    ARBLGameMode& GM = *GameMode();
    GM.LogShot(FVector(10.0, 20.0, 150.0), FVector(0.0, 1.0, 0.0), true);
    GM.LogShot(FVector(11.0, 20.0, 150.0), FVector(1.0, 0.0, 0.0), false);
    ASSERT_EQ(GM.LiveLog.Events.size(), 2u);
    EXPECT_EQ(GM.LiveLog.Events[0].Kind, static_cast<uint8_t>(ERBLTakeEventKind::Shot));
    EXPECT_EQ(GM.LiveLog.Events[0].PointA, FVector(10.0, 20.0, 150.0));
    EXPECT_EQ(GM.LiveLog.Events[0].PointB, FVector(0.0, 1.0, 0.0));
    EXPECT_EQ(GM.LiveLog.Events[0].bFlag, 1);
    EXPECT_EQ(GM.LiveLog.Events[1].bFlag, 0);
    EXPECT_FALSE(GM.LiveLog.Events[0].Actor.IsValid());
}

TEST_F(TakeLog, NothingIsLoggedOutsideAction)
{
    ARBLGameMode& GM = *GameMode();
    // The log is not cleared between phases, so an entry let through in one of them cannot go
    // unnoticed.
    for (const ERBLPhase Phase : {ERBLPhase::Slate, ERBLPhase::Failed, ERBLPhase::Edit, ERBLPhase::Wrapped,
                                  ERBLPhase::Cutting, ERBLPhase::Menu, ERBLPhase::Practice})
    {
        GM.Phase = Phase;
        GM.LogTakeEvent(3, Crates[0], FVector::ZeroVector, FVector::ZeroVector, 0);
        GM.LogShot(FVector::ZeroVector, FVector(1.0, 0.0, 0.0), false);
        EXPECT_TRUE(GM.LiveLog.Events.empty()) << static_cast<int>(Phase);
    }
}

// A sample that comes at most 0.004 s after the last one replaces its pose but keeps its time.
// With a gap of 0.002 the track holds one sample, with the second head position at time 0; with
// 0.0041 it holds two, at 0 and 0.0041. Merging this way keeps the newest pose without putting two
// samples almost on the same instant.
TEST_F(TakeLog, CloseLeadSamplesMergeKeepingTheEarlierTime)
{
    struct FCase
    {
        float Gap;
        size_t Samples;
    };
    for (const FCase& Case : {FCase{0.f, 1}, FCase{0.002f, 1}, FCase{0.004f, 1}, FCase{0.0041f, 2}, FCase{0.02f, 2}})
    {
        SCOPED_TRACE(Case.Gap);
        ARBLGameMode& GM = *GameMode();
        // Without the reset the first sample of a case would be measured against the last one of
        // the case before.
        GM.LiveLog.Reset();
        ARBLPlayerPawn* Lead = RBLGetPlayerPawn(GetWorld());
        ASSERT_NE(Lead, nullptr);
        GM.FilmTime = 0.f;
        Lead->SetActorLocation(FVector(0.0, 0.0, 100.0));
        GM.RecordLeadSample(Lead);
        const FVector FirstHead = Lead->GetHeadLocation();
        GM.FilmTime = Case.Gap;
        Lead->SetActorLocation(FVector(50.0, 0.0, 100.0));
        const FVector SecondHead = Lead->GetHeadLocation();
        // If the move left the head where it was, the checks below could not tell which pose was
        // kept.
        ASSERT_NE(FirstHead, SecondHead);
        GM.RecordLeadSample(Lead);

        ASSERT_EQ(GM.LiveLog.LeadTrack.size(), Case.Samples);
        const FRBLLeadSample& Last = GM.LiveLog.LeadTrack.back();
        EXPECT_EQ(Last.Head, SecondHead) << "the newest pose wins";
        EXPECT_EQ(GM.LiveLog.LeadTrack.front().Head, Case.Samples == 1 ? SecondHead : FirstHead);
        EXPECT_EQ(Last.FilmTime, Case.Samples == 1 ? 0.f : Case.Gap);
    }
}

TEST_F(TakeLog, LeadSamplesTakeTheHeadViewTimeScaleWeaponsAndHands)
{
    ARBLGameMode& GM = *GameMode();
    URBLTimeSubsystem* Time = URBLTimeSubsystem::Get(GetWorld());
    ASSERT_NE(Time, nullptr);
    // Neither the default speed nor a round number, so a sample that ignored the time subsystem
    // would show.
    Time->TimeScale = 0.35f;
    ARBLPlayerPawn* Lead = RBLGetPlayerPawn(GetWorld());
    ASSERT_NE(Lead, nullptr);
    // Only hand 1 is armed, so the two hands must come out different and a swap of their indices
    // would fail.
    Lead->SetHandWeapon(1, ERBLWeapon::Shotgun);
    Lead->SetActorLocation(FVector(40.0, -30.0, 100.0));
    GM.RecordLeadSample(Lead);
    ASSERT_EQ(GM.LiveLog.LeadTrack.size(), 1u);
    const FRBLLeadSample& Sample = GM.LiveLog.LeadTrack[0];
    EXPECT_EQ(Sample.FilmTime, 2.5f);
    EXPECT_EQ(Sample.TimeScale, 0.35f);
    EXPECT_EQ(Sample.Head, Lead->GetHeadLocation());
    EXPECT_EQ(Sample.ViewYaw, Lead->GetViewYaw());
    EXPECT_EQ(Sample.HandWeapon[0], static_cast<uint8_t>(ERBLWeapon::None));
    EXPECT_EQ(Sample.HandWeapon[1], static_cast<uint8_t>(ERBLWeapon::Shotgun));
    // Each hand as the pawn's snapshot gives it: the shotgun's grip, the open left hand.
    const uint8_t States[2] = {0, 1};
    for (int Hand = 0; Hand < 2; ++Hand)
    {
        FVector Location;
        FQuat Rotation;
        // The snapshot is asked for again after the sample was taken; the two can be compared
        // exactly because the lead has not moved in between.
        EXPECT_EQ(Lead->GetHandSnapshot(Hand, Location, Rotation), States[Hand]);
        EXPECT_EQ(Sample.HandState[Hand], States[Hand]);
        EXPECT_EQ(Sample.HandLocation[Hand], Location);
        EXPECT_EQ(Sample.HandRotation[Hand], Rotation);
        EXPECT_NE(Sample.HandLocation[Hand], FVector::ZeroVector) << "not the world origin";
    }
}

// A sound is noted only when it exists, the phase is Action and the cache is recording. The test
// breaks these conditions one at a time.
TEST_F(TakeLog, PositionalSoundsAreNotedOnlyWhileATakeRecords)
{
    ARBLGameMode& GM = *GameMode();
    ARBLTakeCache& TakeCache = *Cache();
    USoundWave* Bang = FAssetRegistry::CreateAsset<USoundWave>("/Game/Test/S_LogBang.S_LogBang");
    TakeCache.StartRecording();
    RBLPlaySoundAtLocationRecorded(GetWorld(), Bang, FVector(1.0, 2.0, 3.0), 0.7f, 1.2f);
    RBLPlaySoundAtLocationRecorded(GetWorld(), Bang, FVector(4.0, 5.0, 6.0), 1.f, 1.f);
    RBLPlaySoundAtLocationRecorded(GetWorld(), nullptr, FVector(4.0, 5.0, 6.0), 1.f, 1.f);
    // This is a reference to the cache's own list, so the size check at the end also sees anything
    // added by the later calls.
    const std::vector<FRBLTakeSound>& Sounds = TakeCache.GetTakeData().Sounds;
    ASSERT_EQ(Sounds.size(), 2u);
    EXPECT_EQ(Sounds[0].Time, 2.5f);
    EXPECT_EQ(Sounds[0].Sound, Bang);
    EXPECT_EQ(Sounds[0].Location, FVector(1.0, 2.0, 3.0));
    EXPECT_EQ(Sounds[0].Volume, 0.7f);
    EXPECT_EQ(Sounds[0].Pitch, 1.2f);
    // The same sound twice is retained once.
    EXPECT_EQ(std::count(TakeCache.Retained.begin(), TakeCache.Retained.end(), Bang), 1);

    for (const ERBLPhase Phase : {ERBLPhase::Wrapped, ERBLPhase::Edit, ERBLPhase::Cutting})
    {
        GM.Phase = Phase;
        RBLPlaySoundAtLocationRecorded(GetWorld(), Bang, FVector::ZeroVector, 1.f, 1.f);
    }
    // Back in Action with only the recording flag cleared, so the flag alone has to keep the sound
    // out.
    GM.Phase = ERBLPhase::Action;
    TakeCache.GetTakeData().bRecording = false;
    RBLPlaySoundAtLocationRecorded(GetWorld(), Bang, FVector::ZeroVector, 1.f, 1.f);
    EXPECT_EQ(Sounds.size(), 2u);
}
