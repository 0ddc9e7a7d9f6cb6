// The scene and menu scripts one call at a time: each test sets the game mode's phase and clocks on
// an empty set, calls the script once without advancing time, and reads the lead's scripted input
// and the screenshot it asked for.
#include "Runs/RBLMenuTimeline.h"
#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLGameModule.h"
#include "SceneFlow/RBLStatics.h"

#include "Cast/RBLEnemy.h"
#include "Player/RBLPlayerPawn.h"
#include "Player/RBLWeaponPickup.h"
#include "SetPieces/RBLBarrel.h"
#include "SetPieces/RBLProp.h"

#include "Support/GameTestWorld.h"

#include "Physics/PhysicsModule.h"
#include "Render/ScreenshotRequest.h"
#include "Render/TextRenderComponent.h"

#include "Core/CommandLine.h"
#include "Core/Paths.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
class AutoPlaySteps : public FGameTestFixture
{
protected:
    FGameTestOptions MakeOptions() const override
    {
        FGameTestOptions Options;
        Options.CommandLine = "-RBLNoLogos";
        Options.ModuleStartups = {&FPhysicsModule::Startup, &FReelbrawlModule::Startup};
        return Options;
    }

    void SetUp() override
    {
        FGameTestFixture::SetUp();
        ASSERT_TRUE(Game().OpenMapJson(R"({ "version": 1, "gameMode": "RBLGameMode", "actors": [
            { "class": "PlayerStart", "name": "Start", "location": [0, 0, 30], "rotation": [0, 0, 0] } ] })",
                                       "/Game/Test/L_AutoPlaySteps"))
            << Game().GetLastError();
        Game().Step(1);
        GM = GetWorld()->GetAuthGameMode<ARBLGameMode>();
        Pawn = RBLGetPlayerPawn(GetWorld());
        ASSERT_TRUE(GM && Pawn);
        GM->bAutoPlay = true;
        GM->bAutoPlayQuits = false;
        GM->Enemies.clear();
        GM->Pickups.clear();
        GM->SceneActors.clear();
        FScreenshotRequest::Reset();
    }

    void TearDown() override
    {
        FScreenshotRequest::Reset();
        FGameTestFixture::TearDown();
    }

    // The screenshot the last call asked for ("" for none), cleared.
    static std::string Asked()
    {
        if (!FScreenshotRequest::IsScreenshotRequested())
        {
            return std::string();
        }
        const std::string Name = FPaths::GetBaseFilename(FScreenshotRequest::GetFilename()).substr(4);
        FScreenshotRequest::Reset();
        return Name;
    }

    // One call of the scene script at Timer seconds into its stage; the screenshot it asked for.
    std::string Scene(ERBLPhase Phase, int32_t Stage, float Timer)
    {
        GM->Phase = Phase;
        GM->AutoStage = Stage;
        GM->AutoTimer = Timer;
        FScreenshotRequest::Reset();
        GM->RunSceneAutoPlay(Pawn, 0.f);
        return Asked();
    }

    // One call of the take's script at ActionTime, its pulse clock at Pulse.
    std::string Action(float ActionTime, float Pulse = 0.2f, int32_t Stage = 2)
    {
        GM->ActionTime = ActionTime;
        GM->AutoPulseClock = Pulse;
        return Scene(ERBLPhase::Action, Stage, 0.f);
    }

    ARBLEnemy* SpawnEnemy(const FVector& Offset)
    {
        ARBLEnemy* Enemy = GetWorld()->SpawnActor<ARBLEnemy>(Pawn->GetHeadLocation() + Offset, FRotator::ZeroRotator);
        EXPECT_NE(Enemy, nullptr);
        GM->Enemies.push_back(Enemy);
        return Enemy;
    }

    template <typename T> T* SpawnPiece(const FVector& Offset)
    {
        T* Piece = GetWorld()->SpawnActor<T>(Pawn->GetHeadLocation() + Offset, FRotator::ZeroRotator);
        EXPECT_NE(Piece, nullptr);
        GM->SceneActors.push_back(Piece);
        return Piece;
    }

    FVector Head() const { return Pawn->GetHeadLocation(); }
    bool Aimed(const FVector& Point) const { return Pawn->bScriptedAim && Pawn->ScriptedAimPoint.Equals(Point, 1e-6); }

    ARBLGameMode* GM = nullptr;
    ARBLPlayerPawn* Pawn = nullptr;
};
} // namespace

// The logos: the studio's shot after 1.3 s, the game's after 4.1 s, and the clock starts again
// after 5.55 s; each shot only from its own stage.
TEST_F(AutoPlaySteps, TheLogosAreShotInTurnAndTheirClockStartsAgain)
{
    struct FCase
    {
        int32_t Stage;
        float Timer;
        const char* Shot;
        int32_t StageAfter;
        float TimerAfter;
    };
    const FCase Cases[] = {
        {0, 1.3f, "", 0, 1.3f},
        {0, 1.31f, "00_StudioLogo", 1, 1.31f},
        {2, 1.31f, "", 2, 1.31f},
        {1, 4.1f, "", 1, 4.1f},
        {1, 4.11f, "00b_GameLogo", 2, 4.11f},
        {2, 4.2f, "", 2, 4.2f},
        {2, 5.55f, "", 2, 5.55f},
        {2, 5.56f, "", 0, 0.f},
        {1, 5.56f, "00b_GameLogo", 0, 0.f},
        {3, 5.56f, "", 0, 0.f},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(Scene(ERBLPhase::Logos, Case.Stage, Case.Timer), Case.Shot) << Case.Stage << " at " << Case.Timer;
        EXPECT_EQ(GM->AutoStage, Case.StageAfter) << Case.Stage << " at " << Case.Timer;
        EXPECT_EQ(GM->AutoTimer, Case.TimerAfter) << Case.Stage << " at " << Case.Timer;
    }
}

