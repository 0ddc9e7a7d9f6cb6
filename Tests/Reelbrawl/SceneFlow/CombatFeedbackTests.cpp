/*
 * Calls the game mode's combat notices and sound methods directly and checks what each leaves
 * behind. Hit-stop is read from the time subsystem, rumble from the player pawn, messages and
 * counters from the game mode, and sounds from the take being recorded, so nothing has to be
 * heard. Tests first call RollTake, because the sounds are looked up in the take cache's data.
 * They then call ClearFeedback before a checked call, so that values left by an earlier one can't
 * satisfy the check.
 */
#include "SceneFlowFixture.h"

#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLTimeSubsystem.h"

#include "Cast/RBLEnemy.h"
#include "Player/RBLPlayerPawn.h"
#include "Runs/RBLGameOptions.h"
#include "Takes/RBLTakeCache.h"
#include "Takes/RBLTakeData.h"
#include "Takes/RBLTakeEvent.h"

#include "Render/ParticleSystemComponent.h"

#include "World/AssetRegistry.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
class FCombatFeedback : public FSceneFlowTest
{
protected:
    void TearDown() override
    {
        // The options are one global object, and the blood test switches a member off. Resetting
        // them here keeps that from reaching later tests, even when the test stopped at a failed
        // assertion.
        RBLGetGameOptions() = FRBLGameOptions();
        FSceneFlowTest::TearDown();
    }

    // The test stage in Action with the take recording and time standing still (idle scale).
    void RollTake()
    {
        // The order matters: the stage must be open and have run a frame before its game mode is
        // used, and StartTake must have moved it to Action before the last frame is stepped.
        OpenTestStage();
        Game().Step(1);
        ASSERT_NE(GameMode(), nullptr);
        GameMode()->StartTake();
        ASSERT_EQ(GameMode()->Phase, ERBLPhase::Action);
        Game().Step(1);
    }

    // A reference to the live list, so sounds noted after a call show up here without fetching
    // anything again.
    const std::vector<FRBLTakeSound>& Sounds() const { return GameMode()->TakeCache->GetTakeData().Sounds; }

    // Clears what the last call left: the hit-stop, the rumble and the noted sounds.
    void ClearFeedback()
    {
        // Zero time and a cap of 1 differ from every hit-stop expected below. The body shot test
        // needs this, since it checks that the time stays at 0.
        Time()->HitStopTime = 0.f;
        Time()->HitStopCap = 1.f;
        Pawn()->RumbleAmplitude = {0.f, 0.f};
        Pawn()->RumbleSeconds = {0.f, 0.f};
        GameMode()->TakeCache->GetTakeData().Sounds.clear();
    }

    void ExpectHitStop(float Seconds, float Cap, const char* What)
    {
        EXPECT_FLOAT_EQ(Time()->HitStopTime, Seconds) << What;
        EXPECT_FLOAT_EQ(Time()->HitStopCap, Cap) << What;
    }
    void ExpectRumble(float Amplitude, float Seconds, const char* What)
    {
        // Both hands must carry the same rumble.
        for (int32_t Hand = 0; Hand < 2; ++Hand)
        {
            EXPECT_FLOAT_EQ(Pawn()->RumbleAmplitude[Hand], Amplitude) << What << " hand " << Hand;
            EXPECT_FLOAT_EQ(Pawn()->RumbleSeconds[Hand], Seconds) << What << " hand " << Hand;
        }
    }
};