// The slate: its shot after 1.5 s, the trigger held between 2.5 and 2.7 s, and the clock starts
// again after 2.7 s (the slate rolls the take on that press).
TEST_F(AutoPlaySteps, TheSlateIsShotAndTriggeredInItsWindow)
{
    struct FCase
    {
        int32_t Stage;
        float Timer;
        const char* Shot;
        bool bTrigger;
        int32_t StageAfter;
        float TimerAfter;
    };
    const FCase Cases[] = {
        {0, 1.5f, "", false, 0, 1.5f}, {0, 1.51f, "01_Slate", false, 1, 1.51f}, {1, 1.6f, "", false, 1, 1.6f},
        {1, 2.5f, "", false, 1, 2.5f}, {1, 2.51f, "", true, 1, 2.51f},          {1, 2.69f, "", true, 1, 2.69f},
        {1, 2.7f, "", false, 1, 2.7f}, {1, 2.71f, "", false, 0, 0.f},           {3, 2.71f, "", false, 0, 0.f},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(Scene(ERBLPhase::Slate, Case.Stage, Case.Timer), Case.Shot) << Case.Timer;
        EXPECT_EQ(Pawn->bScriptedTrigger, Case.bTrigger) << Case.Timer;
        EXPECT_EQ(GM->AutoStage, Case.StageAfter) << Case.Timer;
        EXPECT_EQ(GM->AutoTimer, Case.TimerAfter) << Case.Timer;
        EXPECT_FALSE(Pawn->bScriptedAim);
    }
}

// A take's two shots, named by the take: after 1.6 s and after 3.2 s, each from its stage.
TEST_F(AutoPlaySteps, ATakeIsShotTwiceNamedByItsTake)
{
    struct FCase
    {
        int32_t Take;
        int32_t Stage;
        float ActionTime;
        const char* Shot;
        int32_t StageAfter;
    };
    const FCase Cases[] = {
        {1, 0, 1.6f, "", 0},
        {1, 0, 1.61f, "02_Take1_Action", 1},
        {2, 0, 1.61f, "05_Take2_Action", 1},
        {1, 2, 1.7f, "", 2},
        {1, 1, 1.7f, "", 1},
        {1, 1, 3.2f, "", 1},
        {1, 1, 3.21f, "02b_Take1_Later", 2},
        {3, 1, 3.21f, "05b_Take2_Later", 2},
        {1, 2, 3.3f, "", 2},
        {1, 3, 3.3f, "", 3},
    };
    for (const FCase& Case : Cases)
    {
        GM->TakeNumber = Case.Take;
        EXPECT_EQ(Action(Case.ActionTime, 0.2f, Case.Stage), Case.Shot) << Case.Take << " " << Case.ActionTime;
        EXPECT_EQ(GM->AutoStage, Case.StageAfter) << Case.Take << " " << Case.ActionTime;
    }
}

// The director calls CUT when there is nothing to aim at after 5 s, or when the take runs on past
// four times its film and a minute.
TEST_F(AutoPlaySteps, TheDirectorCallsCutWhenNothingIsLeftOrTheTakeRunsOn)
{
    GM->FilmSeconds = 10.f;
    Action(5.f);
    EXPECT_FALSE(Pawn->bScriptedStart);
    Action(5.01f);
    EXPECT_TRUE(Pawn->bScriptedStart) << "nothing to aim at";
    EXPECT_FALSE(Pawn->bScriptedAim);

    ARBLEnemy* Enemy = SpawnEnemy(FVector(2000.0, 0.0, -100.0));
    Pawn->Hands[1].WeaponKind = ERBLWeapon::Pistol;
    Action(100.f);
    EXPECT_TRUE(Aimed(Enemy->GetActorLocation() + FVector(0.0, 0.0, 25.0)));
    EXPECT_FALSE(Pawn->bScriptedStart) << "4 x 10 + 60 s";
    Action(100.01f);
    EXPECT_TRUE(Pawn->bScriptedStart);
}

// What the lead goes for, in order: empty-handed, a fighter close by (after 0.8 s) is punched and a
// pickup grabbed (a rifle first); armed, a barrel, then a glass prop (for 9 s, until its break is
// shot), then the nearest fighter. Presses pulse 0.1 s in every 0.34 s; a rifle holds its trigger.
TEST_F(AutoPlaySteps, TheTakeGoesForFightersPickupsBarrelsAndGlassInOrder)
{
    ARBLEnemy* Near = SpawnEnemy(FVector(160.0, 40.0, -100.0)); // 165 cm across the floor
    ARBLWeaponPickup* Pistol =
        GetWorld()->SpawnActor<ARBLWeaponPickup>(Head() + FVector(300.0, 300.0, -150.0), FRotator::ZeroRotator);
    ARBLWeaponPickup* Rifle =
        GetWorld()->SpawnActor<ARBLWeaponPickup>(Head() + FVector(300.0, -300.0, -150.0), FRotator::ZeroRotator);
    ASSERT_TRUE(Pistol && Rifle);
    // Pickups and barrels begin cut (pooled drops): these are in the take.
    Pistol->SetCut(false);
    Rifle->SetCut(false);
    Pistol->WeaponType = ERBLWeapon::Pistol;
    Rifle->WeaponType = ERBLWeapon::Rifle;
    Rifle->bHeld = true; // not to be grabbed yet
    GM->Pickups = {Pistol, Rifle};
    GM->TakeNumber = 1;
    const FVector Punch = Near->GetActorLocation() + FVector(0.0, 0.0, 35.0);

    // Empty hands.
    Action(0.9f, 0.05f);
    EXPECT_TRUE(Aimed(Punch)) << "a fighter within 170 cm";
    EXPECT_TRUE(Pawn->bScriptedTrigger);
    EXPECT_FALSE(Pawn->bScriptedGrip);
    Action(0.8f, 0.05f);
    EXPECT_TRUE(Aimed(Pistol->GetItemLocation())) << "not before 0.8 s";
    EXPECT_TRUE(Pawn->bScriptedGrip);
    EXPECT_FALSE(Pawn->bScriptedTrigger);
    Near->SetActorLocation(Head() + FVector(170.0, 0.0, -100.0));
    const FVector AtNear = Near->GetActorLocation() + FVector(0.0, 0.0, 25.0);
    Action(0.9f, 0.2f);
    EXPECT_TRUE(Aimed(Pistol->GetItemLocation())) << "170 cm is not close";
    EXPECT_FALSE(Pawn->bScriptedGrip) << "between pulses";
    Rifle->bHeld = false;
    Action(0.9f, 0.35f);
    EXPECT_TRUE(Aimed(Rifle->GetItemLocation())) << "a rifle before any other";
    EXPECT_TRUE(Pawn->bScriptedGrip);
    GM->Pickups = {TWeakObjectPtr<ARBLWeaponPickup>(), Rifle, Pistol};
    Action(0.9f, 0.35f);
    EXPECT_TRUE(Aimed(Rifle->GetItemLocation())) << "and kept over a later one";
    Pistol->WeaponType = ERBLWeapon::Rifle;
    Action(0.9f, 0.35f);
    EXPECT_TRUE(Aimed(Rifle->GetItemLocation())) << "of two rifles the first";
    Pistol->WeaponType = ERBLWeapon::Pistol;
    Rifle->WeaponType = ERBLWeapon::Shotgun;
    Action(0.9f, 0.35f);
    EXPECT_TRUE(Aimed(Rifle->GetItemLocation())) << "no rifle: the first";

    // Pulses.
    struct FPulse
    {
        float Clock;
        bool bOn;
    };
    for (const FPulse& Pulse :
         {FPulse{0.f, true}, FPulse{0.099f, true}, FPulse{0.1f, false}, FPulse{0.33f, false}, FPulse{0.35f, true}})
    {
        Action(0.9f, Pulse.Clock);
        EXPECT_EQ(Pawn->bScriptedGrip, Pulse.bOn) << Pulse.Clock;
    }

    // Armed, in either hand.
    GM->Pickups.clear();
    ARBLProp* Glass = SpawnPiece<ARBLProp>(FVector(500.0, 200.0, -100.0));
    ARBLBarrel* Barrel = SpawnPiece<ARBLBarrel>(FVector(600.0, -200.0, -150.0));
    Glass->bCuttable = true;
    Barrel->SetCut(false);
    const FVector AtBarrel = Barrel->GetActorLocation() + FVector(0.0, 0.0, 20.0);
    struct FArmed
    {
        ERBLWeapon Left;
        ERBLWeapon Right;
        bool bTrigger;
    };
    for (const FArmed& Hands :
         {FArmed{ERBLWeapon::Pistol, ERBLWeapon::None, false}, FArmed{ERBLWeapon::None, ERBLWeapon::Pistol, false},
          FArmed{ERBLWeapon::Rifle, ERBLWeapon::None, true}, FArmed{ERBLWeapon::None, ERBLWeapon::Rifle, true}})
    {
        Pawn->Hands[0].WeaponKind = Hands.Left;
        Pawn->Hands[1].WeaponKind = Hands.Right;
        Action(2.f, 0.2f);
        EXPECT_TRUE(Aimed(AtBarrel)) << "a barrel first";
        EXPECT_EQ(Pawn->bScriptedTrigger, Hands.bTrigger) << "held only with a rifle";
    }
    Action(2.f, 0.05f);
    EXPECT_TRUE(Pawn->bScriptedTrigger);
    Pawn->Hands[0].WeaponKind = ERBLWeapon::None;
    Pawn->Hands[1].WeaponKind = ERBLWeapon::Pistol;
    Action(2.f, 0.05f);
    EXPECT_TRUE(Pawn->bScriptedTrigger) << "a pistol on the pulse";
    Barrel->bExploded = true;
    Action(2.f, 0.05f);
    EXPECT_TRUE(Aimed(Glass->GetEditBounds().GetCenter())) << "then the glass";
    EXPECT_TRUE(Pawn->bScriptedTrigger);
    Action(2.f, 0.2f);
    EXPECT_FALSE(Pawn->bScriptedTrigger);
    Action(8.99f, 0.2f);
    EXPECT_TRUE(Aimed(Glass->GetEditBounds().GetCenter()));
    Action(9.f, 0.2f);
    EXPECT_TRUE(Aimed(AtNear)) << "the glass only for 9 s";
    GM->bPropBreakShotQueued = true;
    Action(2.f, 0.05f);
    EXPECT_TRUE(Aimed(AtNear)) << "its break is shot";
    EXPECT_TRUE(Pawn->bScriptedTrigger);
    Action(2.f, 0.2f);
    EXPECT_FALSE(Pawn->bScriptedTrigger) << "a pistol between pulses";
    Pawn->Hands[1].WeaponKind = ERBLWeapon::Rifle;
    Action(2.f, 0.2f);
    EXPECT_TRUE(Pawn->bScriptedTrigger) << "a rifle's trigger is held";
}

// The second take tries one grab of a fighter within reach, from 0.4 s on.
TEST_F(AutoPlaySteps, TheSecondTakeTriesOneGrab)
{
    SpawnEnemy(FVector(100.0, 0.0, -100.0));
    struct FCase
    {
        int32_t Take;
        float ActionTime;
        bool bTried;
    };
    for (const FCase& Case : {FCase{2, 0.4f, false}, FCase{2, 0.41f, true}, FCase{1, 1.f, false}, FCase{3, 1.f, false}})
    {
        GM->TakeNumber = Case.Take;
        GM->bGrabTried = false;
        Action(Case.ActionTime);
        EXPECT_EQ(GM->bGrabTried, Case.bTried) << "take " << Case.Take << " at " << Case.ActionTime;
    }
    GM->Enemies.front()->SetActorLocation(Head() + FVector(175.0, 0.0, -100.0));
    GM->TakeNumber = 2;
    GM->bGrabTried = false;
    Action(1.f);
    EXPECT_FALSE(GM->bGrabTried) << "out of reach";
}