TEST_F(FCombatFeedback, NoticesAnswerWithTheirHitStopsAndRumbles)
{
    RollTake();
    ARBLGameMode* GM = GameMode();
    ARBLEnemy* Enemy = GM->Enemies[0].Get();
    ASSERT_NE(Enemy, nullptr);

    ClearFeedback();
    GM->NotifyEnemyHit(Enemy);
    ExpectHitStop(0.05f, 0.08f, "enemy hit");
    ExpectRumble(0.5f, 0.05f, "enemy hit");

    ClearFeedback();
    GM->NotifyBodyShot(Enemy);
    EXPECT_FLOAT_EQ(Time()->HitStopTime, 0.f) << "a body shot only rumbles";
    ExpectRumble(0.35f, 0.04f, "body shot");

    ClearFeedback();
    // The notice accepts a null prop and still gives the full feedback.
    GM->NotifyPropBroken(nullptr);
    ExpectHitStop(0.09f, 0.06f, "prop broken");
    ExpectRumble(0.8f, 0.1f, "prop broken");

    ClearFeedback();
    GM->PlayBoneHit(FVector(100.0, 0.0, 100.0));
    ExpectRumble(0.85f, 0.12f, "bone hit");
    ASSERT_EQ(Sounds().size(), 1u);
    EXPECT_EQ(Sounds()[0].Sound, GM->BoneSound);
    EXPECT_FLOAT_EQ(Sounds()[0].Pitch, 0.9f);

    // Only the message is checked from here on, so the feedback is not cleared first.
    GM->NotifyArmorHit(Enemy);
    EXPECT_EQ(GM->MessageText, "ARMOR HIT - keep firing");
    EXPECT_FLOAT_EQ(GM->MessageSeconds, 0.65f);
    EXPECT_EQ(GM->MessageColor, FColor(255, 176, 32, 255));
}

TEST_F(FCombatFeedback, AKillCountsLogsItsDirectionAndStopsTime)
{
    RollTake();
    ARBLGameMode* GM = GameMode();
    ARBLEnemy* Enemy = GM->Enemies[0].Get();
    ASSERT_NE(Enemy, nullptr);
    const int32_t Before = GM->Kills;

    ClearFeedback();
    GM->NotifyEnemyKilled(Enemy);
    EXPECT_EQ(GM->Kills, Before + 1);
    ExpectHitStop(0.16f, 0.02f, "kill");
    ExpectRumble(1.f, 0.14f, "kill");
    ASSERT_FALSE(GM->LiveLog.Events.empty());
    const FRBLTakeEvent& Event = GM->LiveLog.Events.back();
    EXPECT_EQ(Event.Kind, static_cast<uint8_t>(ERBLTakeEventKind::Kill));
    const FVector Lead = GM->GetLeadTargetPoint();
    // The logged direction runs from the lead to the enemy, flattened to the ground and scaled to
    // length 1. An enemy 300 ahead and 400 to the side gives (0.6, 0.8, 0).
    const FVector Expected =
        FVector(Enemy->GetActorLocation().X - Lead.X, Enemy->GetActorLocation().Y - Lead.Y, 0.0).GetSafeNormal();
    EXPECT_NEAR(Event.PointA.X, Expected.X, 1e-6);
    EXPECT_NEAR(Event.PointA.Y, Expected.Y, 1e-6);
    EXPECT_EQ(Event.PointA.Z, 0.0);

    // A drone coming down counts, stops time and rumbles, but logs nothing.
    const size_t Events = GM->LiveLog.Events.size();
    ClearFeedback();
    // A null enemy stands for the drone. There is no position to take a direction from, and the
    // event count must stay the same.
    GM->NotifyEnemyKilled(nullptr);
    EXPECT_EQ(GM->Kills, Before + 2);
    ExpectHitStop(0.16f, 0.02f, "drone");
    EXPECT_EQ(GM->LiveLog.Events.size(), Events);
}