// A shot queued by a hit or a break is taken once its delay has run out, once.
TEST_F(AutoPlaySteps, AQueuedShotIsTakenWhenItsDelayRunsOut)
{
    const auto Tick = [&](float DeltaSeconds)
    {
        GM->Phase = ERBLPhase::Logos;
        GM->AutoStage = 2;
        GM->AutoTimer = 0.f;
        FScreenshotRequest::Reset();
        GM->RunSceneAutoPlay(Pawn, DeltaSeconds);
        return Asked();
    };
    GM->PendingScreenshot = "07_PlayerHit";
    GM->ScreenshotDelay = 0.f;
    EXPECT_EQ(Tick(0.25f), "") << "nothing queued";
    GM->ScreenshotDelay = 0.5f;
    EXPECT_EQ(Tick(0.25f), "");
    EXPECT_EQ(Tick(0.25f), "07_PlayerHit");
    EXPECT_EQ(Tick(0.25f), "");
}

// Presses count once the press cool-down has passed the world's clock.
TEST_F(AutoPlaySteps, TheMenuTakesPressesOnceItsCoolDownIsOver)
{
    const float Now = static_cast<float>(GetWorld()->GetTimeSeconds());
    GM->PressCooldownTime = Now;
    EXPECT_TRUE(GM->IsMenuInputArmed());
    GM->PressCooldownTime = Now + 0.01f;
    EXPECT_FALSE(GM->IsMenuInputArmed());
    GM->PressCooldownTime = Now - 1.f;
    EXPECT_TRUE(GM->IsMenuInputArmed());
}

// The edit looks over the UNDO and RESET SCENE buttons only while they are shown.
TEST_F(AutoPlaySteps, TheEditLooksOverItsButtonsOnlyWhileTheyShow)
{
    GM->TakeNumber = 1;
    ASSERT_TRUE(Pawn->EditButtons[0] && Pawn->EditButtons[1]);
    FVector Origin;
    FVector Dir;
    Pawn->GetHandRay(Pawn->PointingHand, Origin, Dir);
    const FVector Down = Head() + FVector(900.0, 0.0, -160.0);
    const FVector Up = Head() + FVector(900.0, 0.0, 160.0);
    Pawn->EditButtons[0]->SetWorldLocation(Head() + FVector(0.0, 300.0, 0.0));
    Pawn->EditButtons[1]->SetWorldLocation(Origin + (Down - Origin).GetSafeNormal() * 98.0);
    Pawn->bEditButtonsShown = false;
    Scene(ERBLPhase::Edit, 0, 0.f);
    EXPECT_TRUE(Aimed(Down)) << "hidden buttons are not in the way";
    Pawn->bEditButtonsShown = true;
    Scene(ERBLPhase::Edit, 0, 0.f);
    EXPECT_TRUE(Aimed(Up));
    UTextRenderComponent* Kept = Pawn->EditButtons[0];
    Pawn->EditButtons[0] = nullptr;
    Scene(ERBLPhase::Edit, 0, 0.f);
    EXPECT_TRUE(Aimed(Up)) << "a missing button is passed over";
    Pawn->EditButtons[0] = Kept;
}

// The take's target: the nearest fighter still in the fight, armoured ones behind every other when
// asked (the menus do not ask); of two as near, the first.
TEST_F(AutoPlaySteps, TheTargetIsTheNearestActiveFighterArmourLast)
{
    ARBLEnemy* Armoured = SpawnEnemy(FVector(200.0, 0.0, -100.0));
    ARBLEnemy* Far = SpawnEnemy(FVector(900.0, 0.0, -100.0));
    ARBLEnemy* Twin = SpawnEnemy(FVector(0.0, 900.0, -100.0));
    Armoured->bArmored = true;
    GM->Enemies.insert(GM->Enemies.begin(), TWeakObjectPtr<ARBLEnemy>());
    EXPECT_EQ(GM->FindAutoPlayTarget(Head(), true), Far);
    EXPECT_EQ(GM->FindAutoPlayTarget(Head(), false), Armoured);
    Armoured->bArmored = false;
    Armoured->bCut = true;
    EXPECT_EQ(GM->FindAutoPlayTarget(Head(), false), Far) << "a cut fighter is out of it";
    Far->bAlive = false;
    EXPECT_EQ(GM->FindAutoPlayTarget(Head(), false), Twin);
    Far->bAlive = true;
    std::swap(GM->Enemies[2], GM->Enemies[3]);
    EXPECT_EQ(GM->FindAutoPlayTarget(Head(), false), Twin) << "as near: the first";
    Twin->bArmored = true;
    Far->bArmored = true;
    EXPECT_EQ(GM->FindAutoPlayTarget(Head(), true), Twin) << "all armoured: the nearest again";
}

// A failed take's card is shot once; the edit rolls no fifth take; a wrap is shot after 1 s.
TEST_F(AutoPlaySteps, TheFailedCardAndTheWrapAreShotOnceAndTheFourthEditEnds)
{
    EXPECT_EQ(Scene(ERBLPhase::Failed, 0, 0.f), "03_TakeFailed");
    EXPECT_EQ(GM->AutoStage, 9);
    EXPECT_EQ(Scene(ERBLPhase::Failed, 9, 0.5f), "");

    EXPECT_EQ(Scene(ERBLPhase::Wrapped, 0, 1.f), "");
    EXPECT_EQ(Scene(ERBLPhase::Wrapped, 0, 1.01f), "06_Wrap");
    EXPECT_EQ(GM->AutoStage, 10);
    EXPECT_EQ(Scene(ERBLPhase::Wrapped, 10, 2.f), "");
    EXPECT_EQ(GM->Phase, ERBLPhase::Wrapped) << "no wrap menu yet";

    // The edit looks ahead along the action line (here along +Y) and down onto the set.
    GM->StartMark = FTransform(FRotator(0.0, 90.0, 0.0).Quaternion(), FVector(500.0, 500.0, 0.0));
    GM->TakeNumber = 3;
    Scene(ERBLPhase::Edit, 0, 0.f);
    EXPECT_TRUE(GM->bAutoPlay);
    EXPECT_TRUE(Aimed(Head() + FVector(0.0, 900.0, -160.0)));
    GM->TakeNumber = 4;
    Scene(ERBLPhase::Edit, 0, 0.f);
    EXPECT_FALSE(GM->bAutoPlay) << "four takes without a wrap end the script";
}