TEST_F(FCombatFeedback, BlockSoundsNeverRepeatAVariantAndStepTheirPitch)
{
    RollTake();
    ARBLGameMode* GM = GameMode();
    GM->LoadBlockSounds();
    // The sounds lie in one array, three slots to a bank: bank 0 uses slots 0 to 2 and bank 1
    // slots 3 to 5. Slot 5 is thus the third kick variant, which is empty.
    ASSERT_NE(GM->BlockSounds[0], nullptr);
    ASSERT_NE(GM->BlockSounds[2], nullptr);
    EXPECT_EQ(GM->BlockSounds[5], nullptr) << "the kick bank holds two variants";

    // Bank 0 only: variants 0, 1, 0, 1 at pitches 1.04, 1.08, 1.0, 1.04.
    ClearFeedback();
    // The search for a variant starts one past the last one played, and one further when the call
    // count is odd. On call 3 that is 1 + 1 + 1 = 3, which wraps to 0, and on call 4 it is 0 + 1 +
    // 0 = 1.
    const int32_t Variants[4] = {0, 1, 0, 1};
    // The pitch rises by 0.04 times the call count modulo 3: call 2 gives 1.08 and call 3 is back
    // at 1.
    const float Pitches[4] = {1.04f, 1.08f, 1.f, 1.04f};
    for (int32_t Index = 0; Index < 4; ++Index)
    {
        GM->PlayBlockSound(nullptr, FVector::ZeroVector, 0);
        ASSERT_EQ(Sounds().size(), static_cast<size_t>(Index + 1));
        EXPECT_EQ(Sounds()[Index].Sound, GM->BlockSounds[Variants[Index]]) << Index;
        EXPECT_FLOAT_EQ(Sounds()[Index].Pitch, Pitches[Index]) << Index;
        EXPECT_FLOAT_EQ(Sounds()[Index].Volume, 1.f);
    }
    ExpectHitStop(0.1f, 0.05f, "block");

    // A kick block in between changes the count's parity: bank 0 then reaches variant 2.
    GM->PlayBlockSound(nullptr, FVector::ZeroVector, 1); // count 5
    EXPECT_EQ(Sounds().back().Sound, GM->BlockSounds[3]);
    // Bank 1 starts from 0.86 instead of 1 but shares the call count: 5 modulo 3 is 2, so the
    // pitch is 0.94.
    EXPECT_FLOAT_EQ(Sounds().back().Pitch, 2.f * 0.04f + 0.86f);
    GM->PlayBlockSound(nullptr, FVector::ZeroVector, 0); // count 6, last 1: start 1 + 1 + 0
    EXPECT_EQ(Sounds().back().Sound, GM->BlockSounds[2]);

    // A bank holding only variant 1 plays it every time.
    GM->BlockSounds[0] = nullptr;
    GM->BlockSounds[2] = nullptr;
    for (int32_t Index = 0; Index < 3; ++Index)
    {
        // Empty slots are passed over, and with a single variant left the rule against repeats
        // gives way to playing something.
        EXPECT_EQ(GM->PickBlockSound(0), GM->BlockSounds[1]);
        EXPECT_EQ(GM->LastBlockSound[0], 1);
    }
    // An empty bank gives nothing, and the block still stops time.
    GM->BlockSounds[1] = nullptr;
    ClearFeedback();
    GM->PlayBlockSound(nullptr, FVector::ZeroVector, 0);
    EXPECT_TRUE(Sounds().empty());
    ExpectHitStop(0.1f, 0.05f, "silent block");
    // A bank number outside the array gives null instead of being used as an index.
    EXPECT_EQ(GM->PickBlockSound(7), nullptr);
}