// The edit's steps: the armoured fighters cut after 1 s, the cut pickups put back after 1.8 s, the
// moves after 2.6 s, its shot after 3.6 s, and START held from 4.8 s; past 5 s it starts over.
TEST_F(AutoPlaySteps, TheEditStepsRunInTurnAndPressStart)
{
    GM->TakeNumber = 1;
    struct FCase
    {
        int32_t Stage;
        float Timer;
        const char* Shot;
        bool bStart;
        int32_t StageAfter;
        float TimerAfter;
    };
    const FCase Cases[] = {
        {9, 3.7f, "", false, 0, 0.f},    {0, 1.f, "", false, 0, 1.f},   {0, 1.01f, "", false, 1, 1.01f},
        {2, 1.01f, "", false, 2, 1.01f}, {1, 1.8f, "", false, 1, 1.8f}, {1, 1.81f, "", false, 2, 1.81f},
        {3, 1.9f, "", false, 3, 1.9f},   {2, 2.6f, "", false, 2, 2.6f}, {2, 2.61f, "", false, 3, 2.61f},
        {4, 2.7f, "", false, 4, 2.7f},   {3, 3.6f, "", false, 3, 3.6f}, {3, 3.61f, "04_DirectorEdit", false, 4, 3.61f},
        {4, 3.7f, "", false, 4, 3.7f},   {4, 4.8f, "", false, 4, 4.8f}, {4, 4.81f, "", true, 4, 4.81f},
        {4, 5.f, "", true, 4, 5.f},      {4, 5.01f, "", true, 0, 0.f},  {5, 5.01f, "", false, 5, 5.01f},
    };
    for (const FCase& Case : Cases)
    {
        GM->AutoPulseClock = 7.f;
        EXPECT_EQ(Scene(ERBLPhase::Edit, Case.Stage, Case.Timer), Case.Shot) << Case.Stage << " at " << Case.Timer;
        EXPECT_EQ(Pawn->bScriptedStart, Case.bStart) << Case.Stage << " at " << Case.Timer;
        EXPECT_EQ(GM->AutoStage, Case.StageAfter) << Case.Stage << " at " << Case.Timer;
        EXPECT_EQ(GM->AutoTimer, Case.TimerAfter) << Case.Stage << " at " << Case.Timer;
        EXPECT_EQ(GM->AutoPulseClock, Case.StageAfter == 0 && Case.Stage == 4 ? 0.f : 7.f) << "a new take's pulse";
    }
}

// The edit's cuts and moves: armoured fighters are cut, cut pickups (not drops) put back, one
// movable piece is moved and the move undone, and the first barrel is cut and moved 660 cm along the
// action line and 20 cm across it, whichever way the line runs.
TEST_F(AutoPlaySteps, TheEditCutsArmourRestoresPickupsAndMovesTheBarrelAlongTheLine)
{
    GM->TakeNumber = 1;
    GM->MaxEdits = 20;
    ARBLEnemy* Armoured = SpawnEnemy(FVector(400.0, 0.0, -100.0));
    ARBLEnemy* Plain = SpawnEnemy(FVector(400.0, 200.0, -100.0));
    for (ARBLEnemy* Enemy : {Armoured, Plain})
    {
        Enemy->bCuttable = true;
    }
    Armoured->bArmored = true;
    Armoured->DisplayName = "Armoured";
    GM->Enemies.insert(GM->Enemies.begin(), TWeakObjectPtr<ARBLEnemy>());
    Scene(ERBLPhase::Edit, 0, 1.01f);
    EXPECT_TRUE(Armoured->bCut);
    EXPECT_FALSE(Plain->bCut);
    Scene(ERBLPhase::Edit, 0, 1.01f);
    EXPECT_TRUE(Armoured->bCut) << "a cut fighter is left cut";

    ARBLWeaponPickup* Cut =
        GetWorld()->SpawnActor<ARBLWeaponPickup>(Head() + FVector(300.0, 0.0, -150.0), FRotator::ZeroRotator);
    ARBLWeaponPickup* Drop =
        GetWorld()->SpawnActor<ARBLWeaponPickup>(Head() + FVector(300.0, 90.0, -150.0), FRotator::ZeroRotator);
    ARBLWeaponPickup* In =
        GetWorld()->SpawnActor<ARBLWeaponPickup>(Head() + FVector(300.0, -90.0, -150.0), FRotator::ZeroRotator);
    ASSERT_TRUE(Cut && Drop && In);
    for (ARBLWeaponPickup* Item : {Cut, Drop, In})
    {
        Item->bCuttable = true;
        Item->SetCut(Item != In);
    }
    Drop->bIsDrop = true;
    GM->Pickups = {TWeakObjectPtr<ARBLWeaponPickup>(), Cut, Drop, In};
    Scene(ERBLPhase::Edit, 1, 1.81f);
    EXPECT_FALSE(Cut->bCut) << "put back";
    EXPECT_TRUE(Drop->bCut) << "a drop is left alone";
    EXPECT_FALSE(In->bCut) << "one in the take stays in";

    const FVector Mark(1000.0, 2000.0, 0.0);
    GM->StartMark = FTransform(FRotator(0.0, 90.0, 0.0).Quaternion(), Mark);
    // Only a movable piece that is neither cuttable nor moved yet is moved (and the move undone).
    GM->SceneActors.push_back(TWeakObjectPtr<ARBLSceneActor>());
    ARBLProp* Fixed = SpawnPiece<ARBLProp>(FVector(200.0, 300.0, -150.0));
    ARBLProp* Cuttable = SpawnPiece<ARBLProp>(FVector(200.0, 400.0, -150.0));
    ARBLProp* Moved = SpawnPiece<ARBLProp>(FVector(200.0, 600.0, -150.0));
    Fixed->bMovable = false;
    Fixed->bCuttable = false;
    Cuttable->bMovable = true;
    Cuttable->bCuttable = true;
    Moved->bMovable = true;
    Moved->bCuttable = false;
    Moved->bMoved = true;
    ARBLProp* Crate = SpawnPiece<ARBLProp>(FVector(200.0, 500.0, -150.0));
    Crate->DisplayName = "Crate";
    ARBLBarrel* Barrel = SpawnPiece<ARBLBarrel>(FVector(-300.0, 100.0, -150.0));
    ARBLBarrel* Second = SpawnPiece<ARBLBarrel>(FVector(-300.0, 300.0, -150.0));
    Crate->bMovable = true;
    Crate->bCuttable = false;
    const FVector CrateHome = Crate->HomeTransform.GetLocation();
    for (ARBLBarrel* Piece : {Barrel, Second})
    {
        Piece->bCuttable = true;
        Piece->bMovable = true;
        Piece->SetCut(false);
    }
    const double BarrelZ = Barrel->HomeTransform.GetLocation().Z;
    Scene(ERBLPhase::Edit, 2, 2.61f);
    EXPECT_TRUE(Crate->HomeTransform.GetLocation().Equals(CrateHome, 1e-6)) << "the crate's move is undone";
    EXPECT_FALSE(Crate->bMoved);
    EXPECT_TRUE(Barrel->bCut);
    EXPECT_TRUE(Barrel->HomeTransform.GetLocation().Equals(Mark + FVector(-20.0, 660.0, BarrelZ), 1e-6))
        << Barrel->HomeTransform.GetLocation().X << ", " << Barrel->HomeTransform.GetLocation().Y;
    EXPECT_FALSE(Second->bCut) << "the first barrel only";
    EXPECT_FALSE(Second->bMoved);
    EXPECT_TRUE(Armoured->bCut) << "the undo took back the crate's move only";
    EXPECT_EQ(GM->HintText, "Undid the last change to Crate");
}