TEST_F(FCombatFeedback, ShotSoundsFollowTheKind)
{
    RollTake();
    ARBLGameMode* GM = GameMode();
    // The heavy guns' sounds must be present here, because a missing one changes what is played,
    // as the end of this test shows.
    ASSERT_NE(GM->ShotgunShot, nullptr);
    ASSERT_NE(GM->SniperShot, nullptr);
    ASSERT_NE(GM->LauncherShot, nullptr);
    // Kinds without a sound of their own borrow one: the scoped rifle and the MP5 use the rifle,
    // the Uzi the pistol, some at a raised pitch. The katana and 200, a number outside the kinds
    // listed here, end at the pistol sound.
    const struct
    {
        ERBLWeapon Kind;
        USoundBase* Sound;
        float Pitch;
    } Cases[] = {
        {ERBLWeapon::Pistol, GM->PistolShot, 1.f},     {ERBLWeapon::Rifle, GM->RifleShot, 1.f},
        {ERBLWeapon::ScopedRifle, GM->RifleShot, 1.f}, {ERBLWeapon::Uzi, GM->PistolShot, 1.3f},
        {ERBLWeapon::Shotgun, GM->ShotgunShot, 1.f},   {ERBLWeapon::Sniper, GM->SniperShot, 1.f},
        {ERBLWeapon::MP5, GM->RifleShot, 1.18f},       {ERBLWeapon::MissileLauncher, GM->LauncherShot, 1.f},
        {ERBLWeapon::Katana, GM->PistolShot, 1.f},     {static_cast<ERBLWeapon>(200), GM->PistolShot, 1.f},
    };
    for (const auto& Case : Cases)
    {
        ClearFeedback();
        GM->PlayWeaponShot(FVector(10.0, 20.0, 30.0), Case.Kind);
        ASSERT_EQ(Sounds().size(), 1u) << static_cast<int>(Case.Kind);
        EXPECT_EQ(Sounds()[0].Sound, Case.Sound) << static_cast<int>(Case.Kind);
        EXPECT_FLOAT_EQ(Sounds()[0].Pitch, Case.Pitch) << static_cast<int>(Case.Kind);
        EXPECT_FLOAT_EQ(Sounds()[0].Volume, 1.f);
        EXPECT_EQ(Sounds()[0].Location, FVector(10.0, 20.0, 30.0));
    }

    // Missing heavy-gun sounds: the shotgun falls back to the rifle, the launcher stays silent.
    GM->ShotgunShot = nullptr;
    GM->LauncherShot = nullptr;
    ClearFeedback();
    GM->PlayWeaponShot(FVector::ZeroVector, ERBLWeapon::Shotgun);
    GM->PlayWeaponShot(FVector::ZeroVector, ERBLWeapon::MissileLauncher);
    // Two shots were played but only one sound noted: the launcher has no fallback and adds no
    // entry.
    ASSERT_EQ(Sounds().size(), 1u);
    EXPECT_EQ(Sounds()[0].Sound, GM->RifleShot);

    // Enemy fire: the rifle sound, softer and slowed with time.
    ClearFeedback();
    GM->PlayGunshot(FVector::ZeroVector, false, false);
    ASSERT_EQ(Sounds().size(), 1u);
    EXPECT_EQ(Sounds()[0].Sound, GM->RifleShot);
    EXPECT_FLOAT_EQ(Sounds()[0].Volume, 0.75f);
    // The pitch lies halfway between the time scale and 1, so at a time scale of 0.2 it would be
    // 0.6.
    EXPECT_FLOAT_EQ(Sounds()[0].Pitch, (Time()->TimeScale + 1.f) / 2.f);
}

TEST_F(FCombatFeedback, CasingsClickOnTheirFirstTwoContactsOnly)
{
    RollTake();
    ARBLGameMode* GM = GameMode();
    const float Slow = (Time()->TimeScale + 1.f) / 2.f;
    ClearFeedback();
    // Contacts are counted from 0, so 0 and 1 click, the second more softly, and 2 and 3 add
    // nothing to the list.
    for (int32_t Bounce = 0; Bounce < 4; ++Bounce)
    {
        GM->PlayShellDrop(FVector(0.0, 0.0, 1.0), Bounce);
    }
    ASSERT_EQ(Sounds().size(), 2u);
    EXPECT_EQ(Sounds()[0].Sound, GM->ShellSound);
    EXPECT_FLOAT_EQ(Sounds()[0].Volume, 0.35f);
    EXPECT_FLOAT_EQ(Sounds()[1].Volume, 0.18f);
    EXPECT_FLOAT_EQ(Sounds()[0].Pitch, 1.9f * Slow);
}

TEST_F(FCombatFeedback, ImpactsShowTheirEffectUnlessTheBloodOptionHidesFlesh)
{
    RollTake();
    ARBLGameMode* GM = GameMode();
    UParticleSystemComponent* FX = NewObject<UParticleSystemComponent>(GM);
    FX->RegisterComponent();
    const FVector Wall(500.0, 0.0, 100.0);

    ClearFeedback();
    GM->PlayImpact(FX, Wall, FVector(-1.0, 0.0, 0.0), false, nullptr);
    EXPECT_EQ(FX->GetComponentLocation(), Wall);
    // With no template given, a hit that is not flesh takes the surface effect.
    EXPECT_EQ(FX->Template, GM->SurfaceImpactFX);
    ASSERT_EQ(Sounds().size(), 1u);
    EXPECT_EQ(Sounds()[0].Sound, GM->SurfaceImpact);
    EXPECT_FLOAT_EQ(Sounds()[0].Volume, 0.6f);

    GM->PlayImpact(FX, Wall + FVector(0.0, 50.0, 0.0), FVector(-1.0, 0.0, 0.0), true, GM->SurfaceImpactFX);
    EXPECT_EQ(FX->Template, GM->FleshImpactFX) << "flesh always shows blood, whatever the template";

    RBLGetGameOptions().bBlood = false;
    ClearFeedback();
    // A place the effect has not been to, so that the location check below can tell whether it was
    // moved. The sound still plays at full volume.
    const FVector Body(800.0, 0.0, 100.0);
    GM->PlayImpact(FX, Body, FVector(-1.0, 0.0, 0.0), true, nullptr);
    EXPECT_NE(FX->GetComponentLocation(), Body) << "no effect moves without blood";
    ASSERT_EQ(Sounds().size(), 1u);
    EXPECT_EQ(Sounds()[0].Sound, GM->BodyImpact);
    EXPECT_FLOAT_EQ(Sounds()[0].Volume, 1.f);
}