// The cutting room: after 1.2 s two camera buttons, a flash 520 cm ahead of the mark and the shot;
// START pulses after 2 s; the replay is shot past 0.9 s and cut on a pulse until it has two cuts
// (three after 1.3 s); then the export is pressed, shot after 1 s, and the script ends at 1.6 s.
TEST_F(AutoPlaySteps, TheCuttingRoomFlashesCutsAndExports)
{
    GM->StartMark = FTransform(FRotator(0.0, 90.0, 0.0).Quaternion(), FVector(1000.0, 0.0, 0.0));
    const auto Cutting = [&](ERBLPostMode Mode, float Timer)
    {
        GM->PostMode = Mode;
        GM->CuttingModeSeen = static_cast<uint8_t>(Mode);
        return Scene(ERBLPhase::Cutting, 0, Timer);
    };
    EXPECT_EQ(Cutting(ERBLPostMode::Idle, 1.2f), "");
    EXPECT_TRUE(GM->Effects.empty());
    const size_t CamerasBefore = GM->Cameras.size();
    const int32_t LookBefore = GM->Look;
    EXPECT_TRUE(Aimed(Head() + FVector(600.0, 0.0, -60.0)));
    EXPECT_EQ(Cutting(ERBLPostMode::Idle, 1.21f), "09_CuttingRoom");
    EXPECT_EQ(GM->Cameras.size(), CamerasBefore + 1) << "a camera added";
    EXPECT_NE(GM->Look, LookBefore) << "the next look";
    ASSERT_EQ(GM->Effects.size(), 1u);
    EXPECT_EQ(GM->Effects[0].Time, 0.6f);
    EXPECT_EQ(GM->Effects[0].Kind, 0);
    EXPECT_TRUE(GM->Effects[0].Location.Equals(FVector(1000.0, 520.0, 60.0), 1e-6));
    EXPECT_EQ(Cutting(ERBLPostMode::Idle, 1.5f), "") << "once";
    EXPECT_EQ(GM->Effects.size(), 1u);
    struct FStart
    {
        float Timer;
        bool bStart;
    };
    for (const FStart& Case :
         {FStart{2.f, false}, FStart{2.05f, true}, FStart{2.2f, false}, FStart{2.55f, true}, FStart{2.63f, false}})
    {
        Cutting(ERBLPostMode::Idle, Case.Timer);
        EXPECT_EQ(Pawn->bScriptedStart, Case.bStart) << Case.Timer;
    }

    // A new mode starts its clock and its shot afresh.
    GM->PostMode = ERBLPostMode::Playing;
    GM->Playhead = 0.95f;
    EXPECT_EQ(Scene(ERBLPhase::Cutting, 0, 3.f), "10_Replay");
    EXPECT_EQ(GM->AutoTimer, 0.f);
    struct FCut
    {
        float Playhead;
        size_t Cuts;
        float Timer;
        bool bTrigger;
        const char* Shot;
    };
    GM->bCuttingShotTaken = false;
    const FCut Cuts[] = {
        {0.5f, 0, 0.05f, false, ""}, {0.9f, 0, 0.05f, true, ""},   {0.91f, 0, 0.05f, true, "10_Replay"},
        {1.f, 1, 0.2f, false, ""},   {1.f, 1, 0.35f, true, ""},    {1.3f, 2, 0.05f, false, ""},
        {1.31f, 2, 0.05f, true, ""}, {1.31f, 3, 0.05f, false, ""}, {1.f, 2, 0.05f, false, ""},
        {0.55f, 0, 0.05f, true, ""}, {0.55f, 0, 0.11f, false, ""},
    };
    for (const FCut& Case : Cuts)
    {
        GM->Playhead = Case.Playhead;
        GM->Cuts.resize(Case.Cuts);
        EXPECT_EQ(Cutting(ERBLPostMode::Playing, Case.Timer), Case.Shot) << Case.Playhead;
        EXPECT_EQ(Pawn->bScriptedTrigger, Case.bTrigger)
            << Case.Playhead << " with " << Case.Cuts << " at " << Case.Timer;
    }

    GM->bCuttingShotTaken = false;
    for (const FStart& Case : {FStart{0.5f, false}, FStart{0.8f, false}, FStart{1.f, true}, FStart{1.05f, true},
                               FStart{1.13f, false}, FStart{1.2f, false}})
    {
        Cutting(ERBLPostMode::CutReady, Case.Timer);
        EXPECT_EQ(Pawn->bScriptedTrigger, Case.bStart) << "export pressed at " << Case.Timer;
    }
    GM->ExportResult = "Saved x";
    EXPECT_EQ(Cutting(ERBLPostMode::CutReady, 1.f), "");
    EXPECT_FALSE(Pawn->bScriptedTrigger);
    EXPECT_EQ(Cutting(ERBLPostMode::CutReady, 1.01f), "11_Exported");
    EXPECT_EQ(Cutting(ERBLPostMode::CutReady, 1.6f), "");
    EXPECT_TRUE(GM->bAutoPlay);
    Cutting(ERBLPostMode::CutReady, 1.61f);
    EXPECT_FALSE(GM->bAutoPlay);
}

// "RBLPerfPreviewOnly": the cut film is played, not exported; half a second into its end the script
// ends (one play unless "RBLPerfReplayLoops=" asks for more).
TEST_F(AutoPlaySteps, APreviewOnlyRunEndsAfterItsPlay)
{
    const std::string Before = FCommandLine::Get();
    FCommandLine::Set("-RBLPerfPreviewOnly");
    GM->PostMode = ERBLPostMode::CutReady;
    GM->CuttingModeSeen = static_cast<uint8_t>(ERBLPostMode::CutReady);
    Scene(ERBLPhase::Cutting, 0, 0.5f);
    EXPECT_TRUE(GM->bAutoPlay);
    EXPECT_EQ(GM->PreviewPlays, 0);
    Scene(ERBLPhase::Cutting, 0, 0.51f);
    EXPECT_FALSE(Pawn->bScriptedTrigger) << "no export";
    EXPECT_EQ(GM->PreviewPlays, 1);
    EXPECT_FALSE(GM->bAutoPlay);
    Scene(ERBLPhase::Cutting, 0, 0.6f);
    EXPECT_EQ(GM->PreviewPlays, 1) << "once";

    // At most 30 plays.
    FCommandLine::Set("-RBLPerfPreviewOnly -RBLPerfReplayLoops=31");
    GM->bAutoPlay = true;
    GM->bCuttingShotTaken = false;
    GM->PreviewPlays = 29;
    Scene(ERBLPhase::Cutting, 0, 0.6f);
    EXPECT_EQ(GM->PreviewPlays, 30);
    EXPECT_FALSE(GM->bAutoPlay);
    FCommandLine::Set(Before);
}