TEST_F(FCombatFeedback, ThePlayerHitQueuesOneScreenshotPerLevel)
{
    RollTake();
    ARBLGameMode* GM = GameMode();
    ClearFeedback();
    GM->NotifyPlayerHit(nullptr);
    EXPECT_EQ(GM->PendingScreenshot, "07_PlayerHit");
    EXPECT_FLOAT_EQ(GM->ScreenshotDelay, 0.3f);
    ExpectHitStop(0.12f, 0.05f, "player hit");
    // The name is emptied by hand so that a second queued shot would be noticed.
    GM->PendingScreenshot.clear();
    GM->NotifyPlayerHit(nullptr);
    EXPECT_EQ(GM->PendingScreenshot, "") << "once per level";

    // A prop break queues its shot only under automated play.
    GM->NotifyPropBroken(nullptr);
    EXPECT_EQ(GM->PendingScreenshot, "");
    // The break without automated play did not use up the shot, so the next one still queues it.
    GM->bAutoPlay = true;
    GM->NotifyPropBroken(nullptr);
    EXPECT_EQ(GM->PendingScreenshot, "08_PropBreak");
    EXPECT_FLOAT_EQ(GM->ScreenshotDelay, 0.35f);
}

TEST_F(FCombatFeedback, TakingAWeaponNamesItAndStartsTheAction)
{
    RollTake();
    ARBLGameMode* GM = GameMode();
    // Rolling the take does not start the action by itself. Taking a weapon does.
    EXPECT_FALSE(GM->bActionStarted);
    GM->AnnounceWeaponTaken(ERBLWeapon::MP5);
    EXPECT_EQ(GM->MessageText, "Compact SMG");
    EXPECT_FLOAT_EQ(GM->MessageSeconds, 0.7f);
    EXPECT_TRUE(GM->bActionStarted);

    GM->bActionStarted = false;
    GM->Phase = ERBLPhase::Edit;
    // The call returns the current phase even when it does not start the action.
    EXPECT_EQ(GM->NotifyActionStarted(), static_cast<uint8_t>(ERBLPhase::Edit));
    EXPECT_FALSE(GM->bActionStarted) << "only live play or film playback starts the action";
    // Playback alone is enough: the phase is still Edit when the flag is set.
    GM->bPlaybackOn = true;
    GM->NotifyActionStarted();
    EXPECT_TRUE(GM->bActionStarted);
}

TEST_F(FCombatFeedback, SwooshesTakeTurns)
{
    RollTake();
    ARBLGameMode* GM = GameMode();
    ClearFeedback();
    for (int32_t Index = 0; Index < 4; ++Index)
    {
        GM->PlaySwooshAt(FVector::ZeroVector);
    }
    ASSERT_EQ(Sounds().size(), 4u);
    EXPECT_EQ(Sounds()[0].Sound, GM->SwooshSounds[0]);
    EXPECT_EQ(Sounds()[2].Sound, GM->SwooshSounds[2]);
    // Three sounds take turns, so the fourth call is back at the first.
    EXPECT_EQ(Sounds()[3].Sound, GM->SwooshSounds[0]);
    EXPECT_FLOAT_EQ(Sounds()[0].Volume, 0.7f);
    // The index keeps counting and is not wrapped when stored: four calls leave 4.
    EXPECT_EQ(GM->BladeSoundIndex, 4);
}
} // namespace