// The practice timelines' aim and trigger windows, on a set with a breakable prop and nobody in it:
// the lead looks 3 m ahead, or at the prop in the level's prop windows.
TEST_F(AutoPlaySteps, ThePracticeLevelsAimAndTriggerInTheirWindows)
{
    ARBLProp* Broken = SpawnPiece<ARBLProp>(FVector(200.0, 0.0, -100.0));
    ARBLProp* Prop = SpawnPiece<ARBLProp>(FVector(400.0, 100.0, -100.0));
    ARBLProp* Farther = SpawnPiece<ARBLProp>(FVector(600.0, -100.0, -100.0));
    ARBLProp* Solid = SpawnPiece<ARBLProp>(FVector(100.0, 0.0, -100.0));
    ASSERT_TRUE(Broken && Prop && Farther && Solid);
    Broken->bBroken = true;
    Solid->bBreakable = false;
    const FVector Ahead = Head() + Pawn->GetActorForwardVector() * 300.0;
    const FVector AtProp = Prop->GetEditBounds().GetCenter();
    ASSERT_FALSE(AtProp.Equals(Farther->GetEditBounds().GetCenter(), 1.0)) << "the props are told apart";
    struct FCase
    {
        ERBLLevelKind Level;
        float Now;
        bool bTrigger;
        bool bAtProp;
    };
    const FCase Cases[] = {
        {ERBLLevelKind::Dojo, 2.59f, false, false},
        {ERBLLevelKind::Dojo, 2.6f, true, false},
        {ERBLLevelKind::Dojo, 2.71f, true, false},
        {ERBLLevelKind::Dojo, 2.72f, false, false},
        {ERBLLevelKind::Dojo, 6.f, true, false},
        {ERBLLevelKind::Dojo, 6.11f, true, false},
        {ERBLLevelKind::Dojo, 6.12f, false, false},
        {ERBLLevelKind::ShootingRange, 1.99f, false, true},
        {ERBLLevelKind::ShootingRange, 2.f, true, true},
        {ERBLLevelKind::ShootingRange, 2.11f, true, true},
        {ERBLLevelKind::ShootingRange, 2.13f, false, true},
        {ERBLLevelKind::ShootingRange, 2.4f, true, true},
        {ERBLLevelKind::ShootingRange, 2.8f, true, true},
        {ERBLLevelKind::ShootingRange, 3.2f, true, true},
        {ERBLLevelKind::ShootingRange, 3.6f, true, true},
        {ERBLLevelKind::ShootingRange, 4.f, true, true},
        {ERBLLevelKind::ShootingRange, 4.13f, false, true},
        {ERBLLevelKind::ShootingRange, 4.59f, false, true},
        {ERBLLevelKind::ShootingRange, 4.6f, false, false},
        {ERBLLevelKind::ShootingRange, 5.f, false, false},
        {ERBLLevelKind::ShootingRange, 5.01f, true, false},
        {ERBLLevelKind::ShootingRange, 6.19f, true, false},
        {ERBLLevelKind::ShootingRange, 6.2f, false, false},
        {ERBLLevelKind::ShootingRange, 6.59f, false, false},
        {ERBLLevelKind::ShootingRange, 6.6f, false, true},
        {ERBLLevelKind::ShootingRange, 7.1f, true, true},
        {ERBLLevelKind::ShootingRange, 7.23f, false, true},
        {ERBLLevelKind::ShootingRange, 7.9f, true, true},
        {ERBLLevelKind::ShootingRange, 8.6f, false, true},
        {ERBLLevelKind::ShootingRange, 8.61f, true, true},
        {ERBLLevelKind::ShootingRange, 9.59f, true, true},
        {ERBLLevelKind::ShootingRange, 9.6f, false, false},
        {ERBLLevelKind::ShootingRange, 10.6f, true, false},
        {ERBLLevelKind::ShootingRange, 10.73f, false, false},
        {ERBLLevelKind::BattingCage, 2.f, true, false},
        {ERBLLevelKind::BattingCage, 2.13f, false, false},
        {ERBLLevelKind::BattingCage, 3.f, false, false},
        {ERBLLevelKind::BattingCage, 3.01f, false, true},
        {ERBLLevelKind::BattingCage, 3.5f, true, true},
        {ERBLLevelKind::BattingCage, 3.63f, false, true},
        {ERBLLevelKind::BattingCage, 4.19f, false, true},
        {ERBLLevelKind::BattingCage, 4.2f, false, false},
        {ERBLLevelKind::BattingCage, 4.8f, true, false},
        {ERBLLevelKind::BattingCage, 6.3f, true, false},
        {ERBLLevelKind::BattingCage, 7.f, true, false},
        {ERBLLevelKind::BattingCage, 7.13f, false, false},
        {ERBLLevelKind::MainMenu, 2.6f, false, false},
        {ERBLLevelKind::MainMenu, 3.5f, false, false},
    };
    for (const FCase& Case : Cases)
    {
        GM->LevelKind = Case.Level;
        GM->AutoTimer = Case.Now;
        GM->RunMenuAutoPlay(Pawn, 0.f);
        const char* Level = Case.Level == ERBLLevelKind::Dojo            ? "dojo"
                            : Case.Level == ERBLLevelKind::ShootingRange ? "range"
                            : Case.Level == ERBLLevelKind::BattingCage   ? "cage"
                                                                         : "menu";
        EXPECT_EQ(Pawn->bScriptedTrigger, Case.bTrigger) << Level << " at " << Case.Now;
        EXPECT_TRUE(Aimed(Case.bAtProp ? AtProp : Ahead)) << Level << " at " << Case.Now;
    }

    // Of two props as near, the first.
    ARBLProp* Twin = SpawnPiece<ARBLProp>(FVector(400.0, -100.0, -100.0));
    ASSERT_NE(Twin, nullptr);
    GM->LevelKind = ERBLLevelKind::BattingCage;
    GM->AutoTimer = 3.5f;
    GM->RunMenuAutoPlay(Pawn, 0.f);
    EXPECT_TRUE(Aimed(AtProp));
    ARBLProp* Nearer = SpawnPiece<ARBLProp>(FVector(300.0, 0.0, -100.0));
    ASSERT_NE(Nearer, nullptr);
    GM->RunMenuAutoPlay(Pawn, 0.f);
    EXPECT_TRUE(Aimed(Nearer->GetEditBounds().GetCenter())) << "a nearer one later in the list";

    // A fighter on the set is looked at (20 cm up) instead of ahead; the nearest one, armour or not.
    ARBLEnemy* Armoured = SpawnEnemy(FVector(500.0, 0.0, -100.0));
    SpawnEnemy(FVector(800.0, 0.0, -100.0));
    Armoured->bArmored = true;
    GM->LevelKind = ERBLLevelKind::Dojo;
    GM->AutoTimer = 1.f;
    GM->RunMenuAutoPlay(Pawn, 0.f);
    EXPECT_TRUE(Aimed(Armoured->GetActorLocation() + FVector(0.0, 0.0, 20.0)));
}

// Under "RBLPerfTest" the menu script idles its first 10 s (no input, its clock held).
TEST_F(AutoPlaySteps, APerfTestMenuIdlesItsFirstTenSeconds)
{
    const std::string Before = FCommandLine::Get();
    FCommandLine::Set("-RBLPerfTest");
    GM->LevelKind = ERBLLevelKind::Dojo;
    GM->AutoTimer = 2.6f;
    GM->MenuWarmup = 9.9f;
    GM->RunMenuAutoPlay(Pawn, 0.05f);
    EXPECT_FALSE(Pawn->bScriptedAim);
    EXPECT_FALSE(Pawn->bScriptedTrigger);
    EXPECT_EQ(GM->AutoTimer, 2.6f);
    EXPECT_FLOAT_EQ(GM->MenuWarmup, 9.95f);
    GM->MenuWarmup = 10.f;
    GM->RunMenuAutoPlay(Pawn, 0.05f);
    EXPECT_TRUE(Pawn->bScriptedTrigger) << "then the timeline";
    EXPECT_FLOAT_EQ(GM->AutoTimer, 2.65f);
    FCommandLine::Set(Before);
}

// The menu script quits the game at its timeline's last event, unless told not to quit.
TEST_F(AutoPlaySteps, TheMenuTimelineQuitsAtItsLastEvent)
{
    GM->LevelKind = ERBLLevelKind::MainMenu;
    const FRBLMenuTimeline Timeline = RBLGetMenuTimeline(ERBLLevelKind::MainMenu);
    ASSERT_GT(Timeline.Count, 0u);
    const float End = Timeline.Events[Timeline.Count - 1].At;
    GM->AutoTimer = End - 0.01f;
    GM->RunMenuAutoPlay(Pawn, 0.f);
    GM->RunMenuAutoPlay(Pawn, 0.005f);
    EXPECT_FALSE(Game().GetEngine()->IsExitRequested()) << "before the end";
    GM->bAutoPlayQuits = false;
    GM->RunMenuAutoPlay(Pawn, 0.01f);
    EXPECT_FALSE(Game().GetEngine()->IsExitRequested()) << "RBLAutoPlayNoQuit";
    GM->bAutoPlayQuits = true;
    GM->AutoTimer = End - 0.01f;
    GM->RunMenuAutoPlay(Pawn, 0.02f);
    EXPECT_TRUE(Game().GetEngine()->IsExitRequested());
}
